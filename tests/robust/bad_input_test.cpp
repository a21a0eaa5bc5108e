// Broken data files, fed to the real program: each stops it with its own
// message, status 1 and nothing else done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Every object code and every tile code inside the first window, so a bad
// picture of any code is met in the first frame.
const LevelDrawing kLevel{
    {
        "<.......L",
        "L........",
        "....w...W",
        ".........",
        ".........",
        "..>..$...",
        ".B#H.S...",
        ".........",
        "#########",
    },
    {
        ".........",
        ".........",
        ".........",
        ".........",
        ".........",
        ".........",
        ".........",
        "123456789",
        "8........",
    },
};

void write_good_fixture(const ScratchDir& dir) {
    write_level(dir, kLevel);
    write_pictures(dir);
    write_tune(dir, {440, 523});
}

// The same numbers of the fixture's level, one more or less, or changed.
std::vector<int> level_numbers(const std::string& name) {
    std::vector<int> cells;
    std::string text = read_file(name);
    for (char& c : text)
        if (c == ',' || c == '\r') c = ' ';
    std::istringstream in(text);
    for (int v; in >> v;) cells.push_back(v);
    return cells;
}

std::string grd(int width, int height, int dataBytes = -1) {
    const int length = 4 + width * height;
    std::string s = {'\xFD', 0, 0, 0, 0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    s += {static_cast<char>((width * 8) & 0xFF), static_cast<char>((width * 8) >> 8), static_cast<char>(height), 0};
    s += std::string(static_cast<std::size_t>(width * height), '\x21');
    if (dataBytes >= 0) s.resize(7 + static_cast<std::size_t>(dataBytes));
    return s;
}

std::string numbers(int count, int value = 0) {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::to_string(value) + "\r\n";
    return s;
}

struct Result {
    int status = -1;
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::vector<std::string> trace;
    std::vector<std::string> tones;
    std::vector<std::string> screens;
    long maxRssKb = 0;
    bool couldNotRun = false;
    bool hung = false;
};

struct RunSpec {
    std::vector<std::string> args;
    bool asNobody = false;  // root reads every file; a plain user does not
    bool window = false;    // the windowed game: no trace, tones or screens
    std::vector<std::pair<const char*, const char*>> env;  // a null value unsets
};

// Runs the game binary on `data` with its output in a folder of its own.
Result run_game_binary(const std::string& data, const RunSpec& how) {
    char pattern[] = "/tmp/zd-robust-out-XXXXXX";
    const std::string out = ::mkdtemp(pattern);
    ::chmod(out.c_str(), 0777);
    const std::string screens = out + "/screens";
    std::vector<std::string> args = {ZD_GAME_BINARY, "--data", data};
    args.insert(args.end(), how.args.begin(), how.args.end());
    if (!how.window) {
        const std::vector<std::string> outputs = {"--trace", out + "/trace", "--tones", out + "/tones",
                                                  "--screens", screens, "--screen-at", "1,2"};
        args.insert(args.end(), outputs.begin(), outputs.end());
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open((out + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open((out + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        for (const auto& [name, value] : how.env) {
            if (value) ::setenv(name, value, 1);
            else ::unsetenv(name);
        }
        if (how.asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(126);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    Result r;
    int status = 0;
    rusage usage{};
    // A guard, not a measure: a run that hangs is stopped and fails.
    for (int waited = 0; ::wait4(pid, &status, WNOHANG, &usage) == 0; ++waited) {
        if (waited == 120 * 100) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            r.hung = true;
            break;
        }
        ::usleep(10000);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.couldNotRun = r.status == 126 || r.status == 127;
    r.maxRssKb = usage.ru_maxrss;
    r.out = lines_of(read_file(out + "/stdout"));
    r.err = lines_of(read_file(out + "/stderr"));
    r.trace = lines_of(read_file(out + "/trace"));
    r.tones = lines_of(read_file(out + "/tones"));
    std::error_code ignored;
    if (fs::is_directory(screens))
        for (const auto& entry : fs::directory_iterator(screens, ignored)) r.screens.push_back(entry.path().filename());
    fs::remove_all(out, ignored);
    return r;
}

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How far the program got before the bad file stopped it.
enum class Stage {
    Loading,     // nothing traced, not a tone
    Title,       // the frame 0 trace only, not a tone
    Tune,        // the frame 0 trace only, tones of frame 0 at most
    FirstFrame,  // the same: the first frame never finished
};

struct BadInput {
    const char* name;
    std::function<void(const ScratchDir&)> spoil;
    const char* message;
    Stage stage;
    const char* file;  // named in the error's locator line
    bool unreadable = false;
};

const BadInput kBadInputs[] = {
    {"missing_1pln", [](auto&) { fs::remove("1.pln"); }, "File not found", Stage::Loading, "1.pln"},
    {"missing_1obj", [](auto&) { fs::remove("1.obj"); }, "File not found", Stage::Loading, "1.obj"},
    {"missing_both_level_files", [](auto&) { fs::remove("1.pln"), fs::remove("1.obj"); }, "File not found",
     Stage::Loading, "1.pln"},
    {"missing_title_sprite", [](auto&) { fs::remove("2.spr"); }, "File not found", Stage::Title, "2.spr"},
    {"missing_tune", [](auto&) { fs::remove("1.sng"); }, "File not found", Stage::Tune, "1.sng"},
    {"missing_sprite", [](auto&) { fs::remove("5.spr"); }, "File not found", Stage::FirstFrame, "5.spr"},
    {"missing_sprite_10", [](auto&) { fs::remove("10.spr"); }, "File not found", Stage::FirstFrame, "10.spr"},
    {"missing_tile", [](auto&) { fs::remove("4.GRD"); }, "File not found", Stage::FirstFrame, "4.GRD"},
    {"short_1pln", [](auto& d) { d.write("1.pln", numbers(1808)); }, "Input past end of file", Stage::Loading,
     "1.pln"},
    {"short_1obj", [](auto& d) { d.write("1.obj", numbers(1808)); }, "Input past end of file", Stage::Loading,
     "1.obj"},
    {"empty_1obj", [](auto& d) { d.write("1.obj", ""); }, "Input past end of file", Stage::Loading, "1.obj"},
    {"short_sprite", [](auto& d) { d.write("7.spr", numbers(440, 3)); }, "Input past end of file",
     Stage::FirstFrame, "7.spr"},
    {"short_title_sprite", [](auto& d) { d.write("2.spr", numbers(440, 3)); }, "Input past end of file",
     Stage::Title, "2.spr"},
    {"tune_shorter_than_its_count", [](auto& d) { d.write("1.sng", "3\r\n440\r\n523\r\n"); },
     "Input past end of file", Stage::Tune, "1.sng"},
    {"value_40000_in_1pln",
     [](auto& d) {
         std::vector<int> cells = level_numbers("1.pln");
         cells[900] = 40000;
         d.write("1.pln", level_text(cells));
     },
     "Overflow", Stage::Loading, "1.pln"},
    {"value_minus_32769_in_1obj",
     [](auto& d) {
         std::vector<int> cells = level_numbers("1.obj");
         cells[1808] = -32769;
         d.write("1.obj", level_text(cells));
     },
     "Overflow", Stage::Loading, "1.obj"},
    {"value_40000_in_sprite", [](auto& d) { d.write("8.spr", "0,0,40000\r\n" + numbers(438)); }, "Overflow",
     Stage::FirstFrame, "8.spr"},
    {"note_40000", [](auto& d) { d.write("1.sng", "2\r\n440\r\n40000\r\n"); }, "Overflow", Stage::Tune, "1.sng"},
    {"ctrl_z_in_the_middle_of_1obj",
     [](auto& d) {
         std::string text = read_file("1.obj");
         const std::size_t middle = text.find("\r\n", text.size() / 2) + 2;
         d.write("1.obj", text.substr(0, middle) + '\x1a' + text.substr(middle));
     },
     "Input past end of file", Stage::Loading, "1.obj"},
    {"ctrl_z_in_the_middle_of_1pln",
     [](auto& d) {
         std::string text = read_file("1.pln");
         text.insert(text.size() / 2, 1, '\x1a');
         d.write("1.pln", text);
     },
     "Input past end of file", Stage::Loading, "1.pln"},
    {"tile_file_one_byte_short", [](auto& d) { d.write("6.GRD", grd(21, 21, 444)); }, "Bad file mode",
     Stage::FirstFrame, "6.GRD"},
    {"tile_file_shorter_than_its_header", [](auto& d) { d.write("3.GRD", std::string("\xFD\0\0\0\0\xBD", 6)); },
     "Bad file mode", Stage::FirstFrame, "3.GRD"},
    // Tile 9 stands at the window's right column, x 234: 100 pixels run off the screen.
    {"tile_picture_too_wide_for_the_screen", [](auto& d) { d.write("9.GRD", grd(100, 21)); },
     "Illegal function call", Stage::FirstFrame, nullptr},
    // Tile 8 also stands on the bottom row, y 174: 30 rows run off the screen.
    {"tile_picture_too_tall_for_the_screen", [](auto& d) { d.write("8.GRD", grd(21, 30)); },
     "Illegal function call", Stage::FirstFrame, nullptr},
    {"tune_with_a_negative_count", [](auto& d) { d.write("1.sng", "-1\r\n440\r\n"); }, "Subscript out of range",
     Stage::Tune, "1.sng"},
    {"note_making_a_tone_below_37_hz", [](auto& d) { d.write("1.sng", "1\r\n50\r\n"); }, "Illegal function call",
     Stage::Tune, nullptr},
    {"note_of_zero_from_an_empty_field", [](auto& d) { d.write("1.sng", "2\r\n,440\r\n"); },
     "Illegal function call", Stage::Tune, nullptr},
    {"note_making_a_tone_above_32767_hz", [](auto& d) { d.write("1.sng", "1\r\n32767\r\n"); }, "Overflow",
     Stage::Tune, "1.sng"},
    {"eleven_lifts",
     [](auto& d) {
         std::vector<int> cells = level_numbers("1.obj");
         for (int col = 100; col < 111; ++col) cells[static_cast<std::size_t>(col * 9 + 3)] = 3;
         d.write("1.obj", level_text(cells));
     },
     "Subscript out of range", Stage::Loading, "1.obj"},
    {"level_file_is_a_folder", [](auto&) { fs::remove("1.pln"), fs::create_directory("1.pln"); },
     "Path/File access error", Stage::Loading, "1.pln"},
    {"tile_file_is_a_folder", [](auto&) { fs::remove("3.GRD"), fs::create_directory("3.GRD"); },
     "Path/File access error", Stage::FirstFrame, "3.GRD"},
    {"tune_file_is_a_folder", [](auto&) { fs::remove("1.sng"), fs::create_directory("1.sng"); },
     "Path/File access error", Stage::Tune, "1.sng"},
    {"level_file_unreadable", [](auto&) { fs::permissions("1.obj", fs::perms::none); }, "Permission denied",
     Stage::Loading, "1.obj", true},
    {"sprite_file_unreadable", [](auto&) { fs::permissions("6.spr", fs::perms::none); }, "Permission denied",
     Stage::FirstFrame, "6.spr", true},
    {"tile_file_unreadable", [](auto&) { fs::permissions("2.GRD", fs::perms::none); }, "Permission denied",
     Stage::FirstFrame, "2.GRD", true},
};

void PrintTo(const BadInput& row, std::ostream* os) { *os << row.name; }

class BadInputTable : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTable, StopsWithItsMessageAndNothingElse) {
    const BadInput& row = GetParam();
    ScratchDir dir;
    write_good_fixture(dir);
    ::chmod(dir.path().c_str(), 0755);  // a plain user may look in
    row.spoil(dir);
    const std::vector<std::string> before = listing(dir.path());

    // Root reads every file whatever its mode, so such rows run as a plain user.
    const bool asNobody = row.unreadable && ::geteuid() == 0;
    const Result r = run_game_binary(dir.path(), {{"--headless"}, asNobody, false, {}});
    if (asNobody && r.couldNotRun) GTEST_SKIP() << "could not run the game as a plain user";

    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.err.size(), 2u);
    EXPECT_EQ(r.err[0], row.message);
    EXPECT_EQ(r.err[1], "Hit any key to return to system");
    EXPECT_LE(r.err.size(), 3u) << "more than the message and its locator";
    if (row.file) {
        ASSERT_EQ(r.err.size(), 3u);
        EXPECT_NE(r.err[2].find(row.file), std::string::npos) << r.err[2];
    }
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.screens.empty()) << "a screen was written";
    EXPECT_EQ(listing(dir.path()), before) << "the game wrote into its data folder";

    if (row.stage == Stage::Loading) {
        EXPECT_TRUE(r.trace.empty());
    } else {
        ASSERT_EQ(r.trace.size(), 1u);
        EXPECT_EQ(r.trace[0].find("{\"frame\":0,"), 0u);
        EXPECT_EQ(r.trace[0].find("\"end\""), std::string::npos);
    }
    if (row.stage == Stage::Loading || row.stage == Stage::Title) {
        EXPECT_TRUE(r.tones.empty());
    }
    for (const std::string& tone : r.tones) EXPECT_EQ(tone.rfind("0 ", 0), 0u) << tone;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputTable, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, TheGoodFixtureRuns) {
    ScratchDir dir;
    write_good_fixture(dir);
    const Result r = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err[0];
    EXPECT_EQ(r.trace.size(), 4u);
    EXPECT_EQ(r.screens.size(), 2u);
}

// Only the numbers the map needs are read, however big the file: a level
// padded to 4 GiB (a sparse file, so it costs no disk) runs at once and in
// the memory of a normal level.
TEST(BadInput, AHugeLevelFileIsReadOnlyAsFarAsNeeded) {
    ScratchDir dir;
    write_good_fixture(dir);
    const Result normal = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    ASSERT_EQ(normal.status, 0);

    for (const char* name : {"1.pln", "1.obj"}) {
        const int fd = ::open(name, O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 4LL << 30), 0);
        ::close(fd);
    }
    const Result huge = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    EXPECT_EQ(huge.status, 0);
    EXPECT_TRUE(huge.err.empty());
    EXPECT_EQ(huge.trace, normal.trace);
    EXPECT_LT(huge.maxRssKb, normal.maxRssKb + 64 * 1024);
}

// A field must be read to its end, but not kept: 48 MiB of leading zeros
// before the first number, and 48 MiB of blanks after it, read in a
// constant amount of memory.
TEST(BadInput, AManyMegabyteFieldIsReadInLittleMemory) {
    ScratchDir dir;
    write_good_fixture(dir);
    const Result normal = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    ASSERT_EQ(normal.status, 0);

    // Written a piece at a time: a child's peak memory counts what it was forked with.
    const std::string pln = read_file("1.pln");
    const std::size_t comma = pln.find(',');
    std::ofstream out("1.pln", std::ios::binary | std::ios::trunc);
    const std::string zeros(1 << 20, '0'), blanks(1 << 20, ' ');
    for (int i = 0; i < 48; ++i) out << zeros;
    out << pln.substr(0, comma);
    for (int i = 0; i < 48; ++i) out << blanks;
    out << pln.substr(comma);
    out.close();
    const Result big = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    EXPECT_EQ(big.status, 0);
    EXPECT_TRUE(big.err.empty());
    EXPECT_EQ(big.trace, normal.trace);
    EXPECT_LT(big.maxRssKb, normal.maxRssKb + 16 * 1024);
}

// The windowed game where no display can be had: one clear message and
// status 1, before any file is read and without waiting for a key.
TEST(NoDisplay, TheWindowedGameSaysSoAndStops) {
#if !ZD_GAME_HAS_WINDOW
    GTEST_SKIP() << "this build has no window";
#endif
    ScratchDir dir;
    write_good_fixture(dir);
    // Unset, SDL would settle for a driver that shows nothing.
    for (const char* driver : {static_cast<const char*>(nullptr), "x11", "wayland"}) {
        SCOPED_TRACE(driver ? driver : "no driver named");
        const Result r = run_game_binary(
            dir.path(), {{}, false, true, {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", driver}}});
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 1);
        // The report closes standard error; a display library trying its
        // luck may have written a line of its own before it.
        const auto report = std::find(r.err.begin(), r.err.end(), "No display for the window");
        ASSERT_NE(report, r.err.end());
        ASSERT_GE(r.err.end() - report, 2);
        EXPECT_LE(r.err.end() - report, 3);
        EXPECT_EQ(report[1], "Hit any key to return to system");
        EXPECT_LE(report - r.err.begin(), 1);
        EXPECT_TRUE(r.out.empty());
    }
}

// Without a sound device the game says so once and plays on, silent: here a
// replayed Esc ends it with "game over" and status 0.
TEST(NoDisplay, WithoutASoundDeviceTheGameRunsSilently) {
#if !ZD_GAME_HAS_WINDOW
    GTEST_SKIP() << "this build has no window";
#endif
    ScratchDir dir;
    write_good_fixture(dir);
    ScratchDir keys;
    keys.write("keys", "1 esc\n");
    const Result r = run_game_binary(dir.path(), {{"--replay", keys.path() + "/keys"}, false, true,
                                                  {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "no-such-device"}}});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0].rfind("zeltrona: no sound", 0), 0u) << r.err[0];
}

}  // namespace
