/*
 * Describes the command line in tables and parses it with their help. parse_options looks each
 * argument up in kOptionDocs, where the row tells whether a value follows and which kind of run
 * the option belongs to; usage_text prints the same rows for --help, and the manual page is built
 * from them too. What an option sets is decided apart from the table, in the chain of comparisons
 * in parse_options, so a new option needs both a row and a branch. Nothing is printed here: the
 * first error found is handed back in Options::error.
 */
#include "app/options.h"

#include <algorithm>
#include <vector>

#include "player/bindings.h"
#include "run/pack.h"
#include "state/game_state.h"
#include "platform/text.h"

const char* const kKeysHeading = "Keys in the window (keys / pad buttons), unless the settings bind others:";

// The order of these rows is the order of the sections in --help and in the manual page. A null
// title lists its options without a heading.
const ModeDoc kModeDocs[] = {
    {OptionMode::Any, nullptr},
    {OptionMode::Window, "In a window (the default):"},
    {OptionMode::Headless, "Headless, in virtual time:"},
    {OptionMode::Check, "The level check:"},
};
// The loops in app/man_page.cpp run on these counts, while the loops here can range over the
// arrays themselves. Each count is computed from its table, so adding a row needs no second
// change.
const int kModeDocCount = sizeof kModeDocs / sizeof kModeDocs[0];

// Keep "help" to one line of --help; "more" is for the manual page only.
const OptionDoc kOptionDocs[] = {
    {"--data", OptionValue::Required, "PACK", OptionMode::Any,
     "play PACK: a data folder, or a level pack (a folder or a .zip)",
     "PACK may also be named alone, zeltrona PACK. Without it the game reads the current folder when "
     "that holds a level (1.pln) or a pack (pack.txt), else the data installed with the program. "
     "A pack plays from its first level; after each \"well done\" the next one starts anew."},
    {"--level", OptionValue::Required, "N", OptionMode::Any, "play level N of the pack alone",
     "Exactly as a data folder of that level's files would play, headless too; a key script with "
     "\"#level N\" lines gives it the keys after its mark."},
    {"--help", OptionValue::None, nullptr, OptionMode::Any, "this text", nullptr},
    {"--version", OptionValue::None, nullptr, OptionMode::Any, "the version", nullptr},

    {"--fps", OptionValue::Required, "N", OptionMode::Window, "frames per second, 1 to 1000 (default 70)",
     "Every speed of the game is counted in frames: 70 is the pace it was made for."},
    {"--scale", OptionValue::Required, "N", OptionMode::Window, "window N times 320x240, 0 to 16 (0: largest that fits)",
     "Without it, with 0, or when N is too large for the screen, the window is the "
     "largest multiple that fits."},
    {"--fullscreen", OptionValue::None, nullptr, OptionMode::Window, "start in fullscreen (Alt+Enter toggles)",
     nullptr},
    {"--square-pixels", OptionValue::None, nullptr, OptionMode::Window,
     "show square pixels instead of the 4:3 picture", nullptr},
    {"--mute", OptionValue::None, nullptr, OptionMode::Window, "no sound, same timing", nullptr},
    {"--pause-unfocused", OptionValue::None, nullptr, OptionMode::Window,
     "hold the game while the window is not focused", nullptr},
    {"--replay", OptionValue::Required, "FILE", OptionMode::Window, "play a key script in real time",
     "The keyboard is ignored meanwhile; the script's format is that of --keys."},
    {"--record", OptionValue::Required, "FILE", OptionMode::Window,
     "write the keys of this game as a key script",
     "It replays with --replay or --keys. It holds the game finally played: a quickload or a rewind "
     "drops the keys after the point it goes back to. Its header gives the time and says whether "
     "pause, quickload, rewind or a speed below 100 were used (an assisted run)."},
    {"--speed", OptionValue::Required, "PERCENT", OptionMode::Window, "game speed in percent, 25 to 100 (default 100)",
     "For players who need more time: the frames come slower, the tones stay as they are."},
    {"--volume", OptionValue::Required, "PERCENT", OptionMode::Window, "loudness in percent, 0 to 100 (default 100)",
     nullptr},
    {"--timer", OptionValue::None, nullptr, OptionMode::Window, "show the time played beside the picture (F2 toggles)",
     "Frames divided by 70, as m:ss.cc; the time is also said on the standard output when the game ends."},
    {"--quit-at-end", OptionValue::None, nullptr, OptionMode::Window,
     "end the program after the closing text, as a replay does",
     "For scripts. Without it, a screen after the closing text offers to play again, the next level where "
     "there is one, or to quit."},
    {"--settings", OptionValue::Required, "FILE", OptionMode::Window,
     "read the settings from FILE (default {settings})",
     "NAME = VALUE lines; the command line overrides them. XDG_CONFIG_HOME moves the default."},
    {"--write-settings", OptionValue::None, nullptr, OptionMode::Window,
     "write the settings in use to the settings file, then exit",
     "Every setting with a comment saying what it does, the command line's options included."},
    {"--setup-keys", OptionValue::None, nullptr, OptionMode::Window,
     "ask in the window for each action's keys, to keep, replace or add to, and save them",
     "Each key or pad button pressed is added to the action's; Delete clears them first, so the keys pressed "
     "then replace them; Tab keeps what is listed and goes on to the next action."},
    {"--watch", OptionValue::None, nullptr, OptionMode::Window,
     "start the level again whenever one of its files changes",
     "For making levels: the window, its size and its settings stay, and each run starts past the title. "
     "A level that cannot be read shows why over the picture until the next save; the end of a game starts "
     "it again at a key or at the next save. Every run is assisted."},
    {"--from", OptionValue::Required, "COL", OptionMode::Window,
     "with --watch, start the player at column COL, 0 to 200",
     "In the free cell of that column nearest the row the level starts it in, for trying the end of a long "
     "level. Saves are off; a recording says so in its header and replays from there."},

    {"--headless", OptionValue::None, nullptr, OptionMode::Headless,
     "run without window or sound, as fast as it computes",
     "The same game on a virtual machine, with no waiting: for tests, level designers and replays."},
    {"--keys", OptionValue::Required, "FILE", OptionMode::Headless, "key script to play",
     "One key a line, FRAME KEY: KEY is left, right, up, down, esc, space, enter or one "
     "printable character; lines starting with # are comments, except \"#after-notes N\" "
     "before a title key, which holds it back until N notes of the tune have played (N is "
     "at most 10000). A script is at most 4 MiB, a line at most 1024 characters."},
    {"--frames", OptionValue::Required, "N", OptionMode::Headless, "stop after N frames (default 1000)", nullptr},
    {"--trace", OptionValue::Required, "FILE", OptionMode::Headless,
     "write the state after every frame (JSON Lines)", nullptr},
    {"--tones", OptionValue::Required, "FILE", OptionMode::Headless,
     "write every tone: FRAME FREQUENCY TICKS", nullptr},
    {"--screens", OptionValue::Required, "DIR", OptionMode::Headless, "write the screens of --screen-at into DIR",
     "Each is a PGM picture of palette indices, one byte a pixel, named by its frame (000100.pgm); "
     "end.pgm is the last screen."},
    {"--screen-at", OptionValue::Required, "LIST", OptionMode::Headless,
     "write a screen after each frame of LIST (0,100,...)", "Frame 0 is the title."},

    {"--check", OptionValue::Optional, "DIR", OptionMode::Check,
     "check the level in --data DIR, else in DIR, else here, and exit",
     "It reports what would make the level misbehave; the status is 0 when nothing would."},
};
const int kOptionDocCount = sizeof kOptionDocs / sizeof kOptionDocs[0];

// The statuses are texts because the last one is a formula, which main works out when a run was
// stopped: signal 2 gives 128 + 2 = 130.
const ExitStatusDoc kExitStatusDocs[] = {
    {"0", "the game ended: \"well done\", \"game over\", the menu's quit, or the window closed"},
    {"1", "a fatal game error: a game file is missing or malformed"},
    {"2", "a bad command line, key script, level pack, or output that is an input"},
    {"3", "an output could not be written (the message says why)"},
    {"128+N", "ended by signal N (130 for Ctrl+C), every output whole"},
};
const int kExitStatusDocCount = sizeof kExitStatusDocs / sizeof kExitStatusDocs[0];

// One row may name several variables that share a meaning. The manual page prints this table;
// usage_text does not.
const EnvironmentDoc kEnvironmentDocs[] = {
    {"XDG_CONFIG_HOME", "the folder of the settings file, zeltrona/zeltrona.ini in it; ~/.config when unset or not "
                        "an absolute path"},
    {"XDG_STATE_HOME", "the folder of the quicksaves and the window's place, zeltrona/ in it; ~/.local/state when "
                       "unset or not an absolute path"},
    {"XDG_PICTURES_DIR", "the folder screenshots go into; when unset or not an absolute path, the one "
                         "user-dirs.dirs in the settings folder names, else ~/Pictures"},
    {"HOME", "the home folder those fall back on; when it is unset or empty, the user's entry in the password "
             "database names it"},
    {"DISPLAY, WAYLAND_DISPLAY", "the display the window opens on; with neither, and no SDL_VIDEODRIVER, the window "
                                 "does not start (\"No display for the window\")"},
    {"SDL_VIDEODRIVER, SDL_AUDIODRIVER", "the window library's drivers for the picture (x11, wayland) and the sound "
                                         "(pulseaudio, pipewire, alsa, dummy); a video driver that shows nothing is "
                                         "used only when named"},
    {"SDL_GAMECONTROLLERCONFIG", "mappings for game controllers the window library does not know"},
    {"ZD_PRESENT", "how the window presents its picture, surface or renderer, for measuring both"},
};
const int kEnvironmentDocCount = sizeof kEnvironmentDocs / sizeof kEnvironmentDocs[0];

// Matches whole names, so neither a shortened option nor --fps=70 is found. The pointer leads into
// the static table and stays valid, and parse_options compares such pointers to tell whether two
// arguments are the same option. Since -h maps to the row of --help, giving both counts as giving
// one twice.
const OptionDoc* find_option_doc(const std::string& name) {
    const std::string key = name == "-h" ? "--help" : name;
    for (const OptionDoc& doc : kOptionDocs)
        if (key == doc.name) return &doc;
    return nullptr;
}

// valueName is null in the rows that take no value, so it is read only in the two cases that have
// one. The results look like "--fps N" and "--check [DIR]".
std::string option_synopsis(const OptionDoc& doc) {
    std::string s = doc.name;
    if (doc.value == OptionValue::Required) s += std::string(" ") + doc.valueName;
    if (doc.value == OptionValue::Optional) s += std::string(" [") + doc.valueName + "]";
    return s;
}

// The table holds the mark {settings} because the path is not known until the program runs: main
// passes the real one through usage_text, the manual page one written with a variable. Only the
// first mark in a text is replaced.
std::string option_help(const OptionDoc& doc, const std::string& settingsFile) {
    std::string help = doc.help;
    const std::string mark = "{settings}";
    if (const std::size_t at = help.find(mark); at != std::string::npos) help.replace(at, mark.size(), settingsFile);
    return help;
}

std::string usage_text(const std::string& settingsFile) {
    // Pads the left column to `width`, the indent of two included: "--fps N" takes 9 characters
    // with its indent, so 13 spaces follow at width 22. A left side that fills the width or passes
    // it still gets two spaces, so the columns never run together.
    const auto row = [](std::string left, const std::string& right, std::size_t width) {
        left = "  " + left;
        left += left.size() < width ? std::string(width - left.size(), ' ') : std::string("  ");
        return left + right + "\n";
    };
    std::string text =
        "usage: zeltrona [options] [PACK]\n"
        "Plays the game on the files of PACK (--data PACK), else of the current folder\n"
        "when it holds a level, else of the installed game. Paths are taken from the folder\n"
        "the command starts in; an output file is replaced only when the run ends,\n"
        "by a whole new one.\n";
    // One pass over the options for each mode: an option's place in the text depends first on its
    // mode and then on its place in the table.
    for (const ModeDoc& mode : kModeDocs) {
        if (mode.title) text += mode.title + std::string("\n");
        for (const OptionDoc& doc : kOptionDocs)
            if (doc.mode == mode.mode) text += row(option_synopsis(doc), option_help(doc, settingsFile), 22);
    }
    const std::vector<KeyRow> keys = key_rows(default_bindings());
    std::size_t width = 0;
    // The 4 is the indent of two plus a gap of two. If the longest keys take 10 characters, the
    // width is 14, the indented keys fill 12 and two spaces remain.
    for (const KeyRow& k : keys) width = std::max(width, key_row_keys(k).size() + 4);
    text += std::string(kKeysHeading) + "\n";
    for (const KeyRow& k : keys) text += row(key_row_keys(k), k.what, width);
    text += "Exit status:\n";
    for (const ExitStatusDoc& s : kExitStatusDocs) text += row(s.status, s.meaning, 22);
    return text;
}

// Starts from the defaults of Options. main uses this form first, to learn among other things
// which settings file to read, and then parses the same arguments again on top of that file's
// values.
Options parse_options(int argc, char** argv) { return parse_options(argc, argv, Options{}); }

// Whatever the arguments do not mention keeps its value from `start`, which is how the command
// line overrides the settings file. After an error the result is only partly filled in, so a
// caller must look at `error` before any other field.
Options parse_options(int argc, char** argv, const Options& start) {
    Options o = start;
    // Holds rows of the table, not the words typed, so a pack named alone and --data count as the
    // same option.
    std::vector<const OptionDoc*> given;
    // argv[0] is the program's name. The index also moves inside the loop, past each value an
    // option takes.
    for (int i = 1; i < argc && o.error.empty(); ++i) {
        const std::string a = argv[i];
        const OptionDoc* doc = find_option_doc(a);
        // An argument that starts with a dash is never taken for a pack, and neither is an empty
        // one; both are reported as unknown options below.
        if (!doc && !a.empty() && a[0] != '-') {  // the pack, named alone
            const OptionDoc* data = find_option_doc("--data");
            // Catches "--data a b" as well as "a b". The other order, "a --data b", is caught by
            // the general test further down, because the row of --data is noted here for a bare
            // name too.
            if (std::find(given.begin(), given.end(), data) != given.end()) {
                o.error = "the pack is given twice: " + o.dataDir + " and " + a;
                break;
            }
            given.push_back(data);
            o.dataDir = a;
            continue;
        }
        if (!doc) {
            o.error = "unknown option " + a;
            break;
        }
        // A second one would silently undo the first.
        if (std::find(given.begin(), given.end(), doc) != given.end()) {
            o.error = a + " is given twice";
            break;
        }
        given.push_back(doc);
        const char* v = nullptr;
        // A required value is taken whatever it looks like, so "--keys --trace" reads a script
        // named --trace. An optional value is taken only when the next argument does not start
        // with a dash, so "--check --data DIR" leaves --data to be parsed as an option of its own.
        if (doc->value == OptionValue::Required) {
            if (i + 1 >= argc) {
                o.error = a + " needs a value";
                break;
            }
            v = argv[++i];
        } else if (doc->value == OptionValue::Optional && i + 1 < argc && argv[i + 1][0] != '-') {
            v = argv[++i];
        }
        // From here on v is either null or a text of at least one character. It is null only for
        // an option without a value or with its optional one left out, so the branches of options
        // that require a value can assign it to a string unchecked.
        if (v && !*v) {
            o.error = a + " needs a value that is not empty";
            break;
        }
        // Reports a bad number through o.error and returns nothing, so the calling branch still
        // goes on to copy n. The loop then ends, because its condition looks at the error.
        auto number = [&](long low, long high, long& out) {
            if (!parse_digits_in(v, low, high, out))
                o.error = a + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        };
        // A stopover for the fields that are int, since number writes a long. The frames field is
        // a long and is filled directly.
        long n = 0;
        // Compares the word as typed, which is why -h is named again beside --help at the end. A
        // row of kOptionDocs without a branch here would be accepted and have no effect.
        if (a == "--data") o.dataDir = v;
        else if (a == "--level") { number(1, kPackLevelsMax, n); o.level = static_cast<int>(n); }
        else if (a == "--headless") o.headless = true;
        else if (a == "--keys") o.run.keys = v;
        else if (a == "--frames") number(0, 1000000000, o.run.frames);
        else if (a == "--trace") o.run.trace = v;
        else if (a == "--tones") o.run.tones = v;
        else if (a == "--screens") o.run.screens = v;
        else if (a == "--screen-at") {
            const std::string list = v;
            // Cuts the list at its commas: for "0,100" the first comma is at 1, so the item is "0"
            // and start becomes 2; no comma follows, so "100" runs to the end. The frames are kept
            // in the order given, repeated ones included. This `start` hides the parameter of the
            // same name.
            for (std::size_t start = 0; o.error.empty();) {
                const std::size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                long frame = 0;
                if (!parse_digits_in(item, 0L, 1000000000L, frame))
                    o.error = "--screen-at takes frame numbers from 0 to 1000000000, joined by commas";
                else o.run.screenAt.push_back(frame);
                // Must come before the next line: npos + 1 wraps round to 0, and the list would be
                // read from its beginning again and again.
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        else if (a == "--fps") { number(1, 1000, n); o.fps = static_cast<int>(n); }
        else if (a == "--scale") { number(0, 16, n); o.scale = static_cast<int>(n); }
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--mute") o.mute = true;
        else if (a == "--square-pixels") o.squarePixels = true;
        else if (a == "--pause-unfocused") o.pauseUnfocused = true;
        else if (a == "--replay") o.replay = v;
        else if (a == "--record") o.record = v;
        else if (a == "--speed") { number(25, 100, n); o.speed = static_cast<int>(n); }
        else if (a == "--volume") { number(0, 100, n); o.volume = static_cast<int>(n); }
        else if (a == "--timer") o.timer = true;
        else if (a == "--quit-at-end") o.quitAtEnd = true;
        else if (a == "--settings") o.settingsFile = v;
        else if (a == "--write-settings") o.writeSettings = true;
        else if (a == "--setup-keys") o.setupKeys = true;
        else if (a == "--watch") o.watch = true;
        else if (a == "--from") { number(0, kMapCols - 1, n); o.fromColumn = static_cast<int>(n); }
        else if (a == "--check") {
            // A bare --check leaves checkDir empty, and main then takes the folder of --data, or
            // the current one.
            o.check = true;
            if (v) o.checkDir = v;
        }
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
    }
    // Returning now keeps the first error as the message; the tests below would otherwise judge a
    // half-read command line.
    if (!o.error.empty()) return o;
    // An option the chosen run would ignore is refused, and says why.
    for (const OptionDoc* doc : given) {
        const std::string name = doc->name;
        if (o.check && (doc->mode == OptionMode::Window || doc->mode == OptionMode::Headless))
            o.error = name + " does nothing with --check";
        else if (!o.check && o.headless && doc->mode == OptionMode::Window)
            o.error = name + " goes with the window, not --headless";
        else if (!o.check && !o.headless && doc->mode == OptionMode::Headless)
            o.error = name + " goes with --headless";
        if (!o.error.empty()) return o;
    }
    // These last tests concern pairs of options. Each of the later ones first asks whether an
    // error is already set, so the earliest message is the one that stays. --check without a
    // folder of its own goes together with --data.
    if (o.check && !o.checkDir.empty() && !o.dataDir.empty()) o.error = "--check takes its folder from --check DIR or --data DIR, not both";
    // The reverse is accepted: --screens may be given without --screen-at.
    if (o.error.empty() && !o.run.screenAt.empty() && o.run.screens.empty()) o.error = "--screen-at needs --screens DIR";
    if (o.error.empty() && !o.replay.empty() && !o.record.empty()) o.error = "--replay and --record cannot be used together";
    // Column 0 is a valid choice, so "not given" has to be a value below 0.
    if (o.error.empty() && o.fromColumn >= 0 && !o.watch) o.error = "--from goes with --watch";
    return o;
}
