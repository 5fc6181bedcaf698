// Typed lines: edited on a terminal, taken from a file or pipe, and
// readInput's steps around them.
#include "../platform/console.h"
#include "../terminal/line_editor.h"
#include "key_bytes.h"
#include "scripted_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using keybytes::ByteScript;
using keybytes::bytesOf;
using keybytes::readerFor;

// ---- typed lines on a terminal ----

std::string echoed;
// Collects every byte editLine echoes so a test can compare the whole echo; it keeps growing
// across calls, so tests that check it clear it first.
void keepEcho(const char *text, int len) { echoed.append(text, (size_t)len); }

// One editLine result: its return value, the buffer read as a C string (empty when the count is
// negative), and the end-of-input flag.
struct Typed {
    int count;
    std::string stored;
    bool ended;
};

// Runs editLine once over a buffer of size bytes filled with '@'. Keys come from typing or, when
// shared is given, from that reader, and then typing is not read at all. The '@' checks show that
// editLine leaves buf[size-1] and the byte past the buffer untouched.
Typed typeLine(const std::string &typing, int size, KeyReader *shared = nullptr) {
    ByteScript script{bytesOf(typing)};
    KeyReader own = readerFor(script);
    KeyReader &reader = shared ? *shared : own;
    char buf[64];
    memset(buf, '@', sizeof buf);
    bool ended = false;
    int count = editLine(keysOf(reader), keepEcho, buf, size, &ended);
    EXPECT_EQ(buf[size - 1], '@') << "wrote into the last two bytes";
    EXPECT_EQ(buf[size], '@') << "wrote past the buffer";
    // A negative count leaves no line in buf, so buf is not read as a string.
    return Typed{count, count < 0 ? std::string() : std::string(buf), ended};
}

struct CountCase {
    int size;
    std::string typed; // what is typed before Enter
    int count;
    std::string stored;
};

// Cycles a to z so the point where a long line was cut shows in the stored text.
std::string chars(int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += (char)('a' + i % 26);
    return text;
}

// The cases show a capacity of size - 3 characters. The count is the stored characters plus one
// for the line end, unless the line fills the capacity. With size 7, "676" gives 4, while "6767"
// and "67671" also give 4 with "6767" stored and no line end counted.
TEST(TerminalLine, CountsByBufferSize) {
    const std::vector<CountCase> cases = {
        {7, "", 1, ""},
        {7, "1", 2, "1"},
        {7, "676", 4, "676"},
        {7, "6767", 4, "6767"},
        {7, "67671", 4, "6767"},
        {9, "B1002", 6, "B1002"},
        {9, "B10022", 6, "B10022"},
        {9, "B100", 5, "B100"},
        {9, "B100223", 6, "B10022"},
        {18, "192.168.1.123", 14, "192.168.1.123"},
        {18, "abcdef", 7, "abcdef"},
        {18, "abcde", 6, "abcde"},
        {18, chars(14), 15, chars(14)},
        {18, chars(15), 15, chars(15)},
        {18, chars(30), 15, chars(15)},
        {20, "0A-0B-AA-2C-D5-96", 17, "0A-0B-AA-2C-D5-96"},
        {20, chars(16), 17, chars(16)},
        {20, chars(15), 16, chars(15)},
        {20, chars(20), 17, chars(17)},
    };
    for (const CountCase &c : cases) {
        Typed t = typeLine(c.typed + "\r", c.size);
        EXPECT_EQ(t.count, c.count) << c.size << " '" << c.typed << "'";
        EXPECT_EQ(t.stored, c.stored) << c.size << " '" << c.typed << "'";
        EXPECT_FALSE(t.ended);
    }
}

// Both lines come from one reader. The first read stops at 17 characters and "xyz" up to its Enter
// is dropped, so the second read starts at the second line.
TEST(TerminalLine, RestOfACutLineNeverReachesTheNextRead) {
    ByteScript script{bytesOf("0A-0B-AA-2C-D5-96xyz\r0A-0B-AA-2C-D5-97\r")};
    KeyReader reader = readerFor(script);
    Typed first = typeLine("", 20, &reader);
    Typed second = typeLine("", 20, &reader);
    EXPECT_EQ(first.stored, "0A-0B-AA-2C-D5-96");
    EXPECT_EQ(second.count, 17);
    EXPECT_EQ(second.stored, "0A-0B-AA-2C-D5-97");
}

TEST(TerminalLine, EditsAndEchoesLikeAConsole) {
    echoed.clear();
    // DEL erases the x with "\b \b". The left and up arrow sequences and tab change nothing and
    // echo nothing. Enter echoes "\n" and is the twelfth of the 12 counted.
    Typed t = typeLine("192.168.1.x\x7f" "5\x1b[D\x1b[A\t\r", 18);
    EXPECT_EQ(t.stored, "192.168.1.5");
    EXPECT_EQ(t.count, 12);
    EXPECT_EQ(echoed, "192.168.1.x\b \b5\n");

    // Backspace on an empty line does nothing; a UTF-8 character goes whole.
    echoed.clear();
    // The stored "ab" and the single "\b \b" show that one DEL took both bytes of the character.
    t = typeLine("\x7f" "a\xc3\xa4\x7f" "b\r", 18);
    EXPECT_EQ(t.stored, "ab");
    EXPECT_EQ(echoed, "a\xc3\xa4\b \bb\n");
}

TEST(TerminalLine, EndOfInputIsMarked) {
    // Ctrl-D (0x04) on an empty line returns -1 and sets the flag.
    Typed atStart = typeLine("\x04", 18);
    EXPECT_EQ(atStart.count, -1);
    EXPECT_TRUE(atStart.ended);

    // Characters before the end-of-input key are the line, without a line end.
    Typed afterText = typeLine("abc\x04", 18);
    EXPECT_EQ(afterText.count, 3);
    EXPECT_EQ(afterText.stored, "abc");
    EXPECT_TRUE(afterText.ended);

    // A script with no bytes left is also end of input.
    Typed hangUp = typeLine("", 18);
    EXPECT_EQ(hangUp.count, -1);
    EXPECT_TRUE(hangUp.ended);
}

TEST(TerminalLine, StopsTakingCharactersAtTheConsoleLineLimit) {
    // Even past LINE_MAX_CHARS characters, the result is the buffer's capacity of 20 - 3 = 17
    // characters, with no line end counted.
    Typed t = typeLine(chars(LINE_MAX_CHARS + 50) + "\r", 20);
    EXPECT_EQ(t.count, 17);
    EXPECT_EQ(t.stored, chars(17));
}

// ---- typed lines from a file or pipe ----

struct StreamRead {
    int count;
    std::string stored;
};

// Writes content to a temporary file and calls streamLine once per entry in sizes on the same
// stream, so each read starts where the last one stopped. ended is shared by all reads and is
// checked after the last.
std::vector<StreamRead> readStream(const std::string &content, const std::vector<int> &sizes,
                                   bool *ended) {
    FILE *in = tmpfile();
    fwrite(content.data(), 1, content.size(), in);
    rewind(in);
    std::vector<StreamRead> reads;
    for (int size : sizes) {
        char buf[64];
        memset(buf, '@', sizeof buf);
        int count = streamLine(in, buf, size, ended);
        EXPECT_EQ(buf[size - 1], '@');
        reads.push_back({count, count < 0 ? std::string() : std::string(buf)});
    }
    fclose(in);
    return reads;
}

TEST(StreamLine, LeavesTheRestOfALineForTheNextRead) {
    bool ended = false;
    std::vector<StreamRead> reads =
        readStream("0A-0B-AA-2C-D5-96xyz\n\nB10022\n", {20, 20, 20, 9}, &ended);
    EXPECT_EQ(reads[0].count, 17);
    EXPECT_EQ(reads[0].stored, "0A-0B-AA-2C-D5-96");
    EXPECT_EQ(reads[1].count, 4); // "xyz" and its line end
    EXPECT_EQ(reads[1].stored, "xyz");
    EXPECT_EQ(reads[2].count, 1);
    EXPECT_EQ(reads[3].count, 6);
    EXPECT_EQ(reads[3].stored, "B10022");
    EXPECT_FALSE(ended);
}

// A text-mode stream drops the CR of a CR LF line end: an answers file
// written on Windows counts exactly as its LF form.
TEST(StreamLine, CrLfLinesCountAsLfLines) {
    // Each file comes with the size of each read, and several reads cut a line at its capacity.
    // The leftover line end, LF or CR LF, must then count 1 as the next read: 15 i's at size 18
    // fill all 15 places, and the next read gets only the line end.
    const std::vector<std::pair<std::string, std::vector<int>>> files = {
        {"192.168.1.50\n0A-0B-AA-2C-D5-96\n\nB10022\n", {18, 20, 20, 9}},
        {std::string(16, 'm') + "\n" + std::string(15, 'i') + "\nx\n", {20, 18, 18, 18}},
        {"6767\n\n67\n", {7, 7, 7}},
        {"\n\nabc", {18, 18, 18, 18}},
    };
    for (const auto &f : files) {
        std::string crlf;
        // Turns each LF into CR LF and keeps every other byte.
        for (char c : f.first) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        bool endedLf = false, endedCrLf = false;
        std::vector<StreamRead> lf = readStream(f.first, f.second, &endedLf);
        std::vector<StreamRead> dos = readStream(crlf, f.second, &endedCrLf);
        for (size_t i = 0; i < lf.size(); i++) {
            EXPECT_EQ(dos[i].count, lf[i].count) << i << " of " << f.first;
            EXPECT_EQ(dos[i].stored, lf[i].stored) << i << " of " << f.first;
        }
        EXPECT_EQ(endedCrLf, endedLf) << f.first;
    }
    // A CR that ends no line stays a character.
    bool ended = false;
    // The lone CR after the last LF is read as a one-character line counting 1, since no LF
    // follows it.
    std::vector<StreamRead> reads = readStream("a\rb\n\r", {18, 18}, &ended);
    EXPECT_EQ(reads[0].stored, "a\rb");
    EXPECT_EQ(reads[1].count, 1);
    EXPECT_EQ(reads[1].stored, "\r");
}

TEST(StreamLine, EndOfInput) {
    bool ended = false;
    // A last line without a line end counts only its three characters. The read after it returns
    // -1 and sets ended.
    std::vector<StreamRead> reads = readStream("abc", {18, 18}, &ended);
    EXPECT_EQ(reads[0].count, 3);
    EXPECT_EQ(reads[0].stored, "abc");
    EXPECT_EQ(reads[1].count, -1);
    EXPECT_TRUE(ended);
}

// ---- the steps around the line ----

TEST(ReadInput, PromptsWithSizeLessTwoAndEndOfInputIsFinal) {
    scripted::reset();
    scripted::type("abc\r\x04" "def\r");
    char buf[20];
    // The prompt asks for 16 characters, size 18 less two, and appears before each of the three
    // reads, even those returning -1. Count 4 is "abc" plus Enter.
    EXPECT_EQ(readInput(1, buf, 18), 4);
    EXPECT_EQ(readInput(1, buf, 18), -1);
    // Typing after the end of input is not read any more.
    EXPECT_EQ(readInput(1, buf, 18), -1);
    EXPECT_EQ(scripted::screen(),
              "Enter max. 16 Characters and press return:\nabc\n"
              "Enter max. 16 Characters and press return:\n"
              "Enter max. 16 Characters and press return:\n");
}

TEST(ReadInput, RefusesSizesBelowThreeAndOtherModesWithoutAPrompt) {
    scripted::reset();
    scripted::type("abc\r");
    char buf[4] = {'x', 'x', 'x', 'x'};
    // A size of 2, or a mode argument of 0, returns -1 at once: nothing is printed and buf keeps
    // its x's.
    EXPECT_EQ(readInput(1, buf, 2), -1);
    EXPECT_EQ(readInput(0, buf, 4), -1);
    EXPECT_EQ(scripted::screen(), "");
    EXPECT_EQ(buf[0], 'x');
}

TEST(ReadInput, KeysTypedAheadStartTheLine) {
    scripted::reset();
    // Typed while nothing was reading, then the rest after the prompt.
    scripted::type("192.168");
    scripted::type(".1.5\r");
    char buf[18];
    // Keys typed before readInput started and keys typed after its prompt form one line of 11
    // characters, counted as 12 with Enter.
    EXPECT_EQ(readInput(1, buf, 18), 12);
    EXPECT_STREQ(buf, "192.168.1.5");
}


} // namespace
