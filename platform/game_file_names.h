// The files the game reads, named in one place. The loaders open them by
// these names; the clash check, the data fingerprint, the level check and
// the data build (data/build.cmake reads the list below) take them from here.
#pragma once

#include <cstddef>
#include <string_view>

// Every file the game reads, in the order a data fingerprint takes them.
// Keep it one quoted name at a time: the data build reads it as text.
inline constexpr const char* kGameFiles[] = {
    "1.pln", "1.obj",  // the level: tile codes, object codes
    "1.sng",           // the title tune
    "1.GRD", "2.GRD", "3.GRD", "4.GRD", "5.GRD", "6.GRD", "7.GRD", "8.GRD", "9.GRD",             // tile codes 1 to 9
    "1.spr", "2.spr", "3.spr", "4.spr", "5.spr", "6.spr", "7.spr", "8.spr", "9.spr", "10.spr",  // object codes 1 to 10
};
inline constexpr std::size_t kGameFileCount = sizeof kGameFiles / sizeof kGameFiles[0];

inline constexpr const char* kLevelTileFile = kGameFiles[0];
inline constexpr const char* kLevelObjectFile = kGameFiles[1];
inline constexpr int kTitleTune = 1;
inline constexpr int kTitleSprite = 2;  // the player facing right, shown enlarged on the title

// Pictures, sprites and tunes are named by their number: the number in
// decimal, a point, then the kind ("3.GRD", "10.spr", "-3.sng").
inline constexpr const char* kTileKind = "GRD";
inline constexpr const char* kSpriteKind = "spr";
inline constexpr const char* kTuneKind = "sng";

struct NumberedName {
    char text[16] = {};
};

constexpr NumberedName numbered_name(int number, const char* kind) {
    NumberedName name;
    char digits[12] = {};
    int n = 0;
    long v = number < 0 ? -static_cast<long>(number) : number;
    do digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    int at = 0;
    if (number < 0) name.text[at++] = '-';
    while (n > 0) name.text[at++] = digits[--n];
    name.text[at++] = '.';
    for (const char* k = kind; *k && at < 15; ++k) name.text[at++] = *k;
    return name;
}

namespace game_file_list {
constexpr bool named(std::size_t at, int number, const char* kind) {
    return std::string_view(kGameFiles[at]) == std::string_view(numbered_name(number, kind).text);
}
constexpr bool follows_the_names() {
    if (kGameFileCount != 3 + 9 + 10 || !named(2, kTitleTune, kTuneKind)) return false;
    for (int code = 1; code <= 9; ++code)
        if (!named(2 + static_cast<std::size_t>(code), code, kTileKind)) return false;
    for (int code = 1; code <= 10; ++code)
        if (!named(11 + static_cast<std::size_t>(code), code, kSpriteKind)) return false;
    return true;
}
}  // namespace game_file_list
static_assert(game_file_list::follows_the_names(), "the list holds the title tune, then every tile and sprite by its number");
