// Soak: many generated levels, each played headless with random keys. After
// every frame every actor must stand inside the map, and a run may end only
// with "well done", "game over" or the frame limit. A few levels carry a
// deliberately broken picture; those may also stop with that file's message.
//
//   zd_soak [--levels N] [--frames F] [--seed S] [--jobs J] [--only K] [--keep DIR]
//
// A level is made from (seed, index) alone, so --only K replays a failure.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "state/game_state.h"
#include "run/game.h"
#include "run/run_state.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "tests/support/invariants.h"

namespace fs = std::filesystem;

namespace {

// only stays negative unless the option is given, because parse_long refuses negative numbers;
// worker therefore tests for only >= 0.
struct Settings {
    long levels = 1000;
    long frames = 10000;
    unsigned long seed = 1;
    int jobs = 1;
    long only = -1;
    std::string keep;
};

// The broken file a level may carry, and the one message it may stop with.
enum class Flaw { None, ShortSprite, WideTile, ShortGrd, MissingSprite };

// play compares these texts exactly with the FatalError's message. None yields null, so a level
// without a flaw can't end as StoppedAsMeant whatever message stops it.
const char* flaw_message(Flaw f) {
    switch (f) {
    case Flaw::ShortSprite: return "Input past end of file";
    case Flaw::WideTile: return "Illegal function call";
    case Flaw::ShortGrd: return "Bad file mode";
    case Flaw::MissingSprite: return "File not found";
    default: return nullptr;
    }
}

using Rng = std::mt19937_64;

int pick(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
// Every draw advances the one generator of the level, so adding, removing or reordering a draw
// changes all that follows and old failing indices no longer replay the same level.
bool chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

// Numbers in the mixes of separators that level designers write.
std::string numbers_text(Rng& rng, const std::vector<int>& values, int perLine) {
    std::string s;
    // One separator style holds for the whole text. Style 2 alternates by index: 5, 6, 7 on one
    // line become "5,6 , 7". The last value ends its line even when the line isn't full, and
    // perLine must be at least 1 because it is a divisor.
    const int style = pick(rng, 0, 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        s += std::to_string(values[i]);
        const bool lineEnd = (i + 1) % static_cast<std::size_t>(perLine) == 0 || i + 1 == values.size();
        if (lineEnd) s += "\r\n";
        else s += style == 0 ? "," : style == 1 ? " " : (i % 2 ? " , " : ",");
    }
    return s;
}

void write_file(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the "\r\n" pairs and picture bytes exactly as built. The name is relative,
    // so the file lands in the directory that worker made current.
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

struct Level {
    std::vector<int> tiles = std::vector<int>(kMapCols * kMapRows, 0);
    std::vector<int> objects = std::vector<int>(kMapCols * kMapRows, 0);
    Flaw flaw = Flaw::None;
};

// Columns are stored one after another: with nine rows, cell (2, 3) is index 2 * 9 + 3 = 21.
// Nothing checks the range, so callers must pass a cell inside the map.
int& at(std::vector<int>& layer, int col, int row) { return layer[static_cast<std::size_t>(col * kMapRows + row)]; }

// Edge places for actors: the map's outer columns and rows, or anywhere.
int edge_col(Rng& rng) {
    static const int cols[] = {0, 1, 199, 200};
    return chance(rng, 0.6) ? cols[pick(rng, 0, 3)] : pick(rng, 0, kMapCols - 1);
}
int edge_row(Rng& rng) { return chance(rng, 0.6) ? (chance(rng, 0.5) ? 0 : 8) : pick(rng, 0, kMapRows - 1); }

// A free cell near (col, row), so forced placements do not pile up.
bool place(Rng& rng, Level& l, int col, int row, int code) {
    // The start cell is read before any clamping, so it must lie inside the map. Each occupied
    // cell moves the search a random step from there, not from the start. After 40 occupied cells
    // the object is left out, and the callers carry on without it.
    for (int tries = 0; tries < 40; ++tries) {
        int& cell = at(l.objects, col, row);
        if (cell == 0) {
            cell = code;
            return true;
        }
        col = std::clamp(col + pick(rng, -3, 3), 0, kMapCols - 1);
        row = std::clamp(row + pick(rng, -1, 1), 0, kMapRows - 1);
    }
    return false;
}

// The index fixes what must be covered in turn (lift and walker counts, player cell, flaw); the
// generator fills in the rest. Later steps build on earlier ones, so their order matters.
Level make_level(Rng& rng, long index) {
    Level l;
    // Terrain: a floor with gaps on some levels, scattered objects of every kind.
    if (chance(rng, 0.6))
        for (int c = 0; c < kMapCols; ++c)
            if (!chance(rng, 0.15)) at(l.objects, c, 8) = chance(rng, 0.1) ? Hazard : Plain;
    const double density = std::uniform_real_distribution<double>(0.02, 0.3)(rng);
    // Repeats are weights: of eight equal chances Plain has three, Block two and the others one
    // each. Only cells still empty are filled, so the floor laid above survives.
    static const int kinds[] = {Block, Block, Plain, Plain, Plain, Hazard, Prize, Spring};
    for (int c = 0; c < kMapCols; ++c)
        for (int r = 0; r < kMapRows; ++r)
            if (at(l.objects, c, r) == 0 && chance(rng, density)) at(l.objects, c, r) = kinds[pick(rng, 0, 7)];
    // Every kind at least once, some of them at the map's edges.
    for (int code : {Block, Plain, Hazard, Prize, Spring}) place(rng, l, edge_col(rng), edge_row(rng), code);

    // The pair of counts runs through all 121 combinations before repeating: index 25 gives 25 %
    // 11 = 3 lifts and 25 / 11 = 2 walkers. A count of 0 still places one, through the max below.
    const int lifts = static_cast<int>(index % 11), walkers = static_cast<int>((index / 11) % 11);
    for (int i = 0; i < std::max(lifts, 1); ++i) place(rng, l, edge_col(rng), edge_row(rng), Lift);
    for (int i = 0; i < std::max(walkers, 1); ++i)
        place(rng, l, edge_col(rng), edge_row(rng), chance(rng, 0.5) ? WalkerLeft : WalkerRight);

    // The player on every row and near every edge, in turn; a few levels have none.
    static const int playerCols[] = {0, 1, 2, 3, 4, 5, 100, 195, 196, 197, 198, 199, 200, -1};
    // Indices 96, 193 and so on skip this block, though the decoy further down can still put a
    // PlayerRight on such a level.
    if (index % 97 != 96) {
        // The row changes with each level and the column after a full set of rows: with nine rows,
        // index 30 gives row 3 and playerCols[3] = 3. An entry of -1 stands for a random column.
        const int row = static_cast<int>(index % kMapRows);
        int col = playerCols[(index / kMapRows) % 14];
        if (col < 0) col = pick(rng, 0, kMapCols - 1);
        // Written straight into the cell, replacing whatever is there; place could shift the
        // player away from the edge being tried.
        at(l.objects, col, row) = chance(rng, 0.5) ? PlayerLeft : PlayerRight;
        // Every tenth level is winnable by chance: one prize, beside the player.
        if (index % 10 == 3) {
            // The other prizes go first, so that the one beside the player is the only one left to
            // collect. At column 200 it goes to the left, as there is no column 201.
            for (int& v : l.objects)
                if (v == Prize) v = Empty;
            at(l.objects, col < 200 ? col + 1 : col - 1, row) = Prize;
        }
    }
    if (chance(rng, 0.1)) place(rng, l, pick(rng, 0, kMapCols - 1), pick(rng, 0, 8), PlayerRight);  // a decoy
    if (chance(rng, 0.1)) place(rng, l, pick(rng, 0, kMapCols - 1), pick(rng, 0, 8), chance(rng, 0.5) ? 11 : -3);

    // The loader refuses an eleventh lift or walker; keep the counts in bounds.
    int liftCells = 0, walkerCells = 0;
    // Cells are visited column by column, so the first ones keep their code and the surplus turns
    // into Plain. Walkers facing left and right share one count.
    for (int& v : l.objects) {
        if (v == Lift && ++liftCells > kMaxLifts) v = Plain;
        if ((v == WalkerLeft || v == WalkerRight) && ++walkerCells > kMaxWalkers) v = Plain;
    }

    // Cells not chosen keep tile 0. Of the chosen ones about 2 in 100 get -1 or 12, and the others
    // get 1 to 9, the numbers write_level has .GRD files for.
    const double tileDensity = std::uniform_real_distribution<double>(0, 0.8)(rng);
    for (int& t : l.tiles)
        if (chance(rng, tileDensity)) t = chance(rng, 0.02) ? (chance(rng, 0.5) ? -1 : 12) : pick(rng, 1, 9);

    // The cast relies on None being first in Flaw: index 19 gives ShortSprite, 39 WideTile, 59
    // ShortGrd, 79 MissingSprite, and 99 starts over.
    if (index % 20 == 19) l.flaw = static_cast<Flaw>(1 + (index / 20) % 4);
    return l;
}

std::string sprite_text(Rng& rng, int fields) {
    std::vector<int> v(static_cast<std::size_t>(fields));
    // Mostly zeros; about 2 in 100 values come from the wider range -300 to 300, the rest from 1
    // to 255. With zero fields the text is empty.
    for (int& x : v) x = chance(rng, 0.6) ? 0 : chance(rng, 0.05) ? pick(rng, -300, 300) : pick(rng, 1, 255);
    return numbers_text(rng, v, pick(rng, 1, 21));
}

std::string grd_bytes(Rng& rng, int width, int height, int missing) {
    // The length counts the four size bytes and one byte per pixel, not the seven bytes before
    // them. It is stored low byte first: 21 by 21 gives 445, written as 0xBD, 0x01.
    const int length = 4 + width * height;
    std::string s = {'\xFD', 0, 0, 0, 0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    s += {static_cast<char>((width * 8) & 0xFF), static_cast<char>((width * 8) >> 8), static_cast<char>(height), 0};
    for (int i = 0; i < width * height; ++i) s += static_cast<char>(pick(rng, 0, 255));
    s += std::string(static_cast<std::size_t>(pick(rng, 0, 8)), 'x');  // later bytes are ignored
    // Cutting comes after the trailing bytes are added, otherwise they would fill the gap. A 2 by
    // 3 picture has length 10; with 4 missing, 13 of its 17 bytes remain.
    if (missing > 0) s.resize(7 + static_cast<std::size_t>(length) - static_cast<std::size_t>(missing));
    return s;
}

void write_level(Rng& rng, const Level& l) {
    write_file("1.pln", numbers_text(rng, l.tiles, pick(rng, 0, 1) ? 9 : pick(rng, 1, 30)));
    write_file("1.obj", numbers_text(rng, l.objects, pick(rng, 0, 1) ? 9 : pick(rng, 1, 30)));
    const int broken = pick(rng, 3, 10);  // never 2.spr: the title needs it first
    for (int code = 0; code <= 10; ++code) {
        const std::string name = std::to_string(code) + ".spr";
        if (code == broken && l.flaw == Flaw::MissingSprite) continue;
        write_file(name, sprite_text(rng, code == broken && l.flaw == Flaw::ShortSprite ? pick(rng, 0, 440) : 441));
    }
    const int brokenTile = pick(rng, 1, 9);
    for (int code = 1; code <= 9; ++code) {
        int w = pick(rng, 1, 21), h = pick(rng, 1, 21), missing = 0;
        if (code == brokenTile && l.flaw == Flaw::WideTile) w = pick(rng, 90, 190);
        // The upper bound equals the length in grd_bytes, so even the largest cut leaves the first
        // seven bytes. It uses w and h, so it must follow any change to them.
        if (code == brokenTile && l.flaw == Flaw::ShortGrd) missing = pick(rng, 1, 4 + w * h);
        write_file(std::to_string(code) + ".GRD", grd_bytes(rng, w, h, missing));
    }
    std::vector<int> tune(static_cast<std::size_t>(pick(rng, 1, 8)));
    // The two rare values are the ends of the range of notes that the tune tests treat as
    // playable.
    for (int& n : tune) n = chance(rng, 0.1) ? (chance(rng, 0.5) ? 57 : 32762) : pick(rng, 100, 2000);
    // The count goes in front of the notes and is taken before the insertion, so it doesn't count
    // itself.
    tune.insert(tune.begin(), static_cast<int>(tune.size()));
    write_file("1.sng", numbers_text(rng, tune, pick(rng, 1, 5)));
}

// ------------------------------------------------------------- one run

struct Violation {
    std::string what;
};

// The observer functions take no arguments, so they share this state through the global below. rng
// points at a local of play and is valid only while play runs.
struct Run {
    Rng* rng = nullptr;
    long frames = 0;
    long frame = 0;
    bool limitReached = false;
    int16 cameraRow = 0;
};
Run run;

void check_frame() {
    const GameState& g = game;
    // fail throws out of the game loop into play, so only the first broken rule of a frame is
    // reported.
    auto fail = [](const std::string& what) { throw Violation{"frame " + std::to_string(run.frame) + ": " + what}; };
    if (const std::string fault = actor_fault(); !fault.empty()) fail(fault);
    if (g.cameraRow != run.cameraRow) fail("the camera row changed");
    if (g.cameraCol < 4 || g.cameraCol > 196) fail("the camera column is " + std::to_string(g.cameraCol));
    if (g.lives > 10) fail("lives grew to " + std::to_string(g.lives));
}

// Stores the row check_frame compares with, so it must run before the first frame ends.
void level_loaded() { run.cameraRow = game.cameraRow; }

// Nobody is at the keyboard, so a space is queued for the title to end on.
void title_shown() { push_key(Key{' ', 0}); }

void random_keys() {
    Rng& rng = *run.rng;
    // Right is listed twice, so half of the arrow presses go right and the player tends to cross
    // the map.
    static const Key arrows[] = {{0, kScanRight}, {0, kScanRight}, {0, kScanLeft}, {0, kScanUp}};
    static const Key others[] = {{0, kScanDown}, {' ', 0}, {13, 0}, {'a', 0}};
    if (chance(rng, 0.35)) push_key(arrows[pick(rng, 0, 3)]);
    if (chance(rng, 0.01)) push_key(others[pick(rng, 0, 3)]);
    if (chance(rng, 0.001))
        for (int i = 0; i < 20; ++i) push_key(arrows[pick(rng, 0, 3)]);  // more than the buffer holds
    // Escape comes about once in 50,000 frames, so most runs reach another ending first.
    if (chance(rng, 0.00002)) push_key(Key{27, 0});
}

void frame_begin() {
    // Tested before counting, so exactly run.frames frames are played, and a limit of 0 stops
    // before the first. The flag is needed because the game's own endings throw ProgramExit with
    // status 0 as well.
    if (run.frame >= run.frames) {
        run.limitReached = true;
        throw ProgramExit{0};
    }
    ++run.frame;
    random_keys();
}

// The values index the tallies in worker and main, where slot 5 holds the frames. A new ending has
// to be carried through the array sizes, that slot, the tally line and the sum of levels played.
enum Ending { WellDone, GameOver, FrameLimit, StoppedAsMeant, Failed };

// Starts as Failed, so a path that sets no ending counts as a failure.
struct Outcome {
    Ending ending = Failed;
    std::string why;
    long frames = 0;
};

Outcome play(long index, const Settings& s) {
    // Consecutive seeds are 1000003 apart, so two levels share a generator only when indices get
    // that large: seed 1, level 5 starts from 1000008.
    Rng rng(s.seed * 1000003u + static_cast<unsigned long>(index));
    const Level level = make_level(rng, index);
    write_level(rng, level);

    reset_run();
    use_virtual_host();
    // Clears the frame count and limit flag of the previous level, which would otherwise end this
    // one at once.
    run = Run{&rng, s.frames};
    observers.watch(Watcher::Probe, Observer{.level_loaded = level_loaded,
                                             .title_shown = title_shown,
                                             .frame_begin = frame_begin,
                                             .frame_end = check_frame});
    Outcome o;
    try {
        // Every good ending arrives as an exception; a plain return leaves the outcome Failed with
        // no reason given.
        run_game();
    } catch (const ProgramExit& e) {
        if (e.status != 0) o.why = "exit status " + std::to_string(e.status);
        else if (run.limitReached) o.ending = FrameLimit;
        else if (closingText && std::strcmp(closingText, "well done") == 0) {
            o.ending = WellDone;
            // Replacing the whole outcome loses nothing, since the frame count is filled in after
            // the handlers.
            if (game.prizesLeft != 0) o = {Failed, "well done with prizes left"};
        } else if (closingText && std::strcmp(closingText, "game over") == 0) o.ending = GameOver;
        else o.why = "ended without a closing text";
    } catch (const FatalError& e) {
        const char* meant = flaw_message(level.flaw);
        if (meant && std::strcmp(e.message, meant) == 0) o.ending = StoppedAsMeant;
        else o.why = std::string("fatal error \"") + e.message + "\" (" + e.detail + ") at frame " + std::to_string(run.frame);
    } catch (const Violation& v) {
        o.why = v.what;
    } catch (const std::exception& e) {
        o.why = std::string("exception: ") + e.what();
    }
    // An exception can leave a text file open, so both numbers are closed before the next level.
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    o.frames = run.frame;
    return o;
}

// ------------------------------------------------------------- driver

long parse_long(const char* text, const char* option) {
    char* end = nullptr;
    // A missing value becomes -1 without strtol, and the test below checks text before it touches
    // end. Trailing characters, as in "12x", are refused too.
    const long v = text ? std::strtol(text, &end, 10) : -1;
    if (!text || *end || v < 0) {
        std::fprintf(stderr, "zd_soak: %s takes a whole number\n", option);
        std::exit(2);
    }
    return v;
}

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null when the option is the last argument: parse_long then reports it, while --keep
        // falls through to the usage text.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--levels") s.levels = parse_long(v, "--levels"), ++i;
        else if (a == "--frames") s.frames = parse_long(v, "--frames"), ++i;
        else if (a == "--seed") s.seed = static_cast<unsigned long>(parse_long(v, "--seed")), ++i;
        else if (a == "--jobs") s.jobs = static_cast<int>(std::max(1L, parse_long(v, "--jobs"))), ++i;
        else if (a == "--only") s.only = parse_long(v, "--only"), ++i;
        else if (a == "--keep" && v) s.keep = v, ++i;
        else {
            std::fprintf(stderr, "usage: zd_soak [--levels N] [--frames F] [--seed S] [--jobs J] [--only K] [--keep DIR]\n");
            std::exit(2);
        }
    }
    return s;
}

// Plays every level of this worker's share; the tallies go to `out`, one line.
int worker(const Settings& s, int job, std::FILE* out) {
    // mkdtemp writes the final name into this array, so it can't be a constant string. Returning 3
    // lets main tell this from a worker with failed levels, which returns 1.
    char pattern[] = "/tmp/zd-soak-XXXXXX";
    if (!::mkdtemp(pattern)) return 3;
    const std::string dir = pattern;
    // The level files have fixed relative names, so each worker needs a directory of its own.
    fs::current_path(dir);
    long counts[6] = {};  // the endings, then the frames played
    // Workers take turns: with 3 jobs, worker 1 plays 1, 4, 7 and so on. A level chosen with
    // --only must still be below --levels to be reached.
    for (long index = job; index < s.levels; index += s.jobs) {
        if (s.only >= 0 && index != s.only) continue;
        const Outcome o = play(index, s);
        ++counts[o.ending];
        counts[5] += o.frames;
        if (o.ending != Failed) continue;
        std::fprintf(stderr, "zd_soak: level %ld (seed %lu): %s\n", index, s.seed, o.why.c_str());
        if (!s.keep.empty()) {
            const std::string to = s.keep + "/level-" + std::to_string(index);
            std::error_code ignored;
            fs::create_directories(to, ignored);
            fs::copy(dir, to, fs::copy_options::overwrite_existing, ignored);
            std::fprintf(stderr, "zd_soak: its files are in %s\n", to.c_str());
        }
    }
    // Steps out of the directory before removing it.
    fs::current_path("/");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    std::fprintf(out, "%ld %ld %ld %ld %ld %ld\n", counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
    // The worker ends through _Exit, which doesn't flush streams; without this the tally would
    // never reach main.
    std::fflush(out);
    return counts[Failed] ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s = parse(argc, argv);
    // One worker steps through every index, so it is sure to meet the chosen one.
    if (s.only >= 0) s.jobs = 1;
    // Resolved here because each worker changes its current directory.
    if (!s.keep.empty()) s.keep = fs::absolute(s.keep).string();
    std::vector<pid_t> children;
    std::vector<std::FILE*> results;
    for (int job = 0; job < s.jobs; ++job) {
        // Opened before the fork so that parent and child share the same file.
        std::FILE* tally = std::tmpfile();
        const pid_t pid = ::fork();
        // _Exit keeps the child out of the rest of this loop and from running exit handlers or
        // flushing buffers copied from the parent.
        if (pid == 0) std::_Exit(worker(s, job, tally));
        children.push_back(pid);
        results.push_back(tally);
    }
    long total[6] = {};
    bool ok = true;
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        ::waitpid(children[i], &status, 0);
        // Statuses 0 and 1 are normal ends, 1 meaning failed levels, which the tally counts.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            std::fprintf(stderr, "zd_soak: worker %zu died (status %d)\n", i, status);
            ok = false;
        }
        // The file position is shared with the child and stands after its line.
        std::rewind(results[i]);
        long c[6] = {};
        if (std::fscanf(results[i], "%ld %ld %ld %ld %ld %ld", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) == 6)
            for (int k = 0; k < 6; ++k) total[k] += c[k];
        else ok = false;
        std::fclose(results[i]);
    }
    const long played = total[0] + total[1] + total[2] + total[3] + total[4];
    std::printf("zd_soak: %ld levels of up to %ld frames (seed %lu), %ld frames in all: %ld well done, %ld game over, "
                "%ld frame limit, %ld stopped at their broken file, %ld failed\n",
                played, s.frames, s.seed, total[5], total[WellDone], total[GameOver], total[FrameLimit],
                total[StoppedAsMeant], total[Failed]);
    return ok && total[Failed] == 0 ? 0 : 1;
}
