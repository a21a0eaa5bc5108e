// The game as a web page: the shipped game's pack is packed at /game and the
// key scripts a link can replay at /replays. The page passes its address's
// settings as arguments: --gate (wait on the title for the sound gesture),
// --replay NAME, --pack FILE (a pack's zip the page wrote into the file
// system: dropped, picked or named by #pack=NAME) and --level N.
#include <cstring>
#include <string>

#include "hosts/web/web_host.h"
#include "os/os.h"
#include "platform/machine.h"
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
    std::string replay, packFile;
    int level = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gate") == 0) web.holdTitle = true;
        else if (std::strcmp(argv[i], "--replay") == 0 && i + 1 < argc) replay = argv[++i];
        else if (std::strcmp(argv[i], "--pack") == 0 && i + 1 < argc) packFile = argv[++i];
        else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc && !parse_digits_in(argv[++i], 1, kPackLevelsMax, level))
            level = 0;
    }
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
    // The player's features as in the window; the quicksave and the levels
    // won live in the page's memory, gone with the page.
    PackPlay play;
    play.pack = &pack;
    play.first = level ? level : 1;
    play.last = level ? level : !replay.empty() && !script.marked ? 1 : level_count(pack);  // one level's keys: level 1
    if (!replay.empty()) play.replay = &script;
    play.player.assists = replay.empty();
    play.player.endScreen = replay.empty();  // play again or quit after the closing text; a replay ends
    play.player.savePath = state_folder() + "/quicksave";
    play.player.bindings = web.window.bindings;
    play.winsPath = state_folder() + "/won";
    play.report = web_host_report_fatal;
    use_web_host(web);
    PackPlayed played;
    play_pack_levels(play, played);
    web_host_ended(played.status);
    return played.status;
}
