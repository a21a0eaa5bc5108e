// The text over the picture: messages, "paused", the help, the title's hint
// and an open menu's panel, each inside the frame it belongs to and on a
// dark box, so it reads over any picture.
#include <algorithm>
#include <cstdint>

#include "assets/icon.h"
#include "assets/sprites.h"
#include "player/menu.h"
#include "player/player_room.h"

namespace {

constexpr double kMessageSeconds = 3;
constexpr int kIconSize = 64;  // one of the desktop's icon sizes, drawn alike
constexpr int kCols = 40, kRows = 25;
// The frame the game draws around its play: text from column 9 to 30 and
// row 1 to 23 stays inside it, its dark box too.
constexpr int kFrameLeft = 9, kFrameCols = 22, kFrameBottom = 23;
constexpr int kPausedRow = 12;
constexpr int kHelpTop = 1;
// The help's two columns: the keys, then what they do.
constexpr std::size_t kHelpKeys = 17, kHelpWhat = 20;

bool in_frame() { return room.where == Where::Play || room.where == Where::Closing; }

OverlayLine centred(const std::string& text, int row) {
    const int left = in_frame() ? kFrameLeft : 1, width = in_frame() ? kFrameCols : kCols - 2;
    const std::string t = text.substr(0, static_cast<std::size_t>(width));
    return OverlayLine{t, left + (width - static_cast<int>(t.size())) / 2, row};
}

// The lines of a message, the last on `bottom`.
void add_message(std::vector<OverlayLine>& lines, int bottom) {
    const std::vector<std::string> parts = wrapped(room.message, in_frame() ? kFrameCols : kCols - 2);
    const int n = std::min<int>(static_cast<int>(parts.size()), 3);
    for (int i = 0; i < n; ++i) lines.push_back(centred(parts[static_cast<std::size_t>(i)], bottom - n + 1 + i));
}

// "F1 keys   F10 menu": how the title says where the rest is.
std::string title_hint() {
    const Bindings& b = room.opts.bindings;
    std::string hint;
    for (const auto& [action, what] : {std::pair{Action::Help, " keys"}, std::pair{Action::Menu, " menu"}}) {
        const std::vector<int>& keys = b.keys[static_cast<int>(action)];
        const std::vector<int>& pads = b.pads[static_cast<int>(action)];
        const std::string key = !keys.empty() ? key_label(keys[0]) : !pads.empty() ? pad_label(pads[0]) : "";
        if (!key.empty()) hint += (hint.empty() ? "" : "   ") + key + what;
    }
    return hint;
}

// A cell's text cut into lines of `width` at its separators (", ", " / "
// or blanks), as the help's columns need.
std::vector<std::string> cell_lines(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        end = end == std::string::npos ? text.size() : end + 1;  // a piece keeps its blank
        const std::string piece = text.substr(at, end - at);
        at = end;
        const std::size_t fits = piece.back() == ' ' ? piece.size() - 1 : piece.size();
        if (!line.empty() && line.size() + fits > width) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line.clear();
        }
        line += piece;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    for (std::string& l : lines) l = l.substr(0, width);
    return lines;
}

}  // namespace

void say(const std::string& text) {
    room.message = text;
    room.messageUntil = room.ph.seconds() + kMessageSeconds;
}

std::vector<std::string> help_lines(const Bindings& b) {
    const int help = static_cast<int>(Action::Help);
    std::vector<std::string> lines{"keys / pad" + (b.keys[help].empty() ? std::string() : " (" + key_label(b.keys[help][0]) + " hides)")};
    for (const KeyRow& row : key_rows(b)) {
        const std::vector<std::string> keys = cell_lines(key_row_keys(row).empty() ? "none" : key_row_keys(row), kHelpKeys);
        const std::vector<std::string> what = cell_lines(row.what, kHelpWhat);
        for (std::size_t i = 0; i < std::max(keys.size(), what.size()); ++i) {
            std::string l = i < keys.size() ? keys[i] : "";
            l.resize(kHelpKeys + 1, ' ');
            if (i < what.size()) l += what[i];
            lines.push_back(l);
        }
    }
    return lines;
}

void refresh() {
    if (!room.ph.show) return;
    std::vector<OverlayLine> lines;
    const bool messageNow = !room.message.empty() && room.ph.seconds() < room.messageUntil;
    if (!messageNow) room.message.clear();
    const bool held = room.paused || room.heldAway;
    if (!room.panel.empty()) {
        lines = room.panel;  // the menu says its messages itself
    } else {
        if (room.helpShown) {
            std::vector<std::string> help = help_lines(room.opts.bindings);
            if (held) help[0] = "paused - " + help[0];
            std::size_t width = 0;
            for (const std::string& l : help) width = std::max(width, l.size());
            int row = std::max(0, std::min(kHelpTop, kRows - static_cast<int>(help.size())));
            for (std::string& l : help) {
                l.resize(width, ' ');  // one box behind them all
                if (row < kRows) lines.push_back(OverlayLine{l, std::max(0, (kCols - static_cast<int>(width)) / 2), row++});
            }
            if (messageNow) lines.push_back(OverlayLine{room.message.substr(0, kCols), 0, kRows - 1});
        } else {
            if (held) lines.push_back(centred("paused", kPausedRow));
            if (room.heldAway) lines.push_back(centred("window not focused", kPausedRow + 1));
            if (messageNow) add_message(lines, in_frame() ? kFrameBottom : kRows - 3);
            if (room.where == Where::Title) lines.push_back(centred(title_hint(), kRows - 1));
        }
    }
    const std::string& level = room.opts.levelName;
    const std::string corner = room.timerShown ? (level.empty() ? "" : level + " ") + format_timer(sessionState.frame) : "";
    bool same = room.anythingShown && corner == room.cornerShown && lines.size() == room.linesShown.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i)
        same = lines[i].text == room.linesShown[i].text && lines[i].col == room.linesShown[i].col &&
               lines[i].row == room.linesShown[i].row;
    if (same) return;
    room.linesShown = lines;
    room.cornerShown = corner;
    room.anythingShown = true;
    room.ph.show(lines, corner);
}

void give_icon() {
    if (!room.ph.set_icon) return;
    // The title's sprite, read as the title reads it, column by column.
    std::vector<std::uint8_t> sprite(static_cast<std::size_t>(kSpriteSize) * kSpriteSize, 0);
    try {
        open_text(numbered_name(kTitleSprite, kSpriteKind).text, 1);
        for (int x = 0; x < kSpriteSize; ++x)
            for (int y = 0; y < kSpriteSize; ++y) {
                const int16 v = read_int(1);
                sprite[static_cast<std::size_t>(y) * kSpriteSize + x] = static_cast<std::uint8_t>(v > 0 && v < 256 ? v : 0);
            }
    } catch (const FatalError&) {
        close_text(1);
        return;  // the title said so already
    }
    close_text(1);
    const std::vector<std::uint8_t> icon = icon_from_sprite(sprite, kSpriteSize, kSpriteSize, kIconSize);
    if (icon.empty()) return;
    std::vector<std::uint32_t> argb(icon.size());
    for (std::size_t i = 0; i < icon.size(); ++i) {
        const std::uint8_t* c = machine.palette[icon[i]];
        argb[i] = icon[i] == 0 ? 0 : 0xFF000000u | eight_bits(c[0]) << 16 | eight_bits(c[1]) << 8 | eight_bits(c[2]);
    }
    room.ph.set_icon(argb.data(), kIconSize);
}
