// Library and device texts made harmless: control characters in every form
// a terminal may act on, and text that must stay, under both ways a
// terminal takes a lone byte 0x80 to 0x9F.
#include "../common/harmless_text.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The buffer is one byte larger than outSize and prefilled with 'Z', so any write past outSize
// shows up as a changed last byte. The returned count must point at the NUL.
std::string harmless(RawC1 rawC1, const std::string &in, int outSize) {
    std::vector<char> out((size_t)outSize + 1, 'Z');
    int n = harmlessTextFor(rawC1, in.data(), (int)in.size(), out.data(), outSize);
    EXPECT_EQ(out[(size_t)n], '\0');
    EXPECT_EQ(out[(size_t)outSize], 'Z') << "written past out";
    return std::string(out.data(), (size_t)n);
}

// All 32 bytes from 0x80 to 0x9F, each standing alone.
std::string allLoneC1Bytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0x9F; b++) bytes += (char)b;
    return bytes;
}

struct HarmlessCase {
    const char *name;
    std::string in;
    std::string posix;   // RAW_C1_IS_CONTROL
    std::string windows; // RAW_C1_IS_LETTER
    int outSize;
};

// C0 controls and DEL always become '?'. A C1 control encoded as two UTF-8 bytes becomes a single
// '?' in both modes. Lone bytes 0x80 to 0x9F become '?' only in POSIX mode. Valid sequences and
// Latin-1 bytes from 0xA0 up stay. An invalid lead byte stays, but the bytes in range that follow
// it are replaced. The input ends at its size or at its first NUL, and a sequence that does not
// fit into out is cut.
TEST(HarmlessText, ControlsInEveryFormAndTextThatStays) {
    const std::string C1 = allLoneC1Bytes();
    const std::vector<HarmlessCase> cases = {
        {"plain", "1.04", "1.04", "1.04", 64},
        {"C0 controls and DEL", "a\x1b[2J\x07\x7f", "a?[2J??", "a?[2J??", 64},
        {"C1 controls as UTF-8", "a\xc2\x9b" "2J\xc2\x85", "a?2J?", "a?2J?", 64},
        {"a lone CSI byte", "a\x9b" "2J", "a?2J", "a\x9b" "2J", 64},
        {"every lone byte 0x80 to 0x9F", C1, std::string(32, '?'), C1, 64},
        {"a lone byte after text", "x\x85y", "x?y", "x\x85y", 64},
        {"e acute as UTF-8", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", 64},
        {"euro sign: its 0x82 continues a sequence", "\xe2\x82\xac" "5", "\xe2\x82\xac" "5",
         "\xe2\x82\xac" "5", 64},
        {"four bytes, three of them 0x80 to 0x9F", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80",
         "\xf0\x9f\x98\x80", 64},
        {"the first three-byte character", "\xe0\xa0\x80", "\xe0\xa0\x80", "\xe0\xa0\x80", 64},
        {"the last character", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", 64},
        {"a no-break space as UTF-8", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0", 64},
        {"Latin-1 text", "\xe9t\xe9 \xa0\xff", "\xe9t\xe9 \xa0\xff", "\xe9t\xe9 \xa0\xff", 64},
        {"ESC in an overlong form", "\xc0\x9b", "\xc0?", "\xc0\x9b", 64},
        {"CSI in an overlong three-byte form", "\xe0\x80\x9b", "\xe0??", "\xe0\x80\x9b", 64},
        {"a surrogate", "\xed\xa0\x80", "\xed\xa0?", "\xed\xa0\x80", 64},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xf4???", "\xf4\x90\x80\x80", 64},
        {"a five-byte lead", "\xf8\x88\x80\x80\x80", "\xf8????", "\xf8\x88\x80\x80\x80", 64},
        {"a sequence cut by the text's end", "1.0\xe2\x82", "1.0\xe2?", "1.0\xe2\x82", 64},
        {"a sequence cut by a NUL", std::string("\xe2\x82\0\xac", 4), "\xe2?", "\xe2\x82", 64},
        {"a sequence that does not fit into out", "ab\xe2\x82\xac", "ab\xe2?", "ab\xe2\x82", 5},
        {"four bytes with room for three", "\xf0\x9f\x98\x80", "\xf0??", "\xf0\x9f\x98", 4},
        {"a C1 pair across the cut", "ab\xc2\x9b", "ab?", "ab?", 4},
        {"a lead byte at the end", "1.0\xc2", "1.0?", "1.0?", 64},
    };
    // Every case runs under both modes, whatever the platform running the test.
    for (const HarmlessCase &c : cases) {
        EXPECT_EQ(harmless(RAW_C1_IS_CONTROL, c.in, c.outSize), c.posix) << c.name;
        EXPECT_EQ(harmless(RAW_C1_IS_LETTER, c.in, c.outSize), c.windows) << c.name;
    }
}

// Decodes a valid UTF-8 sequence at text[i], independently of the code:
// its length, or 0. The code point must need all its bytes, and be no
// surrogate and at most U+10FFFF.
size_t validSequence(const std::string &text, size_t i) {
    unsigned char lead = (unsigned char)text[i];
    // Lead bytes below 0xC0, the continuation bytes among them, give length 0 and so start no
    // valid sequence.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead >= 0xF8 || i + length > text.size()) return 0;
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    unsigned long point = lead & (0x7F >> length);
    for (size_t k = 1; k < length; k++) {
        unsigned char c = (unsigned char)text[i + k];
        if ((c & 0xC0) != 0x80) return 0;
        point = point << 6 | (c & 0x3F);
    }
    // The smallest code point each length may carry, which rejects overlong forms. For example,
    // any two-byte form with lead 0xC0 decodes to at most 0x3F, below 0x80.
    const unsigned long least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

// On POSIX, whatever comes in: every byte 0x80 to 0x9F that goes out is
// inside a valid sequence, and no such sequence is a C1 control.
TEST(HarmlessText, NoC1ControlGoesOutInAnyFormOnPosix) {
    // 23 bytes, so the loops below try 23 to the power of 4, that is 279841, four-byte inputs.
    const unsigned char bytes[] = {0x00, 0x1B, 0x41, 0x80, 0x8F, 0x90, 0x9B, 0x9F, 0xA0, 0xBF,
                                   0xC0, 0xC1, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0,
                                   0xF4, 0xF5, 0xFF};
    const size_t count = sizeof bytes;
    for (size_t a = 0; a < count; a++)
        for (size_t b = 0; b < count; b++)
            for (size_t c = 0; c < count; c++)
                for (size_t d = 0; d < count; d++) {
                    const char in[4] = {(char)bytes[a], (char)bytes[b], (char)bytes[c],
                                        (char)bytes[d]};
                    std::string input(in, 4);
                    // An out size of 8 leaves room for all four input bytes, so no case is cut
                    // short by the buffer.
                    std::string out = harmless(RAW_C1_IS_CONTROL, input, 8);
                    for (size_t i = 0; i < out.size(); i++) {
                        unsigned char u = (unsigned char)out[i];
                        // No byte below 32 and no DEL may go out; this excludes NUL too.
                        ASSERT_TRUE(u >= 32 && u != 127) << testing::PrintToString(input);
                        size_t length = validSequence(out, i);
                        // A valid two-byte sequence with lead 0xC2 and a second byte below 0xA0
                        // encodes a C1 control, so it must never appear.
                        ASSERT_FALSE(length == 2 && u == 0xC2 && (unsigned char)out[i + 1] < 0xA0)
                            << testing::PrintToString(input);
                        // Skips the rest of a valid sequence. Any byte outside one must lie
                        // outside 0x80 to 0x9F.
                        if (length > 0) i += length - 1;
                        else ASSERT_FALSE(u >= 0x80 && u <= 0x9F) << testing::PrintToString(input);
                    }
                }
}

// harmlessText and harmlessChar use the mode of the platform being built, and loneC1Shown gives
// the expected result for each platform. Escape always becomes '?', and 0xA0 always stays.
TEST(HarmlessText, ThisPlatformsTerminal) {
    char out[8];
    harmlessText("a\x9b" "b", 3, out, sizeof out);
    EXPECT_EQ(std::string(out), "a" + loneC1Shown('\x9b') + "b");
    EXPECT_EQ(std::string(1, harmlessChar('\x9b')), loneC1Shown('\x9b'));
    EXPECT_EQ(harmlessChar('\x1b'), '?');
    EXPECT_EQ(harmlessChar('\xa0'), '\xa0');
}

} // namespace
