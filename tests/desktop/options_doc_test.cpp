// The option table is the one source of --help and the manual page; the
// parser must take every row as the table describes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

Options parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zeltrona");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return parse_options(static_cast<int>(argv.size()), argv.data());
}

// A value each kind of value name accepts.
std::string sample(const char* valueName) {
    const std::string v = valueName;
    if (v == "N") return "2";
    if (v == "LIST") return "0,5";
    return "x";
}

TEST(OptionTable, EveryRowParsesAsTheTableSays) {
    for (int i = 0; i < kOptionDocCount; ++i) {
        const OptionDoc& doc = kOptionDocs[i];
        std::vector<std::string> args{doc.name};
        if (doc.value != OptionValue::None) args.push_back(sample(doc.valueName));
        if (doc.mode == OptionMode::Headless && std::string(doc.name) != "--headless") args.push_back("--headless");
        if (std::string(doc.name) == "--screen-at") args.insert(args.end(), {"--screens", "x"});
        EXPECT_EQ(parse(args).error, "") << doc.name;
        if (doc.value == OptionValue::Required) {
            EXPECT_EQ(parse({doc.name}).error, std::string(doc.name) + " needs a value");
        }
    }
}

TEST(OptionTable, HelpShowsEveryRowUnderItsModeHeading) {
    const std::string help = kUsage;
    for (int m = 0; m < kModeDocCount; ++m) {
        const ModeDoc& mode = kModeDocs[m];
        const std::size_t heading = mode.title ? help.find(std::string(mode.title) + "\n") : 0;
        ASSERT_NE(heading, std::string::npos) << mode.title;
        const std::size_t next = m + 1 < kModeDocCount ? help.find(kModeDocs[m + 1].title) : help.find("Exit status:");
        for (int i = 0; i < kOptionDocCount; ++i) {
            const OptionDoc& doc = kOptionDocs[i];
            if (doc.mode != mode.mode) continue;
            const std::size_t at = help.find("  " + option_synopsis(doc) + " ");
            EXPECT_TRUE(at > heading && at < next) << doc.name << " is not under its heading";
            EXPECT_NE(help.find(doc.help), std::string::npos) << doc.name;
        }
    }
    for (int i = 0; i < kExitStatusDocCount; ++i) EXPECT_NE(help.find(kExitStatusDocs[i].meaning), std::string::npos);
}

TEST(OptionTable, RefusalsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--trace", "t"}, "--trace goes with --headless"},
        {{"--frames", "ten", "--headless"}, "--frames takes a whole number from 0 to 1000000000"},
        {{"--headless", "--screen-at", "1"}, "--screen-at needs --screens DIR"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.args).error, c.error) << c.args[0];
}

TEST(OptionTable, OptionalValueIsTakenOnlyWhenItIsNotAnOption) {
    EXPECT_EQ(parse({"--check", "levels"}).checkDir, "levels");
    const Options o = parse({"--check", "--data", "d"});
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.checkDir, "");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_TRUE(parse({"-h"}).help);
}

}  // namespace
