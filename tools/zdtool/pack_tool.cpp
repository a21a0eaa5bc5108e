/*
 * Checks a level pack or builds one as a zip. Both walk the levels the same way: they copy the
 * pack's data and set its level number from 1 up to the level count. Checking carries on after a
 * bad level so that one run reports them all. Building stops at the first failure, whose reason is
 * held in a string that must be empty for the next step to run.
 */
#include "tools/zdtool/pack_tool.h"

#include <set>
#include <sstream>

#include "platform/game_file_names.h"
#include "run/level_check.h"
#include "run/pack.h"
#include "run/run_files.h"
#include "tools/zdtool/solve.h"

namespace zd {

int check_pack_tool(const std::string& path, int frames, std::ostream& out, std::ostream& err) {
    Pack pack;
    if (const std::string why = open_pack(path, pack); !why.empty()) {
        err << "zdtool: " << why << "\n";
        return 2;
    }
    if (pack.hasManifest)
        out << "pack \"" << shown(pack.manifest.name) << "\" by " << shown(pack.manifest.author) << ", licence "
            << shown(pack.manifest.licence) << ": " << level_count(pack) << (level_count(pack) == 1 ? " level\n" : " levels\n");
    int bad = 0;
    // A copy, so that stepping through the levels leaves the opened pack unchanged.
    GameData data = pack.data;
    for (data.level = 1; data.level <= level_count(pack); ++data.level) {
        out << level_label(pack, data.level) << ":\n";
        std::ostringstream checked;
        // The report is held back so that it can be printed indented under the level's name.
        const int checkStatus = check_level(data, checked);
        std::ostringstream log;
        // The solver runs only on a level that passed the check; otherwise 1 stands for not won.
        const int solveStatus = checkStatus == 0 ? solve_level(data, "", frames, log) : 1;
        std::string last;  // the solver's verdict, its last line
        std::istringstream lines(log.str());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) last = line;
        std::istringstream report(checked.str());
        for (std::string line; std::getline(report, line);) out << "  " << line << "\n";
        if (checkStatus == 0) out << "  solver: " << (solveStatus == 0 ? "" : "not won: ") << last << "\n";
        // A level that fails the check also has a solver status of 1, yet it counts once.
        if (checkStatus != 0 || solveStatus != 0) ++bad;
    }
    if (bad) out << "zdtool: " << bad << " of " << level_count(pack) << " levels need work\n";
    else out << "the pack is good: every level passes the check and the solver wins it\n";
    return bad ? 1 : 0;
}

int build_pack(const std::string& dir, const std::string& zip, std::ostream& out, std::ostream& err) {
    Pack pack;
    // The folder test comes first because open_pack also takes a zip, which is no source for a
    // build.
    std::string why = os::kind_of(dir) == os::Kind::Folder ? open_pack(dir, pack) : "pack " + shown(dir) + ": not a folder";
    HeldFiles files;
    GameData data = pack.data;
    if (why.empty()) {
        // A set, so a file that several levels share is read and packed once.
        std::set<std::string> names;
        if (pack.hasManifest) names.insert(kManifestName);
        for (data.level = 1; data.level <= level_count(pack); ++data.level)
            for (const char* game : kGameFiles) names.insert(name_in_data(data, game));
        for (const std::string& name : names) {
            std::string bytes;
            const os::Read r = os::read_file(os::join_path(dir, name), kPackMaxBytes, bytes);
            if (r.error) {
                why = "pack " + shown(dir) + ": " + name + ": " + read_refusal(r, kPackMaxBytes);
                break;
            }
            files[name] = std::move(bytes);
        }
    }
    // The zip is read back as every host reads it before it is written.
    std::string bytes;
    Pack check;
    if (why.empty()) why = make_zip(files, bytes);
    // The packed bytes are opened from memory, so a zip that would not open never reaches the
    // disk.
    if (why.empty()) why = open_pack_bytes(zip, bytes, check);
    int error = 0;
    if (why.empty() && !write_whole_file(zip, bytes.data(), bytes.size(), error))
        why = "cannot write " + shown(zip, kShownPath) + ": " + os::error_text(error);
    if (!why.empty()) {
        err << "zdtool: " << why << "\n";
        return 2;
    }
    // The level count comes from the pack as read back, not from the folder.
    out << "zdtool: wrote " << shown(zip) << ": " << files.size() << " files, " << level_count(check)
        << (level_count(check) == 1 ? " level\n" : " levels\n");
    return 0;
}

}  // namespace zd
