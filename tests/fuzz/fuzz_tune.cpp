// Tune files through play_title_tune on the virtual host. The first byte says
// after how many notes a key arrives (0 to 3), so the tune also comes round
// again; the key always comes, so every call ends.
#include "fuzz_support.h"
#include "platform/machine.h"
#include "sound/title_tune.h"

namespace {
int pollsBeforeKey = 0;
int polls = 0;

void key_after_some_notes() {
    if (polls++ == pollsBeforeKey) push_key(Key{' ', 0});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InScratch here;
    if (size == 0) return 0;
    pollsBeforeKey = data[0] % 4;
    polls = 0;
    fuzz_write("1.sng", as_text(data + 1, size - 1));
    fuzz_fresh_run();
    observers.watch(Watcher::Probe, Observer{.key_read = key_after_some_notes});
    bool returned = false;
    run_expecting_any_end([&] {
        play_title_tune(1);
        returned = true;
    });
    observers.watch(Watcher::Probe, Observer{});
    close_text(1);
    if (returned && (polls != pollsBeforeKey + 1 || keys_waiting() != 0))
        fuzz_finding("the tune did not end on the first key it read");
    return 0;
}
