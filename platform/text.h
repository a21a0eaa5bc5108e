// Reading the plain text of the files a player keeps and the command line:
// numbers in digits, blanks around a value, a byte-order mark. Written once
// for every reader above; the game's own number scanner (read_int) follows
// the game's rules and stays its own.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

// How many decimal digits `text` starts with.
constexpr std::size_t digits_at(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    return n;
}

constexpr bool all_digits(std::string_view text) { return !text.empty() && digits_at(text) == text.size(); }

// A whole number in plain digits, no sign, blank or prefix: decimal, or
// with `base` 16 lowercase hexadecimal as we write it. False when `text` is
// not one, or its value is over `most` (however many digits it has).
constexpr bool parse_digits(std::string_view text, std::uint64_t most, std::uint64_t& out, unsigned base = 10) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        unsigned d = base;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        if (d >= base || d > most || v > (most - d) / base) return false;
        v = v * base + d;
    }
    out = v;
    return true;
}

// The same into an int or a long, from `low` to `high`.
template <class Number>
constexpr bool parse_digits_in(std::string_view text, Number low, Number high, Number& out) {
    std::uint64_t v = 0;
    if (high < 0 || !parse_digits(text, static_cast<std::uint64_t>(high), v) || static_cast<Number>(v) < low) return false;
    out = static_cast<Number>(v);
    return true;
}

// Without blanks at either end.
inline std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// A text without the UTF-8 byte-order mark some editors put first.
constexpr std::string_view without_bom(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}
