// The settings file, the key names, the timer and the recording's header:
// plain text in, plain values out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "player/run_facts.h"
#include "player/save_file.h"
#include "player/settings.h"
#include "run/key_script.h"
#include "player/bindings.h"
#include "run/snapshot_io.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;

// Codes that the labels Left, A, F5 and Keypad4 must turn into. The trailing underscore keeps
// kScanLeft_ apart from kScanLeft, the char used further down for a game Key's scan.
constexpr int kScanLeft_ = 80, kScanA = 4, kScanF5 = 62, kScanKeypad4 = 92;

// Each case is parsed alone, starting from the defaults, so "using 0" or "using Left, Keypad4" in
// a warning names the default that stays in force. A good line must give no warning and must
// change the field that its check looks at.
TEST(Settings, ReadsGoodLinesAndNamesEveryBadOneWithTheDefaultUsed) {
    struct Case {
        // A std::string and not a char pointer, because one case holds a NUL byte, which its s
        // suffix keeps in the text.
        std::string text;
        std::string warning;  // "" when the line is good
        bool (*holds)(const Settings&);
    };
    // Besides values just inside and outside each range (speed 25 is taken, 24 is refused), the
    // cases fix how a warning quotes the file. A control byte, a NUL or a byte such as \xff comes
    // back as a \x escape, while a byte-order mark in mid-line is quoted as it stands. A long
    // value is cut: 60 letters y come back as 40 and "...". The order within a list is kept, so
    // "A, Left" gives 4 and then 80.
    const Case cases[] = {
        {"scale = 3", "", [](const Settings& s) { return s.scale == 3; }},
        {"  SCALE=2   # comment after", "", [](const Settings& s) { return s.scale == 2; }},
        {"fullscreen = yes", "", [](const Settings& s) { return s.fullscreen; }},
        {"mute = on", "", [](const Settings& s) { return s.mute; }},
        {"square-pixels = true", "", [](const Settings& s) { return s.squarePixels; }},
        {"pause-unfocused = 1", "", [](const Settings& s) { return s.pauseUnfocused; }},
        {"timer = yes", "", [](const Settings& s) { return s.timer; }},
        {"volume = 0", "", [](const Settings& s) { return s.volume == 0; }},
        {"speed = 25", "", [](const Settings& s) { return s.speed == 25; }},
        {"fps = 1000", "", [](const Settings& s) { return s.fps == 1000; }},
        {"key.left = A, Left", "", [](const Settings& s) { return s.bindings.keys[0] == std::vector<int>{kScanA, kScanLeft_}; }},
        {"key.quicksave = none", "", [](const Settings& s) { return s.bindings.keys[5].empty(); }},
        {"pad.pause = start, Y", "", [](const Settings& s) { return s.bindings.pads[4] == std::vector<int>{6, 3}; }},
        {"# only a comment", "", [](const Settings& s) { return s.scale == 0; }},
        {"", "", [](const Settings& s) { return s.scale == 0; }},
        {"scale = 17", "line 1: scale is a whole number from 0 to 16, not \"17\"; using 0",
         [](const Settings& s) { return s.scale == 0; }},
        {"speed = 24", "line 1: speed is a whole number from 25 to 100, not \"24\"; using 100",
         [](const Settings& s) { return s.speed == 100; }},
        {"volume = -5", "line 1: volume is a whole number from 0 to 100, not \"-5\"; using 100",
         [](const Settings& s) { return s.volume == 100; }},
        {"fullscreen = maybe", "line 1: fullscreen is yes or no, not \"maybe\"; using no",
         [](const Settings& s) { return !s.fullscreen; }},
        {"scale =", "line 1: scale is a whole number from 0 to 16, not \"\"; using 0",
         [](const Settings& s) { return s.scale == 0; }},
        {"colour = blue", "line 1: unknown setting \"colour\"; ignored", [](const Settings&) { return true; }},
        {"just words", "line 1: expected NAME = VALUE, found \"just words\"; ignored", [](const Settings&) { return true; }},
        {"key.left = Lefft", "line 1: key.left: unknown key \"Lefft\"; using Left, Keypad4",
         [](const Settings& s) { return s.bindings.keys[0] == std::vector<int>{kScanLeft_, kScanKeypad4}; }},
        {"pad.jump = Z", "line 1: pad.jump: unknown pad button \"Z\"; using DpadUp, A",
         [](const Settings& s) { return s.bindings.pads[2] == std::vector<int>{11, 0}; }},
        {"key.fly = F5", "line 1: unknown setting \"key.fly\"; ignored", [](const Settings&) { return true; }},
        {"\xEF\xBB\xBFscale = 3", "", [](const Settings& s) { return s.scale == 3; }},
        // The file's own bytes come back escaped, as in every other message.
        {"colour\x1b[31m = blue", "line 1: unknown setting \"colour\\x1b[31m\"; ignored", [](const Settings&) { return true; }},
        {"fullscreen = ma\0ybe"s, "line 1: fullscreen is yes or no, not \"ma\\x00ybe\"; using no",
         [](const Settings& s) { return !s.fullscreen; }},
        {"volume = \xff\x07", "line 1: volume is a whole number from 0 to 100, not \"\\xff\\x07\"; using 100",
         [](const Settings& s) { return s.volume == 100; }},
        {"key.left = Left\xc2\x9b", "line 1: key.left: unknown key \"Left\\xc2\\x9b\"; using Left, Keypad4",
         [](const Settings&) { return true; }},
        {"\xEF\xBB\xBF", "", [](const Settings& s) { return s.scale == 0; }},
        {"a \xEF\xBB\xBF in the middle", "line 1: expected NAME = VALUE, found \"a \xEF\xBB\xBF in the middle\"; ignored",
         [](const Settings&) { return true; }},
        {"timer = " + std::string(60, 'y'), "line 1: timer is yes or no, not \"" + std::string(40, 'y') + "...\"; using no",
         [](const Settings& s) { return !s.timer; }},
    };
    for (const Case& c : cases) {
        const SettingsRead read = parse_settings(c.text);
        // An empty list becomes "", so good and bad lines go through the same comparison below.
        const std::string warning = read.warnings.empty() ? "" : read.warnings[0];
        EXPECT_EQ(warning, c.warning) << c.text;
        // Only the first warning is compared, so a second one for the same line would go unseen
        // without this bound.
        EXPECT_LE(read.warnings.size(), 1u) << c.text;
        EXPECT_TRUE(c.holds(read.settings)) << c.text;
    }
}

TEST(Settings, WarningsNameTheirLinesAndTheRestStillCounts) {
    const SettingsRead read = parse_settings("scale = 2\nscale = x\n\ntimer = yes\nbogus\n");
    // Fatal on purpose: the lines below index both warnings.
    ASSERT_EQ(read.warnings.size(), 2u);
    EXPECT_EQ(read.warnings[0].substr(0, 7), "line 2:");
    EXPECT_EQ(read.warnings[1].substr(0, 7), "line 5:");
    EXPECT_EQ(read.settings.scale, 2);  // the good line before it, as its warning says
    EXPECT_TRUE(read.settings.timer);
}

// The fallback is the value in force before the bad line, and only without an earlier line is that
// the default. A list is filtered name by name: "Nope, W, Space, Nah" keeps W and Space in their
// order and names both strangers in one warning. If no name in the line is good, the earlier list
// stays, even when it was emptied by "none".
TEST(Settings, ABadValueKeepsTheGoodOneBeforeItAndAListItsGoodKeys) {
    constexpr int kUp = 82, kW = 26, kSpace = 44;
    const struct {
        std::string text;
        std::string warning;  // the last line's
        bool (*holds)(const Settings&);
    } cases[] = {
        {"scale = 2\nscale = 40", "line 2: scale is a whole number from 0 to 16, not \"40\"; using 2",
         [](const Settings& s) { return s.scale == 2; }},
        {"mute = yes\nmute = loud", "line 2: mute is yes or no, not \"loud\"; using yes", [](const Settings& s) { return s.mute; }},
        {"key.jump = Up, NoSuchKey", "line 1: key.jump: unknown key \"NoSuchKey\"; using Up",
         [](const Settings& s) { return s.bindings.keys[static_cast<int>(Action::Jump)] == std::vector<int>{kUp}; }},
        {"key.jump = Nope, W, Space, Nah", "line 1: key.jump: unknown keys \"Nope\", \"Nah\"; using W, Space",
         [](const Settings& s) { return s.bindings.keys[static_cast<int>(Action::Jump)] == std::vector<int>{kW, kSpace}; }},
        {"key.jump = W\nkey.jump = Nope", "line 2: key.jump: unknown key \"Nope\"; using W",
         [](const Settings& s) { return s.bindings.keys[static_cast<int>(Action::Jump)] == std::vector<int>{kW}; }},
        {"pad.jump = B, Paddle", "line 1: pad.jump: unknown pad button \"Paddle\"; using B",
         [](const Settings& s) { return s.bindings.pads[static_cast<int>(Action::Jump)] == std::vector<int>{1}; }},
        {"pad.jump = none\npad.jump = Paddle", "line 2: pad.jump: unknown pad button \"Paddle\"; using none",
         [](const Settings& s) { return s.bindings.pads[static_cast<int>(Action::Jump)].empty(); }},
    };
    for (const auto& c : cases) {
        const SettingsRead read = parse_settings(c.text);
        // Calling back() on an empty vector is undefined, so a missing warning must stop the test
        // here.
        ASSERT_FALSE(read.warnings.empty()) << c.text;
        EXPECT_EQ(read.warnings.back(), c.warning) << c.text;
        EXPECT_TRUE(c.holds(read.settings)) << c.text;
    }
}

// Writes settings out, parses them and writes them again. Comparing the two texts covers each
// setting that settings_text writes, without needing an equality on Settings.
TEST(Settings, WrittenFileReadsBackAsItWasWithACommentOnEverySetting) {
    Settings s;
    s.scale = 4;
    s.mute = true;
    s.speed = 60;
    s.timer = true;
    s.bindings.keys[static_cast<int>(Action::Jump)] = {kScanA, 44};
    // An empty list has to survive the trip too, and not come back as the default buttons.
    s.bindings.pads[static_cast<int>(Action::Rewind)] = {};
    const std::string text = settings_text(s);
    const SettingsRead read = parse_settings(text);
    // The streamed warnings[0] is evaluated only when the check fails, and then the list has at
    // least one entry.
    EXPECT_TRUE(read.warnings.empty()) << read.warnings[0];
    EXPECT_EQ(settings_text(read.settings), text);
    // Walks the text line by line and relies on its ending in a newline: without one, end would be
    // npos and end + 1 would wrap to 0, starting the walk again. A blank line would fail as well,
    // since it holds no '#'.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        EXPECT_NE(line.find('#'), std::string::npos) << line;
        at = end + 1;
    }
}

TEST(Settings, AFileOverItsBoundIsNotReadAtAll) {
    // Ten bytes over the bound, with a good line first: if scale stays 0 below, not even the part
    // inside the bound was used.
    const std::string lines = "scale = 3\n" + std::string(kSettingsMaxBytes, '#');
    const SettingsRead read = parse_settings(lines);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0], "is not read: longer than 1 MiB, the most a settings file may be; using the defaults");
    EXPECT_EQ(read.settings.scale, 0);
    EXPECT_EQ(parse_settings(lines.substr(0, kSettingsMaxBytes)).settings.scale, 3);  // at the bound it reads
}

// Tells a settings file with mistakes in it from some other file. A bad value or an unknown name
// still passes, but one line that has no setting's form makes the whole text fail, as do a NUL
// byte and a size over the bound. An equals sign is not enough: "int x = 3;" is refused.
TEST(Settings, OnlyAFileOfSettingsLinesReadsAsSettings) {
    const struct {
        const char* what;
        std::string text;
        bool settings;
    } cases[] = {
        {"none yet", "", true},
        {"as written", settings_text(Settings{}), true},
        {"a byte-order mark first", "\xEF\xBB\xBF" + settings_text(Settings{}), true},
        {"blanks and comments", "\n  # only words\n\r\n", true},
        {"a typo in a value", "scale = big\nfullscreen=maybe\n", true},
        {"a name we do not know", "colour = blue\n", true},
        {"a line of words", "scale = 3\njust words\n", false},
        {"the shipped level", read_file(ZD_GAME_DIR "/1.pln"), false},
        {"the shipped tune", read_file(ZD_GAME_DIR "/1.sng"), false},
        {"code with an equals sign", "int x = 3;\n", false},
        {"a NUL", "scale = 3\n\0\n"s, false},
        {"a save", "zeltrona save 1\ndata 0123456789abcdef\n", false},
        {"over the bound", std::string(kSettingsMaxBytes + 1, '#'), false},
    };
    // Failures print the short description, as the text itself may be a whole game file or more
    // than the bound's worth of bytes.
    for (const auto& c : cases) EXPECT_EQ(reads_as_settings(c.text), c.settings) << c.what;
}

TEST(Bindings, KeyNamesReadBackAndAnyCaseReads) {
    // Each code from 1 to 299 needs a label that parses back to the same code, or a binding
    // written to the settings file could come back as another key.
    for (int code = 1; code < 300; ++code) {
        // Starts at -1, which is no code in the loop, so a parser that reports success without
        // setting it is caught.
        int back = -1;
        ASSERT_TRUE(key_from_label(key_label(code), back)) << code;
        EXPECT_EQ(back, code) << key_label(code);
    }
    int code = 0;
    EXPECT_TRUE(key_from_label("keypad4", code));
    EXPECT_EQ(code, kScanKeypad4);
    EXPECT_TRUE(key_from_label("f5", code));
    EXPECT_EQ(code, kScanF5);
    EXPECT_FALSE(key_from_label("F25", code));
    EXPECT_FALSE(key_from_label("", code));
    for (int b = 0; b < 40; ++b) {
        int back = -1;
        ASSERT_TRUE(pad_from_label(pad_label(b), back)) << b;
        EXPECT_EQ(back, b);
    }
}

// Actions below kGameActionCount are the game's, and those from there up to kActionCount are the
// host's. Looking up each default host key must lead back to its own action; a key bound twice
// would give another action for one of the two.
TEST(Bindings, DefaultHostKeysTakeNoKeyTheGameReads) {
    const Bindings b = default_bindings();
    for (int host = kGameActionCount; host < kActionCount; ++host) {
        for (int code : b.keys[host]) EXPECT_EQ(action_of_key(b, code), host) << key_label(code);
        for (int code : b.pads[host]) EXPECT_EQ(action_of_pad(b, code), host) << pad_label(code);
    }
    // The game reads the arrows and Esc: their keys are the game's actions.
    for (const char* name : {"Left", "Right", "Up", "Escape", "Keypad4", "Keypad6", "Keypad8"}) {
        int code = 0;
        ASSERT_TRUE(key_from_label(name, code));
        EXPECT_LT(action_of_key(b, code), kGameActionCount) << name;
        // The lower bound matters: a negative result would pass the check above although it names
        // no action.
        EXPECT_GE(action_of_key(b, code), 0) << name;
    }
}

TEST(Bindings, TheWindowGivesTheGameOnlyKeysAScriptCanName) {
    // The counter is an int because a signed char could never reach 128 to end the loop.
    for (int code = -128; code < 128; ++code)
        for (char scan : {char(0), kScanUp, kScanDown, kScanLeft, kScanRight, ';', 'G'}) {
            // The scan is used only when the code is 0; for other codes it is forced to 0, so the
            // inner loop merely repeats the same key.
            const Key key{static_cast<char>(code), code == 0 ? scan : char(0)};
            // Two separate functions must agree: a key can be passed on exactly when key_name has
            // a name for it.
            EXPECT_EQ(script_can_name(key), !key_name(key).empty()) << code << " " << int(scan);
        }
}

TEST(RunFacts, TimerIsFramesOverSeventyToTheNearestHundredth) {
    // Seconds are frames / 70, rounded: 2050 / 70 = 29.2857 gives 29.29, and 69 / 70 = 0.9857
    // gives 0.99. Minutes are not carried into hours, so 70 * 3600 frames read 60:00.00.
    const std::pair<long, const char*> cases[] = {
        {0, "0:00.00"},  {1, "0:00.01"},     {69, "0:00.99"},      {70, "0:01.00"},
        {2050, "0:29.29"}, {4200, "1:00.00"}, {4199, "0:59.99"}, {70 * 3600, "60:00.00"},
    };
    for (const auto& [frames, text] : cases) EXPECT_EQ(format_timer(frames), text) << frames;
}

TEST(RunFacts, HeaderSaysTheTimeAndEveryAssistance) {
    RunFacts f;
    f.frames = 2050;
    f.end = "well done";
    EXPECT_EQ(end_line(f), "well done in 0:29.29, 2050 frames");
    EXPECT_NE(recording_header(f).find("# run: unassisted\n"), std::string::npos);
    EXPECT_NE(recording_header(f).find("# time: well done in 0:29.29, 2050 frames\n"), std::string::npos);
    // The three flags and a speed other than 100 each add a word to the "assisted" list, in the
    // fixed order that the check below spells out.
    f.paused = f.quickloaded = f.rewound = true;
    f.speed = 50;
    EXPECT_NE(recording_header(f).find("# run: assisted (pause, quickload, rewind, speed 50 %)\n"), std::string::npos);
    // A null end means the run was broken off, and the wording changes from "in" to "stopped at".
    f.end = nullptr;
    EXPECT_EQ(end_line(f), "stopped at 0:29.29, 2050 frames");
    // The header is comments a key script skips.
    const KeyScript script = parse_key_script(recording_header(f) + "1 right\n");
    EXPECT_TRUE(script.error.empty()) << script.error;
    // The one key is the appended "1 right", so no header line was taken for a key.
    EXPECT_EQ(script.keys.size(), 1u);
}

// Bytes with a correct checksum after them, as a crafted save has.
std::string with_check(const std::string& body) {
    char check[40];
    // The hash covers the body alone, before the check line is added. The cast makes the argument
    // match %llx whatever integer type fnv1a64 returns.
    std::snprintf(check, sizeof check, "check %016llx\n", static_cast<unsigned long long>(fnv1a64(body)));
    return body + check;
}

// A save must come back unchanged, and each refusal must carry its own reason, since damage, a
// foreign file, another build and other game data are told apart.
TEST(SaveFile, ReadsBackAndRefusesWhatIsNotItsOwn) {
    SaveGame s;
    s.data = 0x1234;
    s.frame = 321;
    // The #after-notes line belongs to the key after it, so the first key must come back with
    // afterNotes 2.
    s.keys = parse_key_script("#after-notes 2\n0 space\n5 right\n9 up\n").keys;
    s.layout = 77;
    // The length is given because the text holds a NUL. That byte and the word "check " inside the
    // snapshot must not make the reader think the data ends there.
    s.snapshot = std::string("snap\0shot check ", 16);
    const std::string bytes = save_bytes(s);
    SaveGame back;
    ASSERT_EQ(read_save(bytes, 0x1234, back), SaveProblem::None);
    EXPECT_EQ(back.frame, 321);
    EXPECT_EQ(back.snapshot, s.snapshot);
    ASSERT_EQ(back.keys.size(), 3u);
    EXPECT_EQ(back.keys[0].afterNotes, 2);
    EXPECT_EQ(back.keys[2].frame, 9);

    SaveGame no_title_key = s;  // its replay would wait on the title for ever
    // Leaves keys at frames 5 and 9 only. save_bytes still gives it a matching checksum, so it is
    // the missing first key that has to be noticed.
    no_title_key.keys.erase(no_title_key.keys.begin());
    std::string flipped = bytes;
    // One changed bit in the middle of the file must be enough for the checksum to refuse it.
    flipped[bytes.size() / 2] ^= 1;
    // A start of the header cut short, such as "zelt" or the first 14 or 15 bytes, counts as
    // damage and not as a foreign file. A different number after "zeltrona save" means another
    // build, but a word there is damage. The last case has a correct checksum and announces 38 for
    // its keys with only three bytes after it, so the reader must check the announced size against
    // what is left.
    const struct {
        std::string bytes;
        std::uint64_t data;
        SaveProblem problem;
    } cases[] = {
        {"", 0x1234, SaveProblem::Damaged},
        {"hello, world\n", 0x1234, SaveProblem::Foreign},
        {"zeltrona save 9\n", 0x1234, SaveProblem::OtherBuild},
        {flipped, 0x1234, SaveProblem::Damaged},
        {bytes.substr(0, bytes.size() - 5), 0x1234, SaveProblem::Damaged},
        {bytes.substr(0, 40), 0x1234, SaveProblem::Damaged},
        {bytes, 0x9999, SaveProblem::OtherData},
        {bytes.substr(0, 14), 0x1234, SaveProblem::Damaged},
        {bytes.substr(0, 15), 0x1234, SaveProblem::Damaged},
        {"zelt", 0x1234, SaveProblem::Damaged},
        {"zeltrona save one\n", 0x1234, SaveProblem::Damaged},
        {std::string(kSaveMaxBytes + 1, 'z'), 0x1234, SaveProblem::TooBig},
        {save_bytes(no_title_key), 0x1234, SaveProblem::Damaged},
        {with_check("zeltrona save 1\ndata 0000000000001234\nframe 40\nkeys 38\n0 s"), 0x1234, SaveProblem::Damaged},
    };
    for (const auto& c : cases) EXPECT_EQ(read_save(c.bytes, c.data, back), c.problem) << c.bytes.substr(0, 20);
}

// save_claims judges a game before it is written, and read_save must apply the same bounds to a
// file. save_bytes itself refuses nothing here, which lets the test build saves that are too long.
TEST(SaveFile, AGamePastTheBoundsIsNeitherSavedNorRead) {
    SaveGame s;
    s.keys = parse_key_script("0 space\n").keys;
    EXPECT_EQ(save_claims(s), SaveProblem::None);
    // The bound itself is still allowed; one frame more is not.
    s.frame = kSaveFramesMax;
    EXPECT_EQ(save_claims(s), SaveProblem::None);
    SaveGame back;
    EXPECT_EQ(read_save(save_bytes(s), 0, back), SaveProblem::None);
    s.frame = kSaveFramesMax + 1;
    EXPECT_EQ(save_claims(s), SaveProblem::TooLong);
    EXPECT_EQ(read_save(save_bytes(s), 0, back), SaveProblem::TooLong);
    EXPECT_STREQ(save_bound_text(SaveProblem::TooLong), "over 4 hours of play");
    // Back to a short game, so that the number of keys is the only bound broken next.
    s.frame = 1;
    s.keys.assign(kSaveKeysMax + 1, ScriptKey{1, Key{'x', 0}, 0});
    EXPECT_EQ(save_claims(s), SaveProblem::TooManyKeys);
    EXPECT_EQ(read_save(save_bytes(s), 0, back), SaveProblem::TooManyKeys);
    // The most keys in their longest form still make a file under the bound.
    s.frame = kSaveFramesMax;
    s.keys.assign(kSaveKeysMax, ScriptKey{kSaveFramesMax, Key{0, kScanRight}, 0});
    // The first key goes back to frame 0, because a save without its opening key is refused as
    // damaged.
    s.keys.front().frame = 0;
    s.snapshot.assign(1u << 20, 's');
    EXPECT_EQ(read_save(save_bytes(s), 0, back), SaveProblem::None);
    // Every message fits the line over the picture.
    for (int p = 0; p <= static_cast<int>(SaveProblem::TooBig); ++p)
        EXPECT_LE(std::string(save_problem_text(static_cast<SaveProblem>(p))).size(), 40u) << p;
}

TEST(SaveFile, ASnapshotsBytesAreTheGamesMembersAlone) {
    // Built over memory that held other bytes: padding never reaches them.
    alignas(Snapshot) static unsigned char zeros[sizeof(Snapshot)], ones[sizeof(Snapshot)];
    // Must come before the placement new below: the object is built over these bytes, and its
    // padding may keep them, while the other buffer is static and starts as zeros.
    std::memset(ones, 0xFF, sizeof ones);
    Snapshot* a = new (zeros) Snapshot{};
    Snapshot* b = new (ones) Snapshot{};
    b->machine.tones[0] = Tone{440, 3, 12.5};  // the host's time, left out
    b->machine.toneCount = 1;
    // The tones, their count and this clock are the host's; all three now differ between a and b,
    // yet the bytes below must be equal.
    b->virtualHost.clock = 99;
    EXPECT_EQ(snapshot_bytes(*a), snapshot_bytes(*b));
    // Guards against the opposite mistake: leaving out too much would also make the check above
    // pass.
    b->machine.keys[14].scan = 1;  // the game's, kept
    EXPECT_NE(snapshot_bytes(*a), snapshot_bytes(*b));
    // Objects built by placement new are not destroyed on their own, and their static buffers must
    // not be deleted, so the destructors are called by hand.
    a->~Snapshot();
    b->~Snapshot();
}

}  // namespace
