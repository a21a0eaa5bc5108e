/*
 * Turns a look's counts of menu keys into one event, and a menu into rows of text for the overlay.
 * menu_input changes nothing but the selection and leaves acting on the event to its caller.
 * menu_lines builds the rows from the top edge down, each exactly kMenuWidth wide, and only then
 * places them on the grid.
 */
#include "player/menu.h"

#include <algorithm>

namespace {

// Code page 437's frame and arrows, in the game's font.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kAcross = '\xC4', kDown = '\xB3', kTeeLeft = '\xC3', kTeeRight = '\xB4';
constexpr char kPointRight = '\x10', kPointLeft = '\x11';

constexpr int kInner = kMenuWidth - 4;  // between "| " and " |"

int count(const ActionInput& in, Nav n) { return in.nav[static_cast<int>(n)]; }

// Cuts or pads to the panel's width: 2 + 30 + 2 = 34 columns.
std::string framed(const std::string& text) {
    std::string row(1, kDown);
    row += ' ';
    row += text.substr(0, kInner);
    row.resize(kMenuWidth - 2, ' ');
    row += ' ';
    row += kDown;
    return row;
}

// A title is cut to 28 characters, which with its blanks, corner and first stroke makes 31, so at
// least two strokes stay before the right corner.
std::string edge(char left, char right, const std::string& title = "") {
    std::string row(1, left);
    row += kAcross;
    if (!title.empty()) row.append(" ").append(title.substr(0, kMenuWidth - 6)).append(" ");  // appended: GCC 12 misreads a sum as overlap
    row.resize(kMenuWidth - 1, kAcross);
    row += right;
    return row;
}

// The value gets its room first and the label is cut to the rest. "80 %" takes 8 columns, with
// arrows or with blanks in their place, so it does not shift when selected; 22 remain, the last
// kept blank.
std::string item_text(const MenuItem& item, bool selected) {
    std::string left = std::string(1, selected ? kPointRight : ' ') + " " + item.label;
    std::string value;
    if (!item.value.empty()) {
        value = selected ? std::string(1, kPointLeft) + " " + item.value + " " + kPointRight : "  " + item.value + "  ";
    }
    const int room = kInner - static_cast<int>(value.size());
    if (static_cast<int>(left.size()) > room - 1) left = left.substr(0, std::max(0, room - 1));
    left.resize(static_cast<std::size_t>(std::max(0, room)), ' ');
    return left + value;
}

}  // namespace

MenuEvent menu_input(Menu& menu, const ActionInput& in) {
    const int n = static_cast<int>(menu.items.size());
    if (n > 0) {
        const int moves = count(in, Nav::Down) - count(in, Nav::Up);
        // The remainder of a negative number is negative, hence the second one: with 5 items, one
        // up from 0 gives -1, then 4.
        menu.selected = ((menu.selected + moves) % n + n) % n;
    }
    MenuEvent e;
    e.id = selected_id(menu);
    const bool hasValue = n > 0 && !menu.items[static_cast<std::size_t>(menu.selected)].value.empty();
    // Back is tested first, so it wins over the other keys of the same look and also leaves an
    // empty menu.
    if (count(in, Nav::Back) > 0) e.move = MenuMove::Back;
    else if (n == 0) e.move = MenuMove::None;
    else if (count(in, Nav::Accept) > 0) e.move = MenuMove::Choose;
    else if (hasValue && count(in, Nav::Left) > 0) e.move = MenuMove::Less;
    else if (hasValue && count(in, Nav::Right) > 0) e.move = MenuMove::More;
    return e;
}

int selected_id(const Menu& menu) {
    if (menu.items.empty()) return -1;
    // Clamped, since `selected` is a plain field that may lie past the end once the items change.
    return menu.items[static_cast<std::size_t>(std::clamp(menu.selected, 0, static_cast<int>(menu.items.size()) - 1))].id;
}

// An unknown id leaves the selection alone; of equal ids the last wins.
void select_id(Menu& menu, int id) {
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].id == id) menu.selected = static_cast<int>(i);
}

// `width` must be at least 1, as a long word shrinks by that much a turn. Blanks in a row count as
// one, because the empty words between them add nothing.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = text.find(' ', at);
        std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? text.size() : blank + 1;
        while (word.size() > width) {  // a word longer than a line
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, width));
            word = word.substr(width);
        }
        // The 1 is the joining blank: at width 10, "save the" and "game" need 13, so "game" starts
        // a new line.
        if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(line), line.clear();
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<OverlayLine> menu_lines(const Menu& menu) {
    std::vector<std::string> rows{edge(kTopLeft, kTopRight, menu.title)};
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        rows.push_back(framed(item_text(menu.items[i], static_cast<int>(i) == menu.selected)));
    if (!menu.note.empty()) {
        if (!menu.items.empty()) rows.push_back(edge(kTeeLeft, kTeeRight));
        // The `<=` lets a note that ends in a line break show a last blank row.
        for (std::size_t at = 0; at <= menu.note.size();) {
            const std::size_t end = std::min(menu.note.find('\n', at), menu.note.size());
            const std::vector<std::string> part = wrapped(menu.note.substr(at, end - at), kInner);
            // wrapped gives no lines for an empty text, so a blank row is added by hand.
            if (part.empty()) rows.push_back(framed(""));
            for (const std::string& l : part) rows.push_back(framed(l));
            at = end + 1;
        }
    }
    rows.push_back(edge(kBottomLeft, kBottomRight));
    const int centre = std::max(0, (25 - static_cast<int>(rows.size())) / 2);
    // A row asked for too low is moved up until the panel fits: 10 rows asked at 20 start at 15.
    // Centred, they start at 7.
    const int top = menu.top >= 0 ? std::min(menu.top, std::max(0, 25 - static_cast<int>(rows.size()))) : centre;
    std::vector<OverlayLine> lines;
    // Rows below the grid are dropped, so a panel taller than 25 loses its bottom edge.
    for (std::size_t i = 0; i < rows.size() && top + static_cast<int>(i) < 25; ++i)
        lines.push_back(OverlayLine{rows[i], (40 - kMenuWidth) / 2, top + static_cast<int>(i)});
    return lines;
}
