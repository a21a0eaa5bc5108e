// The campaign beside the shipped level: data/campaign/N for N = 2, 3, ...,
// each built into build/campaign/N and won by tests/replays/campaign/N/win.keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/level_files.h"
#include "tests/support/test_support.h"
#include "tools/zdtool/level_map.h"

namespace {

// Splits a colon-separated list: "2:3:4" gives three names. Empty pieces are dropped, so an empty
// list gives no levels rather than one without a name.
std::vector<std::string> levels() {
    std::vector<std::string> out;
    std::istringstream names(ZD_CAMPAIGN_LEVELS);
    for (std::string name; std::getline(names, name, ':');)
        if (!name.empty()) out.push_back(name);
    return out;
}

// The status is what pclose returns, not a plain exit code, and -1 if the command could not be
// started; 0 means a normal exit with code 0.
struct Outcome {
    int status;
    std::string out;
};

// Runs a shell command with its error output joined to its standard output, so a failed test can
// show both. The pipe is read to its end before pclose waits for the command.
Outcome run(const std::string& command) {
    Outcome r{-1, ""};
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe)) r.out += chunk;
    r.status = pclose(pipe);
    return r;
}

class CampaignLevel : public ::testing::TestWithParam<std::string> {
  protected:
    // The built folder is what the game runs from; the source folder holds the level map and its
    // description.
    std::string built() const { return std::string(ZD_CAMPAIGN_DIR) + "/" + GetParam(); }
    std::string source() const { return std::string(ZD_CAMPAIGN_SRC) + "/" + GetParam(); }
};

// Both the exit status and the words are checked. The quotes keep a path with spaces as one
// argument.
TEST_P(CampaignLevel, PassesTheLevelCheckWithoutAWord) {
    const Outcome r = run(std::string("'") + ZD_ZELTRONA + "' --check '" + built() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("is fine"), std::string::npos) << r.out;
}

TEST_P(CampaignLevel, WinningScriptEndsWithWellDone) {
    Scratch s;
    const std::string keys = std::string(ZD_CAMPAIGN_REPLAYS) + "/" + GetParam() + "/win.keys";
    ASSERT_TRUE(zd::file_exists(keys)) << "level " << GetParam() << " has no winning script " << keys;
    // The frame limit ends a script that never wins; its last trace line then lacks the closing
    // text looked for below.
    const Outcome r = run(std::string("'") + ZD_ZELTRONA + "' --data '" + built() + "' --headless --keys '" + keys +
                      "' --frames 20000 --trace '" + s.path("trace.jsonl") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> trace = lines_of(read_file(s.path("trace.jsonl")));
    ASSERT_FALSE(trace.empty()) << "no trace";
    const std::string& last = trace.back();
    EXPECT_NE(last.find("\"end\":\"well done\""), std::string::npos) << last.substr(0, 200);
}

// Every object the game has plays a part: the player, lifts, blocks, plain,
// hazards, prizes, springs and walkers.
TEST_P(CampaignLevel, HoldsEveryKindOfObject) {
    const zd::LevelFiles level = zd::parse_level_map(read_file(source() + "/level.map"));
    std::set<int> kinds;
    // Left-facing codes 1 and 9 count as their right-facing partners 2 and 10, so a level may
    // start its player and walkers either way.
    for (const auto& column : level.object)
        for (int code : column) kinds.insert(code == 1 || code == 9 ? code + 1 : code);
    for (int code : {2, 3, 4, 5, 6, 7, 8, 10}) EXPECT_TRUE(kinds.count(code)) << "no object of code " << code;
}

// The pack's manifest takes each level's title and idea from here.
TEST_P(CampaignLevel, HasATitleAndAnIdea) {
    std::vector<std::string> keys;
    for (const std::string& line : lines_of(read_file(source() + "/about.txt"))) {
        const auto colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << "not `key: words`: " << line;
        EXPECT_GT(line.size(), colon + 2) << line;
        keys.push_back(line.substr(0, colon));
    }
    // Comparing the whole list also fixes the order and refuses repeated or extra keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "idea"}));
}

// Names the tests Level2, Level3 and so on; gtest needs these names unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignLevel, ::testing::ValuesIn(levels()),
                         [](const auto& info) { return "Level" + info.param; });

// data/level.map is level 1; the campaign goes on from 2 without a gap.
TEST(Campaign, LevelsFollowTheShippedOne) {
    const std::vector<std::string> names = levels();
    // Index 0 must be level 2. Names are compared as text, so "02" would fail.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], std::to_string(i + 2));
}

}  // namespace
