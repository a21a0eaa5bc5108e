// The level loader over arbitrary 1.pln/1.obj pairs, and then a short game on
// whatever loaded. The input is the tile file, a line "@@", the object file,
// and optionally another "@@" line and one byte of keys per frame; without a
// separator the whole input serves as both files.
#include <cstring>
#include <string>

#include "run/game.h"
#include "state/game_state.h"
#include "fuzz_support.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "tests/support/invariants.h"

namespace {
constexpr long kFrames = 200;
// The newlines on both sides belong to the separator, so the tile file loses the one before "@@",
// and an input that opens with "@@" is not split there.
const char kSeparator[] = "\n@@\n";
std::string keys;
long frame = 0;

// One number per line for 21 by 21 cells, with 20 + code on the diagonal and 0 elsewhere: code 3
// puts 23 at n = 0, 22, 44 and so on.
std::string sprite_text(int code) {
    std::string s;
    for (int n = 0; n < 441; ++n) s += (n % 21 == n / 21 ? std::to_string(20 + code) : "0") + "\r\n";
    return s;
}

void write_fixed_files() {
    for (int code = 0; code <= 10; ++code) fuzz_write((std::to_string(code) + ".spr").c_str(), sprite_text(code));
    for (int code = 1; code <= 9; ++code) {
        // The length 445 is stored low byte first (0xBD, 0x01) and counts the four bytes added
        // next plus the 441 after them. The brace list keeps the zero bytes, where a plain string
        // literal would stop at the first.
        std::string grd = {'\xFD', 0, 0, 0, 0, static_cast<char>(445 & 0xFF), static_cast<char>(445 >> 8)};
        grd += {static_cast<char>(168), 0, 21, 0};
        grd += std::string(441, static_cast<char>(100 + code));
        fuzz_write((std::to_string(code) + ".GRD").c_str(), grd);
    }
    fuzz_write("1.sng", "1\r\n440\r\n");
}

void check_actors() {
    const std::string fault = actor_fault();
    if (!fault.empty()) fuzz_finding(fault.c_str());
}

void title_shown() { push_key(Key{' ', 0}); }

void frame_begin() {
    // Calls 1 to 200 play a frame and the next one throws, which run_expecting_any_end catches, so
    // a game that would go on forever still ends.
    if (frame >= kFrames) throw ProgramExit{0};
    const std::size_t i = static_cast<std::size_t>(frame++);
    if (i >= keys.size()) return;
    const auto b = static_cast<unsigned char>(keys[i]);
    // Remainders 0 and 1 press nothing. Only 0xFF gives Esc; the other bytes with remainder 7,
    // such as 0x07, give a space.
    switch (b % 8) {
    case 2: case 5: push_key(Key{0, kScanRight}); break;
    case 3: push_key(Key{0, kScanLeft}); break;
    case 4: push_key(Key{0, kScanUp}); break;
    case 6: push_key(Key{0, kScanDown}); break;
    case 7: push_key(b == 0xFF ? Key{27, 0} : Key{' ', 0}); break;
    default: break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InScratch here;
    write_fixed_files();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InScratch here;
    const std::string input = as_text(data, size);
    std::string pln = input, obj = input;
    keys.clear();
    if (const std::size_t at = input.find(kSeparator); at != std::string::npos) {
        pln = input.substr(0, at);
        obj = input.substr(at + std::strlen(kSeparator));
        if (const std::size_t k = obj.find(kSeparator); k != std::string::npos) {
            keys = obj.substr(k + std::strlen(kSeparator));
            // Cut only after the keys are copied out, since they lie behind this point.
            obj.resize(k);
        }
    }
    fuzz_write("1.pln", pln);
    fuzz_write("1.obj", obj);

    fuzz_fresh_run(false);  // the fixed pictures stay loaded
    observers.watch(Watcher::Probe,
                    Observer{.title_shown = title_shown, .frame_begin = frame_begin, .frame_end = check_actors});
    frame = 0;
    run_expecting_any_end([] { run_game(); });
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
    return 0;
}
