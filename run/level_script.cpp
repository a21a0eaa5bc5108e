/*
 * Cuts a key script at its "#level N" lines and parses each piece into the slot N - 1. A first
 * pass over the lines finds only the marks and the byte range after each; the second parses those
 * ranges, so a bad mark is reported before any bad key. A text without marks is parsed whole as
 * one script, and level_keys hides that difference from its callers.
 */
#include "run/level_script.h"

#include <string_view>

#include "platform/text.h"

namespace {

constexpr std::string_view kLevelMark = "#level";
constexpr int kLevelMax = 9999;  // as a recording's data line

// "#level" and a blank, then the level's number; 0 when the line is not one.
int level_mark(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.substr(0, kLevelMark.size()) != kLevelMark) return 0;
    const std::string_view rest = line.substr(kLevelMark.size());
    // "#levels 3" is no mark, and neither is "#level" alone, whose trailing blanks are gone by
    // now.
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t')) return 0;
    const std::string number = trimmed(rest);
    if (!all_digits(number)) return 0;  // any other text: a comment, as it always was
    int level = 0;
    // Three outcomes: "#level 12" gives 12, "#level two" gave 0 above, and "#level 0" or "#level
    // 10000" gives -1, which the caller reports as an error.
    return parse_digits_in(number, 1, kLevelMax, level) ? level : -1;
}

// A section's error names the line of the whole script.
std::string moved(const std::string& error, long lines) {
    const std::string_view e = error;
    const std::size_t n = digits_at(e.substr(5));
    if (e.substr(0, 5) != "line " || n == 0) return error;
    long line = 0;
    if (!parse_digits_in(e.substr(5, n), 0L, 1000000000L, line)) return error;
    return "line " + std::to_string(line + lines) + std::string(e.substr(5 + n));
}

}  // namespace

LevelScripts split_level_script(const std::string& text) {
    LevelScripts out;
    const std::string_view body = without_bom(text);
    struct Section {
        int level;
        std::size_t from, to;
        long line;  // of its mark
    };
    std::vector<Section> sections;
    long lineNo = 0;
    std::size_t headEnd = body.size();
    for (std::size_t at = 0; at < body.size();) {
        ++lineNo;
        std::size_t end = body.find('\n', at);
        if (end == std::string::npos) end = body.size();
        // A line over the key script's limit is not tried as a mark; it stays in its section for
        // parse_key_script to judge.
        const int level = end - at <= kKeyScriptMaxLine ? level_mark(body.substr(at, end - at)) : 0;
        if (level < 0) {
            out.error = "line " + std::to_string(lineNo) + ": expected \"#level N\", N from 1 to " + std::to_string(kLevelMax);
            return out;
        }
        if (level > 0) {
            // Refusing equal numbers as well as lower ones rules out duplicates, and makes the
            // last section's number the highest, which sizes the levels below.
            if (!sections.empty() && level <= sections.back().level) {
                out.error = "line " + std::to_string(lineNo) + ": #level " + std::to_string(level) +
                            " comes after level " + std::to_string(sections.back().level) + "; the levels go up";
                return out;
            }
            if (sections.empty()) headEnd = at;
            else sections.back().to = at;
            // The section runs to the end of the text until the next mark shortens it. A mark on a
            // last line without a line end gets an empty section, not a start past the end.
            sections.push_back({level, end == body.size() ? end : end + 1, body.size(), lineNo});
        }
        at = end + 1;
    }
    if (sections.empty()) {
        out.levels.push_back(parse_key_script(text));
        out.error = out.levels[0].error;
        return out;
    }
    out.marked = true;
    const KeyScript head = parse_key_script(std::string(body.substr(0, headEnd)));
    if (!head.error.empty() || !head.keys.empty()) {
        out.error = head.error.empty() ? "keys come before the first #level line" : head.error;
        return out;
    }
    // Levels without a section keep an empty script: marks 2 and 5 give five slots, of which 1, 3
    // and 4 have no keys.
    out.levels.resize(static_cast<std::size_t>(sections.back().level));
    for (const Section& s : sections) {
        KeyScript k = parse_key_script(std::string(body.substr(s.from, s.to - s.from)));
        if (!k.error.empty()) {
            out.error = moved(k.error, s.line);
            out.levels.clear();
            return out;
        }
        out.levels[static_cast<std::size_t>(s.level - 1)] = std::move(k);
    }
    return out;
}

const KeyScript& level_keys(const LevelScripts& s, int level) {
    // The result is a reference, into S or to this shared empty script, so a caller must keep S
    // alive while using it.
    static const KeyScript none;
    if (!s.marked) return s.levels.empty() ? none : s.levels[0];  // one level's, whichever is played
    return level >= 1 && level <= static_cast<int>(s.levels.size()) ? s.levels[static_cast<std::size_t>(level - 1)] : none;
}

std::string level_mark_line(int level) { return std::string(kLevelMark) + " " + std::to_string(level) + "\n"; }
