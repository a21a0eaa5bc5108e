// The solver runs the game on a level's data, wherever its files are, and
// writes a key script that wins it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "app/headless.h"
#include "tests/support/test_support.h"
#include "tools/zdtool/solve.h"

namespace {

namespace fs = std::filesystem;

TEST(Solve, WinsALevelHeldInMemory) {
    Scratch files, out;
    write_level(files, {{"", "", "", "", "...$", ".>..$", "######"}, {}});
    write_pictures(files);
    write_tune(files, {440});
    const GameData data = data_in_memory(files_of(files.dir()));
    // With the folder emptied, the solver and the replay below can only work from the bytes held
    // in data.
    for (const auto& entry : fs::directory_iterator(files.dir())) fs::remove(entry.path());

    std::ostringstream log;
    ASSERT_EQ(zd::solve_level(data, out.path("win.keys"), 300, log), 0) << log.str();
    EXPECT_NE(log.str().find("the level is won"), std::string::npos) << log.str();
    EXPECT_EQ(gameFileSource.held, nullptr);  // the machine reads where it did before

    HeadlessOptions o;
    o.data = &data;
    o.keys = out.path("win.keys");
    o.trace = out.path("trace.jsonl");
    // Solving has played the game in this process, so its state is put back before the script is
    // replayed.
    reset_run();
    // The replay checks the win by the game's own trace and not by what the solver says in its
    // log.
    ASSERT_EQ(run_headless(o), 0);
    const std::vector<std::string> trace = lines_of(read_file(o.trace));
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back().find("\"end\":\"well done\""), std::string::npos) << trace.back();
}

TEST(Solve, AKeyScriptThatCannotBeWrittenIsSaidAndNothingIsLeft) {
    Scratch files, out;
    write_level(files, {{"", "", "", "", "", ".>$", "####"}, {}});
    write_pictures(files);
    write_tune(files, {440});
    // A folder under the script's name makes the write fail whatever rights the test runs with.
    fs::create_directory(out.path("keys"));
    std::ostringstream log;
    try {
        zd::solve_level(data_in_folder(files.dir()), out.path("keys"), 100, log);
        ADD_FAILURE() << "a folder taken for the key script";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 is a prefix test: the system's own reason after the colon may
        // vary.
        EXPECT_EQ(std::string(e.what()).rfind(out.path("keys") + ": cannot be written: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(out.path("keys")));
    // The one entry is the folder "keys" itself, so no draft was left beside it either.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.dir()), fs::directory_iterator()), 1);
}

}  // namespace
