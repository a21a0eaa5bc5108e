#include "run/trace.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/fnv.h"
#include "platform/machine.h"
#include "present/palette.h"
#include "present/starfield.h"

namespace {

// One column of a layer as FNV-1a steps of the form h = (h ^ x) * m: a cell
// below 256 has a zero high byte, so its two steps are one with the prime
// squared, and a zero cell only multiplies, so a run of them folds into the
// multiplier of the step before. Most of a level is empty: a column is a
// few steps.
struct ColumnSteps {
    std::uint32_t x[2 * kMapRows + 1] = {};
    std::uint32_t m[2 * kMapRows + 1] = {};
    int count = 0;
};

ColumnSteps column_steps(const int16 (&column)[kMapRows]) {
    ColumnSteps s{};
    s.x[0] = 0;
    s.m[0] = 1;
    s.count = 1;
    for (const int16 cell : column) {
        const auto v = static_cast<std::uint16_t>(cell);
        if (v == 0) {
            s.m[s.count - 1] *= kFnv32Prime * kFnv32Prime;
        } else if (v < 256) {
            s.x[s.count] = v;
            s.m[s.count++] = kFnv32Prime * kFnv32Prime;
        } else {
            s.x[s.count] = v & 0xFF;
            s.m[s.count++] = kFnv32Prime;
            s.x[s.count] = v >> 8;
            s.m[s.count++] = kFnv32Prime;
        }
    }
    return s;
}

std::uint32_t run_steps(std::uint32_t h, const ColumnSteps& s) {
    for (int i = 0; i < s.count; ++i) h = (h ^ s.x[i]) * s.m[i];
    return h;
}

// A layer's hash kept between frames with the hash after every column: an
// unchanged layer costs one comparison, a changed cell the columns from its
// own to the end.
struct LayerMemo {
    int16 cells[kMapCols][kMapRows] = {};
    ColumnSteps steps[kMapCols] = {};
    std::uint32_t after[kMapCols] = {};
    bool made = false;
};

std::uint32_t memo_hash(LayerMemo& memo, const int16 (&layer)[kMapCols][kMapRows]) {
    int from = 0;
    if (memo.made) {
        if (std::memcmp(memo.cells, layer, sizeof layer) == 0) return memo.after[kLastCol];
        while (std::memcmp(memo.cells[from], layer[from], sizeof layer[from]) == 0) ++from;
    }
    std::uint32_t h = from > 0 ? memo.after[from - 1] : kFnv32Basis;
    for (int col = from; col < kMapCols; ++col) {
        if (!memo.made || std::memcmp(memo.cells[col], layer[col], sizeof layer[col]) != 0) {
            std::memcpy(memo.cells[col], layer[col], sizeof layer[col]);
            memo.steps[col] = column_steps(layer[col]);
        }
        h = run_steps(h, memo.steps[col]);
        memo.after[col] = h;
    }
    memo.made = true;
    return h;
}

char* put_text(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

template <class Number>
char* put_number(char* p, Number n) {
    return std::to_chars(p, p + 24, n).ptr;
}

// A list of records as text, "[a,b,c],[d,e,f]", kept between frames and
// remade only where a record changed: each frame moves one star and a lift
// or a walker now and then.
template <int N, int W>
struct RecordText {
    static constexpr int kMaxRecord = 1 + 1 + W * 6 + (W - 1) + 1;  // comma, brackets, numbers, commas
    int16 values[N][W] = {};
    char text[N * kMaxRecord] = {};
    int start[N + 1] = {};  // where each record's text begins, its comma first
    bool made = false;
};

template <int N, int W, class Record>
std::string_view record_text(RecordText<N, W>& r, const Record (&records)[N]) {
    static_assert(sizeof(Record) == W * sizeof(int16), "a record is its numbers");
    for (int i = 0; i < N; ++i) {
        if (r.made && std::memcmp(r.values[i], &records[i], sizeof records[i]) == 0) continue;
        std::memcpy(r.values[i], &records[i], sizeof records[i]);
        char piece[RecordText<N, W>::kMaxRecord];
        char* p = piece;
        if (i > 0) *p++ = ',';
        *p++ = '[';
        for (int j = 0; j < W; ++j) {
            if (j > 0) *p++ = ',';
            p = put_number(p, int{r.values[i][j]});
        }
        *p++ = ']';
        const int length = static_cast<int>(p - piece);
        if (!r.made) {
            r.start[i + 1] = r.start[i] + length;
        } else if (const int grow = length - (r.start[i + 1] - r.start[i]); grow != 0) {
            std::memmove(r.text + r.start[i + 1] + grow, r.text + r.start[i + 1],
                         static_cast<std::size_t>(r.start[N] - r.start[i + 1]));
            for (int k = i + 1; k <= N; ++k) r.start[k] += grow;
        }
        std::memcpy(r.text + r.start[i], piece, static_cast<std::size_t>(length));
    }
    r.made = true;
    return {r.text, std::size_t(r.start[N])};
}

// What the last object was made from. Every piece is checked against the
// state it shows, so a restored snapshot or a new run needs nothing done.
struct TraceMemo {
    LayerMemo tiles;
    LayerMemo objects;
    RecordText<kMaxLifts, 3> lifts;
    RecordText<kMaxWalkers, 3> walkers;
    RecordText<kStarCount, 5> stars;
};
TraceMemo memo;

// The longest object: the lists at their longest, and under a kilobyte of
// names and single numbers.
static_assert(sizeof memo.lifts.text + sizeof memo.walkers.text + sizeof memo.stars.text + 1024 <= kTraceObjectMax);

}  // namespace

std::uint32_t layer_hash(const int16 (&layer)[kMapCols][kMapRows]) {
    std::uint32_t h = kFnv32Basis;
    for (const auto& column : layer) h = run_steps(h, column_steps(column));
    return h;
}

char* put_trace_object(char* out, long frame, const char* end) {
    const GameState& g = game;
    char* p = out;
    p = put_text(p, "{\"frame\":");
    p = put_number(p, frame);
    p = put_text(p, ",\"player\":[");
    p = put_number(p, int{g.playerCol});
    p = put_text(p, ",");
    p = put_number(p, int{g.playerRow});
    p = put_text(p, "],\"facing\":");
    p = put_number(p, int{player.facing});
    p = put_text(p, ",\"lives\":");
    p = put_number(p, int{g.lives});
    p = put_text(p, ",\"prizesLeft\":");
    p = put_number(p, int{g.prizesLeft});
    p = put_text(p, ",\"jumpFrames\":");
    p = put_number(p, int{player.jumpFrames});
    p = put_text(p, ",\"gravityTick\":");
    p = put_number(p, int{player.gravityTick});
    p = put_text(p, ",\"camera\":[");
    p = put_number(p, int{g.cameraCol});
    p = put_text(p, ",");
    p = put_number(p, int{g.cameraRow});
    p = put_text(p, "],\"rng\":");
    p = put_number(p, unsigned{machine.randomState});
    p = put_text(p, ",\"liftLast\":");
    p = put_number(p, int{g.liftLast});
    p = put_text(p, ",\"liftCursor\":");
    p = put_number(p, int{liftState.liftCursor});
    p = put_text(p, ",\"liftTick\":");
    p = put_number(p, int{liftState.liftTick});
    p = put_text(p, ",\"lifts\":[");
    p = put_text(p, record_text(memo.lifts, g.lifts));
    p = put_text(p, "],\"walkerLast\":");
    p = put_number(p, int{g.walkerLast});
    p = put_text(p, ",\"walkerCursor\":");
    p = put_number(p, int{walkerState.walkerCursor});
    p = put_text(p, ",\"walkers\":[");
    p = put_text(p, record_text(memo.walkers, g.walkers));
    p = put_text(p, "],\"starCursor\":");
    p = put_number(p, int{starfield.starCursor});
    p = put_text(p, ",\"stars\":[");
    p = put_text(p, record_text(memo.stars, starfield.stars));
    p = put_text(p, "],\"pulse\":[");
    p = put_number(p, int{pulse.pulseTick});
    p = put_text(p, ",");
    p = put_number(p, int{pulse.pulseLevel});
    p = put_text(p, "],\"tileHash\":");
    p = put_number(p, memo_hash(memo.tiles, g.tileLayer));
    p = put_text(p, ",\"objectHash\":");
    p = put_number(p, memo_hash(memo.objects, g.objectLayer));
    if (end) {
        p = put_text(p, ",\"end\":\"");
        p = put_text(p, std::string_view(end));
        p = put_text(p, "\"");
    }
    *p++ = '}';
    return p;
}

std::string trace_object(long frame, const char* end) {
    std::string s(kTraceObjectMax + (end ? std::strlen(end) : 0), '\0');
    s.resize(static_cast<std::size_t>(put_trace_object(s.data(), frame, end) - s.data()));
    return s;
}
