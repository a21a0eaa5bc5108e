// The Windows pieces of the OS room, on Windows (or wine): names outside
// ASCII through every call, files replaced whole, one index per file,
// arguments that reach a child unchanged and its status that comes back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/windows/win32.h"

namespace w = os::win32;

namespace {

const std::string kOdd = "Spiel f\xc3\xbcr dich \xe2\x9c\x93 \xe9\x81\x8a\xe6\x88\xaf";  // "Spiel für dich ✓ 遊戯"

std::string slurp(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = w::open_file(path, "r")) {
        char piece[4096];
        for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) bytes.append(piece, n);
        std::fclose(f);
    }
    return bytes;
}

void put(const std::string& path, const std::string& bytes) {
    std::FILE* f = w::open_file(path, "w");
    ASSERT_TRUE(f) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct Scratch {
    std::string dir = w::make_scratch_folder("zd-win");
    std::string path(const std::string& name) const { return dir + "\\" + name; }
    ~Scratch() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(w::wide(dir), ignored);
    }
};

TEST(Text, Utf8AndUtf16RoundTrip) {
    for (const std::string& s : {std::string(), std::string("plain"), kOdd, std::string("\xf0\x9f\x8e\xae pad")})
        EXPECT_EQ(w::narrow(w::wide(s)), s);
    EXPECT_EQ(w::wide("\xc3\xbc"), std::wstring(1, wchar_t(0xFC)));
    EXPECT_EQ(w::wide("\xf0\x9f\x8e\xae").size(), 2u);  // a pair of surrogates
}

TEST(Text, WhatIsNotTextBecomesTheReplacementCharacter) {
    EXPECT_EQ(w::narrow(w::wide("a\xff" "b")), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(w::narrow(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\xef\xbf\xbd" "b");
}

TEST(CommandLine, EveryArgumentComesBackAsItWas) {
    const std::vector<std::string> args = {"zeltrona", "plain", "", "two words", "tab\there", "say \"hi\"",
                                           "C:\\folder\\", "C:\\a b\\", "back\\\\slashes\\\"quote", kOdd};
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + w::quote_argument(a);
    EXPECT_EQ(w::split_command_line(line), args) << line;
    EXPECT_EQ(w::quote_argument("plain"), "plain");
    EXPECT_TRUE(w::split_command_line("").empty());
}

TEST(Files, ANameOutsideAsciiIsWrittenAndReadBackInBinary) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    const std::string path = s.path(kOdd + ".txt");
    put(path, "line\nline\r\n\x1a" "after");
    EXPECT_EQ(slurp(path), "line\nline\r\n\x1a" "after");  // no CR LF, no end at Ctrl+Z
}

TEST(Files, AReplacementTakesThePlaceOfTheOldFileOnlyWhenWhole) {
    Scratch s;
    const std::string target = s.path(kOdd);
    put(target, "old");
    for (const bool durable : {false, true}) {
        std::string temp;
        int error = -1;
        std::FILE* f = w::open_temporary_beside(target, temp, error);
        ASSERT_TRUE(f) << std::strerror(error);
        EXPECT_EQ(temp.rfind(s.dir, 0), 0u) << "in the target's own folder: " << temp;
        std::fputs(durable ? "new, on the disk" : "new", f);
        EXPECT_EQ(slurp(target), durable ? "new" : "old") << "untouched until the commit";
        EXPECT_EQ(w::replace_with(f, temp, target, durable), 0);
        EXPECT_EQ(slurp(target), durable ? "new, on the disk" : "new");
        EXPECT_FALSE(w::open_file(temp, "r")) << "the temporary file is gone";
    }
}

TEST(Files, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
    Scratch s;
    const std::string folder = s.path("a folder");  // no file can replace a folder
    ASSERT_TRUE(std::filesystem::create_directory(w::wide(folder)));
    std::string temp;
    int error = 0;
    std::FILE* f = w::open_temporary_beside(folder, temp, error);
    ASSERT_TRUE(f);
    std::fputs("bytes", f);
    EXPECT_NE(w::replace_with(f, temp, folder, true), 0);
    EXPECT_FALSE(w::open_file(temp, "r"));
    w::FileIndex id;
    EXPECT_TRUE(w::file_index(folder, id)) << "the folder is still there";
}

TEST(Files, OneFileHasOneIndexWhateverThePath) {
    Scratch s;
    put(s.path("one"), "1");
    put(s.path("two"), "2");
    w::FileIndex one, again, two, folder;
    ASSERT_TRUE(w::file_index(s.path("one"), one));
    ASSERT_TRUE(w::file_index(s.dir + "/./one", again));
    ASSERT_TRUE(w::file_index(s.path("two"), two));
    ASSERT_TRUE(w::file_index(s.dir, folder));
    EXPECT_EQ(one, again);
    EXPECT_NE(one, two);
    EXPECT_NE(one, folder);
    EXPECT_FALSE(w::file_index(s.path("none"), one));
}

TEST(Program, ItsOwnPathAndFolder) {
    const std::string path = w::program_path(), folder = w::program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(path.rfind(folder, 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
}

TEST(Program, AChildGetsItsArgumentsAndItsStatusComesBack) {
    Scratch s;
    const std::vector<std::string> args = {w::program_path(), "--child", s.path(kOdd + " args"), "7",
                                           "two words", "say \"hi\"", "C:\\a b\\", kOdd, ""};
    int error = -1;
    EXPECT_EQ(w::run_program(w::program_path(), args, error), 7);
    EXPECT_EQ(error, 0);
    std::string want;
    for (std::size_t i = 1; i < args.size(); ++i) want += args[i] + "\n";
    EXPECT_EQ(slurp(s.path(kOdd + " args")), want);
}

TEST(Program, ANonexistentProgramSaysWhy) {
    int error = 0;
    EXPECT_EQ(w::run_program(w::program_folder() + "no such program.exe", {"x"}, error), -1);
    EXPECT_EQ(error, ENOENT);
}

TEST(User, TheFoldersComeFromTheEnvironmentWhenItNamesThem) {
    Scratch s;
    const std::string saved = w::get_env("APPDATA");
    ASSERT_TRUE(w::set_env("APPDATA", s.dir + "\\"));
    EXPECT_EQ(w::roaming_folder(), s.dir);
    EXPECT_EQ(w::get_env("APPDATA"), s.dir + "\\");
    ASSERT_TRUE(w::set_env("APPDATA", "relative"));
    EXPECT_NE(w::roaming_folder(), "relative") << "Windows' own folder instead";
    EXPECT_FALSE(w::roaming_folder().empty());
    w::set_env("APPDATA", saved);
    EXPECT_FALSE(w::local_folder().empty());
}

TEST(User, EnvironmentValuesOutsideAscii) {
    ASSERT_TRUE(w::set_env("ZD_TEST_" + std::string("\xc3\x9c"), kOdd));
    EXPECT_EQ(w::get_env("ZD_TEST_" + std::string("\xc3\x9c")), kOdd);
    ASSERT_TRUE(w::set_env("ZD_TEST_" + std::string("\xc3\x9c"), ""));
    EXPECT_EQ(w::get_env("ZD_TEST_" + std::string("\xc3\x9c")), "");
}

TEST(User, ScratchFoldersAreNewEachTime) {
    Scratch a, b;
    ASSERT_FALSE(a.dir.empty());
    EXPECT_NE(a.dir, b.dir);
    put(a.path("x"), "x");
    EXPECT_EQ(slurp(a.path("x")), "x");
}

}  // namespace

// As a child: writes its arguments (after --child) one a line to the file
// named first, and ends with the status named second.
int main(int argc, char** argv) {
    const std::vector<std::string> args = w::arguments();
    if (args.size() >= 4 && args[1] == "--child") {
        std::string text;
        for (std::size_t i = 1; i < args.size(); ++i) text += args[i] + "\n";
        if (std::FILE* f = w::open_file(args[2], "w")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return std::atoi(args[3].c_str());
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
