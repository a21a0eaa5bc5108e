// The game as a web page: the shipped game's pack is packed at /game and the
// key scripts a link can replay at /replays; /state is the browser's storage
// (the page keeps it in IndexedDB): the quicksaves, the levels won and the
// settings file, in the window's formats. The page passes its address's
// settings as arguments: --gate (wait on the title for the sound gesture),
// --replay NAME (a packed script, or "picked", one the player gave the
// page), --pack FILE (a pack's zip the page wrote into the file system:
// dropped, picked or named by #pack=NAME) and --level N.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hosts/web/web_host.h"
#include "hosts/web/web_keys.h"
#include "os/os.h"
#include "platform/machine.h"
#include "player/bindings.h"
#include "player/save_file.h"
#include "player/settings.h"
#include "player/window_player.h"
#include "run/game.h"
#include "player/pack_play.h"
#include "platform/text.h"
#include "run/pack.h"
#include "run/key_script.h"
#include "run/session.h"
#include "run/timeline.h"
#include "state/game_state.h"

// The page shows and uses the settings once they are read.
EM_JS(void, zd_js_settings_read, (), { Module.zd.settingsRead(); });

namespace {

constexpr const char* kSettingsFile = "/state/zeltrona.ini";  // web/panel.js writes it

Settings settings;
bool inGame = false;
std::string finalRecording;  // the game that ended

bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name)
        if (!(c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

}  // namespace

extern "C" {

// Where the game waits for any key: the title, and the closing text.
EMSCRIPTEN_KEEPALIVE int zd_waits_for_key() { return inGame && (sessionState.onTitle || closingText) ? 1 : 0; }

// Frames the game has played (a rewind or a quickload moves it back).
EMSCRIPTEN_KEEPALIVE double zd_game_frame() { return static_cast<double>(sessionState.frame); }

// The game so far as a key script with its header: the page's download.
EMSCRIPTEN_KEEPALIVE const char* zd_recording() {
    static std::string text;
    text = inGame ? player_recording() : finalRecording;
    return text.c_str();
}

// The settings as the window writes them, for the page's panel.
EMSCRIPTEN_KEEPALIVE const char* zd_settings_text() {
    static std::string text;
    text = settings_text(settings);
    return text.c_str();
}

// NAME = VALUE lines from the page's panel over the settings in use: the
// keys bound at once, and the whole file for the page to keep. (The page
// writes it: a write from here would wait for the storage inside the page's
// event, where nothing may wait.)
EMSCRIPTEN_KEEPALIVE const char* zd_change_settings(const char* lines) {
    const SettingsRead read = parse_settings(settings_text(settings) + lines);
    for (const std::string& w : read.warnings) std::fprintf(stderr, "zeltrona: the settings %s\n", w.c_str());
    settings = read.settings;
    if (inGame) web_host_bindings(settings.bindings);
    return zd_settings_text();
}

// The settings file's name for the key with this KeyboardEvent.code, or "".
EMSCRIPTEN_KEEPALIVE const char* zd_key_label(const char* code) {
    static std::string label;
    const int usage = web_key_code(code);
    label = usage < 0 ? std::string() : key_label(usage);
    return label.c_str();
}
}

int main(int argc, char** argv) {
    WebOptions web;
    std::string replay, packFile;
    int level = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gate") == 0) web.holdTitle = true;
        else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) replay = argv[++i];
        else if (std::strcmp(argv[i], "--pack") == 0 && i + 1 < argc) packFile = argv[++i];
        else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc && !parse_digits_in(argv[++i], 1, kPackLevelsMax, level))
            level = 0;
    }
    settings = load_settings(kSettingsFile).settings;
    zd_js_settings_read();
    if (os::kind_of("/game") != os::Kind::Folder) {
        web_host_ended(2, "The game's files did not arrive.");
        return 2;
    }
    static Pack pack;
    if (const std::string why = open_pack(packFile.empty() ? "/game" : packFile, pack); !why.empty()) {
        web_host_ended(2, why.c_str());
        return 2;
    }
    if (level > level_count(pack)) {
        web_host_ended(2, ("The pack has no level " + std::to_string(level) + ".").c_str());
        return 2;
    }
    os::make_new_files_private();  // the quicksave must read back
    LevelScripts script;
    if (!replay.empty()) {
        const std::string path = "/replays/" + replay + ".keys";
        std::string text;
        if (plain_name(replay) && read_key_script_text(path.c_str(), text).empty()) script = split_level_script(text);
        if (!plain_name(replay) || script.levels.empty() || !script.error.empty()) {
            web_host_ended(2, ("There is no replay named \"" + replay + "\".").c_str());
            return 2;
        }
        web.window.ignoreKeyboard = true;
    }
    web.window.bindings = settings.bindings;
    web.window.speed = settings.speed;
    web.window.fps = settings.fps;
    // The player's features as in the window.
    PackPlay play;
    play.pack = &pack;
    play.first = level ? level : 1;
    play.last = level ? level : !replay.empty() && !script.marked ? 1 : level_count(pack);  // one level's keys: level 1
    if (!replay.empty()) play.replay = &script;
    play.player.assists = replay.empty();
    play.player.endScreen = replay.empty();  // play again or quit after the closing text; a replay ends
    play.player.savePath = "/state/quicksave";
    play.player.bindings = settings.bindings;
    play.player.speed = settings.speed;
    play.player.timer = settings.timer;
    play.winsPath = "/state/won";
    play.report = web_host_report_fatal;
    use_web_host(web);
    PackPlayed played;
    inGame = true;
    play_pack_levels(play, played);
    finalRecording = played.recording;
    inGame = false;
    web_host_ended(played.status);
    return played.status;
}
