// The OS room on its own: bounded reads that refuse what is not a file,
// outputs that land where their links lead, whatever the name or depth,
// and write failures with their real reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "os/os.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` to `path` through the room, as every output is.
int write_out(const std::string& path, const std::string& bytes, bool durable = false) {
    os::Replacement* r = nullptr;
    int error = 0;
    std::FILE* f = os::open_output(path, r, error);
    if (!f) return error;
    std::fputs(bytes.c_str(), f);
    return os::commit_output(f, r, durable);
}

TEST(OsPaths, JoinTakesEachFolderOnce) {
    const struct {
        const char *folder, *name, *joined;
    } rows[] = {
        {"", "1.pln", "1.pln"},          {".", "1.pln", "1.pln"},          {"data", "1.pln", "data/1.pln"},
        {"data/", "1.pln", "data/1.pln"}, {"data//", "1.pln", "data/1.pln"}, {"/", "1.pln", "/1.pln"},
        {"data", "/abs", "/abs"},
    };
    for (const auto& row : rows) EXPECT_EQ(os::join_path(row.folder, row.name), row.joined) << row.folder;
}

TEST(OsRead, ReadsAFileToItsBoundAndRefusesWhatIsNotOne) {
    Scratch dir;
    dir.write("small", "hello");
    dir.write("big", std::string(100, 'x'));
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);  // no writer: an open would wait for ever
    fs::create_directory(dir.path("folder"));
    fs::create_symlink("/dev/zero", dir.path("zero"));
    const struct {
        const char* name;
        os::Kind kind;
        int error;
        const char* bytes;
    } rows[] = {
        {"small", os::Kind::File, 0, "hello"},
        {"big", os::Kind::File, EFBIG, "xxxxxxxxxx"},  // the first bytes, and the whole size
        {"fifo", os::Kind::Pipe, os::kNotAFile, ""},
        {"folder", os::Kind::Folder, EISDIR, ""},
        {"zero", os::Kind::Device, os::kNotAFile, ""},
        {"missing", os::Kind::Missing, ENOENT, ""},
    };
    for (const auto& row : rows) {
        std::string bytes;
        const os::Read r = os::read_file(dir.path(row.name), 10, bytes);
        EXPECT_EQ(r.kind, row.kind) << row.name;
        EXPECT_EQ(r.error, row.error) << row.name;
        EXPECT_EQ(bytes, row.bytes) << row.name;
    }
    std::string bytes;
    EXPECT_EQ(os::read_file(dir.path("big"), 10, bytes).size, 100u);
}

TEST(OsOutput, ADanglingLinkIsWrittenThroughToItsTarget) {
    Scratch dir;
    fs::create_directory(dir.path("sub"));
    fs::create_symlink("sub/target", dir.path("link"));  // relative to the link's folder
    fs::create_symlink("link", dir.path("link2"));       // and a link to the link
    ASSERT_EQ(write_out(dir.path("link2"), "through\n"), 0);
    EXPECT_TRUE(fs::is_symlink(dir.path("link")));
    EXPECT_TRUE(fs::is_symlink(dir.path("link2")));
    EXPECT_EQ(slurp(dir.path("sub/target")), "through\n");
    // A place of its own: both names are the one file to be.
    fs::remove(dir.path("sub/target"));
    EXPECT_TRUE(os::same_place(os::place_of(dir.path("link2")), os::place_of(dir.path("sub/target"))));
    EXPECT_FALSE(os::same_place(os::place_of(dir.path("link2")), os::place_of(dir.path("sub/other"))));
}

TEST(OsOutput, NamesUpToTheFoldersLimitWork) {
    Scratch dir;
    for (const std::size_t length : {200u, 248u, 255u}) {
        const std::string name(length, 'n');
        ASSERT_EQ(write_out(dir.path(name), "long\n"), 0) << length;
        EXPECT_EQ(slurp(dir.path(name)), "long\n");
        ASSERT_EQ(write_out(dir.path(name), "again\n"), 0) << length;  // and replaced
        EXPECT_EQ(slurp(dir.path(name)), "again\n");
        fs::remove(dir.path(name));
    }
    EXPECT_TRUE(fs::is_empty(dir.dir())) << "a temporary file stayed";
}

TEST(OsOutput, AFolderDeeperThanAPathMayBeIsWrittenInto) {
    Scratch dir;
    // 24 folders of 200 bytes: a path of nearly 5 KB, made a folder at a time.
    const std::string part(200, 'd');
    std::string deep;
    int at = ::open(dir.dir().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(::mkdirat(at, part.c_str(), 0700), 0);
        const int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = next;
        deep += part + "/";
    }
    const std::string path = dir.dir() + "/" + deep + "t";
    ASSERT_GT(path.size(), 4096u);
    EXPECT_EQ(write_out(path, "deep\n"), 0);
    EXPECT_TRUE(os::place_of(path).exists);
    char got[16] = {};
    const int fd = ::openat(at, "t", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::read(fd, got, sizeof got), 5);
    EXPECT_STREQ(got, "deep\n");
    ::close(fd);
    ::close(at);
}

TEST(OsOutput, AnExistingFileKeepsItsModeAndIsReplacedWhole) {
    Scratch dir;
    dir.write("t", "old\n");
    fs::permissions(dir.path("t"), fs::perms(0640));
    os::Replacement* r = nullptr;
    int error = 0;
    std::FILE* f = os::open_output(dir.path("t"), r, error);
    ASSERT_TRUE(f);
    std::fputs("new\n", f);
    std::fflush(f);
    EXPECT_EQ(slurp(dir.path("t")), "old\n") << "replaced before the commit";
    EXPECT_EQ(os::commit_output(f, r, true), 0);
    EXPECT_EQ(slurp(dir.path("t")), "new\n");
    EXPECT_EQ(fs::status(dir.path("t")).permissions(), fs::perms(0640));
    // Dropped, nothing changes and nothing stays.
    f = os::open_output(dir.path("t"), r, error);
    ASSERT_TRUE(f);
    std::fputs("dropped\n", f);
    os::abandon_output(f, r);
    EXPECT_EQ(slurp(dir.path("t")), "new\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir()), {}), 1);
}

// A write cut short by the file size limit says so, not "Input/output error",
// also when stdio's buffer took the failure before the commit.
TEST(OsOutput, AFailedWriteKeepsItsRealReason) {
    Scratch dir;
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    os::Replacement* r = nullptr;
    int error = 0;
    std::FILE* f = os::open_output(dir.path("t"), r, error);
    int committed = -1;
    if (f) {
        errno = 0;
        std::fputs(std::string(20000, 'x').c_str(), f);
        committed = os::commit_output(f, r, false);
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(f);
    EXPECT_EQ(committed, EFBIG);
    EXPECT_FALSE(fs::exists(dir.path("t")));
}

TEST(OsPlaces, TwoNamesOfOneFileAreOnePlace) {
    Scratch dir;
    dir.write("a", "x");
    fs::create_hard_link(dir.path("a"), dir.path("hard"));
    fs::create_directory(dir.path("sub"));
    const os::Place a = os::place_of(dir.path("a"));
    EXPECT_TRUE(a.exists);
    EXPECT_TRUE(a.regular);
    EXPECT_TRUE(os::same_place(a, os::place_of(dir.path("hard"))));
    EXPECT_TRUE(os::same_place(a, os::place_of(dir.path("sub/../a"))));
    EXPECT_TRUE(os::same_place(os::place_of(dir.path("new")), os::place_of(dir.path("sub/../new"))));
    EXPECT_FALSE(os::same_place(os::place_of(dir.path("new")), os::place_of(dir.path("sub/new"))));
    EXPECT_TRUE(os::place_of("/dev/null").straight);
    EXPECT_EQ(os::place_of(dir.path("nowhere/x")).error, ENOENT);
}

// A watcher's stamp: the same while nothing happens, another after any
// way of saving (in place, replaced by a rename, removed).
TEST(OsPlaces, AStampChangesWithEveryWayOfSaving) {
    Scratch dir;
    dir.write("a", "one");
    const auto at = fs::last_write_time(dir.path("a"));
    const os::FileStamp before = os::file_stamp(dir.path("a"));
    EXPECT_EQ(before.kind, os::Kind::File);
    EXPECT_EQ(before.size, 3u);
    EXPECT_EQ(os::file_stamp(dir.path("a")), before);
    fs::create_symlink("a", dir.path("link"));
    EXPECT_EQ(os::file_stamp(dir.path("link")), before);

    dir.write("a", "three");
    EXPECT_NE(os::file_stamp(dir.path("a")), before);
    dir.write("b", "one");  // same bytes and time, another file put in its place
    fs::last_write_time(dir.path("b"), at);
    fs::rename(dir.path("b"), dir.path("a"));
    const os::FileStamp renamed = os::file_stamp(dir.path("a"));
    EXPECT_NE(renamed.id, before.id);
    EXPECT_NE(renamed, before);
    fs::remove(dir.path("a"));
    EXPECT_EQ(os::file_stamp(dir.path("a")).kind, os::Kind::Missing);
    EXPECT_EQ(os::file_stamp(dir.dir()).kind, os::Kind::Folder);
}

TEST(OsUser, FoldersFollowXdgThenTheHomeFolder) {
    const char* keepHome = std::getenv("HOME");
    const std::string home = keepHome ? keepHome : "";
    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    ::setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(os::config_folder(), "/xdg/config");
    EXPECT_EQ(os::state_folder(), "/home/someone/.local/state");
    // No HOME: the user's own entry still knows the home folder.
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string config = os::config_folder();
    EXPECT_NE(config, "./.config");
    EXPECT_EQ(config.substr(config.size() - 8), "/.config");
    ::unsetenv("XDG_STATE_HOME");
    if (keepHome) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
