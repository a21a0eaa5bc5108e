// The window's settings file, zeltrona.ini: NAME = VALUE lines, a comment
// after #. Read if it is there, never needed; a bad line is named with the
// default used instead, and the game starts all the same.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "player/bindings.h"

// The settings that are also options of the command line, by the name both
// give them: X(name).
#define ZD_SHARED_SETTINGS(X) \
    X(fps)                    \
    X(scale)                  \
    X(fullscreen)             \
    X(squarePixels)           \
    X(mute)                   \
    X(volume)                 \
    X(pauseUnfocused)         \
    X(timer)                  \
    X(speed)

struct Settings {
    int fps = 70;
    int scale = 0;  // 0: the largest that fits
    bool fullscreen = false;
    bool squarePixels = false;
    bool mute = false;
    int volume = 100;  // percent
    bool pauseUnfocused = false;
    bool timer = false;
    int speed = 100;  // percent of the frame rate
    Bindings bindings = default_bindings();
};

struct SettingsRead {
    Settings settings;
    std::vector<std::string> warnings;  // "line 3: ..." without the file's name
};

// The most a settings file may be (ours are a few kilobytes): a longer one
// is not read, and the defaults hold.
constexpr std::size_t kSettingsMaxBytes = 1u << 20;
constexpr const char* kSettingsTooLong = "longer than 1 MiB, the most a settings file may be";

// A byte-order mark first is skipped; every byte a warning echoes is shown
// escaped.
SettingsRead parse_settings(const std::string& text);
// True when every line is a blank, a comment or NAME = VALUE (whatever the
// name and value): a file --write-settings may replace. A level, a save, a
// picture or a text of other words is not one.
bool reads_as_settings(const std::string& text);
// The whole file, every setting with a comment saying what it does.
std::string settings_text(const Settings& s);

// $XDG_CONFIG_HOME/zeltrona/zeltrona.ini, ~/.config/... when unset.
std::string settings_path();
// $XDG_STATE_HOME/zeltrona, ~/.local/state/... when unset.
std::string state_folder();
// The quicksave in it: the first save slot; slot N is quicksave-N beside it.
std::string quicksave_path();
// The window's place, remembered in it.
std::string window_place_path();

// The window's place as its file holds it ("X Y WIDTH HEIGHT fullscreen"
// or "windowed", after a comment), and read back; a file that does not
// read so is not known.
std::string window_place_text(const WindowPlace& place);
WindowPlace read_window_place(const std::string& text);

// A whole new file or none, in folders made as XDG asks: the user's alone.
// Only a regular file is replaced. False, with the reason in `error`, when
// it cannot be written.
bool write_user_file(const std::string& path, const std::string& bytes, int& error);

struct SettingsFile {
    Settings settings;
    // Why --write-settings must not replace it: it could not be read, or it
    // does not read as settings. "" when it may (also when it is missing).
    std::string refusal;
};

// Reads `path`, saying each warning on stderr with the file's name, and a
// file it cannot read (then the defaults hold). A missing file gives the
// defaults and no word.
SettingsFile load_settings(const std::string& path);
