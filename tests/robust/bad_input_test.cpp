// Broken data files and bad command lines, fed to the real program: each
// stops it with its own message and status, and nothing else done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "run/level_files.h"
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

// Lays down a complete data set that the game can run on. The table rows then break something in
// it, so a failure comes from that change; TheGoodFixtureRuns proves the unbroken set. The tune
// has two notes, and rows that need another tune overwrite 1.sng as a whole.
void write_good_fixture(const ScratchDir& dir) {
    write_level(dir, kLevel);
    write_pictures(dir);
    write_tune(dir, {440, 523});
}

// The same numbers of the fixture's level, one more or less, or changed.
std::vector<int> level_numbers(const std::string& name) {
    // Flattens a level file into one list, so that a row can change a single cell and write the
    // rest back through level_text.
    std::vector<int> cells;
    std::string text = read_file(name);
    // Commas and CR become blanks and LF is white space already, so stream extraction splits the
    // fields: "12,0\r\n3" gives 12, 0, 3. An empty field between two commas would vanish here
    // instead of counting as 0, and would shift the cells after it.
    for (char& c : text)
        if (c == ',' || c == '\r') c = ' ';
    std::istringstream in(text);
    for (int v; in >> v;) cells.push_back(v);
    return cells;
}

// Builds the bytes of a tile picture: a seven-byte header that ends in the length, then the width
// times 8, the height and one byte per pixel, two-byte numbers with the low byte first. grd(21,
// 21) has the length 4 + 441 = 445, stored as BD 01, and the width 168. A dataBytes of 0 or more
// cuts or pads what follows the header but leaves the stored length alone, so grd(21, 21, 444)
// promises one byte more than it holds.
std::string grd(int width, int height, int dataBytes = -1) {
    const int length = 4 + width * height;
    // A list of characters rather than a literal, since the zero bytes would end a literal early.
    std::string s = {'\xFD', 0, 0, 0, 0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    s += {static_cast<char>((width * 8) & 0xFF), static_cast<char>((width * 8) >> 8), static_cast<char>(height), 0};
    s += std::string(static_cast<std::size_t>(width * height), '\x21');
    if (dataBytes >= 0) s.resize(7 + static_cast<std::size_t>(dataBytes));
    return s;
}

// Gives count lines with one number on each. numbers(1808) is one short of the 1809 cells that a
// level file needs, and "0,0,40000" followed by numbers(438) makes 441 fields, one more than the
// 440 of the short sprite rows.
std::string numbers(int count, int value = 0) {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::to_string(value) + "\r\n";
    return s;
}

// What one run left behind. await_child fills status, maxRssKb, hung and killedBy; the caller
// reads the output files into the vectors once the child has ended. trace, tones and screens stay
// empty for a windowed run, which is not given the options that write them.
struct Result {
    // The exit status, or 128 plus the signal's number when a signal ended the run; -1 until
    // await_child has filled it.
    int status = -1;
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::vector<std::string> trace;
    std::vector<std::string> tones;
    std::vector<std::string> screens;
    long maxRssKb = 0;
    bool couldNotRun = false;
    bool hung = false;
    int killedBy = 0;  // the signal that ended it, 0 when it exited
};

// The tests fill this by position, as in {{"--headless"}, asNobody, false, {}} for args, asNobody,
// window and env. A new field therefore belongs at the end; put in the middle, it would shift the
// values of the callers.
struct RunSpec {
    std::vector<std::string> args;
    bool asNobody = false;  // root reads every file; a plain user does not
    bool window = false;    // the windowed game: no trace, tones or screens
    std::vector<std::pair<const char*, const char*>> env;  // a null value unsets
    long fileSizeLimit = 0;  // bytes a file may grow to, as on a disk that fills; 0 for none
    // launch changes to its cwd before it mounts, so these may be names relative to that folder. A
    // bind needs a cwd: with an empty one the chdir fails and the child ends with 125.
    std::pair<const char*, const char*> bind = {};  // folder FROM mounted on folder TO, for this run alone
    int seconds = 120;  // a run still going then hangs, and is stopped
};

// chdir that also reaches a folder deeper than a path may be, a step at a time.
bool enter(const std::string& path) {
    // The direct way comes first, and ENAMETOOLONG is the one failure worth another try. A failure
    // halfway through the steps leaves the process in whatever folder it had reached.
    if (::chdir(path.c_str()) == 0) return true;
    if (errno != ENAMETOOLONG) return false;
    if (path[0] == '/' && ::chdir("/") != 0) return false;
    std::istringstream parts(path);
    // The steps are single folder names, so no call sees the long path. An absolute path yields an
    // empty first part, which is skipped; that is why the chdir to "/" has to come before the
    // loop.
    for (std::string part; std::getline(parts, part, '/');)
        if (!part.empty() && ::chdir(part.c_str()) != 0) return false;
    return true;
}

// Starts `args` in `cwd` (when given), its stdout and stderr in files of `out`.
pid_t launch(std::vector<std::string> args, const std::string& cwd, const std::string& out, const RunSpec& how,
             const std::string& stdoutPath = "") {
    // The child sets itself up in an order that matters. Its output files are opened first, while
    // it still has the test's rights and folder; the mount needs root, so it precedes the change
    // of user; the working folder is entered last. What it changes, from environment to limits,
    // stays in the child and does not touch the test process.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A given path takes the place of the capture file, so a row can point standard output at
        // /dev/full; nothing is captured from standard output then.
        const std::string stdoutFile = stdoutPath.empty() ? out + "/stdout" : stdoutPath;
        const int o = ::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open((out + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // Reading from /dev/null gives end of file at once, so the prompt to hit a key cannot
        // block the run on the terminal of whoever started the tests.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // Entries apply in order and setenv overwrites, so the last entry for a name wins. The
        // CommandLine test relies on this when it appends SDL's dummy drivers after a row's own
        // entries.
        for (const auto& [name, value] : how.env) {
            if (value) ::setenv(name, value, 1);
            else ::unsetenv(name);
        }
        if (how.fileSizeLimit) {
            const rlimit limit{static_cast<rlim_t>(how.fileSizeLimit), static_cast<rlim_t>(how.fileSizeLimit)};
            // An ignored signal stays ignored across execv. Left at its default, SIGXFSZ would
            // kill the game, and the write could not come back with EFBIG, the "File too large"
            // that a row expects.
            std::signal(SIGXFSZ, SIG_IGN);  // a write past it fails, as on a full disk
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // A new mount namespace starts as a copy whose mounts may still be shared with the
        // parent's. Marking the tree private from "/" down keeps the bind mount from spreading
        // back to the rest of the system.
        if (how.bind.first) {
            // A mount namespace of its own, so the mount goes when the run does.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(125);
            // The row's folder names are relative to the work folder, hence the chdir before the
            // mount. Status 125 is kept for this block, so that the CommandLine test can skip a
            // row where no mount is allowed.
            if (::chdir(cwd.c_str()) != 0 || ::mount(how.bind.first, how.bind.second, nullptr, MS_BIND, nullptr) != 0)
                _exit(125);
        }
        // Groups go first, then the group id, then the user id: once setuid has given up root, the
        // other two calls would be refused. A failure ends with 126, which the tests turn into a
        // skip when they had asked for the plain user.
        if (how.asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(126);
        // Entered after the change of user, so the plain user needs search permission on the
        // folder. The tests open their scratch folders with mode 0755 for this reason.
        if (!cwd.empty() && !enter(cwd)) _exit(126);
        std::vector<char*> argv;
        // execv wants writable strings and a null pointer at the end. args was passed by value, so
        // the strings belong to this call and the pointers hold until the program is replaced. The
        // first one must be a path, because execv does not search PATH.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output that
        // the child inherited from the test process; a normal exit would run and write them a
        // second time.
        _exit(127);
    }
    // The caller owns the child from here on and has to reap it, which await_child does.
    return pid;
}

// Waits for the child; sends it `signal` once `ready` says the run is under way.
void await_child(pid_t pid, Result& r, const std::function<bool()>& ready = {}, int signal = 0, int seconds = 120) {
    // Polls with WNOHANG instead of blocking, so that between two looks at the child it can count
    // the time and ask ready whether the signal is due.
    int status = 0;
    rusage usage{};
    // A guard, not a measure: a run that hangs is stopped and fails.
    for (int waited = 0; ::wait4(pid, &status, WNOHANG, &usage) == 0; ++waited) {
        // A round sleeps 10 ms, so 100 rounds make at least a second, and a limit of 120 becomes
        // 12,000 rounds. Time spent inside ready comes on top. After the kill, the blocking wait4
        // reaps the child and fills status and usage for the lines below the loop.
        if (waited == seconds * 100) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            r.hung = true;
            break;
        }
        // A signal of 0 means that there is nothing to send, and ready is then not called at all.
        if (signal && ready && ready()) {
            ::kill(pid, signal);
            // Cleared so that the signal goes out once; later rounds just wait for the program to
            // finish.
            signal = 0;
        }
        ::usleep(10000);
    }
    // The sum follows the shell's habit: SIGKILL, number 9, gives 137. A program that catches
    // SIGINT and exits with 130 shows the same status as one killed by it, which is why killedBy
    // is kept as well.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Linux counts this peak in kilobytes, and the memory tests add their margins in the same
    // unit.
    r.maxRssKb = usage.ru_maxrss;
}

// Runs the game binary on `data` with its output in a folder of its own.
Result run_game_binary(const std::string& data, const RunSpec& how) {
    char pattern[] = "/tmp/zd-robust-out-XXXXXX";
    // mkdtemp writes the real name over the X's, so the pattern must be a writable array and not a
    // literal. The folder is then opened to everyone, because the game itself creates the trace,
    // tones and screens in it, perhaps as a plain user.
    const std::string out = ::mkdtemp(pattern);
    ::chmod(out.c_str(), 0777);
    const std::string screens = out + "/screens";
    std::vector<std::string> args = {ZD_GAME_BINARY, "--data", data};
    args.insert(args.end(), how.args.begin(), how.args.end());
    // These options go with --headless, so a windowed run must not get them; the command line rows
    // show the game refusing --trace without it.
    if (!how.window) {
        // Screens of frames 1 and 2 are asked for in each headless run. A run that stops in its
        // first frame must leave none, and a good run of three frames leaves two.
        const std::vector<std::string> outputs = {"--trace", out + "/trace", "--tones", out + "/tones",
                                                  "--screens", screens, "--screen-at", "1,2"};
        args.insert(args.end(), outputs.begin(), outputs.end());
    }

    // An empty cwd leaves the child in the test's current folder; the data folder reaches the game
    // through --data.
    const pid_t pid = launch(args, "", out, how);
    Result r;
    await_child(pid, r);
    // launch uses these two statuses when the change of user or the exec fails, so they say that
    // the game never started.
    r.couldNotRun = r.status == 126 || r.status == 127;
    r.out = lines_of(read_file(out + "/stdout"));
    r.err = lines_of(read_file(out + "/stderr"));
    r.trace = lines_of(read_file(out + "/trace"));
    r.tones = lines_of(read_file(out + "/tones"));
    // The overloads that take an error code do not throw, so trouble in listing the screens or
    // clearing the folder away does not end the test by itself.
    std::error_code ignored;
    if (fs::is_directory(screens))
        for (const auto& entry : fs::directory_iterator(screens, ignored)) r.screens.push_back(entry.path().filename().string());
    fs::remove_all(out, ignored);
    return r;
}

// Sorted because a folder is listed in no fixed order, and the tests compare two listings with ==.
// Only names are compared here; snapshot looks at contents too.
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

// One way to spoil the good fixture, and the report it must lead to. spoil may use bare file
// names, since the ScratchDir is the current folder. message has to equal the first error line,
// while file need only occur in the third. A null file sets no demand on a locator line, and
// unreadable marks the rows that take away read permission, which root would not notice.
struct BadInput {
    const char* name;
    std::function<void(const ScratchDir&)> spoil;
    const char* message;
    Stage stage;
    const char* file;  // named in the error's locator line
    bool unreadable = false;
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. With both level files gone the error names 1.pln, so that file is read before
// 1.obj.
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
         // The cell count stays the same and 40000 is a well-formed number, so the range above
         // 32767 is the one thing wrong with the file.
         std::vector<int> cells = level_numbers("1.pln");
         cells[900] = 40000;
         d.write("1.pln", level_text(cells));
     },
     "Overflow", Stage::Loading, "1.pln"},
    {"value_minus_32769_in_1obj",
     [](auto& d) {
         std::vector<int> cells = level_numbers("1.obj");
         // Index 1808 is the last of the 1809 cells. An overflow here proves that the reader gets
         // as far as the final cell, where short_1obj shows that it cannot do without it.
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
         // The search starts at the middle and the + 2 steps over the CR LF it finds, so byte 26
         // becomes the first byte of a line and stands between two fields.
         const std::size_t middle = text.find("\r\n", text.size() / 2) + 2;
         d.write("1.obj", text.substr(0, middle) + '\x1a' + text.substr(middle));
     },
     "Input past end of file", Stage::Loading, "1.obj"},
    {"ctrl_z_in_the_middle_of_1pln",
     [](auto& d) {
         std::string text = read_file("1.pln");
         // Here byte 26 goes in at the exact middle, wherever that falls, perhaps inside a number.
         // Both places must end the file.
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
         // Cells run down the columns, nine to a column, so column 100 and row 3 is index 903 and
         // column 110 is index 993. The loop puts the value 3 into eleven cells of the same row.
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
    // Only a regular file is read: a pipe or a device in its place would never end.
    {"level_file_is_a_named_pipe", [](auto&) { fs::remove("1.pln"), ::mkfifo("1.pln", 0644); }, "Bad file name",
     Stage::Loading, "1.pln"},
    {"tile_file_is_a_link_to_dev_zero", [](auto&) { fs::remove("3.GRD"), fs::create_symlink("/dev/zero", "3.GRD"); },
     "Bad file name", Stage::FirstFrame, "3.GRD"},
    {"tune_file_is_a_named_pipe", [](auto&) { fs::remove("1.sng"), ::mkfifo("1.sng", 0644); }, "Bad file name",
     Stage::Tune, "1.sng"},
};

// googletest finds this by argument-dependent lookup. Without it, a failing row would be printed
// as the raw bytes of the struct.
void PrintTo(const BadInput& row, std::ostream* os) { *os << row.name; }

class BadInputTable : public ::testing::TestWithParam<BadInput> {};

// Runs one row: a good fixture is laid down, spoiled and given to the game headless. The checks
// then go from the report to the side effects, and row.stage decides how much trace and tone
// output the run may have left.
TEST_P(BadInputTable, StopsWithItsMessageAndNothingElse) {
    const BadInput& row = GetParam();
    ScratchDir dir;
    write_good_fixture(dir);
    ::chmod(dir.path().c_str(), 0755);  // a plain user may look in
    row.spoil(dir);
    // Listed after spoil, so that a removed or replaced file counts as the starting state and only
    // what the game does shows up as a difference.
    const std::vector<std::string> before = listing(dir.path());

    // Root reads every file whatever its mode, so such rows run as a plain user.
    const bool asNobody = row.unreadable && ::geteuid() == 0;
    const Result r = run_game_binary(dir.path(), {{"--headless"}, asNobody, false, {}});
    // Skipped only when the change of user was asked for and may be the cause. For an ordinary
    // run, 126 or 127 goes on to fail the status check.
    if (asNobody && r.couldNotRun) GTEST_SKIP() << "could not run the game as a plain user";

    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    // An assertion that ends the test, because the next lines index the first two entries.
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

    // A loading error comes before frame 0 is traced. At the later stages the trace holds the line
    // of frame 0 alone, without an "end" field, since the game was stopped and did not reach an
    // ending.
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
    // A tone line begins with its frame number, so "0 " with its blank accepts frame 0 and nothing
    // else. Searching backwards from position 0 makes rfind a plain test of how the line starts.
    for (const std::string& tone : r.tones) EXPECT_EQ(tone.rfind("0 ", 0), 0u) << tone;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputTable, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, TheGoodFixtureRuns) {
    ScratchDir dir;
    write_good_fixture(dir);
    // Fails if the fixture itself is at fault, which tells a broken fixture apart from a broken
    // error report in the table.
    const Result r = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    EXPECT_EQ(r.status, 0);
    // The streamed part is evaluated only when the expectation fails, and then there is a first
    // line to show.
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
    // The untouched fixture sets the yardstick for both trace and memory, so the limit below does
    // not depend on how much the game needs on a given machine.
    const Result normal = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    ASSERT_EQ(normal.status, 0);

    for (const char* name : {"1.pln", "1.obj"}) {
        const int fd = ::open(name, O_WRONLY);
        ASSERT_GE(fd, 0);
        // 4LL << 30 is 4,294,967,296 bytes; the long long is needed because that does not fit an
        // int. ftruncate grows the file with zero bytes behind the level's own numbers, which stay
        // as they were.
        ASSERT_EQ(::ftruncate(fd, 4LL << 30), 0);
        ::close(fd);
    }
    const Result huge = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    EXPECT_EQ(huge.status, 0);
    EXPECT_TRUE(huge.err.empty());
    EXPECT_EQ(huge.trace, normal.trace);
    // The margin is 65,536 KB, or 64 MiB: roomy enough for the ups and downs between runs, yet a
    // small part of the 4 GiB that loading the file whole would take.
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
    // The text up to the first comma is the first number. Zeros in front of it and blanks behind
    // it leave its value alone, so the trace must equal that of the normal run.
    const std::size_t comma = pln.find(',');
    std::ofstream out("1.pln", std::ios::binary | std::ios::trunc);
    const std::string zeros(1 << 20, '0'), blanks(1 << 20, ' ');
    for (int i = 0; i < 48; ++i) out << zeros;
    out << pln.substr(0, comma);
    for (int i = 0; i < 48; ++i) out << blanks;
    out << pln.substr(comma);
    // Closed before the game starts, so that the bytes still in the stream's buffer are in the
    // file.
    out.close();
    const Result big = run_game_binary(dir.path(), {{"--headless", "--frames", "3"}, false, false, {}});
    EXPECT_EQ(big.status, 0);
    EXPECT_TRUE(big.err.empty());
    EXPECT_EQ(big.trace, normal.trace);
    // 16 MiB is a third of either padding, so a reader that kept just one of the two 48 MiB runs
    // would go over it.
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
        // The window flag keeps the headless outputs off the command line. Both display variables
        // are unset in the child alone, and for the first round the null driver unsets
        // SDL_VIDEODRIVER too.
        const Result r = run_game_binary(
            dir.path(), {{}, false, true, {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", driver}}});
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.status, 1);
        // The report closes standard error; a display library trying its
        // luck may have written a line of its own before it.
        const auto report = std::find(r.err.begin(), r.err.end(), "No display for the window");
        ASSERT_NE(report, r.err.end());
        // Counted from the report itself, not from the first line: the message and the prompt must
        // be there, and one locator line may follow.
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
    // The key script gets a folder of its own, so the data folder holds nothing but the fixture.
    // It is passed by its full path and does not depend on which of the two folders is current.
    ScratchDir keys;
    keys.write("keys", "1 esc\n");
    const Result r = run_game_binary(dir.path(), {{"--replay", keys.path() + "/keys"}, false, true,
                                                  {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "no-such-device"}}});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0);
    // Exactly one line, so the missing device is reported once and not again for later sounds.
    ASSERT_EQ(r.err.size(), 1u);
    EXPECT_EQ(r.err[0].rfind("zeltrona: no sound", 0), 0u) << r.err[0];
}

// ---------------------------------------------------------------- the command line

// Command lines against the real program, started in a folder of its own
// with the fixture's files in data/: the paths a user names are taken from
// there, an output never destroys an input, and every failure is reported.
// The data folder is byte for byte the same after every row, and no
// temporary file is left behind.
struct CommandRow {
    // Rows name their fields with designated initializers, which C++ accepts only in the order of
    // declaration. Fields left out take the defaults below, so a new field with a default leaves
    // the existing rows valid.
    const char* name;
    std::vector<std::string> args;  // after the program's own name
    int status;
    const char* firstError;  // the first line of standard error; "" for none
    // Runs in the test process with the work folder as the current one, before the game starts.
    // check runs after the game has ended and its output has been read.
    std::function<void(const ScratchDir&)> setup = {};
    std::function<void(const ScratchDir&, const Result&)> check = {};
    bool window = false;          // with SDL's dummy drivers
    int signal = 0;               // sent once the run is under way:
    const char* signalWhen = "";  // once the temporary file of this output holds bytes,
    bool signalWhenWaiting = false;  // or once the program waits (a pipe's open)
    bool asNobody = false;        // root writes into any folder; a plain user does not
    const char* stdoutPath = "";
    long fileSizeLimit = 0;
    std::vector<std::pair<const char*, const char*>> env = {};  // a null value unsets; "@" is the work folder
    std::pair<const char*, const char*> bind = {};  // folders of the work folder: FROM mounted on TO
    const char* in = "";  // the subfolder of the work folder the command starts in
    int seconds = 120;    // a row with a special file has a short limit: a hang fails, not blocks
};

// Waiting for a pipe's other end, or, where the kernel does not say where
// a process waits, waiting at all (the state letter of /proc/PID/stat is S).
bool waiting(pid_t pid) {
    // Opening a named pipe sleeps in the kernel function wait_for_partner until the other end is
    // opened. Some systems show 0 or nothing in wchan, and then the state letter has to do.
    const std::string where = read_file("/proc/" + std::to_string(pid) + "/wchan");
    if (!where.empty() && where != "0") return where == "wait_for_partner";
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may hold blanks or a parenthesis itself, so the
    // last one is searched for. In "1234 (game) S 1" it is at index 10 and the state letter at 12.
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S';
}

void PrintTo(const CommandRow& row, std::ostream* os) { *os << row.name; }

// Every entry of a folder: a file's bytes, a link's target, or its kind.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    // Keyed by name, so two snapshots compare with == whatever order the folder is listed in. It
    // does not descend: a folder inside counts as "something else".
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Links are tested first because is_regular_file follows them; a link replaced by a copy
        // of its target would otherwise go unnoticed. A pipe is recorded by kind and not read,
        // since opening it would wait for a writer.
        if (entry.is_symlink()) entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) entries[name] = read_file(entry.path().string());
        else entries[name] = entry.is_fifo() ? "a named pipe" : "something else";
    }
    return entries;
}

// A temporary output still there, anywhere under `dir`.
std::string leftover(const std::string& dir) {
    // Temporary names begin with a dot, so a hidden name anywhere in the tree counts as left over.
    // A row's setup must not create one of its own.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string()[0] == '.') return entry.path().string();
    return "";
}

// An output of process `pid` under `dir` not yet in place holds bytes: a
// file without a name, or one under its hidden temporary name.
bool temporary_holds_bytes(pid_t pid, const std::string& dir, const std::string& output) {
    // The entries of /proc/PID/fd are links to the files a process has open. The process may close
    // a file or end while they are being read, so errors are ignored and the next poll looks
    // again.
    std::error_code ignored;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : fs::directory_iterator(fds, ignored)) {
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        // The kernel reports resolved paths, so dir must be in canonical form or nothing would
        // match; both callers pass it through fs::canonical.
        if (target.rfind(dir + "/", 0) != 0) continue;
        const std::string name = target.substr(target.rfind('/') + 1);
        // An open file without a name shows up like "/work/#1234 (deleted)", and " (deleted)" is
        // 10 characters long. Such a file cannot be matched to an output's name, so a nameless
        // file of any output under dir counts.
        const bool unnamed = name[0] == '#' && target.size() > 10 && target.substr(target.size() - 10) == " (deleted)";
        // Asking for the size through the /proc link reaches the open file even when it has no
        // name. On failure file_size returns the largest value, which would pass as more than 0,
        // so it is ruled out separately.
        if ((unnamed || name.rfind("." + output + ".", 0) == 0) && fs::file_size(entry.path(), ignored) > 0 &&
            fs::file_size(entry.path(), ignored) != static_cast<std::uintmax_t>(-1))
            return true;
    }
    return false;
}

// Whole lines of whole objects, frame after frame from 0.
void expect_whole_trace(const std::string& path) {
    const std::vector<std::string> lines = lines_of(read_file(path));
    // A failed assertion returns from this helper only, and the calling check goes on. The helpers
    // have to return void for these assertions to compile.
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(read_file(path).back(), '\n');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The comma belongs to the match: without it, the start expected for frame 1 would also
        // accept frame 10. Since the line's index is the frame, a gap or a repeated frame fails
        // too.
        ASSERT_EQ(lines[i].rfind("{\"frame\":" + std::to_string(i) + ",", 0), 0u) << "line " << i + 1;
        ASSERT_EQ(lines[i].back(), '}') << "line " << i + 1;
    }
}

void expect_whole_tones(const std::string& path) {
    const std::string text = read_file(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (const std::string& line : lines_of(text)) {
        int frame = -1, frequency = -1, ticks = -1;
        char extra = 0;
        // The %c catches anything behind the third number. "0 440 9" converts 3 items, a line cut
        // to "0 440" gives 2 and "0 440 9x" gives 4.
        EXPECT_EQ(std::sscanf(line.c_str(), "%d %d %d%c", &frame, &frequency, &ticks, &extra), 3) << line;
    }
}

// Compared byte for byte with the start of a recording, so it has to change together with the text
// the game writes.
constexpr const char* kRecordHeader = "# keys of a game, one line per key: FRAME KEY\n";

// Returns a check to be stored in a row. The expected bytes are copied into the closure, but name
// is kept as a pointer, so it must outlive the table, as a literal does.
auto file_is(const char* name, std::string bytes) {
    return [name, bytes](const ScratchDir& work, const Result&) { EXPECT_EQ(work.read(name), bytes) << name; };
}
// A recording stopped by a signal: its first line, then what the run was.
auto file_starts(const char* name, std::string bytes) {
    return [name, bytes](const ScratchDir& work, const Result&) { EXPECT_EQ(work.read(name).rfind(bytes, 0), 0u) << name; };
}
// A setup for plain text. bytes is a C string and would end at a NUL; rows that build longer text
// use a lambda of their own.
auto writes(const char* name, const char* bytes) {
    return [name, bytes](const ScratchDir& work) { work.write(name, bytes); };
}

// The pipe is made under its bare name, so the work folder must be current. Setups that need more
// than the pipe call the result at once, as in fifo("s.ini")(work).
auto fifo(const char* name) {
    return [name](const ScratchDir&) { ASSERT_EQ(::mkfifo(name, 0644), 0); };
}

// A chain of folders longer than a path may be, from the current folder.
const std::string kDeepFolder = [] {
    // 22 names of 200 letters and 21 slashes make 4,421 bytes, more than the 4,096 that Linux
    // takes for one path. The command table keeps a pointer to this string, so it must be defined
    // before the table.
    std::string deep;
    for (int i = 0; i < 22; ++i) deep += (deep.empty() ? "" : "/") + std::string(200, 'd');
    return deep;
}();
// As many steps up as the chain has folders, in just 66 bytes, so the game finds data/ from the
// bottom by a path short enough for the system.
const std::string kOutOfTheDeep = [] {
    std::string up;
    for (int i = 0; i < 22; ++i) up += "../";
    return up;
}();

// Makes a folder and steps into it, over and over, because no single call would take the whole
// path. The test process is left at the bottom, so the code between this and read_deep_and_remove
// has to use full paths.
void make_deep() {
    for (int i = 0; i < 22; ++i) ASSERT_TRUE(fs::create_directory(std::string(200, 'd')) && enter(std::string(200, 'd')));
}

// Reads NAME at the bottom of the chain, then takes the chain away: past
// the limit, the file system library cannot.
std::string read_deep_and_remove(const ScratchDir& work, const std::string& name) {
    EXPECT_TRUE(enter(work.path() + "/" + kDeepFolder));
    const std::string bytes = read_file(name);
    // fs::remove takes only an empty folder away, so the game's outputs at the bottom have to go
    // before the climb starts.
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(::chdir(".."), 0);
        fs::remove(std::string(200, 'd'));
    }
    // Puts the process back into the work folder. The chain must be gone by now, because the test
    // walks the whole work folder for leftovers after the row's check.
    fs::current_path(work.path());
    return bytes;
}

// In these rows status 2 is an input or a command refused, 3 an output that cannot be written, 1
// an error in the game's data or a finding of --check, and 128 plus the signal's number a run
// ended from outside. firstError is compared whole, so a change of wording in the game has to be
// made here too.
const CommandRow kCommandRows[] = {
    // Paths are the starting folder's, whatever --data says.
    {.name = "trace_named_like_a_game_file_is_written_where_the_command_started",
     .args = {"--data", "data", "--headless", "--frames", "3", "--trace", "1.pln"},
     .status = 0,
     .firstError = "",
     .check = [](const ScratchDir& work, const Result&) { expect_whole_trace(work.path("1.pln")); }},
    {.name = "key_script_and_outputs_are_taken_from_the_starting_folder",
     .args = {"--data", "data", "--headless", "--keys", "keys/walk", "--frames", "5", "--trace", "out.jsonl",
              "--screens", "shots", "--screen-at", "5"},
     .status = 0,
     .firstError = "",
     .setup = [](const ScratchDir&) { fs::create_directory("keys"), zd::write_file("keys/walk", "0 x\n2 right\n"); },
     .check =
         [](const ScratchDir& work, const Result&) {
             expect_whole_trace(work.path("out.jsonl"));
             // The size is exact, so a picture cut short fails. The name is the frame number
             // padded to six digits, 5 giving 000005.
             EXPECT_EQ(read_file(work.path("shots/000005.pgm")).size(), 15u + 64000u);
         }},
    {.name = "replay_is_taken_from_the_starting_folder",
     .args = {"--data", "data", "--replay", "keys/esc", "--mute"},
     .status = 0,
     .firstError = "",
     .setup = [](const ScratchDir&) { fs::create_directory("keys"), zd::write_file("keys/esc", "1 esc\n"); },
     .window = true},
    // The fixture keeps a still figure of the player: the check says so, of data/.
    {.name = "check_reads_the_data_folder_when_given",
     .args = {"--data", "data", "--check"},
     .status = 1,
     .firstError = "",
     .check =
         [](const ScratchDir&, const Result& r) {
             // The findings go to standard output, so the row expects status 1 together with an
             // empty standard error.
             ASSERT_FALSE(r.out.empty());
             EXPECT_EQ(r.out[0].rfind("There are 2 player cells", 0), 0u) << r.out[0];
         }},
    {.name = "check_takes_its_folder_or_the_data_folder_not_both",
     .args = {"--data", "data", "--check", "data"},
     .status = 2,
     .firstError = "zeltrona: --check takes its folder from --check DIR or --data DIR, not both"},
    {.name = "a_missing_data_folder_is_named",
     .args = {"--data", "nowhere", "--headless"},
     .status = 2,
     .firstError = "zeltrona: cannot read the data folder nowhere: No such file or directory"},

    // An output is never an input, nor another output, by any name.
    {.name = "trace_over_the_key_script",
     .args = {"--data", "data", "--headless", "--keys", "k", "--trace", "k"},
     .status = 2,
     .firstError = "zeltrona: --trace k is the key script of --keys; an output never replaces an input",
     .setup = writes("k", "1 esc\n"),
     .check = file_is("k", "1 esc\n")},
    {.name = "tones_over_the_key_script_through_a_link",
     .args = {"--data", "data", "--headless", "--keys", "k", "--tones", "link"},
     .status = 2,
     .firstError = "zeltrona: --tones link is the key script of --keys; an output never replaces an input",
     .setup = [](const ScratchDir& work) { work.write("k", "1 esc\n"), fs::create_symlink("k", "link"); },
     .check = file_is("k", "1 esc\n")},
    {.name = "trace_over_a_game_file",
     .args = {"--data", "data", "--headless", "--trace", "data/1.pln"},
     .status = 2,
     .firstError = "zeltrona: --trace data/1.pln is the game's file 1.pln; an output never replaces an input"},
    {.name = "screens_over_a_game_file_through_a_hard_link",
     .args = {"--data", "data", "--headless", "--screens", "shots", "--screen-at", "1"},
     .status = 2,
     .firstError = "zeltrona: the screen shots/000001.pgm of --screens is the game's file 1.obj; an output never "
                   "replaces an input",
     .setup = [](const ScratchDir&) { fs::create_directory("shots"), fs::create_hard_link("data/1.obj", "shots/000001.pgm"); }},
    {.name = "record_over_a_game_file",
     .args = {"--data", "data", "--record", "data/1.sng"},
     .status = 2,
     .firstError = "zeltrona: --record data/1.sng is the game's file 1.sng; an output never replaces an input",
     .window = true},
    {.name = "two_outputs_in_one_file",
     .args = {"--data", "data", "--headless", "--trace", "t", "--tones", "./t"},
     .status = 2,
     .firstError = "zeltrona: --trace t and --tones ./t are the same file"},
    {.name = "pipes_and_devices_take_more_than_one_output",
     .args = {"--data", "data", "--headless", "--frames", "2", "--trace", "/dev/stdout", "--tones", "/dev/null"},
     .status = 0,
     .firstError = "",
     .check =
         [](const ScratchDir&, const Result& r) {
             // A limit of 2 gives the lines of frames 0, 1 and 2. Three lines in all also show
             // that nothing else was mixed into standard output.
             ASSERT_EQ(r.out.size(), 3u);
             EXPECT_EQ(r.out[2].rfind("{\"frame\":2,", 0), 0u);
         }},
    {.name = "an_existing_output_is_replaced_whole_and_keeps_its_mode",
     .args = {"--data", "data", "--headless", "--frames", "2", "--trace", "t"},
     .status = 0,
     .firstError = "",
     .setup = [](const ScratchDir& work) { work.write("t", "old\n"), fs::permissions("t", fs::perms(0640)); },
     .check =
         [](const ScratchDir& work, const Result&) {
             expect_whole_trace(work.path("t"));
             // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
             // replacement that did not take over the old mode would show.
             EXPECT_EQ(fs::status(work.path("t")).permissions(), fs::perms(0640));
         }},

    // Nor a file the player keeps, there or not yet, by any path.
    {.name = "record_over_the_settings_file_in_use",
     .args = {"--data", "data", "--settings", "s.ini", "--record", "./s.ini", "--mute"},
     .status = 2,
     .firstError = "zeltrona: --record ./s.ini is the settings file in use; an output never replaces it",
     .setup = writes("s.ini", "mute = yes\n"),
     .check = file_is("s.ini", "mute = yes\n"),
     .window = true},
    {.name = "record_onto_the_quicksave_not_there_yet",
     .args = {"--data", "data", "--record", "state/zeltrona/quicksave", "--mute"},
     .status = 2,
     .firstError = "zeltrona: --record state/zeltrona/quicksave is the quicksave; an output never replaces it",
     .setup = [](const ScratchDir&) { fs::create_directories("state/zeltrona"); },
     .window = true,
     .env = {{"XDG_STATE_HOME", "@/state"}}},
    {.name = "two_new_outputs_through_a_bind_mount",
     .args = {"--data", "data", "--headless", "--trace", "a/t", "--tones", "b/t"},
     .status = 2,
     .firstError = "zeltrona: --trace a/t and --tones b/t are the same file",
     .setup = [](const ScratchDir&) { fs::create_directory("a"), fs::create_directory("b"); },
     .bind = {"a", "b"}},

    // Names the system allows work, however long, deep or linked.
    {.name = "an_output_name_of_255_bytes",
     .args = {"--data", "data", "--headless", "--frames", "2", "--trace", std::string(255, 'n')},
     .status = 0,
     .firstError = "",
     .check = [](const ScratchDir& work, const Result&) { expect_whole_trace(work.path(std::string(255, 'n'))); }},
    {.name = "outputs_in_a_folder_deeper_than_4_kb",
     .args = {"--data", kOutOfTheDeep + "data", "--headless", "--frames", "2", "--trace", "t", "--screens", "s",
              "--screen-at", "1"},
     .status = 0,
     .firstError = "",
     .setup = [](const ScratchDir&) { make_deep(); },
     .check =
         [](const ScratchDir& work, const Result&) {
             const std::vector<std::string> lines = lines_of(read_deep_and_remove(work, "t"));
             ASSERT_EQ(lines.size(), 3u);
             EXPECT_EQ(lines[2].rfind("{\"frame\":2,", 0), 0u);
         },
     .in = kDeepFolder.c_str()},
    {.name = "a_dangling_link_as_output_is_written_through",
     .args = {"--data", "data", "--headless", "--frames", "2", "--trace", "link"},
     .status = 0,
     .firstError = "",
     .setup = [](const ScratchDir&) { fs::create_directory("sub"), fs::create_symlink("sub/target", "link"); },
     .check =
         [](const ScratchDir& work, const Result&) {
             // Moving a finished file onto the link's own name would replace the link. It has to
             // survive, with the trace in the file it points to.
             EXPECT_TRUE(fs::is_symlink(work.path("link")));
             expect_whole_trace(work.path("sub/target"));
         }},
    {.name = "a_frame_named_twice_is_one_screen",
     .args = {"--data", "data", "--headless", "--frames", "3", "--screens", "s", "--screen-at", "2,1,2"},
     .status = 0,
     .firstError = "",
     .check = [](const ScratchDir& work, const Result&) {
         EXPECT_EQ(listing(work.path("s")), (std::vector<std::string>{"000001.pgm", "000002.pgm"}));
     }},

    // The settings file: only one that reads as settings, or none, is replaced.
    {.name = "write_settings_over_a_level_file",
     .args = {"--settings", "data/1.pln", "--write-settings"},
     .status = 2,
     .firstError = "zeltrona: the settings file data/1.pln: it does not read as settings; using the defaults",
     .check = [](const ScratchDir&, const Result& r) {
         // Two separate reports: one from reading the settings, one from declining to replace the
         // file. That the level file itself is untouched shows in the test's snapshot of data/.
         ASSERT_EQ(r.err.size(), 2u);
         EXPECT_EQ(r.err[1], "zeltrona: data/1.pln is not replaced: it does not read as settings");
     }},
    {.name = "write_settings_over_an_unreadable_settings_file",
     .args = {"--settings", "s.ini", "--write-settings"},
     .status = 2,
     .firstError = "zeltrona: the settings file s.ini: it cannot be read: Permission denied; using the defaults",
     .setup = [](const ScratchDir& work) { work.write("s.ini", "scale = 2\n"), fs::permissions("s.ini", fs::perms::none); },
     .check = file_is("s.ini", "scale = 2\n"),
     .asNobody = true},
    {.name = "write_settings_over_a_named_pipe",
     .args = {"--settings", "s.ini", "--write-settings"},
     .status = 2,
     .firstError = "zeltrona: the settings file s.ini: it cannot be read: a named pipe, not a file; using the defaults",
     .setup = fifo("s.ini"),
     .seconds = 10},
    {.name = "settings_file_over_its_bound",
     .args = {"--settings", "s.ini", "--write-settings"},
     .status = 2,
     .firstError = "zeltrona: the settings file s.ini: it cannot be read: longer than 1 MiB, the most a settings file may be; "
                   "using the defaults",
     .setup = [](const ScratchDir& work) { work.write("s.ini", "scale = 2\n" + std::string(1 << 20, '#')); }},
    {.name = "write_settings_replaces_a_settings_file",
     .args = {"--settings", "s.ini", "--write-settings"},
     .status = 0,
     .firstError = "",
     .setup = writes("s.ini", "# mine\nscale = 2\n"),
     .check = [](const ScratchDir& work, const Result& r) {
         // The line break in front ties the match to the start of a line, and the blank behind the
         // 2 keeps a value such as 20 from matching.
         EXPECT_NE(work.read("s.ini").find("\nscale = 2 "), std::string::npos);
         ASSERT_EQ(r.out.size(), 1u);
         EXPECT_EQ(r.out[0], "zeltrona: wrote s.ini");
     }},
    {.name = "window_with_a_settings_file_that_is_a_named_pipe",
     .args = {"--data", "data", "--settings", "s.ini", "--replay", "k", "--mute"},
     .status = 0,
     .firstError = "zeltrona: the settings file s.ini: it cannot be read: a named pipe, not a file; using the defaults",
     .setup = [](const ScratchDir& work) { work.write("k", "1 esc\n"), fifo("s.ini")(work); },
     .window = true,
     .seconds = 10},

    // Inputs of the wrong kind are refused before an open that could wait.
    {.name = "key_script_that_is_a_named_pipe",
     .args = {"--data", "data", "--headless", "--keys", "k"},
     .status = 2,
     .firstError = "zeltrona: key script k: it is a named pipe, not a key script",
     .setup = fifo("k"),
     .seconds = 10},
    {.name = "replay_that_is_a_named_pipe",
     .args = {"--data", "data", "--replay", "k", "--mute"},
     .status = 2,
     .firstError = "zeltrona: key script k: it is a named pipe, not a key script",
     .setup = fifo("k"),
     .window = true,
     .seconds = 10},
    {.name = "window_with_a_level_file_that_is_a_named_pipe",
     .args = {"--data", "data", "--replay", "k", "--mute"},
     .status = 1,
     .firstError = "Bad file name",
     .setup = [](const ScratchDir& work) { work.write("k", "1 esc\n"), fs::remove("data/1.pln"), fifo("data/1.pln")(work); },
     .window = true,
     .seconds = 10},
    // Write failures name the file and the reason, with a status of their own.
    {.name = "an_output_found_bad_later_leaves_the_first_as_it_was",
     .args = {"--data", "data", "--headless", "--trace", "good", "--tones", "/nonexistent/x"},
     .status = 3,
     .firstError = "zeltrona: cannot write /nonexistent/x: No such file or directory",
     .setup = writes("good", "old\n"),
     .check = file_is("good", "old\n")},
    {.name = "a_full_disk_is_reported",
     .args = {"--data", "data", "--headless", "--trace", "/dev/full"},
     .status = 3,
     .firstError = "zeltrona: cannot write /dev/full: No space left on device"},
    {.name = "a_full_disk_under_the_tone_log_is_reported",
     .args = {"--data", "data", "--headless", "--keys", "k", "--tones", "/dev/full"},
     .status = 3,
     .firstError = "zeltrona: cannot write /dev/full: No space left on device",
     .setup = writes("k", "#after-notes 40\n0 x\n")},
    {.name = "a_write_failing_during_the_run_keeps_the_old_file",
     .args = {"--data", "data", "--headless", "--keys", "idle", "--frames", "100000", "--trace", "t"},
     .status = 3,
     .firstError = "zeltrona: cannot write t: File too large",
     .setup = [](const ScratchDir& work) { work.write("idle", "0 space\n"), work.write("t", "old\n"); },
     .check = file_is("t", "old\n"),
     .fileSizeLimit = 1 << 20},
    {.name = "a_recording_onto_a_full_disk",
     .args = {"--data", "data", "--record", "/dev/full", "--mute"},
     .status = 3,
     .firstError = "zeltrona: cannot write /dev/full: No space left on device",
     .window = true},
    {.name = "screens_into_a_missing_folder",
     .args = {"--data", "data", "--headless", "--screens", "missing/shots", "--screen-at", "1"},
     .status = 3,
     .firstError = "zeltrona: cannot write the screens into missing/shots: No such file or directory"},
    {.name = "screens_into_a_folder_that_is_not_writable",
     .args = {"--data", "data", "--headless", "--screens", "locked", "--screen-at", "1"},
     .status = 3,
     .firstError = "zeltrona: cannot write the screens into locked: Permission denied",
     .setup = [](const ScratchDir&) { fs::create_directory("locked"), fs::permissions("locked", fs::perms(0555)); },
     .asNobody = true},
    {.name = "trace_into_a_folder_that_is_not_writable",
     .args = {"--data", "data", "--headless", "--trace", "locked/t"},
     .status = 3,
     .firstError = "zeltrona: cannot write locked/t: Permission denied",
     .setup = [](const ScratchDir&) { fs::create_directory("locked"), fs::permissions("locked", fs::perms(0555)); },
     .asNobody = true},
    {.name = "trace_into_a_folder",
     .args = {"--data", "data", "--headless", "--trace", "data"},
     .status = 3,
     .firstError = "zeltrona: cannot write data: Is a directory"},
    {.name = "help_into_a_full_standard_output",
     .args = {"--help"},
     .status = 3,
     .firstError = "zeltrona: cannot write the standard output: No space left on device",
     .stdoutPath = "/dev/full"},

    // Signals end a run promptly, its outputs whole, with 128 + the signal.
    {.name = "sigint_ends_a_headless_run_on_whole_lines",
     .args = {"--data", "data", "--headless", "--keys", "idle", "--frames", "1000000000", "--trace", "trace", "--tones",
              "tones"},
     .status = 130,
     .firstError = "",
     .setup = writes("idle", "0 space\n"),
     .check =
         [](const ScratchDir& work, const Result&) {
             // A limit of a billion frames means that the signal ends the run and not the frame
             // count. It is sent once the trace's temporary file holds bytes, so there is output
             // that could have been cut in the middle of a line.
             expect_whole_trace(work.path("trace"));
             expect_whole_tones(work.path("tones"));
         },
     .signal = SIGINT,
     .signalWhen = "trace"},
    {.name = "sigterm_ends_a_headless_run_on_whole_lines",
     .args = {"--data", "data", "--headless", "--keys", "idle", "--frames", "1000000000", "--trace", "trace"},
     .status = 143,
     .firstError = "",
     .setup = writes("idle", "0 space\n"),
     .check = [](const ScratchDir& work, const Result&) { expect_whole_trace(work.path("trace")); },
     .signal = SIGTERM,
     .signalWhen = "trace"},
    {.name = "sighup_ends_a_headless_run_on_whole_lines",
     .args = {"--data", "data", "--headless", "--keys", "idle", "--frames", "1000000000", "--trace", "trace"},
     .status = 129,
     .firstError = "",
     .setup = writes("idle", "0 space\n"),
     .check = [](const ScratchDir& work, const Result&) { expect_whole_trace(work.path("trace")); },
     .signal = SIGHUP,
     .signalWhen = "trace"},
    {.name = "sighup_keeps_the_window_recording_whole",
     .args = {"--data", "data", "--record", "rec", "--mute"},
     .status = 129,
     .firstError = "",
     .setup = writes("rec", "old\n"),
     .check = file_starts("rec", kRecordHeader),
     .window = true,
     .signal = SIGHUP,
     .signalWhen = "rec"},
    {.name = "sigint_ends_the_window_unlike_a_finished_game",
     .args = {"--data", "data", "--record", "rec", "--mute"},
     .status = 130,
     .firstError = "",
     .check = file_starts("rec", kRecordHeader),
     .window = true,
     .signal = SIGINT,
     .signalWhen = "rec"},
    {.name = "sigterm_while_a_pipe_output_waits_for_its_reader",
     .args = {"--data", "data", "--headless", "--trace", "t"},
     .status = 143,
     .firstError = "",
     .setup = fifo("t"),
     .signal = SIGTERM,
     .signalWhenWaiting = true,
     .seconds = 10},
    {.name = "sigterm_ends_the_window_unlike_a_finished_game",
     .args = {"--data", "data", "--record", "rec", "--mute"},
     .status = 143,
     .firstError = "",
     .window = true,
     .signal = SIGTERM,
     .signalWhen = "rec"},

    // Key scripts: bounded, and echoed safely.
    {.name = "key_script_that_never_ends",
     .args = {"--data", "data", "--headless", "--keys", "/dev/zero"},
     .status = 2,
     .firstError = "zeltrona: key script /dev/zero: it is a device, not a key script"},
    {.name = "key_script_that_is_a_folder",
     .args = {"--data", "data", "--headless", "--keys", "data"},
     .status = 2,
     .firstError = "zeltrona: key script data: it is a folder, not a key script"},
    {.name = "title_key_held_back_past_the_bound",
     .args = {"--data", "data", "--headless", "--keys", "k", "--frames", "1", "--tones", "tones"},
     .status = 2,
     .firstError = "zeltrona: key script k: line 1: expected \"#after-notes N\", N from 0 to 10000",
     .setup = writes("k", "#after-notes 1000000\n0 right\n"),
     .check = [](const ScratchDir& work, const Result&) { EXPECT_FALSE(fs::exists(work.path("tones"))); }},
    {.name = "key_script_line_of_ten_megabytes",
     .args = {"--data", "data", "--headless", "--keys", "k"},
     .status = 2,
     .firstError = "zeltrona: key script k: longer than 4 MiB, the most a key script may be",
     .setup = [](const ScratchDir& work) { work.write("k", "1 up\n" + std::string(10 << 20, 'a') + "\n"); },
     .check = [](const ScratchDir&, const Result& r) { EXPECT_EQ(r.err.size(), 1u); }},
    {.name = "key_script_line_past_the_bound",
     .args = {"--data", "data", "--headless", "--keys", "k"},
     .status = 2,
     .firstError = "zeltrona: key script k: line 2: longer than 1024 characters",
     .setup = [](const ScratchDir& work) { work.write("k", "1 up\n# " + std::string(1023, 'a') + "\n"); },
     .check = [](const ScratchDir&, const Result& r) { EXPECT_EQ(r.err.size(), 1u); }},
    {.name = "key_script_escapes_reach_no_terminal",
     .args = {"--data", "data", "--headless", "--keys", "k"},
     .status = 2,
     .firstError = "zeltrona: key script k: line 1: unknown key \"\\x1b]0;retitled\\x07\\x1b[2J\"",
     .setup = writes("k", "1 \x1b]0;retitled\x07\x1b[2J\n")},
    {.name = "key_script_echo_is_cut_to_a_readable_length",
     .args = {"--data", "data", "--headless", "--keys", "k"},
     .status = 2,
     .firstError = "zeltrona: key script k: line 1: unknown key \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\"",
     .setup = [](const ScratchDir& work) { work.write("k", "1 " + std::string(900, 'a') + "\n"); }},

    // Options a run would ignore are refused, and say why.
    {.name = "replay_with_headless",
     .args = {"--data", "data", "--headless", "--replay", "k"},
     .status = 2,
     .firstError = "zeltrona: --replay goes with the window, not --headless"},
    {.name = "record_with_headless",
     .args = {"--data", "data", "--headless", "--record", "r"},
     .status = 2,
     .firstError = "zeltrona: --record goes with the window, not --headless",
     .check = [](const ScratchDir& work, const Result&) { EXPECT_FALSE(fs::exists(work.path("r"))); }},
    {.name = "fps_with_headless",
     .args = {"--data", "data", "--headless", "--fps", "30"},
     .status = 2,
     .firstError = "zeltrona: --fps goes with the window, not --headless"},
    {.name = "scale_with_headless",
     .args = {"--data", "data", "--headless", "--scale", "2"},
     .status = 2,
     .firstError = "zeltrona: --scale goes with the window, not --headless"},
    {.name = "fullscreen_with_headless",
     .args = {"--data", "data", "--headless", "--fullscreen"},
     .status = 2,
     .firstError = "zeltrona: --fullscreen goes with the window, not --headless"},
    {.name = "from_without_watch",
     .args = {"--data", "data", "--from", "3"},
     .status = 2,
     .firstError = "zeltrona: --from goes with --watch"},
    {.name = "from_off_the_map",
     .args = {"--data", "data", "--watch", "--from", "201"},
     .status = 2,
     .firstError = "zeltrona: --from takes a whole number from 0 to 200"},
    {.name = "watch_with_headless",
     .args = {"--data", "data", "--headless", "--watch"},
     .status = 2,
     .firstError = "zeltrona: --watch goes with the window, not --headless"},
    {.name = "trace_without_headless",
     .args = {"--data", "data", "--trace", "t"},
     .status = 2,
     .firstError = "zeltrona: --trace goes with --headless"},
    {.name = "trace_with_check",
     .args = {"--check", "data", "--trace", "t"},
     .status = 2,
     .firstError = "zeltrona: --trace does nothing with --check"},
    {.name = "an_option_given_twice",
     .args = {"--data", "data", "--headless", "--trace", "a", "--trace", "b"},
     .status = 2,
     .firstError = "zeltrona: --trace is given twice"},
    {.name = "an_empty_data_folder_name",
     .args = {"--data", "", "--headless"},
     .status = 2,
     .firstError = "zeltrona: --data needs a value that is not empty"},
    {.name = "a_number_with_a_sign",
     .args = {"--data", "data", "--fps", "+30"},
     .status = 2,
     .firstError = "zeltrona: --fps takes a whole number from 1 to 1000"},
    {.name = "a_number_with_a_blank",
     .args = {"--data", "data", "--headless", "--frames", " 5"},
     .status = 2,
     .firstError = "zeltrona: --frames takes a whole number from 0 to 1000000000"},
    {.name = "a_screen_frame_with_a_sign",
     .args = {"--data", "data", "--headless", "--screens", "s", "--screen-at", "1,+2"},
     .status = 2,
     .firstError = "zeltrona: --screen-at takes frame numbers from 0 to 1000000000, joined by commas"},
    {.name = "unknown_option_escaped",
     .args = {"--\x1b[2J"},
     .status = 2,
     .firstError = "zeltrona: unknown option --\\x1b[2J"},
    // The dummy display is 1024x768: three times the picture fits.
    {.name = "scale_larger_than_the_screen_is_reduced",
     .args = {"--data", "data", "--scale", "16", "--replay", "k", "--mute"},
     .status = 0,
     .firstError = "zeltrona: --scale 16 does not fit the screen; the window is 3 times the picture",
     .setup = writes("k", "1 esc\n"),
     .window = true},
};

class CommandLine : public ::testing::TestWithParam<CommandRow> {};

// Runs one row in a fresh work folder with the fixture in data/. The setup comes first, then a
// snapshot, the game with its signal if the row has one, and the checks on status, messages, data
// folder and leftovers.
TEST_P(CommandLine, DoesWhatTheRowSaysAndLeavesTheDataAlone) {
    const CommandRow& row = GetParam();
#if !ZD_GAME_HAS_WINDOW
    if (row.window) GTEST_SKIP() << "this build has no window";
#endif
    ScratchDir work;
    {
        // The block ends the helper folder's life before the row begins, so the game works on the
        // copy in data/ alone.
        Scratch fixture;
        write_level(fixture, kLevel);
        write_pictures(fixture);
        write_tune(fixture, {440, 523});
        // Without the recursive option this copies the files that lie directly in the folder and
        // no subfolders, which is enough for a flat data folder.
        fs::copy(fixture.dir(), work.path("data"));
    }
    ::chmod(work.path().c_str(), 0755);  // a plain user may look in
    ::chmod(work.path("data").c_str(), 0755);
    if (row.setup) row.setup(work);
    // Taken after setup, because a row may change data/ itself, as the one that turns 1.pln into a
    // named pipe does.
    const auto before = snapshot(work.path("data"));

    char pattern[] = "/tmp/zd-robust-out-XXXXXX";
    // Lies outside the work folder, so the captured output is never taken for a leftover. It needs
    // no wider mode, since launch opens both files before it changes the user.
    const std::string out = ::mkdtemp(pattern);
    std::vector<std::string> args = {ZD_GAME_BINARY};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const bool asNobody = row.asNobody && ::geteuid() == 0;
    // Filled by position. env starts empty here and gets the row's entries below, once their
    // values have been worked out.
    RunSpec how{{}, asNobody, row.window, {}, row.fileSizeLimit, row.bind, row.seconds};
    std::vector<std::string> values;  // "@" stands for the work folder
    // how.env stores pointers into these strings. Without the reserve, a growing vector would move
    // them and leave the earlier pointers dangling.
    values.reserve(row.env.size());
    for (const auto& [name, value] : row.env) {
        // Drops the "@" and puts the work folder in its place, so "@/state" becomes the work
        // folder's path followed by "/state".
        if (value && value[0] == '@') values.push_back(work.path() + (value + 1));
        how.env.push_back({name, value && value[0] == '@' ? values.back().c_str() : value});
    }
    // Appended last, so the dummy drivers win over a row's own setting and no window row needs a
    // real screen or sound device.
    if (row.window) how.env.insert(how.env.end(), {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    const pid_t pid = launch(args, *row.in ? work.path() + "/" + row.in : work.path(), out, how, row.stdoutPath);
    Result r;
    const std::string output = row.signalWhen;
    // The paths read from /proc have their links resolved, so the work folder must be resolved too
    // before the two are compared.
    const std::string workDir = fs::canonical(work.path()).string();
    // Rows without a signal pass 0, and the lambda is then never called. It captures by reference,
    // which holds because await_child returns before those variables go out of scope.
    await_child(
        pid, r,
        [&] { return row.signalWhenWaiting ? waiting(pid) : temporary_holds_bytes(pid, workDir, output); },
        row.signal, row.seconds);
    r.out = lines_of(read_file(out + "/stdout"));
    r.err = lines_of(read_file(out + "/stderr"));
    std::error_code ignored;
    fs::remove_all(out, ignored);
    if (asNobody && (r.status == 126 || r.status == 127)) GTEST_SKIP() << "could not run the game as a plain user";
    // Only a row that asks for a bind mount is skipped on 125; for the others that status is a
    // failure.
    if (row.bind.first && r.status == 125) GTEST_SKIP() << "no bind mount here";

    EXPECT_FALSE(r.hung);
    // A program that dies of SIGTERM gives 143 just like one that catches it and exits with 143.
    // This line tells the two apart and demands the second.
    EXPECT_EQ(r.killedBy, 0) << "the program did not end by itself";
    EXPECT_EQ(r.status, row.status);
    if (*row.firstError) {
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err[0], row.firstError);
    } else {
        EXPECT_TRUE(r.err.empty()) << r.err[0];
    }
    // Where char is signed, bytes above 127 are negative, and c >= 0 lets them pass, so a name in
    // UTF-8 is no error. A tab or an escape byte is one.
    for (const std::string& line : r.err)
        for (const char c : line) EXPECT_FALSE(c >= 0 && c < ' ') << "a control character reached the terminal";
    EXPECT_EQ(snapshot(work.path("data")), before) << "the data folder changed";
    // Has to come before the search for leftovers: the row with the deep folder clears its chain
    // away in its check, and a walk through that chain would run into the path limit.
    if (row.check) row.check(work, r);
    EXPECT_EQ(leftover(work.path()), "") << "a temporary file was left behind";
}

// A run killed outright leaves no temporary file: its outputs have no name
// until they are whole.
TEST(KilledRun, LeavesNoTemporaryFile) {
    ScratchDir work;
    write_good_fixture(work);
    work.write("idle", "0 space\n");
    // Taken after the fixture and the key script are written, so the listing must come out the
    // same, without a file named t.
    const std::vector<std::string> before = listing(work.path());
    const Scratch out;
    const pid_t pid = launch({ZD_GAME_BINARY, "--headless", "--keys", "idle", "--frames", "1000000000", "--trace", "t"},
                             work.path(), out.dir(), RunSpec{});
    Result r;
    const std::string dir = fs::canonical(work.path()).string();
    // SIGKILL cannot be caught, so the game gets no chance to tidy up. Waiting until the
    // unfinished trace holds bytes makes the kill fall while there is something that could be left
    // behind.
    await_child(pid, r, [&] { return temporary_holds_bytes(pid, dir, "t"); }, SIGKILL, 20);
    EXPECT_EQ(r.killedBy, SIGKILL);
    EXPECT_EQ(listing(work.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, ::testing::ValuesIn(kCommandRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
