// A level pack from arbitrary bytes, as the page gets a dropped file and as
// a manifest reads: nothing crashes, what a zip gives stays inside its
// bounds and its names inside the pack, and a manifest that reads writes
// out and reads back as itself.
#include <string>

#include "fuzz_support.h"
#include "run/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = as_text(data, size);
    Manifest m;
    if (parse_manifest(bytes, m).empty()) {
        if (m.levels.empty() || static_cast<int>(m.levels.size()) > kPackLevelsMax) fuzz_finding("a manifest past its bounds");
        Manifest again;
        if (!parse_manifest(manifest_text(m), again).empty() || manifest_text(again) != manifest_text(m))
            fuzz_finding("a manifest written out reads back otherwise");
    }
    HeldFiles files;
    if (read_zip(bytes, files).empty()) {
        if (files.size() > kPackMaxEntries) fuzz_finding("a zip of more entries than a pack may hold");
        std::size_t total = 0;
        for (const auto& [name, contents] : files) {
            if (!plain_entry_name(name)) fuzz_finding("a zip entry's name climbs out of the pack");
            total += contents.size();
        }
        if (total > kPackMaxBytes) fuzz_finding("a zip expanding past the bound");
    }
    Pack pack;
    if (open_pack_bytes("fuzz.zip", bytes, pack).empty()) {
        if (level_count(pack) < 1) fuzz_finding("a pack without a level");
        for (int level = 1; level <= level_count(pack); ++level) {
            GameData d = pack.data;
            d.level = level;
            for (const char* game : {"1.pln", "1.obj", "1.sng"})
                if (!has_game_file(d, game)) fuzz_finding("a pack that opened lacks a level's file");
        }
    }
    return 0;
}
