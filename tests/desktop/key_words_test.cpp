// The keys' table (platform/bindings.h) is the one source of the keys that
// --help, the manual page and the README name: each must say what it says.
// (install_test.sh checks the manual page as rendered.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "player/bindings.h"

namespace {

std::string readme() {
    std::ifstream in(ZD_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The README's table row for a key, a line of its own:
// "| keys | pad buttons | what it does |".
std::string readme_row(const KeyRow& k) {
    std::string row = "\n|";
    for (const std::string& cell : {k.keys, k.pads, key_row_text(k)}) row.append(" ").append(cell.empty() ? "–" : cell).append(" |");
    return row + "\n";
}

TEST(KeyWords, HelpListsEveryKeyUnderItsHeading) {
    const std::string help = usage_text("/cfg/zeltrona/zeltrona.ini");
    const std::size_t heading = help.find(std::string(kKeysHeading) + "\n");
    ASSERT_NE(heading, std::string::npos);
    const std::size_t end = help.find("Exit status:", heading);
    for (const KeyRow& k : key_rows(default_bindings())) {
        const std::size_t keys = help.find("\n  " + key_row_keys(k) + "  ", heading);
        EXPECT_LT(keys, end) << key_row_keys(k);
        const std::size_t what = help.find(std::string(k.what) + "\n", keys);
        EXPECT_EQ(help.find('\n', keys + 1), what + std::string(k.what).size()) << k.what << " is not on its keys' line";
    }
}

TEST(KeyWords, ReadmeTableIsTheKeysTable) {
    const std::string text = readme();
    ASSERT_FALSE(text.empty()) << "no README.md in " ZD_SOURCE_DIR;
    for (const KeyRow& k : key_rows(default_bindings()))
        EXPECT_NE(text.find(readme_row(k)), std::string::npos) << "README.md lacks the row" << readme_row(k);
}

TEST(KeyWords, ReadmeNamesEveryVariableTheWindowReads) {
    const std::string text = readme();
    for (int i = 0; i < kEnvironmentDocCount; ++i) {
        std::stringstream names(kEnvironmentDocs[i].names);
        for (std::string name; std::getline(names >> std::ws, name, ',');)
            EXPECT_NE(text.find("`" + name + "`"), std::string::npos) << name;
    }
}

TEST(KeyWords, HelpNamesTheSettingsFileTheProgramReads) {
    const std::string help = usage_text("/home/a b/cfg/zeltrona/zeltrona.ini");
    const std::size_t line = help.find("  --settings FILE ");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(help.substr(line, help.find('\n', line) - line),
              "  --settings FILE     read the settings from FILE (default /home/a b/cfg/zeltrona/zeltrona.ini)");
}

}  // namespace
