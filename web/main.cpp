// The game as a web page: the shipped game folder is packed at /game and the
// key scripts a link can replay at /replays; /state is the browser's storage
// (the page keeps it in IndexedDB): the quicksave and the settings file, in
// the window's formats. The page passes its address's settings as
// arguments: --gate (wait on the title for the sound gesture) and --replay
// NAME (a packed script, or "picked", one the player gave the page).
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
#include "run/game_data.h"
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
    std::string replay;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gate") == 0) web.holdTitle = true;
        else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) replay = argv[++i];
    }
    settings = load_settings(kSettingsFile).settings;
    zd_js_settings_read();
    if (os::kind_of("/game") != os::Kind::Folder) {
        web_host_ended(2, "The game's files did not arrive.");
        return 2;
    }
    static const GameData data = data_in_folder("/game");
    use_game_data(data);
    os::make_new_files_private();  // the quicksave must read back
    KeyScript script;
    SessionOptions session;
    if (!replay.empty()) {
        const std::string path = "/replays/" + replay + ".keys";
        if (!plain_name(replay) || !load_key_script_or_say(path, script)) {
            web_host_ended(2, ("There is no replay named \"" + replay + "\".").c_str());
            return 2;
        }
        session.replay = &script;
        web.window.ignoreKeyboard = true;
    }
    web.window.bindings = settings.bindings;
    web.window.speed = settings.speed;
    web.window.fps = settings.fps;
    // The player's features as in the window.
    PlayerOptions player;
    player.assists = replay.empty();
    player.savePath = "/state/quicksave";
    player.data = data_fingerprint(data);
    player.bindings = settings.bindings;
    player.speed = settings.speed;
    player.timer = settings.timer;
    use_web_host(web);
    begin_session(session);
    begin_timeline();
    begin_window_player(player);
    inGame = true;
    const int status = run_program(web_host_report_fatal);
    finalRecording = player_recording();
    inGame = false;
    end_window_player();
    end_timeline();
    end_session();
    web_host_ended(status);
    return status;
}
