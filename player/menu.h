// A menu of the window, whatever the host: a title, items to choose or to
// change, and a line of note; moved in by the window's menu keys
// (ActionInput::nav) and drawn as a framed panel of the game's 8x8 font over
// the picture. Never part of the machine's screen.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

struct MenuItem {
    int id = 0;
    std::string label;  // "volume"
    std::string value;  // "80 %"; "" for an item that is only chosen
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    int selected = 0;
    std::string note;  // under the items: what happened, or what the item does; \n breaks it
    int top = -1;      // the panel's first row; -1 centres it
};

enum class MenuMove { None, Choose, Less, More, Back };

struct MenuEvent {
    MenuMove move = MenuMove::None;
    int id = 0;  // the selected item's
};

// Takes one look's moves: up and down move the selection round the items;
// then the first of choosing, left, right or back is the event. Left and
// right on an item without a value do nothing.
MenuEvent menu_input(Menu& menu, const ActionInput& in);

// The selected item's id, or -1 for an empty menu.
int selected_id(const Menu& menu);
// Selects the item `id` when there is one.
void select_id(Menu& menu, int id);

constexpr int kMenuWidth = 34;  // columns of the panel, its frame included

// The panel centred in the 40x25 text grid: a frame with the title in its
// top edge, an item a row (the selected one marked, its value between
// arrows), the note below, wrapped at its line breaks and blanks. Every row is as wide as the panel, so
// the dark boxes behind them join into one.
std::vector<OverlayLine> menu_lines(const Menu& menu);

// `text` cut into lines of at most `width` at its blanks (a longer word is
// cut where it must).
std::vector<std::string> wrapped(const std::string& text, std::size_t width);
