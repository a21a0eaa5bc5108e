#include "app/headless.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "app/key_script.h"
#include "app/report.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "present/palette.h"
#include "present/starfield.h"

std::uint32_t layer_hash(const int16 (&layer)[kMapCols][kMapRows]) {
    std::uint32_t h = 2166136261u;
    for (const auto& column : layer)
        for (const int16 cell : column) {
            const auto v = static_cast<std::uint16_t>(cell);
            h = (h ^ (v & 0xFF)) * 16777619u;
            h = (h ^ (v >> 8)) * 16777619u;
        }
    return h;
}

std::string trace_object(long frame, const char* end) {
    std::string s;
    s.reserve(2048);
    char buf[128];
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(buf, sizeof buf, fmt, args...);
        s += buf;
    };
    const GameState& g = game;
    add("{\"frame\":%ld,\"player\":[%d,%d],\"facing\":%d,\"lives\":%d,\"prizesLeft\":%d", frame, g.playerCol,
        g.playerRow, player.facing, g.lives, g.prizesLeft);
    add(",\"jumpFrames\":%d,\"gravityTick\":%d,\"camera\":[%d,%d],\"rng\":%u", player.jumpFrames, player.gravityTick,
        g.cameraCol, g.cameraRow, static_cast<unsigned>(machine.randomState));
    add(",\"liftLast\":%d,\"liftCursor\":%d,\"liftTick\":%d,\"lifts\":[", g.liftLast, liftState.liftCursor,
        liftState.liftTick);
    for (int i = 0; i < kMaxLifts; ++i)
        add("%s[%d,%d,%d]", i ? "," : "", g.lifts[i].col, g.lifts[i].row, g.lifts[i].rowStep);
    add("],\"walkerLast\":%d,\"walkerCursor\":%d,\"walkers\":[", g.walkerLast, walkerState.walkerCursor);
    for (int i = 0; i < kMaxWalkers; ++i)
        add("%s[%d,%d,%d]", i ? "," : "", g.walkers[i].col, g.walkers[i].row, g.walkers[i].colStep);
    add("],\"starCursor\":%d,\"stars\":[", starfield.starCursor);
    for (int i = 0; i < kStarCount; ++i) {
        const Star& st = starfield.stars[i];
        add("%s[%d,%d,%d,%d,%d]", i ? "," : "", st.x, st.y, st.vx, st.vy, st.active);
    }
    add("],\"pulse\":[%d,%d],\"tileHash\":%u,\"objectHash\":%u", pulse.pulseTick, pulse.pulseLevel,
        static_cast<unsigned>(layer_hash(g.tileLayer)), static_cast<unsigned>(layer_hash(g.objectLayer)));
    if (end) add(",\"end\":\"%s\"", end);
    s += "}";
    return s;
}

bool write_screen_pgm(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputs("P5\n320 200\n255\n", f);
    const bool ok = std::fwrite(machine.screen, 1, sizeof machine.screen, f) == sizeof machine.screen;
    return std::fclose(f) == 0 && ok;
}

namespace {

struct Run {
    const HeadlessOptions* options = nullptr;
    KeyScript script;
    ScriptCursor cursor;
    std::FILE* trace = nullptr;
    std::FILE* tones = nullptr;
    long frame = 0;
};

Run run;

void trace_now(const char* end) {
    if (!run.trace) return;
    const std::string line = trace_object(run.frame, end);
    std::fputs(line.c_str(), run.trace);
    std::fputc('\n', run.trace);
}

void screen_if_wanted(long frame) {
    const auto& at = run.options->screenAt;
    if (run.options->screens.empty() || std::find(at.begin(), at.end(), frame) == at.end()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%06ld.pgm", frame);
    write_screen_pgm(run.options->screens + name);
}


void on_level_loaded() { trace_now(nullptr); }

void on_title_poll() { run.cursor.title_poll(); }

void on_title_shown() {
    run.cursor.start_title();
    keyReadObserver = on_title_poll;
    screen_if_wanted(0);
}

void on_frame_begin() {
    keyReadObserver = nullptr;
    if (run.frame >= run.options->frames) throw ProgramExit{0};
    ++run.frame;
    run.cursor.feed_through(run.frame);
}

void on_frame_end() {
    trace_now(nullptr);
    screen_if_wanted(run.frame);
}

void on_program_ending() {
    trace_now(closingText ? closingText : "");
    if (!run.options->screens.empty()) write_screen_pgm(run.options->screens + "/end.pgm");
}

void on_tone(int16 frequency, int ticks, double) {
    if (run.tones) std::fprintf(run.tones, "%ld %d %d\n", run.frame, frequency, ticks);
}

std::FILE* open_output(const std::string& path, const char* what) {
    if (path.empty()) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) std::fprintf(stderr, "zeltrona: cannot write the %s file %s\n", what, path.c_str());
    return f;
}

}  // namespace

int run_headless(const HeadlessOptions& options) {
    run = Run{};
    run.options = &options;
    if (!options.keys.empty() && !load_key_script_or_say(options.keys, run.script)) return 2;
    run.cursor.script = &run.script;
    if (!options.screens.empty()) ::mkdir(options.screens.c_str(), 0777);
    run.trace = open_output(options.trace, "trace");
    run.tones = open_output(options.tones, "tone");
    if ((!options.trace.empty() && !run.trace) || (!options.tones.empty() && !run.tones)) return 2;

    use_virtual_host();
    host.level_loaded = on_level_loaded;
    host.title_shown = on_title_shown;
    host.frame_begin = on_frame_begin;
    host.frame_end = on_frame_end;
    host.program_ending = on_program_ending;
    host.tone_queued = on_tone;

    int status = 0;
    try {
        run_game();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const FatalError& error) {
        report_fatal_to_stderr(error);
        status = 1;
    }
    keyReadObserver = nullptr;
    if (run.trace) std::fclose(run.trace);
    if (run.tones) std::fclose(run.tones);
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    return status;
}
