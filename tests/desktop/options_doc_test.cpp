// The option table is the one source of --help and the manual page; the
// parser must take every row as the table describes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

// Sets the option table, the parser and the help text against each other by building command
// lines, parsing them and comparing the Options that come back. Command lines go through parse,
// except where a test must start from options already set. One test walks the table and takes its
// values from sample; others hold fixed lines, and settings flattens a result to one string, so a
// field set by mistake shows as plainly as one left unset. A refusal comes back as text in error,
// so success is an empty error.
Options parse(std::vector<std::string> args) {
    // The program name takes argv[0], so a test lists just what would be typed after it.
    args.insert(args.begin(), "zeltrona");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must be complete before this loop: a
    // later insert could move the strings and leave argv dangling.
    for (std::string& a : args) argv.push_back(a.data());
    return parse_options(static_cast<int>(argv.size()), argv.data());
}

// A value each kind of value name accepts.
std::string sample(const char* valueName) {
    // As a std::string, so that == compares the text and not the pointers.
    const std::string v = valueName;
    // 2 lies inside the ranges that the cases below show for --level, --fps, --scale and --frames,
    // so one number can serve them all; 150 likewise fits the 0 to 200 of --from.
    if (v == "N") return "2";
    if (v == "LIST") return "0,5";
    if (v == "PERCENT") return "50";
    if (v == "COL") return "150";
    return "x";
}

TEST(OptionTable, EveryRowParsesAsTheTableSays) {
    for (int i = 0; i < kOptionDocCount; ++i) {
        const OptionDoc& doc = kOptionDocs[i];
        std::vector<std::string> args{doc.name};
        // The value must directly follow its option, so it goes in before the companions below. A
        // row with an optional value gets one here too.
        if (doc.value != OptionValue::None) args.push_back(sample(doc.valueName));
        // The parser refuses a Headless option without --headless. The flag's own row is left out
        // so that it isn't given twice.
        if (doc.mode == OptionMode::Headless && std::string(doc.name) != "--headless") args.push_back("--headless");
        // Two options also depend on another one: --screen-at needs --screens, and --from needs
        // --watch.
        if (std::string(doc.name) == "--screen-at") args.insert(args.end(), {"--screens", "x"});
        if (std::string(doc.name) == "--from") args.push_back("--watch");
        EXPECT_EQ(parse(args).error, "") << doc.name;
        // A Headless row stands here without --headless, so the missing value has to be reported
        // ahead of the missing mode.
        if (doc.value == OptionValue::Required) {
            EXPECT_EQ(parse({doc.name}).error, std::string(doc.name) + " needs a value");
        }
    }
}

TEST(OptionTable, HelpShowsEveryRowUnderItsModeHeading) {
    const std::string help = usage_text("/cfg/zeltrona/zeltrona.ini");
    for (int m = 0; m < kModeDocCount; ++m) {
        const ModeDoc& mode = kModeDocs[m];
        // A mode without a title has no heading to find, and its section starts at offset 0. Just
        // the first mode can be like that, since the title of each later one is passed to find as
        // it is.
        const std::size_t heading = mode.title ? help.find(std::string(mode.title) + "\n") : 0;
        ASSERT_NE(heading, std::string::npos) << mode.title;
        // A section runs up to the next mode's title, so kModeDocs must be in the order in which
        // the help prints its headings.
        const std::size_t next = m + 1 < kModeDocCount ? help.find(kModeDocs[m + 1].title) : help.find("Exit status:");
        for (int i = 0; i < kOptionDocCount; ++i) {
            const OptionDoc& doc = kOptionDocs[i];
            if (doc.mode != mode.mode) continue;
            // The blanks on both sides keep a synopsis from matching inside a longer one.
            const std::size_t at = help.find("  " + option_synopsis(doc) + " ");
            // An entry that is absent gives npos, the largest size_t, so at < next fails for it as
            // well.
            EXPECT_TRUE(at > heading && at < next) << doc.name << " is not under its heading";
            // The path must be the one given to usage_text, because a row's help can quote it as
            // the default.
            EXPECT_NE(help.find(option_help(doc, "/cfg/zeltrona/zeltrona.ini")), std::string::npos) << doc.name;
        }
    }
    for (int i = 0; i < kExitStatusDocCount; ++i) EXPECT_NE(help.find(kExitStatusDocs[i].meaning), std::string::npos);
}

// What a command line set, as "name=value" for every field that differs
// from its default, in the order of Options.
std::string settings(const Options& o) {
    // A value that equals its default leaves no trace in the result, and neither does error, which
    // the caller checks for itself.
    const Options d;
    std::string s;
    auto put = [&](bool differs, const std::string& item) {
        if (differs) s += (s.empty() ? "" : " ") + item;
    };
    std::string at;
    for (long f : o.run.screenAt) {
        if (!at.empty()) at += ',';
        at += std::to_string(f);
    }
    put(o.dataDir != d.dataDir, "data=" + o.dataDir);
    put(o.level != d.level, "level=" + std::to_string(o.level));
    // Flags are passed without a comparison, which relies on their being false by default.
    put(o.headless, "headless");
    put(o.run.keys != d.run.keys, "keys=" + o.run.keys);
    put(o.run.trace != d.run.trace, "trace=" + o.run.trace);
    put(o.run.tones != d.run.tones, "tones=" + o.run.tones);
    put(o.run.screens != d.run.screens, "screens=" + o.run.screens);
    put(!at.empty(), "screen-at=" + at);
    put(o.run.frames != d.run.frames, "frames=" + std::to_string(o.run.frames));
    put(o.fps != d.fps, "fps=" + std::to_string(o.fps));
    put(o.scale != d.scale, "scale=" + std::to_string(o.scale));
    put(o.fullscreen, "fullscreen");
    put(o.mute, "mute");
    put(o.squarePixels, "square-pixels");
    put(o.pauseUnfocused, "pause-unfocused");
    put(o.replay != d.replay, "replay=" + o.replay);
    put(o.record != d.record, "record=" + o.record);
    put(o.watch, "watch");
    put(o.fromColumn != d.fromColumn, "from=" + std::to_string(o.fromColumn));
    put(o.check, "check");
    put(o.checkDir != d.checkDir, "check-dir=" + o.checkDir);
    put(o.help, "help");
    put(o.version, "version");
    return s;
}

TEST(OptionTable, EachOptionSetsItsOwnFieldAndBadValuesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string settings;  // what the line sets, or "refused"
        std::string names = {};  // for a refusal: the option its message names
    };
    // The expected string follows the order of the put calls, not of the arguments: --record r
    // --mute gives "mute record=r". Ranges are tried on both sides of their ends: --fps takes 1
    // and 1000 and refuses 0 and 1001.
    const Case cases[] = {
        {{}, ""},
        {{"--data", "d"}, "data=d"},
        {{"d.zip"}, "data=d.zip"},
        {{"--headless", "d", "--level", "999"}, "data=d level=999 headless"},
        {{"--check", "--level", "2", "--data", "d"}, "data=d level=2 check"},
        {{"--headless", "--keys", "k", "--trace", "t", "--tones", "n", "--screens", "s", "--screen-at", "0,5,100",
          "--frames", "7"},
         "headless keys=k trace=t tones=n screens=s screen-at=0,5,100 frames=7"},
        {{"--headless", "--frames", "0"}, "headless frames=0"},
        {{"--headless", "--frames", "1000000000"}, "headless frames=1000000000"},
        {{"--fps", "1", "--scale", "16"}, "fps=1 scale=16"},
        {{"--fps", "1000", "--fullscreen", "--mute", "--square-pixels", "--pause-unfocused"},
         "fps=1000 fullscreen mute square-pixels pause-unfocused"},
        {{"--replay", "r"}, "replay=r"},
        {{"--record", "r", "--mute"}, "mute record=r"},
        {{"--watch", "--from", "0"}, "watch from=0"},
        {{"--from", "200", "--watch", "--record", "r"}, "record=r watch from=200"},
        {{"--check"}, "check"},
        {{"--check", "levels"}, "check check-dir=levels"},
        {{"--help"}, "help"},
        {{"-h"}, "help"},
        {{"--version"}, "version"},
        {{"--fps", "0"}, "refused", "--fps"},
        {{"--fps", "1001"}, "refused", "--fps"},
        {{"--scale", "17"}, "refused", "--scale"},
        {{"--headless", "--frames", "-1"}, "refused", "--frames"},
        {{"--headless", "--frames", "+5"}, "refused", "--frames"},
        {{"--headless", "--frames", "1000000001"}, "refused", "--frames"},
        {{"--headless", "--screens", "s", "--screen-at", "1,,2"}, "refused", "--screen-at"},
        {{"--headless", "--screens", "s", "--screen-at", "1,"}, "refused", "--screen-at"},
        {{"--data", ""}, "refused", "--data"},
        {{"--data", "a", "--data", "b"}, "refused", "--data"},
        {{"a", "b"}, "refused", "the pack is given twice: a and b"},
        {{"--data", "a", "b"}, "refused", "the pack is given twice: a and b"},
        {{"--level", "0"}, "refused", "--level"},
        {{"--level", "1000"}, "refused", "--level"},
        {{"--fps"}, "refused", "--fps"},
        {{"--keys", "k"}, "refused", "--keys"},
        {{"--headless", "--mute"}, "refused", "--mute"},
        {{"--check", "--fps", "30"}, "refused", "--fps"},
        {{"--replay", "a", "--record", "b"}, "refused", "--replay"},
        {{"--from", "3"}, "refused", "--from"},
        {{"--watch", "--from", "201"}, "refused", "--from"},
        {{"--headless", "--watch"}, "refused", "--watch"},
        {{"--nonsense"}, "refused", "--nonsense"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        const Options o = parse(c.args);
        if (c.settings == "refused") {
            // A line wrongly accepted fails here too: its error is empty, and a name is not found
            // in an empty string.
            EXPECT_NE(o.error.find(c.names), std::string::npos) << "zeltrona" << line << ": " << o.error;
        } else {
            EXPECT_EQ(o.error, "") << "zeltrona" << line;
            EXPECT_EQ(settings(o), c.settings) << "zeltrona" << line;
        }
    }
}

TEST(OptionTable, RefusalsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Whole messages are compared here, not just the name in them. Cut to 32 bits, 4294967297
    // would become 1 and 4294967296 would become 0, both in range, so the check has to come before
    // any narrowing.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--trace", "t"}, "--trace goes with --headless"},
        {{"--frames", "ten", "--headless"}, "--frames takes a whole number from 0 to 1000000000"},
        // Past 32 bits, where long ends on Windows: refused, not wrapped into the range.
        {{"--frames", "4294967297", "--headless"}, "--frames takes a whole number from 0 to 1000000000"},
        {{"--headless", "--screens", "s", "--screen-at", "4294967296"},
         "--screen-at takes frame numbers from 0 to 1000000000, joined by commas"},
        {{"--headless", "--screen-at", "1"}, "--screen-at needs --screens DIR"},
        {{"--from", "3"}, "--from goes with --watch"},
        {{"--watch", "--from", "201"}, "--from takes a whole number from 0 to 200"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.args).error, c.error) << c.args[0];
}

// 0, the settings file's default, is the largest that fits: on the command
// line it undoes a scale the file set.
TEST(OptionTable, ScaleZeroIsTheLargestThatFits) {
    Options fromFile;
    // 3 differs from the expected 0, so the test can't pass by the scale merely being left alone.
    fromFile.scale = 3;
    // The argv is built by hand because parse has no way to hand over starting options.
    std::vector<std::string> args{"zeltrona", "--scale", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const Options o = parse_options(static_cast<int>(argv.size()), argv.data(), fromFile);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.scale, 0);
    EXPECT_EQ(parse({"--scale", "17"}).error, "--scale takes a whole number from 0 to 16");
}

TEST(OptionTable, OptionalValueIsTakenOnlyWhenItIsNotAnOption) {
    EXPECT_EQ(parse({"--check", "levels"}).checkDir, "levels");
    // Here --data stands where the value of --check could be. Were it swallowed, d might still
    // reach dataDir as a bare pack name, so the empty checkDir is the telling check.
    const Options o = parse({"--check", "--data", "d"});
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.checkDir, "");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_TRUE(parse({"-h"}).help);
}

}  // namespace
