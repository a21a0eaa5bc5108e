// Text echoed into a message: a terminal gets no control character from a
// file or the command line, and no screenful of it.
#include <gtest/gtest.h>

#include "run/run_files.h"

namespace {

TEST(Shown, EscapesControlsAndBrokenUtf8AndCutsLongText) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"right", "right"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"tab\there\r\n", "tab\\there\\r\\n"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},              // UTF-8 as it is
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},           // a C1 control, two bytes in UTF-8
        {"\xff\xfe", "\\xff\\xfe"},                  // not UTF-8
        {"\xe2\x82", "\\xe2\\x82"},                  // a character cut short
        {"\x7f", "\\x7f"},
        {"a\\x1b", "a\\\\x1b"},                      // a backslash of its own is told apart
        {std::string(61, 'a'), std::string(60, 'a') + "..."},
        {std::string(60, 'a'), std::string(60, 'a')},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.shown) << c.shown;
    // The cut counts characters as shown, an escape as one.
    std::string tenEscapes;
    for (int i = 0; i < 10; ++i) tenEscapes += "\\x1b";
    EXPECT_EQ(shown(std::string(30, '\x1b'), 10), tenEscapes + "...");
}

}  // namespace
