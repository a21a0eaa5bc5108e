// The settings reader over arbitrary text: every value it gives is in its
// range, every warning shows the file's bytes escaped (no control
// character, whole UTF-8 only), and what it gives writes out and reads back
// as itself, as settings.
#include <string>

#include "fuzz_support.h"
#include "player/settings.h"

namespace {

// No control character and no broken UTF-8: what a terminal shows as text.
bool plain_text(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || c < 0x20 || c == 0x7F || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        if (c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return false;  // a C1 control
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SettingsRead read = parse_settings(as_text(data, size));
    for (const std::string& w : read.warnings)
        if (!plain_text(w)) fuzz_finding("a warning echoes a raw byte");
    const Settings& s = read.settings;
    if (s.scale < 0 || s.scale > 16 || s.volume < 0 || s.volume > 100 || s.speed < 25 || s.speed > 100 || s.fps < 1 ||
        s.fps > 1000)
        fuzz_finding("a setting out of its range");
    const std::string text = settings_text(s);
    if (!reads_as_settings(text)) fuzz_finding("a written settings file does not read as settings");
    const SettingsRead again = parse_settings(text);
    if (!again.warnings.empty()) fuzz_finding("a written settings file warns");
    if (settings_text(again.settings) != text) fuzz_finding("a written settings file reads back otherwise");
    return 0;
}
