// The OS room on Windows (or wine): names outside ASCII through every call,
// files replaced whole, one identity per file whatever its name, arguments
// that reach a child unchanged and its status that comes back.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/windows/win32.h"

namespace w = os::win32;
namespace fs = std::filesystem;

namespace {

// Spaces and characters of two and three UTF-8 bytes in one name, written as escapes so that the
// encoding the compiler assumes for the source does not matter.
const std::string kOdd = "Spiel f\xc3\xbcr dich \xe2\x9c\x93 \xe9\x81\x8a\xe6\x88\xaf";  // "Spiel für dich ✓ 遊戯"

// An error comes back as text in brackets, so a failed read shows its reason in the comparison
// that used it.
std::string slurp(const std::string& path) {
    std::string bytes;
    const os::Read r = os::read_file(path, 1 << 20, bytes);
    return r.error ? "(" + os::error_text(r.error) + ")" : bytes;
}

// Returns 0 or the error code of the step that failed. The bytes go through the same open and
// commit calls the tests are about; commit_output() ends the life of both the stream and the
// replacement.
int put(const std::string& path, const std::string& bytes, bool durable = false) {
    os::Replacement* r = nullptr;
    int error = 0;
    std::FILE* f = os::open_output(path, r, error);
    if (!f) return error;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return os::commit_output(f, r, durable);
}

// Entries of a folder, hidden ones too.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    // Names pass through wide strings both ways, since a narrow path on Windows may be read in the
    // system's code page and not as UTF-8.
    for (const auto& e : fs::directory_iterator(w::wide(folder))) names.push_back(w::narrow(e.path().filename().wstring()));
    return names;
}

struct Scratch {
    std::string dir = os::make_scratch_folder("zd-win");
    std::string path(const std::string& name) const { return dir + "\\" + name; }
    ~Scratch() {
        std::error_code ignored;
        // The error_code form does not throw for a file still in use, which in a destructor would
        // end the program. The check on dir covers a folder that was never made.
        if (!dir.empty()) fs::remove_all(w::wide(dir), ignored);
    }
};

TEST(WinText, Utf8AndUtf16RoundTrip) {
    for (const std::string& s : {std::string(), std::string("plain"), kOdd, std::string("\xf0\x9f\x8e\xae pad")})
        EXPECT_EQ(w::narrow(w::wide(s)), s);
    EXPECT_EQ(w::wide("\xc3\xbc"), std::wstring(1, wchar_t(0xFC)));
    // This character lies above U+FFFF, so it does not fit one 16-bit unit.
    EXPECT_EQ(w::wide("\xf0\x9f\x8e\xae").size(), 2u);  // a pair of surrogates
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(w::narrow(w::wide("a\xff" "b")), "a\xef\xbf\xbd" "b");  // not text: U+FFFD
    // 0xD800 is the first half of a pair with no second half after it, so it cannot be turned into
    // UTF-8 as it stands.
    EXPECT_EQ(w::narrow(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\xef\xbf\xbd" "b");
}

TEST(WinCommandLine, EveryArgumentComesBackAsItWas) {
    // The hard cases are an empty argument, which vanishes without quotes, and backslashes before
    // a quote or at the end of a quoted argument, where they would escape the quote.
    const std::vector<std::string> args = {"zeltrona", "plain", "", "two words", "tab\there", "say \"hi\"",
                                           "C:\\folder\\", "C:\\a b\\", "back\\\\slashes\\\"quote", kOdd};
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + w::quote_argument(a);
    EXPECT_EQ(w::split_command_line(line), args) << line;
    EXPECT_EQ(w::quote_argument("plain"), "plain");
    EXPECT_TRUE(w::split_command_line("").empty());
}

TEST(WinPaths, JoinAndSplitKnowBothSeparatorsAndDrives) {
    // A name with its own drive or server replaces the folder, "." adds nothing, and a folder that
    // already ends in a separator gets no second one.
    struct Case {
        const char *folder, *name, *joined;
    } cases[] = {{"C:\\games\\", "1.pln", "C:\\games/1.pln"}, {"C:\\games", "D:\\other", "D:\\other"},
                 {"data", "\\\\server\\share\\x", "\\\\server\\share\\x"}, {"\\", "x", "\\x"}, {".", "x", "x"}};
    for (const Case& c : cases) EXPECT_EQ(os::join_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
    std::string folder, name;
    // A root keeps its separator, as in "C:\", because "C:" alone means the current folder on that
    // drive. A separator at the end of the path is not part of the name.
    for (const auto& [path, f, n] : std::vector<std::array<std::string, 3>>{
             {"C:\\a\\b.txt", "C:\\a", "b.txt"}, {"C:\\b.txt", "C:\\", "b.txt"}, {"b.txt", ".", "b.txt"},
             {"a/b\\", "a", "b"}, {"\\\\server\\share\\b", "\\\\server\\share\\", "b"}}) {
        w::split_path(path, folder, name);
        EXPECT_EQ(folder + "|" + name, f + "|" + n) << path;
    }
    EXPECT_TRUE(w::names_a_device("nul"));
    // Neither the folder in front nor the extension behind stops COM1 from being the device, but
    // "console" only begins like CON.
    EXPECT_TRUE(w::names_a_device("C:\\folder\\COM1.txt"));
    EXPECT_FALSE(w::names_a_device("console.txt"));
}

TEST(WinFiles, WrittenAndReadBackInBinaryUnderAnyName) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    const std::string path = s.path(kOdd + ".txt");
    // In text mode a lone newline would be written as CR LF and reading would stop at 0x1a. The
    // literal is split because the "a" of "after" is a hex digit.
    ASSERT_EQ(put(path, "line\nline\r\n\x1a" "after"), 0);
    EXPECT_EQ(slurp(path), "line\nline\r\n\x1a" "after");  // no CR LF, no end at Ctrl+Z
    EXPECT_EQ(os::kind_of(path), os::Kind::File);
    EXPECT_EQ(os::kind_of(s.dir), os::Kind::Folder);
    EXPECT_EQ(os::kind_of("NUL"), os::Kind::Device);
}

TEST(WinFiles, AReplacementTakesTheOldFilesPlaceOnlyWhenWhole) {
    Scratch s;
    const std::string target = s.path(kOdd);
    ASSERT_EQ(put(target, "old"), 0);
    // The second turn works on what the first left: the target holds "old" before the first commit
    // and "new" before the second.
    for (const bool durable : {false, true}) {
        os::Replacement* r = nullptr;
        int error = -1;
        std::FILE* f = os::open_output(target, r, error);
        ASSERT_TRUE(f && r) << os::error_text(error);
        std::fputs(durable ? "new, on the disk" : "new", f);
        // Without the flush the text could still sit in the stream's buffer, and an unchanged
        // target would prove nothing.
        std::fflush(f);
        EXPECT_EQ(slurp(target), durable ? "new" : "old") << "untouched until the commit";
        EXPECT_EQ(entries(s.dir).size(), 2u) << "a hidden draft beside it";
        EXPECT_EQ(os::commit_output(f, r, durable), 0);
        EXPECT_EQ(slurp(target), durable ? "new, on the disk" : "new");
        EXPECT_EQ(entries(s.dir), std::vector<std::string>{kOdd}) << "the draft is gone";
    }
}

TEST(WinFiles, AFailedOrAbandonedReplacementLeavesNoDraft) {
    Scratch s;
    const std::string target = s.path("t");
    os::Replacement* r = nullptr;
    int error = 0;
    std::FILE* f = os::open_output(target, r, error);
    ASSERT_TRUE(f);
    // The folder can be made because the open put its draft under another name and left the
    // target's name free. It then blocks the commit.
    ASSERT_TRUE(fs::create_directory(w::wide(target)));  // a folder took its place meanwhile
    EXPECT_NE(os::commit_output(f, r, true), 0);
    EXPECT_EQ(entries(s.dir), std::vector<std::string>{"t"});
    EXPECT_EQ(os::kind_of(target), os::Kind::Folder);
    f = os::open_output(s.path("u"), r, error);
    ASSERT_TRUE(f);
    os::abandon_output(f, r);
    EXPECT_EQ(entries(s.dir), std::vector<std::string>{"t"});
    // With a folder already there the open itself fails, before any draft is made.
    EXPECT_FALSE(os::open_output(target, r, error));
    EXPECT_EQ(error, EISDIR);
}

TEST(WinFiles, ReadingSaysWhyNot) {
    Scratch s;
    ASSERT_EQ(put(s.path("file"), "0123456789"), 0);
    std::string bytes;
    struct Case {
        // The limit is inclusive: ten bytes fit a limit of 10, and a limit of 4 gives EFBIG. A
        // file used as a folder is told apart from a name that does not exist.
        std::string path;
        std::size_t limit;
        int error;
    } cases[] = {{s.path("file"), 10, 0},           {s.path("file"), 4, EFBIG},
                 {s.path("none"), 10, ENOENT},      {s.dir, 10, EISDIR},
                 {s.path("file\\inside"), 10, ENOTDIR}, {"NUL", 10, os::kNotAFile}};
    for (const Case& c : cases) EXPECT_EQ(os::read_file(c.path, c.limit, bytes).error, c.error) << c.path;
    os::OpenFailure why;
    EXPECT_FALSE(os::open_for_reading(s.path("no folder\\x"), why));
    // Both opens fail, but folderMissing tells a missing folder from a missing file in a folder
    // that exists.
    EXPECT_TRUE(why.folderMissing);
    EXPECT_FALSE(os::open_for_reading(s.path("none"), why));
    EXPECT_FALSE(why.folderMissing);
}

TEST(WinFiles, FoldersDeepPastMaxPath) {
    Scratch s;
    std::string deep = s.dir;
    while (deep.size() < 320) deep += "\\" + kOdd;
    const std::string file = deep + "\\f.txt";
    // Makes the folders above the last name and not the file itself, which put() then creates.
    ASSERT_EQ(os::make_folders_to(file), 0);
    ASSERT_EQ(put(file, "deep"), 0);
    EXPECT_EQ(slurp(file), "deep");
    EXPECT_EQ(os::check_writable_folder(deep), 0);
    EXPECT_EQ(os::check_writable_folder(file), ENOTDIR);
    EXPECT_EQ(os::make_folder(deep), 0) << "there already";
}

TEST(WinPlaces, OneFileIsOnePlaceWhateverItsName) {
    Scratch s;
    ASSERT_EQ(put(s.path("One.txt"), "1"), 0);
    ASSERT_EQ(put(s.path("two"), "2"), 0);
    std::error_code e;
    // A hard link is a second name for the same file, so comparing paths as text could not find
    // the match.
    fs::create_hard_link(w::wide(s.path("One.txt")), w::wide(s.path("link")), e);
    ASSERT_FALSE(e) << e.message();
    const os::Place one = os::place_of(s.path("One.txt"));
    EXPECT_TRUE(one.exists && one.regular && !one.straight);
    // The name differs in its separator, an extra "." and its case, and still leads to the same
    // file.
    EXPECT_TRUE(os::same_place(one, os::place_of(s.dir + "/./ONE.TXT")));
    EXPECT_TRUE(os::same_place(one, os::place_of(s.path("link"))));
    EXPECT_FALSE(os::same_place(one, os::place_of(s.path("two"))));
    // Not there yet: its folder and its name, whatever the case.
    EXPECT_TRUE(os::same_place(os::place_of(s.path("new.txt")), os::place_of(s.dir + "/NEW.txt")));
    EXPECT_FALSE(os::same_place(os::place_of(s.path("new.txt")), os::place_of(s.path("other.txt"))));
    EXPECT_TRUE(os::place_of("/dev/stdout").straight);
    EXPECT_TRUE(os::place_of("nul").straight);
    // A place not there yet is known by its folder, so when that is missing too there is only an
    // error.
    EXPECT_EQ(os::place_of(s.path("none\\x")).error, ENOENT);
}

// A watcher's stamp: the same while nothing happens, another after a write
// in place or a replacement of the same size and time.
TEST(WinPlaces, AStampChangesWithEveryWayOfSaving) {
    Scratch s;
    const std::string a = s.path(kOdd);
    ASSERT_EQ(put(a, "one"), 0);
    const os::FileStamp before = os::file_stamp(a);
    EXPECT_EQ(before.kind, os::Kind::File);
    EXPECT_EQ(before.size, 3u);
    // The bound is 1.5e18. Seconds since 1970 (about 1.7e9) or Windows' own 100 ns steps since
    // 1601 (about 1.3e17) would fall below it, so a wrong unit or epoch fails.
    EXPECT_GT(before.modified, 1500000000LL * 1000000000LL) << "nanoseconds since 1970";
    EXPECT_EQ(os::file_stamp(a), before);
    ASSERT_EQ(put(a, "two"), 0);  // replaced: same size
    EXPECT_NE(os::file_stamp(a), before);
    // "one" and "two" have the same size and may share a time, so the id has to tell them apart.
    EXPECT_NE(os::file_stamp(a).id, before.id);
    fs::remove(w::wide(a));
    EXPECT_EQ(os::file_stamp(a).kind, os::Kind::Missing);
    EXPECT_EQ(os::file_stamp(s.dir).kind, os::Kind::Folder);
}

TEST(WinProgram, ItsOwnFolder) {
    const std::string folder = os::program_folder();
    ASSERT_FALSE(folder.empty());
    // The separator at the end lets a caller append a file name directly, as the next test does.
    EXPECT_TRUE(w::is_separator(folder.back()));
    EXPECT_EQ(w::program_path().rfind(folder, 0), 0u);
}

// As a child (main below): "--child FILE STATUS ARGS..." writes its
// arguments to FILE and ends with STATUS; "--exec ..." becomes that child.
TEST(WinProgram, TheProgramItBecomesGetsItsArgumentsAndItsStatusComesBack) {
    Scratch s;
    const std::string self = w::program_path();
    const std::vector<std::string> child = {self, "--child", s.path(kOdd + " args"), "7",
                                            "two words", "say \"hi\"", "C:\\a b\\", kOdd, ""};
    // The arguments cross two process starts: this test starts the program with --exec, and that
    // one starts it again with --child. Each start quotes and splits the command line anew, and
    // the 7 has to come back through both.
    std::vector<std::string> args = {self, "--exec"};
    args.insert(args.end(), child.begin(), child.end());
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int error = -1;
    EXPECT_EQ(w::run_program(self, args, error), 7);
    EXPECT_EQ(error, 0);
    std::string want;
    // Starts at 1 because the child leaves out the program's name; "--child", the file and the
    // status are in the list.
    for (std::size_t i = 1; i < child.size(); ++i) want += child[i] + "\n";
    EXPECT_EQ(slurp(s.path(kOdd + " args")), want);
    // A program that cannot be started gives -1, with the reason in error.
    EXPECT_EQ(w::run_program(os::program_folder() + "no such program", {"x"}, error), -1);
    EXPECT_EQ(error, ENOENT);
}

TEST(WinUser, FoldersFromTheEnvironmentWhenItNamesThemElseWindows) {
    Scratch s;
    // The environment belongs to the whole process, so the values are kept here and put back below
    // for the tests that follow.
    const std::string roaming = w::get_env("APPDATA"), local = w::get_env("LOCALAPPDATA");
    ASSERT_TRUE(w::set_env("APPDATA", s.path(kOdd) + "\\"));
    ASSERT_TRUE(w::set_env("LOCALAPPDATA", s.dir));
    // The separator added at the end of APPDATA is gone from the result.
    EXPECT_EQ(os::config_folder(), s.path(kOdd));
    EXPECT_EQ(os::state_folder(), s.dir);
    ASSERT_TRUE(w::set_env("APPDATA", "relative"));
    EXPECT_NE(os::config_folder(), "relative") << "Windows' own folder instead";
    // Three characters is the length of a root such as "C:\", so the folder found instead is an
    // absolute one.
    EXPECT_GE(w::root_length(os::config_folder()), 3u);
    w::set_env("APPDATA", roaming);
    w::set_env("LOCALAPPDATA", local);
    ASSERT_TRUE(w::set_env("ZD_TEST_\xc3\x9c", kOdd));
    EXPECT_EQ(w::get_env("ZD_TEST_\xc3\x9c"), kOdd);
    ASSERT_TRUE(w::set_env("ZD_TEST_\xc3\x9c", ""));
    EXPECT_EQ(w::get_env("ZD_TEST_\xc3\x9c"), "");
}

TEST(WinUser, ScratchFoldersAreNewEachTime) {
    // Both folders exist at the same time, so the second cannot simply take over a name the first
    // has freed.
    Scratch a, b;
    ASSERT_FALSE(a.dir.empty());
    EXPECT_NE(a.dir, b.dir);
    EXPECT_EQ(os::kind_of(a.dir), os::Kind::Folder);
}

}  // namespace

// The program plays three parts: the test run, the --exec step and the --child at the end. The two
// special parts are handled before GoogleTest starts, so neither runs any tests. The arguments
// come from w::arguments() because argv on Windows may have lost characters outside the system's
// code page.
int main(int argc, char** argv) {
    const std::vector<std::string> args = w::arguments();
    if (args.size() >= 3 && args[1] == "--exec")
        return os::exec_program(args[0], std::vector<std::string>(args.begin() + 2, args.end()));
    // Four arguments are needed, as the file is args[2] and the status args[3]. From "--child FILE
    // 7 ..." the file gets one argument a line and the process ends with 7.
    if (args.size() >= 4 && args[1] == "--child") {
        std::string text;
        for (std::size_t i = 1; i < args.size(); ++i) text += args[i] + "\n";
        put(args[2], text);
        return std::atoi(args[3].c_str());
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
