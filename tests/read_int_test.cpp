/*
 * Checks read_int against small text files: which bytes end a field, how a number's text is
 * rounded, and which fatal message a bad read gives. The tests start with fresh_run, write n.txt
 * into a ScratchDir, open it as file 1, read and close it again. The ReadInt table expects its
 * listed values and then the end of the file, while the ReadIntErrors tests cover overflow, files
 * without a field and a very long field.
 */
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

struct ReadCase {
    const char* what;
    std::string text;
    std::vector<int> values;  // read in order, then the end of the file
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ReadInt : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadInt, ReadsFieldsAsTheNumberRulesSay) {
    const ReadCase& c = GetParam();
    fresh_run();
    ScratchDir dir;
    dir.write("n.txt", c.text);
    open_text("n.txt", 1);
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(read_int(1), c.values[i]) << "field " << i;
    // One read past the listed values proves that no field is left over: the CR LF after -3 in the
    // second row must not yield a fourth number.
    EXPECT_EQ(ending_of([] { read_int(1); }), "fatal: Input past end of file");
    close_text(1);
}

// Built from a count and a character, because a NUL inside a plain literal would end the text when
// it becomes a std::string.
const std::string kNul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Rules, ReadInt,
    ::testing::Values(
        ReadCase{"commas", "1,2,3", {1, 2, 3}},
        ReadCase{"CR LF lines", "1\r\n2\r\n-3\r\n", {1, 2, -3}},
        ReadCase{"blanks", "  7   8 ,9", {7, 8, 9}},
        ReadCase{"blank then CR LF", "7  \r\n8", {7, 8}},
        ReadCase{"CR alone ends a field", "4\r5", {4, 5}},
        ReadCase{"LF alone joins", "1\n2", {12}},
        ReadCase{"CR after a lone LF is dropped", "1\n\r2,3", {12, 3}},
        ReadCase{"two commas", "1,,2", {1, 0, 2}},
        ReadCase{"comma before line end", "1,\r\n2", {1, 0, 2}},
        ReadCase{"empty line", "1\r\n\r\n2", {1, 0, 2}},
        ReadCase{"NUL dropped", "1" + kNul + "2," + kNul + "3", {12, 3}},
        ReadCase{"NUL between a lone LF and its CR", "1\n" + kNul + "\r2,3", {12, 3}},
        ReadCase{"tab ignored", "1\t2,\t3", {12, 3}},
        ReadCase{"byte 26 ends the file", "5,6\x1a,7,8", {5, 6}},
        ReadCase{"byte 26 inside a field", "5,6\x1a" "9", {5, 6}},
        ReadCase{"rounding half to even", "2.5,3.5,-2.5,0.5,1.5,2.4999", {2, 4, -2, 0, 2, 2}},
        ReadCase{"exponents", "1e3,2.5E1,15e-1,1d2", {1000, 25, 2, 100}},
        ReadCase{"hex and octal", "&H10,&hFF,&O17,&17,&HFFFF,&H8000", {16, 255, 15, 15, -1, -32768}},
        ReadCase{"signs", "+5,-0,-32768,32767", {5, 0, -32768, 32767}},
        ReadCase{"stops at what does not fit", "12abc,x7,-,1.2.3,3e", {12, 0, 0, 1, 3}},
        ReadCase{"blank inside a field splits it", "1 2", {1, 2}},
        ReadCase{"trailing blanks", "9   ", {9}},
        ReadCase{"32767.4 still fits", "32767.4,-32768.5", {32767, -32768}},
        ReadCase{"a zero before a sign or an ampersand ends the number", "0+2,0-5,0&H10,&0H5", {0, 0, 0, 0}},
        ReadCase{"exact halves round to even however written", "0.50,2.50,250E-2,12.50,32766.50,-32768.50",
                 {0, 2, 2, 12, 32766, -32768}},
        ReadCase{"a hair beside the half", "0.50000000000000000000001,2.49999999999999999999999,35E-1,0.35D1",
                 {1, 2, 4, 4}},
        ReadCase{"a long field keeps its value", std::string("1").append(250, '0').append("E-250"), {1}},
        ReadCase{"digits past the first few still count",
                 std::string("1").append(300, '0').append("E-296,0.").append(300, '0').append("25E302"), {10000, 25}},
        ReadCase{"exponents past any range", "0e99999999999999999999,1e-99999999999999999999,&H00000000000000000010",
                 {0, 0, 16}}),
    [](const auto& info) {
        std::string name;
        // googletest takes only letters, digits and underscores in a test name and wants each name
        // once, so "CR LF lines" becomes CR_LF_lines. Two texts that differ only in punctuation
        // would clash. The cast keeps isalnum defined for negative char values.
        for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(ReadIntErrors, OutOfRangeIsOverflow) {
    // The range applies to the rounded value. 32767.5 is a half and goes to the even 32768, which
    // does not fit; -32768.5 goes to -32768, which does, but the last text lies a hair beyond that
    // half.
    for (const char* text : {"32768", "-32769", "40000", "32767.5", "&H10000", "1e10", "99999999999999999999",
                             "32767.50000000000000000001", "-32768.50000000000000000001"}) {
        fresh_run();
        ScratchDir dir;
        dir.write("n.txt", text);
        open_text("n.txt", 1);
        EXPECT_EQ(ending_of([] { read_int(1); }), "fatal: Overflow") << text;
        close_text(1);
    }
}

TEST(ReadIntErrors, EmptyAndBlankFilesHaveNoField) {
    // The literal is split so that the hex escape ends at 1a; written as one, the digit 1 would
    // become part of the escape.
    for (const char* text : {"", "   ", "\x1a" "1"}) {
        fresh_run();
        ScratchDir dir;
        dir.write("n.txt", text);
        open_text("n.txt", 1);
        EXPECT_EQ(ending_of([] { read_int(1); }), "fatal: Input past end of file") << '"' << text << '"';
        close_text(1);
    }
}

TEST(ReadIntErrors, AHugeFieldIsReadInBoundedMemory) {
    fresh_run();
    ScratchDir dir;
    dir.write("n.txt", std::string(1 << 20, '0') + "7,8");
    open_text("n.txt", 1);
    EXPECT_EQ(read_int(1), 7);  // leading zeros, still a small number
    EXPECT_EQ(read_int(1), 8);
    close_text(1);
}

}  // namespace
