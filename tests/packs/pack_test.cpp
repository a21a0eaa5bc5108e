// Level packs in the process: the manifest, the names a pack may hold, its
// zip through libzip, the script of several levels and the end lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game_file_names.h"
#include "player/pack_play.h"
#include "run/level_script.h"
#include "run/pack.h"
#include "raw_zip.h"

namespace {

const std::string kHead = "name: Hills\nauthor: A. Maker\nlicence: CC0-1.0\n";

TEST(Manifest, ReadsItsFieldsAndLevelsInOrder) {
    Manifest m;
    // Seven lines are accepted before the refusal: a byte order mark and comment, the three fields
    // of kHead, a blank line and two levels. The eighth fails because "license" fills the same
    // field as "licence", and the message quotes the spelling found there.
    ASSERT_EQ(parse_manifest("\xEF\xBB\xBF# made by hand\r\n" + kHead + "\nlevel: . The first hill\nlevel: two/  Up  \nlicense: x\n", m),
              "line 8: license is given twice");
    // m is used again after the refusal above. Finding exactly two levels afterwards shows that a
    // failed parse leaves none behind in the next result.
    ASSERT_EQ(parse_manifest(kHead + "level: . The first hill\r\nlevel:  more/two/  Up and down \n", m), "");
    EXPECT_EQ(m.name, "Hills");
    EXPECT_EQ(m.author, "A. Maker");
    EXPECT_EQ(m.licence, "CC0-1.0");
    ASSERT_EQ(m.levels.size(), 2u);
    EXPECT_EQ(m.levels[0].folder, ".");
    EXPECT_EQ(m.levels[0].title, "The first hill");
    // The slash at the end of a folder is dropped and the spaces around a title are trimmed, so
    // "more/two/" and "more/two" name one folder.
    EXPECT_EQ(m.levels[1].folder, "more/two");
    EXPECT_EQ(m.levels[1].title, "Up and down");
    Manifest again;
    // The writer and the parser must agree: the text made from m parses without error, and writing
    // the result again gives the same text.
    ASSERT_EQ(parse_manifest(manifest_text(m), again), "");
    EXPECT_EQ(manifest_text(again), manifest_text(m));
}

TEST(Manifest, RefusesWithTheLineAndTheReason) {
    struct Row {
        const char* name;
        std::string text;
        std::string error;
    };
    // Faults tied to one line carry its number, while text that is not UTF-8 or lacks a required
    // field is refused as a whole, without one. The binary row gives its length, 6, because its
    // zero bytes would otherwise end the string early. In the twice row, "a" and "a/" count as the
    // same folder. Quoted text is escaped, so one backslash in a folder shows as two in the
    // message.
    const Row rows[] = {
        {"not_utf8", kHead + "level: . \xC3\x28\n", "is not text (UTF-8 without control characters)"},
        {"a_control_character", kHead + "level: . a\x1b[2Jb\n", "is not text (UTF-8 without control characters)"},
        {"binary", std::string("PK\x03\x04\0\0", 6), "is not text (UTF-8 without control characters)"},
        {"no_colon", kHead + "level . x\n", "line 4: expected NAME: VALUE, found \"level . x\""},
        {"unknown_field", kHead + "levels: . x\n", "line 4: unknown field \"levels\" (name, author, licence, level)"},
        {"empty_value", "name:\n", "line 1: name has no value"},
        {"no_title", kHead + "level: two\n", "line 4: level two has no title (level: FOLDER TITLE)"},
        {"climbing_folder", kHead + "level: ../x Out\n", "line 4: the level folder \"../x\" is not a plain name inside the pack"},
        {"absolute_folder", kHead + "level: /etc Out\n", "line 4: the level folder \"/etc\" is not a plain name inside the pack"},
        {"a_dot_inside", kHead + "level: a/./b Out\n", "line 4: the level folder \"a/./b\" is not a plain name inside the pack"},
        {"backslash", kHead + "level: a\\b Out\n", "line 4: the level folder \"a\\\\b\" is not a plain name inside the pack"},
        {"twice", kHead + "level: a One\nlevel: a/ Two\n", "line 5: level a is named twice"},
        {"no_name", "author: a\nlicence: b\nlevel: . x\n", "gives no name (name: ...)"},
        {"no_author", "name: a\nlicence: b\nlevel: . x\n", "gives no author (author: ...)"},
        {"no_licence", "name: a\nauthor: b\nlevel: . x\n", "gives no licence (licence: ...)"},
        {"no_level", kHead, "names no level (level: FOLDER TITLE)"},
        {"long_line", kHead + "level: . " + std::string(1100, 'x') + "\n", "line 4: longer than 1024 characters"},
    };
    for (const Row& r : rows) {
        Manifest m;
        EXPECT_EQ(parse_manifest(r.text, m), r.error) << r.name;
    }
    std::string many = kHead;
    for (int i = 0; i <= kPackLevelsMax; ++i) many += "level: l" + std::to_string(i) + " L\n";
    Manifest m;
    EXPECT_EQ(parse_manifest(many, m), "line " + std::to_string(4 + kPackLevelsMax) + ": more than 999 levels");
}

TEST(PackNames, OnlyPlainNamesStayInsideThePack) {
    for (const char* good : {"1.pln", "two/1.pln", "a b/c", "\xC3\xA9t\xC3\xA9/1.obj"}) EXPECT_TRUE(plain_entry_name(good)) << good;
    // A slash at the end is refused here, though a manifest may write a level folder that way.
    for (const char* bad : {"", "/1.pln", "../1.pln", "a/../../b", "a//b", "./a", "a/", "C:/x", "a\\b", "a\nb"})
        EXPECT_FALSE(plain_entry_name(bad)) << bad;
}

TEST(PackZip, MadeTheSameEachTimeAndReadBack) {
    // The 5000 equal digits make the size check below mean something: stored as they are, they
    // could not fit under 1000 bytes.
    HeldFiles files{{"pack.txt", kHead + "level: . One\n"}, {"2/1.pln", std::string(5000, '7')}, {"1.sng", "abc"}};
    std::string a, b;
    ASSERT_EQ(make_zip(files, a), "");
    ASSERT_EQ(make_zip(files, b), "");
    EXPECT_EQ(a, b) << "the same files make the same zip";
    EXPECT_LT(a.size(), 1000u) << "compressed";
    HeldFiles back;
    ASSERT_EQ(read_zip(a, back), "");
    EXPECT_EQ(back, files);
}

TEST(PackZip, RefusesWhatNoPackHolds) {
    struct Row {
        const char* name;
        std::string zip;
        std::string error;
    };
    std::vector<RawEntry> many;
    // The loop runs to kPackMaxEntries inclusive, which gives 4097 entries, one more than a pack
    // may hold.
    for (std::size_t i = 0; i <= kPackMaxEntries; ++i) many.push_back({std::to_string(i), ""});
    std::string cut = raw_zip({{"1.pln", "1,2,3"}});
    // The end record raw_zip writes is 22 bytes long, so cutting 30 removes it and the last 8
    // bytes of the central directory. Without that record libzip finds no archive.
    cut.resize(cut.size() - 30);
    // Text after "a damaged zip:" tells of damage in the archive itself; the other messages state
    // the pack's own rules. A link is known by its Unix mode, not by its name or bytes. The
    // lying_size row claims 3 bytes for an entry of 5 while its checksum covers all 5, so reading
    // 3 gives a CRC error. In file_and_folder, "a/b" needs "a" to be a folder, but "a" is already
    // a file.
    const Row rows[] = {
        {"climbing", raw_zip({{"../1.pln", "x"}}), "entry \"../1.pln\" climbs out of the pack or is not a plain name"},
        {"absolute", raw_zip({{"/etc/passwd", "x"}}), "entry \"/etc/passwd\" climbs out of the pack or is not a plain name"},
        {"a_link", raw_zip({{"1.pln", "/etc/passwd", 0120777}}), "entry \"1.pln\" is a link"},
        {"twice", raw_zip({{"a", "1"}, {"a", "2"}}), "a damaged zip: File already exists"},
        {"file_and_folder", raw_zip({{"a", "1"}, {"a/b", "2"}}), "entry \"a\" is a file and a folder"},
        {"too_many", raw_zip(many), "a zip of 4097 entries, more than the 4096 a pack may hold"},
        {"lying_size", raw_zip({{"1.pln", "1,2,3", 0100644, 3}}), "a damaged zip: entry \"1.pln\": CRC error"},
        {"cut_short", cut, "a damaged zip: Not a zip archive"},
        {"not_a_zip", "hello", "a damaged zip: Not a zip archive"},
    };
    for (const Row& r : rows) {
        HeldFiles out;
        EXPECT_EQ(read_zip(r.zip, out), r.error) << r.name;
        // A refused zip must hand over nothing, not even entries that came before the bad one.
        EXPECT_TRUE(out.empty()) << r.name;
    }
    // A few kilobytes that would expand past the bound.
    std::string bomb;
    // make_zip does not apply the size bound, so it can build this pack of one byte too many;
    // read_zip is what refuses it.
    ASSERT_EQ(make_zip({{"big", std::string(kPackMaxBytes + 1, '\0')}}, bomb), "");
    HeldFiles out;
    EXPECT_EQ(read_zip(bomb, out), "a zip expanding past 16 MiB, the most a pack may hold");
}

TEST(LevelScript, MarksSplitTheKeysByLevel) {
    // Frames count from each mark, so level 3 may start at frame 2 although level 1 reached frame
    // 5. Comments are allowed before the first mark and inside a level.
    const LevelScripts s = split_level_script("# header\n#level 1\n0 space\n5 right\n#level 3\n# data: x\n2 left\n");
    ASSERT_EQ(s.error, "");
    ASSERT_TRUE(s.marked);
    // Level 2 has no mark but still takes a place, with no keys, so a level's number keeps
    // matching its position.
    ASSERT_EQ(s.levels.size(), 3u);
    EXPECT_EQ(level_keys(s, 1).keys.size(), 2u);
    EXPECT_EQ(level_keys(s, 2).keys.size(), 0u);
    ASSERT_EQ(level_keys(s, 3).keys.size(), 1u);
    EXPECT_EQ(level_keys(s, 3).keys[0].frame, 2);
    // A level past the last mark gets an empty script, not an error.
    EXPECT_EQ(level_keys(s, 4).keys.size(), 0u);
    // Without marks, the script is whichever level's is played; "#level" and other words is a comment.
    const LevelScripts plain = split_level_script("#level of the sea\n3 up\n");
    ASSERT_EQ(plain.error, "");
    EXPECT_FALSE(plain.marked);
    EXPECT_EQ(level_keys(plain, 7).keys.size(), 1u);
}

TEST(LevelScript, RefusesWithTheLineOfTheWholeScript) {
    const std::pair<const char*, const char*> rows[] = {
        {"1 right\n#level 1\n", "keys come before the first #level line"},
        {"#level 2\n#level 1\n", "line 2: #level 1 comes after level 2; the levels go up"},
        {"#level 1\n#level 1\n", "line 2: #level 1 comes after level 1; the levels go up"},
        {"#level 0\n", "line 1: expected \"#level N\", N from 1 to 9999"},
        {"#level 1\n5 right\n#level 2\n\n9 jump\n", "line 5: unknown key \"jump\""},
        {"#level 1\n5 right\n3 left\n", "line 3: frame 3 comes before frame 5"},
    };
    for (const auto& [text, error] : rows) EXPECT_EQ(split_level_script(text).error, error) << text;
}

TEST(PackEnd, OneLineALevelThenThePack) {
    Pack p;
    p.hasManifest = true;
    p.manifest.name = "Hills";
    p.manifest.levels = {{".", "One"}, {"2", "Two"}};
    // The pack's data must hold as many levels as its manifest names.
    p.data.levels.resize(2);
    // Times follow from frames at 70 a second: 2050 / 70 = 29.2857, shown as 0:29.29. The pack
    // line adds up the frames, 2050 + 70 = 2120, which gives 0:30.29.
    EXPECT_EQ(pack_end_text(p, {{1, "well done", 2050}, {2, "well done", 70}}),
              "level 1 \"One\": well done in 0:29.29, 2050 frames\n"
              "level 2 \"Two\": well done in 0:01.00, 70 frames\n"
              "pack \"Hills\" done in 0:30.29, 2120 frames\n");
    // An ending other than "well done" names the level the pack stopped at, and its frames still
    // count: 2051 / 70 = 29.30 seconds. A single frame is written without the plural s.
    EXPECT_EQ(pack_end_text(p, {{1, "well done", 2050}, {2, "game over", 1}}),
              "level 1 \"One\": well done in 0:29.29, 2050 frames\n"
              "level 2 \"Two\": game over in 0:00.01, 1 frame\n"
              "pack \"Hills\": game over at level 2 in 0:29.30, 2051 frames\n");
    // A null ending means the level was stopped before it ended. A run may also begin at level 2;
    // level 1 then gets no line and adds nothing to the total.
    EXPECT_EQ(pack_end_text(p, {{2, nullptr, 1000}}),
              "level 2 \"Two\": stopped at 0:14.29, 1000 frames\npack \"Hills\": stopped at level 2 in 0:14.29, 1000 frames\n");
}

}  // namespace
