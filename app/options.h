// The host's command line. The game itself reads none.
#pragma once

#include <string>

#include "app/headless.h"

struct Options {
    std::string dataDir;  // --data PACK, or the pack named alone
    int level = 0;        // --level N; 0: the whole pack
    bool headless = false;
    HeadlessOptions run;  // with --headless
    int fps = 70;
    int scale = 0;
    bool fullscreen = false;
    bool mute = false;
    bool squarePixels = false;
    bool pauseUnfocused = false;
    std::string replay;
    std::string record;
    int speed = 100;     // percent
    int volume = 100;    // percent
    bool timer = false;
    bool quitAtEnd = false;  // no screen after the closing text
    std::string settingsFile;  // "" for the usual place
    bool writeSettings = false;
    bool setupKeys = false;
    bool watch = false;    // start the level again at each change of its files
    int fromColumn = -1;   // with watch: the player's start column
    bool check = false;
    std::string checkDir;
    bool help = false;
    bool version = false;
    std::string error;  // a bad command line
};

Options parse_options(int argc, char** argv);
// The same, over `start` instead of the defaults: the settings file's values.
Options parse_options(int argc, char** argv, const Options& start);

// Which run an option goes with: --help and the manual page group the
// options by it, and parse_options refuses an option given in a run that
// would ignore it.
enum class OptionMode { Any, Window, Headless, Check };

struct ModeDoc {
    OptionMode mode;
    const char* title;  // the heading in --help and the manual page
};

enum class OptionValue { None, Required, Optional };

// One row per option: the single source of --help and the manual page.
struct OptionDoc {
    const char* name;       // "--data"
    OptionValue value;
    const char* valueName;  // "DIR"; null without a value
    OptionMode mode;
    const char* help;       // one line of --help
    const char* more;       // further sentences for the manual page, or null
};

struct ExitStatusDoc {
    const char* status;  // "2", or a range such as "128+N"
    const char* meaning;
};

// A variable of the environment the window run reads (the headless run and
// --check read none of them).
struct EnvironmentDoc {
    const char* names;  // "DISPLAY, WAYLAND_DISPLAY"
    const char* meaning;
};

extern const ModeDoc kModeDocs[];
extern const int kModeDocCount;
extern const OptionDoc kOptionDocs[];
extern const int kOptionDocCount;
extern const ExitStatusDoc kExitStatusDocs[];
extern const int kExitStatusDocCount;
extern const EnvironmentDoc kEnvironmentDocs[];
extern const int kEnvironmentDocCount;

// The row of an option ("--data", also "-h"), or null.
const OptionDoc* find_option_doc(const std::string& name);
// "--data DIR", "--check [DIR]".
std::string option_synopsis(const OptionDoc& doc);
// An option's line of help; the --settings one names `settingsFile`, the
// default the program really reads.
std::string option_help(const OptionDoc& doc, const std::string& settingsFile);
// The text of --help, built from the tables and the default keys
// (player/bindings.h).
std::string usage_text(const std::string& settingsFile);
extern const char* const kKeysHeading;
