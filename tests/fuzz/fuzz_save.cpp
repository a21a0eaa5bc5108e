// The save reader over arbitrary bytes, and a quickload of whatever reads:
// the keys played on a small level from the title. The first byte steers:
// bit 0 gives the rest a correct checksum (a crafted save), bit 1 takes
// the save's own data line as this run's, bit 2 gives it this build's
// layout, so the snapshot must match. A refused save leaves the run as it
// was, to the byte; a loaded one stands where the save said.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "player/save_file.h"
#include "run/snapshot_io.h"
#include "run/timeline.h"
#include "tests/support/test_support.h"

namespace {

constexpr long kFramesPlayed = 300;  // a longer claim is only read

const Scratch& level() {
    static const Scratch dir;
    static const bool written = [] {
        write_level(dir, {{"", "", "...$", "....W", "L.", ".>..H.L.$...........................W", "######.#B#", "",
                           "############"},
                          {"12", "", "", "", "", "", "", "", "3333"}});
        write_pictures(dir);
        write_tune(dir, {440, 523});
        return true;
    }();
    (void)written;
    return dir;
}

// Where the run stands, all of it.
std::string run_now() {
    auto s = std::make_unique<Snapshot>();
    save_snapshot(*s);
    std::string all = snapshot_bytes(*s) + key_script_text(timeline_keys());
    all.append(reinterpret_cast<const char*>(&virtualHost), sizeof virtualHost.clock);
    all += std::to_string(machine.toneCount) + "/" + std::to_string(timeline.keys);
    return all;
}

std::uint64_t data_line(const std::string& bytes) {
    const std::size_t at = bytes.find("\ndata ");
    std::uint64_t data = 0;
    if (at != std::string::npos) std::sscanf(bytes.c_str() + at + 6, "%16" SCNx64, &data);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    std::uint8_t control[1];
    std::string bytes = split_control(input, size, control);
    if (control[0] & 1) {
        char check[40];
        std::snprintf(check, sizeof check, "check %016" PRIx64 "\n", fnv1a64(bytes));
        bytes += check;
    }
    const std::uint64_t data = control[0] & 2 ? data_line(bytes) : 0;
    SaveGame save;
    const SaveProblem read = read_save(bytes, data, save);
    if (read == SaveProblem::Missing) fuzz_finding("bytes read as no file");
    if (read != SaveProblem::None) return 0;
    if (save_claims(save) != SaveProblem::None) fuzz_finding("a save past the bounds was read");
    SaveGame again;
    if (read_save(save_bytes(save), data, again) != SaveProblem::None || again.frame != save.frame ||
        again.keys.size() != save.keys.size() || again.snapshot != save.snapshot)
        fuzz_finding("a save read does not write back as itself");
    if (save.frame > kFramesPlayed) return 0;
    if (control[0] & 4) save.layout = snapshot_layout();

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(level().dir());
    fuzz_fresh_run(false);
    static const KeyScript title = parse_key_script("0 space\n");
    SessionOptions session;
    session.replay = &title;
    begin_session(session);
    begin_timeline();
    // A run between frames to come back to: its title left, a few frames on.
    run_expecting_any_end([] {
        start_game();
        for (int i = 0; i < 3; ++i) {
            mark_frame_begin();
            run_frame();
            mark_frame_end();
        }
    });
    const std::string before = run_now();
    const long frame = save.frame;
    const SaveProblem played = play_save(std::move(save));
    if (played != SaveProblem::None && played != SaveProblem::Damaged) fuzz_finding("a quickload refused for another reason");
    if (played == SaveProblem::Damaged && run_now() != before) fuzz_finding("a refused save changed the run");
    if (played == SaveProblem::None && sessionState.frame != frame) fuzz_finding("a loaded save stands elsewhere");
    end_timeline();
    end_session();
    std::filesystem::current_path(previous);
    return 0;
}
