// The keys' table (player/bindings.h) is the one source of the keys that
// --help, the manual page, the README and the window's F1 list name: each
// must say what it says.
// (install_test.sh checks the manual page as rendered.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "player/bindings.h"
#include "player/player.h"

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

// The F1 list: the table's keys in its first column and their words in the
// second, row after row, wrapped where a cell is too long, within the
// picture's 40 by 25 text cells.
TEST(KeyWords, TheWindowsHelpListIsTheKeysTable) {
    Bindings b = default_bindings();
    b.keys[static_cast<int>(Action::Jump)] = {26, 44};  // W, Space: the keys in use are listed
    const std::vector<std::string> lines = help_lines(b);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 25u);
    const auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::string keys, words, wantKeys, wantWords;
    const std::size_t what = lines[1].find_first_not_of(' ', lines[1].find("  "));
    ASSERT_NE(what, std::string::npos);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 38u) << lines[i];
        for (const auto& [part, into] : {std::pair{trimmed(lines[i].substr(0, what)), &keys},
                                         std::pair{trimmed(lines[i].size() > what ? lines[i].substr(what) : ""), &words}})
            if (!part.empty()) into->append(into->empty() ? "" : " ").append(part);
    }
    for (const KeyRow& k : key_rows(b)) {
        wantKeys.append(wantKeys.empty() ? "" : " ").append(key_row_keys(k));
        wantWords.append(wantWords.empty() ? "" : " ").append(k.what);
    }
    EXPECT_EQ(keys, wantKeys);
    EXPECT_EQ(words, wantWords);
    EXPECT_NE(wantKeys.find("W, Space / DpadUp, A"), std::string::npos);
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
