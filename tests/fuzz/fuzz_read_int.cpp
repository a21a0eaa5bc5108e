// read_int over arbitrary text, field after field until the file runs out.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InScratch here;
    fuzz_fresh_run();
    fuzz_write("t.txt", as_text(data, size));
    run_expecting_any_end([&] {
        open_text("t.txt", 1);
        // Every field takes at least one byte, so the end must come.
        for (std::size_t n = 0; n <= size; ++n) read_int(1);
        fuzz_finding("read_int read more fields than the file has bytes");
    });
    close_text(1);
    return 0;
}
