// The game's data as one object: a level loads and plays from memory as from
// its folder; each game file counts in the fingerprint and is an input no
// output may replace; a recording names the data it was played on.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/headless.h"
#include "app/run_files.h"
#include "player/save_file.h"
#include "run/level_check.h"
#include "run/trace.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The first list draws the objects and the second the other layer, a string for each row. The
// player stands at column 1, row 5, which the load test looks for.
const LevelDrawing kLevel = {
    {"", "", "...$", "....W", "L.", ".>..H.L.$...........................W", "######.#B#", "", "############"},
    {"12", "", "", "", "", "", "", "", "3333"}};

// Writes a whole small game: the level, its pictures and a tune of two notes, both within the
// range the generator can play.
void write_game(const Scratch& dir) {
    write_level(dir, kLevel);
    write_pictures(dir);
    write_tune(dir, {440, 523});
}

// The state right after load_level, every field of it.
std::string loaded_state(const GameData& data) {
    // The reset comes before the load so nothing of an earlier level shows in the result. The data
    // is in use only until this function returns. The frame is fixed at 0, so two loads can be
    // compared as plain strings.
    reset_run();
    const GameDataInUse reading(data);
    load_level();
    return trace_object(0, nullptr);
}

TEST(GameData, ALevelLoadsFromMemoryAsFromItsFolder) {
    Scratch dir;
    write_game(dir);
    const GameData folder = data_in_folder(dir.dir());
    // The bytes must be taken into memory before the folder is emptied on the next line.
    const GameData memory = data_in_memory(files_of(dir.dir()));
    for (const auto& entry : fs::directory_iterator(dir.dir())) fs::remove(entry.path());  // nothing on the disk
    // Loading while the folder is empty shows that nothing is read from the disk behind the
    // memory's back.
    EXPECT_NE(loaded_state(memory).find("\"player\":[1,5]"), std::string::npos) << loaded_state(memory);
    // The folder's data is loaded only in the comparison below, so its files have to be there
    // again by then.
    write_game(dir);
    EXPECT_EQ(loaded_state(memory), loaded_state(folder));
    EXPECT_EQ(gameFileSource.held, nullptr);  // the folder of before once the level is read
}

// The whole run's outputs, headless.
struct Outputs {
    int status;
    std::string trace, tones, screen;
};

// Plays one run and returns its outputs as strings. A second run may write to the same paths in
// `out`, because the first one's results have already been read back.
Outputs play_headless(const Scratch& out, const std::string& keys, const GameData& data, long frames) {
    HeadlessOptions o;
    o.data = &data;
    o.keys = keys;
    o.frames = frames;
    o.trace = out.path("trace.jsonl");
    o.tones = out.path("tones.txt");
    o.screens = out.path("screens");
    // The globals outlive a run, so each one starts from a reset; otherwise the second run of a
    // comparison would begin where the first ended.
    reset_run();
    const int status = run_headless(o);
    return {status, read_file(o.trace), read_file(o.tones), read_file(o.screens + "/end.pgm")};
}

TEST(GameData, AGameFromMemoryPlaysAsFromItsFolder) {
    Scratch dir, out;
    write_game(dir);
    out.write("keys", "0 space\n2 right\n3 right\n4 right\n6 up\n60 right\n61 right\n62 right\n90 up\n400 esc\n");
    const Outputs fromFolder = play_headless(out, out.path("keys"), data_in_folder(dir.dir()), 600);
    const GameData memory = data_in_memory(files_of(dir.dir()));
    // From here on the run can only be fed from memory; the key script lies in the other folder
    // and stays.
    for (const auto& entry : fs::directory_iterator(dir.dir())) fs::remove(entry.path());
    const Outputs fromMemory = play_headless(out, out.path("keys"), memory, 600);
    EXPECT_EQ(fromFolder.status, 0);
    EXPECT_EQ(fromMemory.status, 0);
    // Two runs that both broke off early could also be equal, so the ending is checked before the
    // outputs are compared.
    EXPECT_NE(fromFolder.trace.find("\"end\":\"game over\""), std::string::npos);
    EXPECT_EQ(fromMemory.trace, fromFolder.trace);
    EXPECT_EQ(fromMemory.tones, fromFolder.tones);
    EXPECT_EQ(fromMemory.screen, fromFolder.screen);
}

TEST(GameData, TheShippedGameWonFromMemoryAsFromItsFolder) {
    Scratch out;
    const Outputs fromFolder = play_headless(out, ZD_DATA_SRC "/win.keys", data_in_folder(ZD_GAME_DIR), 3000);
    const Outputs fromMemory = play_headless(out, ZD_DATA_SRC "/win.keys", data_in_memory(files_of(ZD_GAME_DIR)), 3000);
    // Frame 2050 and the closing text show that the script plays the game through, within the
    // limit of 3000 frames.
    EXPECT_NE(fromFolder.trace.find("{\"frame\":2050,"), std::string::npos);
    EXPECT_NE(fromFolder.trace.find("\"end\":\"well done\""), std::string::npos);
    EXPECT_EQ(fromMemory.trace, fromFolder.trace);
    EXPECT_EQ(fromMemory.tones, fromFolder.tones);
}

TEST(GameData, AMissingFileInMemoryStopsTheGameAsAMissingFileOnTheDisk) {
    Scratch out;
    for (const char* name : {"1.obj", "2.spr", "1.sng", "4.GRD"}) {
        HeldFiles files = files_of(ZD_GAME_DIR);
        // Taken out before the data is made from the rest. Should a name here no longer match a
        // file, nothing is removed, the game plays on and the status check fails.
        files.erase(name);
        const GameData memory = data_in_memory(files);
        testing::internal::CaptureStderr();
        const Outputs o = play_headless(out, ZD_DATA_SRC "/win.keys", memory, 3000);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(o.status, 1) << name;
        // The whole text is compared, so the message must name the missing file and nothing else
        // may be printed.
        EXPECT_EQ(said, "File not found\nHit any key to return to system\n(" + std::string(name) + ")\n");
    }
}

// A level of several in one data, naming its own level files and sharing
// the pictures and the tune.
TEST(GameData, ALevelNamesItsOwnFilesAndSharesTheRest) {
    Scratch one, two;
    write_game(one);
    write_level(two, {{"", "", "", "", "", "..<$", "#####"}, {}});
    HeldFiles files = files_of(one.dir());
    // Only the two level files are added, under a prefix that keeps them apart from the first
    // level's files of the same names.
    for (const char* name : {"1.pln", "1.obj"}) files[std::string("two/") + name] = two.read(name);
    GameData data = data_in_memory(files);
    // Maps the names the game asks for to the names held: with this level chosen, a request for
    // 1.obj is answered by two/1.obj.
    data.levels.push_back(DataLevel{"two", {{"1.pln", "two/1.pln"}, {"1.obj", "two/1.obj"}}});
    const std::string first = loaded_state(data);
    const std::uint64_t firstPrint = data_fingerprint(data);
    // Levels count from 1, so the one just added is number 2.
    data.level = 2;
    EXPECT_NE(loaded_state(data).find("\"player\":[2,5]"), std::string::npos) << loaded_state(data);
    // The files held are the same as before; the choice of level alone has to change the
    // fingerprint.
    EXPECT_NE(data_fingerprint(data), firstPrint);
    std::ostringstream check;
    check_level(data, check);
    EXPECT_NE(check.str().find("starts at column 2 row 5"), std::string::npos) << check.str();
    data.level = 1;
    // Going back to level 1 must leave no trace of the second level's names or state.
    EXPECT_EQ(loaded_state(data), first);
}

TEST(GameData, EveryShippedFileCountsInTheFingerprint) {
    const HeldFiles shipped = files_of(ZD_GAME_DIR);
    const std::uint64_t print = data_fingerprint(data_in_memory(shipped));
    EXPECT_EQ(data_fingerprint(data_in_folder(ZD_GAME_DIR)), print);  // where the files come from is not counted
    for (const auto& [name, bytes] : shipped) {
        HeldFiles changed = shipped;
        // Flips one bit of the last byte and keeps the length, so the contents must count and not
        // just the size. back() needs a file that is not empty.
        changed[name].back() ^= 1;
        EXPECT_NE(data_fingerprint(data_in_memory(changed)), print) << name << " with a byte changed";
        changed.erase(name);
        EXPECT_NE(data_fingerprint(data_in_memory(changed)), print) << name << " missing";
    }
}

TEST(GameData, NoOutputReplacesAShippedFile) {
    const GameData folder = data_in_folder(ZD_GAME_DIR);
    for (const auto& [name, bytes] : files_of(ZD_GAME_DIR)) {
        RunFiles files;
        files.data = &folder;
        files.outputs.push_back({"--trace", std::string(ZD_GAME_DIR) + "/" + name, {}});
        testing::internal::CaptureStderr();
        // 2 is the refusal and 0, as at the end of this test, lets the run go on. Each name is
        // tried alone, so one refusal cannot hide another file's missing one.
        EXPECT_EQ(refuse_clashes(files), 2) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "zeltrona: --trace " + files.outputs[0].path + " is the game's file " + name +
                      "; an output never replaces an input\n");
    }
    // Files held in memory are not the disk's: the same names there are free.
    const GameData memory = data_in_memory(files_of(ZD_GAME_DIR));
    RunFiles files;
    files.data = &memory;
    files.outputs.push_back({"--trace", std::string(ZD_GAME_DIR) + "/1.pln", {}});
    EXPECT_EQ(refuse_clashes(files), 0);
}

TEST(GameData, ARecordingsDataLineReadsBack) {
    // The number starts with a zero digit, which has to be written out: a line of only 15 digits
    // is not read as a data line, as the list below shows.
    const DataName data{0x0123456789abcdefull, 3};
    const KeyScript script = parse_key_script("# keys\n" + data_name_line(data) + "1 right\n");
    ASSERT_TRUE(script.error.empty()) << script.error;
    EXPECT_EQ(script.data, data);
    EXPECT_EQ(script.keys.size(), 1u);
    // Anything else after "# data:" is a comment like any other.
    for (const char* line : {"# data: the shipped folder", "# data: 0123456789abcdef, level 0",
                             "# data: 0123456789abcde, level 1", "# data: 0123456789abcdef level 1",
                             "# data: 0123456789abcdeg, level 1", "# data: 0123456789abcdef, level -1",
                             "# data: 0123456789abcdef, level 1x"}) {
        // A line that is nearly right must neither stop the script nor be half read: the data name
        // stays at its default and the key after it still counts.
        const KeyScript s = parse_key_script(std::string(line) + "\n1 right\n");
        EXPECT_TRUE(s.error.empty()) << line;
        EXPECT_EQ(s.data, DataName{}) << line;
        EXPECT_EQ(s.keys.size(), 1u) << line;
    }
}

TEST(GameData, AScriptOfOtherDataPlaysWithAWord) {
    Scratch dir, out;
    write_game(dir);
    const GameData data = data_in_folder(dir.dir());
    const std::string keys = "0 space\n2 right\n3 right\n";
    // The line the game would write for this very data, played on its first level.
    const std::string here = data_name_line({data_fingerprint(data), 1});
    const struct {
        const char* what;
        std::string line;
        const char* said;
    } cases[] = {
        {"no data line", "", ""},
        {"this data", here, ""},
        {"other files", data_name_line({data_fingerprint(data) ^ 1, 1}), "was played on other game files"},
        {"another level", data_name_line({data_fingerprint(data), 2}), "was played on level 2"},
    };
    out.write("plain", keys);
    // The run every case is measured against: a script of the same keys without a data line.
    const Outputs plain = play_headless(out, out.path("plain"), data, 50);
    for (const auto& c : cases) {
        out.write("keys", "# keys of a game\n" + c.line + keys);
        testing::internal::CaptureStderr();
        const Outputs o = play_headless(out, out.path("keys"), data, 50);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(o.status, 0) << c.what;
        // A mismatch only earns a warning; the keys play exactly as they would without it.
        EXPECT_EQ(o.trace, plain.trace) << c.what;
        // An empty `said` asks for silence, so a needless warning fails as well as a missing one.
        if (*c.said == 0) EXPECT_EQ(said, "") << c.what;
        else EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    }
}

}  // namespace
