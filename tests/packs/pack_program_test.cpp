// Level packs against the real programs: bad packs refused in one line with
// status 2 and nothing written, by zeltrona and by zdtool alike; a pack of
// one level plays byte for byte as its data folder; a pack plays level by
// level headless with each level's end line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/pack.h"
#include "raw_zip.h"
#include "tests/support/scratch.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the game and the pack tool as child processes on packs made in a scratch folder, and
// compares exit status, output and written files. The helpers come first: run starts a program and
// collects its output, tree takes a picture of a folder, and folder_pack, zip_of and quick_level
// make packs. A table of bad packs then drives one test through the commands that must refuse
// them. The remaining tests play good packs through play, which gathers a run's outputs, and
// compare them with a reference run or with end lines worked out beforehand.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs `args` with stdout and stderr in files of `scratch`.
Ran run(std::vector<std::string> args, const Scratch& scratch) {
    // Files rather than pipes: a child that writes a lot would block on a full pipe while the
    // parent waits for it to end.
    const std::string outPath = scratch.path("stdout"), errPath = scratch.path("stderr");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // execv wants pointers to writable characters, ended by a null pointer. They point into
        // args, which is this function's own copy and stays alive until the call.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the test program, which would otherwise run or be written a second time. 127 cannot be
        // mistaken for the 2 of a refusal.
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ran r;
    // A child killed by a signal gets 128 plus its number, as shells report it: signal 11 gives
    // 139, so a crash never looks like an ordinary refusal.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(outPath);
    r.err = read_file(errPath);
    // The bad pack test compares the scratch folder before and after its runs, so the capture
    // files must not stay in it.
    fs::remove(outPath);
    fs::remove(errPath);
    return r;
}

void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file under `dir` with its bytes: what "nothing written" compares.
std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> t;
    // The iterator does not step into linked folders, so a link counts as one entry and nothing
    // behind it is read.
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        // The link is asked for first because is_regular_file follows links: a link to a level
        // file would otherwise be recorded as that file's bytes.
        t[rel] = e.is_symlink() ? "link" : e.is_regular_file() ? read_file(e.path().string()) : "folder";
    }
    return t;
}

// m:ss.cc at 70 frames a second, as the end lines say it.
std::string format_time(long frames) {
    // Adding 35, half of 70, rounds to the nearest hundredth. For 2050 frames, 205035 / 70 is
    // 2929, which the next lines split into 0 minutes, 29 seconds and 29 hundredths.
    const long hundredths = (frames * 100 + 35) / 70;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

const std::string kHead = "name: Test pack\nauthor: the tests\nlicence: CC0-1.0\n";

// A folder pack in `dir`: the shipped files at its top, the manifest, and
// level folders holding a copy of the shipped level.
void folder_pack(const std::string& dir, const std::string& manifest, const std::vector<std::string>& levels) {
    // The top gets the complete set of shipped files, so "." can be named as a level and the
    // folders below it need just their own two files.
    for (const auto& [name, bytes] : files_of(ZD_GAME_DIR)) put(dir + "/" + name, bytes);
    for (const std::string& l : levels)
        for (const char* f : {"1.pln", "1.obj"}) put(dir + "/" + l + "/" + f, read_file(std::string(ZD_GAME_DIR) + "/" + f));
    // An empty manifest means no pack.txt at all, which leaves the name free for the row that
    // makes a folder of it.
    if (!manifest.empty()) put(dir + "/pack.txt", manifest);
}

// make_zip answers with a message, empty on success. An ASSERT cannot be used in a function that
// returns a value, so a failure is noted and the bytes are returned as they are.
std::string zip_of(const HeldFiles& files) {
    std::string bytes;
    EXPECT_EQ(make_zip(files, bytes), "");
    return bytes;
}

HeldFiles game_files() { return files_of(ZD_GAME_DIR); }

struct BadPack {
    const char* name;
    std::function<std::string(const std::string& dir)> make;  // makes the pack under dir, gives its path
    // Not used when level is set, because that refusal has a wording of its own.
    std::string message;  // after "pack PATH: "
    int level = 0;        // --level, when given
};

// Each row starts from a complete pack where it can and spoils one thing, so the message has one
// possible cause. The names become test names and must be unique and made of letters, digits and
// underscores.
const BadPack kBadPacks[] = {
    {"manifest_names_a_missing_folder",
     [](const std::string& d) { folder_pack(d + "/p", kHead + "level: . One\nlevel: two Two\n", {}); return d + "/p"; },
     "level 2 \"Two\": the manifest names a folder two that is not in the pack"},
    {"level_without_its_level_file",
     [](const std::string& d) {
         // The top still has a 1.obj, yet the level is refused: a level's own two files are looked
         // for in its folder alone. The next row shows the other rule, where a shared picture may
         // be in the folder or at the top.
         folder_pack(d + "/p", kHead + "level: two Two\n", {"two"});
         fs::remove(d + "/p/two/1.obj");
         return d + "/p";
     },
     "level 1 \"Two\": the pack has no 1.obj in two/"},
    {"shared_picture_missing",
     [](const std::string& d) {
         folder_pack(d + "/p", kHead + "level: two Two\n", {"two"});
         fs::remove(d + "/p/3.GRD");
         return d + "/p";
     },
     "level 1 \"Two\": the pack has no 3.GRD in two/ nor the pack's top"},
    {"manifest_not_text",
     [](const std::string& d) { folder_pack(d + "/p", std::string("name: x\0\1\2", 10), {}); return d + "/p"; },
     "pack.txt is not text (UTF-8 without control characters)"},
    {"manifest_a_folder",
     [](const std::string& d) { folder_pack(d + "/p", "", {}); fs::create_directories(d + "/p/pack.txt"); return d + "/p"; },
     "pack.txt: a folder, not a file"},
    {"manifest_too_long",
     [](const std::string& d) { folder_pack(d + "/p", kHead + std::string(70000, '#'), {}); return d + "/p"; },
     "pack.txt: longer than 65536 bytes"},
    {"manifest_climbing_out",
     [](const std::string& d) { folder_pack(d + "/p", kHead + "level: ../p Out\n", {}); return d + "/p"; },
     "pack.txt line 4: the level folder \"../p\" is not a plain name inside the pack"},
    {"level_folder_a_link",
     [](const std::string& d) {
         // The folder behind the link holds every file a level needs, so the link itself is the
         // sole reason to refuse it.
         folder_pack(d + "/p", kHead + "level: two Two\n", {});
         folder_pack(d + "/elsewhere", "", {});
         fs::create_directory_symlink(d + "/elsewhere", d + "/p/two");
         return d + "/p";
     },
     "level 1 \"Two\": its folder two is a link"},
    {"level_file_a_link",
     [](const std::string& d) {
         folder_pack(d + "/p", kHead + "level: two Two\n", {"two"});
         // create_symlink fails on a name in use, so the copy goes first. The link leads to a good
         // level file, which must not help.
         fs::remove(d + "/p/two/1.pln");
         fs::create_symlink(std::string(ZD_GAME_DIR) + "/1.pln", d + "/p/two/1.pln");
         return d + "/p";
     },
     "level 1 \"Two\": two/1.pln is a link"},
    {"no_such_level",
     [](const std::string& d) { folder_pack(d + "/p", kHead + "level: . One\n", {}); return d + "/p"; },
     "", 2},
    {"zip_entry_climbing_out",
     [](const std::string& d) { put(d + "/p.zip", raw_zip({{"../1.pln", "x"}})); return d + "/p.zip"; },
     "entry \"../1.pln\" climbs out of the pack or is not a plain name"},
    {"zip_entry_absolute",
     [](const std::string& d) { put(d + "/p.zip", raw_zip({{"/tmp/1.pln", "x"}})); return d + "/p.zip"; },
     "entry \"/tmp/1.pln\" climbs out of the pack or is not a plain name"},
    {"zip_entry_a_link",
     [](const std::string& d) { put(d + "/p.zip", raw_zip({{"1.pln", "/etc/passwd", 0120777}})); return d + "/p.zip"; },
     "entry \"1.pln\" is a link"},
    {"zip_damaged",
     [](const std::string& d) {
         // A zip keeps its directory of entries at the end, so the first half of one has none.
         const std::string z = zip_of(game_files());
         put(d + "/p.zip", z.substr(0, z.size() / 2));
         return d + "/p.zip";
     },
     "a damaged zip: Not a zip archive"},
    {"zip_of_too_many_entries",
     [](const std::string& d) {
         HeldFiles many = game_files();
         // These entries fill the limit of 4096 by themselves, and the 22 shipped files bring the
         // count to the 4118 in the message.
         for (std::size_t i = 0; i < kPackMaxEntries; ++i) many["extra/" + std::to_string(i)] = "";
         put(d + "/p.zip", zip_of(many));
         return d + "/p.zip";
     },
     "a zip of 4118 entries, more than the 4096 a pack may hold"},
    {"zip_expanding_past_the_bound",
     [](const std::string& d) {
         HeldFiles bomb = game_files();
         // Zeros pack down to very little, so the zip itself stays well under the limit on its
         // size and is refused for what it expands to. This entry just reaches the limit and the
         // game's files carry it over.
         bomb["zeros"] = std::string(kPackMaxBytes, '\0');
         put(d + "/p.zip", zip_of(bomb));
         return d + "/p.zip";
     },
     "a zip expanding past 16 MiB, the most a pack may hold"},
    {"zip_larger_than_the_bound",
     [](const std::string& d) { put(d + "/p.zip", std::string(kPackMaxBytes + 1, 'x')); return d + "/p.zip"; },
     "cannot read it: longer than 16 MiB"},
    {"zip_manifest_naming_a_missing_folder",
     [](const std::string& d) {
         HeldFiles files = game_files();
         files["pack.txt"] = kHead + "level: . One\nlevel: 2 Two\n";
         put(d + "/p.zip", zip_of(files));
         return d + "/p.zip";
     },
     "level 2 \"Two\": the manifest names a folder 2 that is not in the pack"},
    {"zip_manifest_not_text",
     [](const std::string& d) {
         HeldFiles files = game_files();
         // The bytes ff and fe never occur in UTF-8.
         files["pack.txt"] = "name: \xff\xfe";
         put(d + "/p.zip", zip_of(files));
         return d + "/p.zip";
     },
     "pack.txt is not text (UTF-8 without control characters)"},
};

class BadPacks : public testing::TestWithParam<BadPack> {};

TEST_P(BadPacks, AreRefusedInOneLineAndNothingIsWritten) {
    const BadPack& row = GetParam();
    Scratch scratch;
    const std::string pack = row.make(scratch.dir());
    // Taken after the pack is made, so the pack belongs to the picture that must not change.
    const auto before = tree(scratch.dir());
    // The text is fixed at "1 level", so a row that sets level must make a good pack of one level.
    const std::string expected = row.level ? "pack " + pack + " has 1 level; there is no level " + std::to_string(row.level)
                                           : "pack " + pack + ": " + row.message;
    std::vector<std::string> level;
    if (row.level) level = {"--level", std::to_string(row.level)};

    // The trace and tones files would land in the scratch folder, so a program that opened them
    // before it looked at the pack would be caught by the comparison at the end.
    std::vector<std::string> headless{ZD_GAME_BINARY, "--headless", pack, "--trace", scratch.path("trace.jsonl"),
                                      "--tones", scratch.path("tones.txt")};
    headless.insert(headless.end(), level.begin(), level.end());
    const Ran game = run(headless, scratch);
    EXPECT_EQ(game.status, 2);
    EXPECT_EQ(game.err, "zeltrona: " + expected + "\n");
    EXPECT_EQ(game.out, "");
    std::vector<std::string> check{ZD_GAME_BINARY, "--check", pack};
    check.insert(check.end(), level.begin(), level.end());
    const Ran checked = run(check, scratch);
    EXPECT_EQ(checked.status, 2);
    EXPECT_EQ(checked.err, "zeltrona: " + expected + "\n");
    // A row with a level has a pack with nothing wrong in it. It is the number asked for that is
    // refused, so the tool has nothing to refuse here.
    if (!row.level) {
        const Ran tool = run({ZD_TOOL_BINARY, "pack", "check", pack}, scratch);
        EXPECT_EQ(tool.status, 2);
        EXPECT_EQ(tool.err, "zdtool: " + expected + "\n");
        EXPECT_EQ(tool.out, "");
        // Building starts from a folder, so the rows that make a zip leave this step out.
        if (fs::is_directory(pack)) {
            const Ran built = run({ZD_TOOL_BINARY, "pack", "build", pack, scratch.path("out.zip")}, scratch);
            EXPECT_EQ(built.status, 2);
            EXPECT_EQ(built.err, "zdtool: " + expected + "\n");
        }
    }
    EXPECT_EQ(tree(scratch.dir()), before) << "something was written";
}

INSTANTIATE_TEST_SUITE_P(Rows, BadPacks, testing::ValuesIn(kBadPacks),
                         [](const testing::TestParamInfo<BadPack>& p) { return std::string(p.param.name); });

// The outputs of one headless run, for comparing runs byte for byte.
struct Outputs {
    int status = -1;
    std::string out, err, trace, tones;
    std::map<std::string, std::string> screens;
};

Outputs play(const Scratch& scratch, std::vector<std::string> data, const std::string& keys, bool screens = true) {
    const std::string out = scratch.path("run");
    // All runs share this folder. Emptying it keeps a file left by an earlier run from being taken
    // for one of this run's.
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> args{ZD_GAME_BINARY, "--headless"};
    args.insert(args.end(), data.begin(), data.end());
    // The limit of 3000 frames stops a run whose keys fail to win; the shipped level's winning
    // script needs 2050.
    args.insert(args.end(), {"--keys", keys, "--frames", "3000", "--trace", out + "/trace", "--tones", out + "/tones"});
    if (screens) args.insert(args.end(), {"--screens", out + "/screens", "--screen-at", "0,1,100,1000,2000"});
    const Ran r = run(args, scratch);
    Outputs o{r.status, r.out, r.err, read_file(out + "/trace"), read_file(out + "/tones"), {}};
    if (screens) o.screens = tree(out + "/screens");
    return o;
}

void expect_same(const Outputs& a, const Outputs& b, const std::string& what) {
    EXPECT_EQ(a.status, b.status) << what;
    EXPECT_EQ(a.out, b.out) << what;
    EXPECT_EQ(a.err, b.err) << what;
    // Compared as a plain truth value, because EXPECT_EQ would print both traces in full when they
    // differ.
    EXPECT_TRUE(a.trace == b.trace) << what << ": the trace differs";
    EXPECT_TRUE(a.tones == b.tones) << what << ": the tones differ";
    EXPECT_TRUE(a.screens == b.screens) << what << ": the screens differ";
}

TEST(PackOfOneLevel, PlaysByteForByteAsItsDataFolder) {
    Scratch s;
    const std::string keys = ZD_DATA_SRC "/win.keys";
    const Outputs folder = play(s, {"--data", ZD_GAME_DIR}, keys);
    // The reference must be a real win with its screens taken. Otherwise the cases below could
    // agree with it by failing in the same way.
    ASSERT_EQ(folder.status, 0);
    ASSERT_EQ(folder.screens.size(), 6u);
    ASSERT_NE(folder.trace.find("\"end\":\"well done\""), std::string::npos);

    put(s.path("plain.zip"), zip_of(game_files()));
    // Every file sits one folder down, and the zip must still be read as if that folder were its
    // top.
    HeldFiles inFolder;
    for (const auto& [name, bytes] : game_files()) inFolder["mine/" + name] = bytes;
    put(s.path("folder.zip"), zip_of(inFolder));
    folder_pack(s.path("top"), kHead + "level: . One\n", {});
    folder_pack(s.path("two"), kHead + "level: . One\nlevel: two Two\n", {"two"});
    ASSERT_EQ(run({ZD_TOOL_BINARY, "pack", "build", s.path("two"), s.path("two.zip")}, s).status, 0);
    // The cases also vary how the data is given: as a bare path or after --data, and with --level
    // before or after it. The shipped pack has several levels, yet with a script without level
    // marks and no --level it must match the run of the one level.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a zip of the game's files", {s.path("plain.zip")}},
        {"a zip of a folder of them", {"--data", s.path("folder.zip")}},
        {"a pack with a manifest", {s.path("top")}},
        {"level 2 of a folder pack", {s.path("two"), "--level", "2"}},
        {"level 2 of the pack's zip", {"--level", "2", s.path("two.zip")}},
        {"the shipped pack", {ZD_PACK_DIR}},
    };
    for (const auto& [what, data] : cases) expect_same(play(s, data, keys), folder, what);
}

// A level won in a few frames: the player beside a prize on the ground.
void quick_level(const std::string& dir) {
    Scratch level;
    LevelDrawing d;
    d.objects = {"", "", "", "", "", ">$", "##"};
    write_level(level, d);
    // Just these two files are taken from the drawn level, so the pack around dir must supply the
    // shared ones at its top.
    for (const char* f : {"1.pln", "1.obj"}) put(dir + "/" + f, level.read(f));
}

TEST(PackOfLevels, PlaysHeadlessLevelByLevelWithEachEndLine) {
    Scratch s;
    const std::string pack = s.path("p");
    // The manifest names the folder quick before it exists, which is fine because nothing reads
    // the pack until the first play.
    folder_pack(pack, kHead + "level: . The ruins\nlevel: quick A quick one\nlevel: again The ruins again\n", {"again"});
    quick_level(pack + "/quick");
    const std::string win = read_file(ZD_DATA_SRC "/win.keys");
    const std::string quick = "0 space\n5 right\n";
    s.write("all.keys", "#level 1\n" + win + "#level 2\n" + quick + "#level 3\n" + win);
    const Outputs all = play(s, {pack}, s.path("all.keys"), false);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    const std::vector<std::string> lines = lines_of(all.out);
    ASSERT_EQ(lines.size(), 4u) << all.out;
    EXPECT_EQ(lines[0], "level 1 \"The ruins\": well done in 0:29.29, 2050 frames");
    // The number of frames of the quick level is not fixed here, so the line is compared up to its
    // time: 35 characters.
    EXPECT_EQ(lines[1].substr(0, 35), "level 2 \"A quick one\": well done in");
    EXPECT_EQ(lines[2], "level 3 \"The ruins again\": well done in 0:29.29, 2050 frames");
    // The two long levels take 4100 frames, 58.57 seconds. A total that still begins with 0:5 is
    // below 4200 frames, so this also holds the quick level under 100.
    EXPECT_EQ(lines[3].substr(0, 28), "pack \"Test pack\" done in 0:5");

    // Each level on a fresh machine: the pack's trace is its levels' traces one after the other.
    std::string each;
    for (const char* level : {"1", "2", "3"}) {
        // The same marked script is given each time, and --level picks the part that is used. A
        // level played alone prints no end line.
        const Outputs one = play(s, {pack, "--level", level}, s.path("all.keys"), false);
        EXPECT_EQ(one.out, "");
        each += one.trace;
    }
    EXPECT_TRUE(each == all.trace) << "the levels did not each start anew";

    // A game over ends the pack there.
    s.write("lost.keys", "#level 1\n" + win + "#level 2\n0 space\n3 esc\n");
    const Outputs lost = play(s, {pack}, s.path("lost.keys"), false);
    const std::vector<std::string> ended = lines_of(lost.out);
    // Two level lines and the pack's line: level 3 is not played once level 2 is lost.
    ASSERT_EQ(ended.size(), 3u) << lost.out;
    EXPECT_EQ(ended[1].substr(0, 35), "level 2 \"A quick one\": game over in");
    EXPECT_EQ(ended[2].substr(0, 40), "pack \"Test pack\": game over at level 2 i");
    // Screens go with one level.
    const Ran screens = run({ZD_GAME_BINARY, "--headless", pack, "--keys", s.path("all.keys"), "--screens", s.path("shots"),
                             "--screen-at", "1"}, s);
    EXPECT_EQ(screens.status, 2);
    EXPECT_EQ(screens.err, "zeltrona: --screens goes with one level of a pack: give --level N too\n");
}

TEST(PackOfLevels, ChecksEveryLevelAndBuildsAZipThatPlaysAlike) {
    Scratch s;
    const std::string pack = s.path("p");
    folder_pack(pack, kHead + "level: quick A quick one\nlevel: more Another\n", {});
    quick_level(pack + "/quick");
    quick_level(pack + "/more");
    const Ran checked = run({ZD_TOOL_BINARY, "pack", "check", pack}, s);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("level 2 \"Another\":\n"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("the pack is good"), std::string::npos) << checked.out;
    const Ran built = run({ZD_TOOL_BINARY, "pack", "build", pack, s.path("p.zip")}, s);
    ASSERT_EQ(built.status, 0) << built.err;
    // The folder holds 27 files: 22 shipped, the manifest, and two in each level folder. The zip
    // has 25, so it is not a plain copy of the folder.
    EXPECT_EQ(built.out, "zdtool: wrote " + s.path("p.zip") + ": 25 files, 2 levels\n");
    s.write("all.keys", "#level 1\n5 right\n#level 2\n5 right\n");
    const Outputs fromFolder = play(s, {pack}, s.path("all.keys"), false);
    ASSERT_EQ(fromFolder.status, 0);
    expect_same(play(s, {s.path("p.zip")}, s.path("all.keys"), false), fromFolder, "the built zip");
    const Ran zeltronaCheck = run({ZD_GAME_BINARY, "--check", s.path("p.zip")}, s);
    EXPECT_EQ(zeltronaCheck.status, 0) << zeltronaCheck.out;
    EXPECT_EQ(lines_of(zeltronaCheck.out).size(), 4u) << zeltronaCheck.out;
}

// The shipped campaign, played through headless level by level with each
// level's winning script: every level's end line, then the pack's.
TEST(ShippedCampaign, PlaysThroughLevelByLevelWithEachEndLine) {
    Pack pack;
    ASSERT_EQ(open_pack(ZD_PACK_DIR, pack), "");
    ASSERT_GE(level_count(pack), 6);
    for (const auto& e : fs::directory_iterator(ZD_DATA_SRC "/campaign")) {  // none left out of the pack's list
        // Folders without a level.map are not levels and need no place in the list.
        if (!fs::exists(e.path() / "level.map")) continue;
        bool listed = false;
        for (const PackLevel& l : pack.manifest.levels) listed = listed || l.folder == e.path().filename().string();
        EXPECT_TRUE(listed) << e.path() << " is not in ZD_CAMPAIGN_LEVELS (data/pack.cmake)";
    }
    Scratch s;
    std::string script, expected;
    long all = 0;
    for (int level = 1; level <= level_count(pack); ++level) {
        const std::string folder = pack.manifest.levels[static_cast<std::size_t>(level - 1)].folder;
        // The level at the pack's top has its script beside the campaign folder; the others have
        // theirs in a folder of the level's own name.
        const std::string keys = read_file(folder == "." ? std::string(ZD_REPLAYS "/win.keys")
                                                         : std::string(ZD_REPLAYS "/campaign/") + folder + "/win.keys");
        ASSERT_FALSE(keys.empty()) << "no winning script for level " << level;
        const std::size_t at = keys.find("# end: frame ");
        ASSERT_NE(at, std::string::npos);
        // 13 is the length of "# end: frame ", so the number starts right behind it, and stol
        // stops at the first character that is not a digit.
        const long frames = std::stol(keys.substr(at + 13));
        // Frames are summed, not times, so the pack's time is rounded once: 2050 and 2050 frames
        // make 58.57 seconds, not twice 29.29.
        all += frames;
        script += "#level " + std::to_string(level) + "\n" + keys;
        expected += level_label(pack, level) + ": well done in " + format_time(frames) + ", " + std::to_string(frames) + " frames\n";
    }
    expected += "pack \"" + pack.manifest.name + "\" done in " + format_time(all) + ", " + std::to_string(all) + " frames\n";
    s.write("campaign.keys", script);
    const Ran r = run({ZD_GAME_BINARY, "--headless", ZD_PACK_DIR, "--keys", s.path("campaign.keys"), "--frames", "10000"}, s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
}

}  // namespace
