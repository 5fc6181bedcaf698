// Library texts as well-formed UTF-8: each byte that belongs to no
// well-formed sequence becomes U+FFFD on its own.
#include "../commands/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

struct Bytes {
    const char *name;
    std::string in;
    std::string out;
};

TEST(Utf8Text, EachBadByteBecomesOneReplacement) {
    const std::vector<Bytes> cases = {
        {"ASCII", "LAB-NORTH", "LAB-NORTH"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"Latin-1 e acute", "caf\xE9", "caf" + R},
        {"stray continuation",
         "a\x80"
         "b",
         "a" + R + "b"},
        {"cut before the end", "a\xE2\x82", "a" + R + R},
        {"cut by ASCII",
         "\xE2\x82"
         "A",
         R + R + "A"},
        {"overlong two", "\xC0\xAF", R + R},
        {"overlong three", "\xE0\x80\xAF", R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"never in UTF-8", "\xF5\xFE\xFF", R + R + R},
        {"C1 control as UTF-8 stays", "\xC2\x9B", "\xC2\x9B"},
        {"controls stay", "\x1b[2J\t", "\x1b[2J\t"},
        {"a NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Bytes &c : cases) EXPECT_EQ(utf8Text(c.in.data(), c.in.size()), c.out) << c.name;
}

TEST(Utf8Text, ATextEntryEndsAtItsNulOrItsSize) {
    // The entry is exactly as big as the array's, with bytes beyond it that
    // must never be read into the text.
    const char withNul[8] = {'1', '.', '0', '4', '\0', 'X', 'X', 'X'};
    const char full[8] = {'1', '.', '0', '4', '5', '6', 'Y', 'Y'};
    EXPECT_EQ(entryText(withNul, 6), "1.04");
    EXPECT_EQ(entryText(full, 6), "1.0456");
    EXPECT_EQ(entryText(full, 0), "");
}

TEST(JsonLine, OneLineOfPrintableAscii) {
    nlohmann::ordered_json value = {{"name", "caf\xC3\xA9\n\x1b"}, {"count", 3}};
    std::string line = jsonLine(value);
    for (char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
    EXPECT_EQ(nlohmann::ordered_json::parse(line), value);
}

} // namespace
