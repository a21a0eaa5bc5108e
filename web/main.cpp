// The game as a web page: the shipped game folder is packed at /game and the
// key scripts a link can replay at /replays. The page passes its address's
// settings as arguments: --gate (wait on the title for the sound gesture)
// and --replay NAME.
#include <cstring>
#include <string>

#include "hosts/web/web_host.h"
#include "os/os.h"
#include "platform/machine.h"
#include "player/save_file.h"
#include "player/settings.h"
#include "player/window_player.h"
#include "run/game.h"
#include "run/game_data.h"
#include "run/key_script.h"
#include "run/session.h"
#include "run/timeline.h"

namespace {

bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name)
        if (!(c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    WebOptions web;
    std::string replay;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gate") == 0) web.holdTitle = true;
        else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) replay = argv[++i];
    }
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
    // The player's features as in the window; the quicksave lives in the
    // page's memory, gone with the page.
    PlayerOptions player;
    player.assists = replay.empty();
    player.endScreen = replay.empty();  // play again or quit after the closing text; a replay ends
    player.savePath = state_folder() + "/quicksave";
    player.data = data_fingerprint(data);
    player.bindings = web.window.bindings;
    use_web_host(web);
    begin_session(session);
    begin_timeline();
    begin_window_player(player);
    const int status = run_program(web_host_report_fatal);
    end_window_player();
    end_timeline();
    end_session();
    web_host_ended(status);
    return status;
}
