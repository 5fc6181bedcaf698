// Key decoding and typed-line counting.
#include "../console/console.h"
#include "../console/keys.h"
#include "scripted_console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const int PAUSE = -100; // in a byte script: the next byte comes late

struct ByteScript {
    std::vector<int> bytes;
    size_t next = 0;
};

// At a pause a look without waiting finds nothing, a timed wait ends
// without a byte, and a wait without limit gets the byte after it.
int scriptedByte(void *context, int timeoutMs) {
    ByteScript &s = *static_cast<ByteScript *>(context);
    while (s.next < s.bytes.size() && s.bytes[s.next] == PAUSE) {
        if (timeoutMs == 0) return BYTE_TIMEOUT;
        s.next++;
        if (timeoutMs > 0) return BYTE_TIMEOUT;
    }
    if (s.next >= s.bytes.size()) return BYTE_END;
    return s.bytes[s.next++];
}

KeyReader readerFor(ByteScript &script) { return keyReaderOn(scriptedByte, &script); }

// Every code readKey would deliver for the bytes, two-part keys as two codes.
std::vector<int> codesFor(std::vector<int> bytes) {
    ByteScript script{bytes};
    KeyReader reader = readerFor(script);
    return scripted::codesFrom(reader);
}

std::vector<int> bytesOf(const std::string &text) {
    std::vector<int> bytes;
    for (char c : text) bytes.push_back((unsigned char)c);
    return bytes;
}

struct KeyCase {
    const char *name;
    std::vector<int> bytes;
    std::vector<int> codes;
};

TEST(KeyDecoder, TurnsTerminalBytesIntoPcKeyCodes) {
    const std::vector<KeyCase> cases = {
        {"letter", bytesOf("u"), {'u'}},
        {"capital", bytesOf("U"), {'U'}},
        {"enter", {13}, {13}},
        {"delete key as backspace", {0x7F}, {8}},
        {"backspace", {8}, {8}},
        {"ctrl+letter", {3}, {3}},
        {"8-bit byte", {0xE4}, {0xE4}},
        {"lone ESC", {27}, {27}},
        {"ESC then a pause then a letter", {27, PAUSE, 'u'}, {27, 'u'}},
        {"two ESC", {27, 27}, {27, 27}},
        {"cursor up", bytesOf("\x1b[A"), {0, 0x48}},
        {"cursor down", bytesOf("\x1b[B"), {0, 0x50}},
        {"cursor right", bytesOf("\x1b[C"), {0, 0x4D}},
        {"cursor left", bytesOf("\x1b[D"), {0, 0x4B}},
        {"cursor up, application mode", bytesOf("\x1bOA"), {0, 0x48}},
        {"home", bytesOf("\x1b[H"), {0, 0x47}},
        {"home, vt", bytesOf("\x1b[1~"), {0, 0x47}},
        {"end", bytesOf("\x1b[F"), {0, 0x4F}},
        {"end, vt", bytesOf("\x1b[4~"), {0, 0x4F}},
        {"insert", bytesOf("\x1b[2~"), {0, 0x52}},
        {"delete", bytesOf("\x1b[3~"), {0, 0x53}},
        {"page up", bytesOf("\x1b[5~"), {0, 0x49}},
        {"page down", bytesOf("\x1b[6~"), {0, 0x51}},
        {"F1", bytesOf("\x1bOP"), {0, 0x3B}},
        {"F4", bytesOf("\x1bOS"), {0, 0x3E}},
        {"F1, linux console", bytesOf("\x1b[[A"), {0, 0x3B}},
        {"F5", bytesOf("\x1b[15~"), {0, 0x3F}},
        {"F6", bytesOf("\x1b[17~"), {0, 0x40}},
        {"F9", bytesOf("\x1b[20~"), {0, 0x43}},
        {"F10", bytesOf("\x1b[21~"), {0, 0x44}},
        {"F11", bytesOf("\x1b[23~"), {0, 0x85}},
        {"F12", bytesOf("\x1b[24~"), {0, 0x86}},
        {"alt+u", bytesOf("\x1bu"), {0, 0x16}},
        {"alt+D", bytesOf("\x1b" "D"), {0, 0x20}},
        {"alt+1", bytesOf("\x1b" "1"), {0, 0x78}},
        {"unknown sequence passed over", bytesOf("\x1b[99~x"), {'x'}},
        {"unknown final passed over", bytesOf("\x1b[5z" "d"), {'d'}},
        {"sequence split by a pause", {27, '[', PAUSE, 'A'}, {'A'}},
        {"sequence cut by a control byte", bytesOf("\x1b[1\ru"), {13, 'u'}},
        {"overlong sequence", bytesOf("\x1b[" + std::string(40, '1') + "A" "c"), {'c'}},
        {"overlong sequence cut by a key", bytesOf("\x1b[" + std::string(20, '1') + "\r"), {13}},
        {"NUL as ctrl+2", {0}, {0, 3}},
        {"keys after each other", bytesOf("\x1b[5~i\x1b[A"), {0, 0x49, 'i', 0, 0x48}},
    };
    for (const KeyCase &c : cases) EXPECT_EQ(codesFor(c.bytes), c.codes) << c.name;
}

// Keys held with Shift, Ctrl or Alt get the PC console's code for that key.
TEST(KeyDecoder, ModifiedKeysGetThePcConsolesCodes) {
    const std::vector<KeyCase> cases = {
        {"ctrl+end", bytesOf("\x1b[1;5F"), {0, 0x75}},
        {"shift+F2", bytesOf("\x1b[1;2Q"), {0, 0x55}},
        {"ctrl+F6", bytesOf("\x1b[17;5~"), {0, 0x63}},
        {"ctrl+F7", bytesOf("\x1b[18;5~"), {0, 0x64}},
        {"alt+F12", bytesOf("\x1b[24;3~"), {0, 0x8C}},
        {"ctrl+up, ESC O 1 ; m", bytesOf("\x1bO1;5A"), {0, 0x8D}},
        {"ctrl+up, ESC O m", bytesOf("\x1bO5A"), {0, 0x8D}},
        {"shift+F1, ESC O m", bytesOf("\x1bO2P"), {0, 0x54}},
        {"shift+home is home", bytesOf("\x1b[1;2H"), {0, 0x47}},
        {"shift+delete is delete", bytesOf("\x1b[3;2~"), {0, 0x53}},
        {"modifier 1 is none", bytesOf("\x1b[5;1~"), {0, 0x49}},
        // Several modifiers: Alt before Ctrl before Shift, Meta as Alt.
        {"ctrl+shift+F1", bytesOf("\x1b[1;6P"), {0, 0x5E}},
        {"alt+ctrl+delete", bytesOf("\x1b[3;7~"), {0, 0xA3}},
        {"meta+up", bytesOf("\x1b[1;9A"), {0, 0x98}},
        {"every modifier", bytesOf("\x1b[1;16D"), {0, 0x9B}},
        // Tab.
        {"shift+tab", bytesOf("\x1b[Z"), {0, 0x0F}},
        {"shift+tab, linux console", bytesOf("\x1b\t"), {0, 0x0F}},
        {"ctrl+shift+tab", bytesOf("\x1b[1;6Z"), {0, 0x94}},
        {"ctrl+tab, xterm", bytesOf("\x1b[27;5;9~"), {0, 0x94}},
        {"alt+tab, CSI u", bytesOf("\x1b[9;3u"), {0, 0xA5}},
        {"tab, CSI u", bytesOf("\x1b[9u"), {9}},
        // rxvt.
        {"shift+up, rxvt", bytesOf("\x1b[a"), {0, 0x48}},
        {"ctrl+left, rxvt", bytesOf("\x1bOd"), {0, 0x73}},
        {"ctrl+delete, rxvt", bytesOf("\x1b[3^"), {0, 0x93}},
        {"ctrl+shift+end, rxvt", bytesOf("\x1b[8@"), {0, 0x75}},
        {"shift+insert, rxvt, then a key", bytesOf("\x1b[2$u"), {0, 0x52, 'u'}},
        // Shift+F3 to Shift+F10 as the VT220's F13 to F20.
        {"shift+F3, linux console", bytesOf("\x1b[25~"), {0, 0x56}},
        {"shift+F10, linux console", bytesOf("\x1b[34~"), {0, 0x5D}},
        // Alt sent as an ESC before the key's sequence.
        {"alt+up, ESC prefix", bytesOf("\x1b\x1b[A"), {0, 0x98}},
        {"alt+F1, ESC prefix", bytesOf("\x1b\x1bOP"), {0, 0x68}},
        {"alt+ctrl+page down, ESC prefix", bytesOf("\x1b\x1b[6;5~"), {0, 0xA1}},
        {"ESC before a focus report", bytesOf("\x1b\x1b[Ix"), {27, 'x'}},
        {"ESC before a letter", bytesOf("\x1b\x1bx"), {27, 0, 0x2D}},
        // The keypad with NumLock off: keypad 5, and application mode's keys.
        {"keypad 5, xterm", bytesOf("\x1b[E"), {0, 0x4C}},
        {"keypad 5, xterm cursor mode", bytesOf("\x1bOE"), {0, 0x4C}},
        {"keypad 5, linux console", bytesOf("\x1b[G"), {0, 0x4C}},
        {"ctrl+keypad 5", bytesOf("\x1b[1;5E"), {0, 0x8F}},
        {"alt+keypad 5 is no key", bytesOf("\x1b[1;3E" "x"), {'x'}},
        {"keypad 5, application mode", bytesOf("\x1bOu"), {0, 0x4C}},
        {"keypad 7, application mode", bytesOf("\x1bOw"), {0, 0x47}},
        {"keypad 0, application mode", bytesOf("\x1bOp"), {0, 0x52}},
        {"keypad point, application mode", bytesOf("\x1bOn"), {0, 0x53}},
        {"keypad enter", bytesOf("\x1bOM"), {13}},
        {"keypad plus and minus", bytesOf("\x1bOk\x1bOm"), {'+', '-'}},
        // ESC O that starts no sequence is Alt+O.
        {"alt+O", bytesOf("\x1bO"), {0, 0x18}},
        {"alt+O then enter", bytesOf("\x1bO\r"), {0, 0x18, 13}},
    };
    for (const KeyCase &c : cases) EXPECT_EQ(codesFor(c.bytes), c.codes) << c.name;
}

// A sequence that names no key goes whole: none of its bytes arrive as
// typed characters, and the key after it is read as usual.
TEST(KeyDecoder, PassesOverWholeWhatIsNoKey) {
    const char *sequences[] = {
        "\x1b[I", "\x1b[O",                     // focus reports
        "\x1b[200~", "\x1b[201~",               // bracketed paste markers
        "\x1b[1;0A", "\x1b[1;17A", "\x1b[1;99F", // modifiers out of range
        "\x1b[17;17~", "\x1b[3;1000~", "\x1b[3;99999~",
        "\x1bO1;17A", "\x1bO17A", "\x1bO0P",
        "\x1b[27;17;9~", "\x1b[9;0u",
        "\x1b[2;5A", "\x1b[1;5;3A", "\x1b[;5A",    // no key form
        "\x1b[1;5:3A",                           // a key release report
        "\x1b[?1;2c", "\x1b[<0;3;4M",            // private markers
        "\x1b[27;5;117~", "\x1b[117;5u",         // other keys than Tab
        "\x1b[27;5;9;9~", "\x1b[3;5$~", "\x1b[3 ~", "\x1bO1;5Z", "\x1b[27~",
    };
    for (const char *seq : sequences) {
        EXPECT_EQ(codesFor(bytesOf(std::string(seq) + "x")), std::vector<int>{'x'})
            << std::string(seq + 1);
    }
}

TEST(KeyDecoder, WaitsForMoreBytesOnlyWhileASequenceIsOpen) {
    const unsigned char esc[] = {27};
    EXPECT_EQ(decodeKey(esc, 1, false).consumed, 0);
    EXPECT_EQ(decodeKey(esc, 1, true).first, 27);
    // ESC ESC may be Alt before a sequence.
    const unsigned char escEsc[] = {27, 27, '[', '1', ';'};
    for (int len = 2; len <= 5; len++) EXPECT_EQ(decodeKey(escEsc, len, false).consumed, 0) << len;
    EXPECT_EQ(decodeKey(escEsc, 2, true).first, 27);
    EXPECT_EQ(decodeKey(escEsc, 2, true).consumed, 1);
    const unsigned char csi[] = {27, '[', '2'};
    EXPECT_EQ(decodeKey(csi, 3, false).consumed, 0);
    KeyDecode cut = decodeKey(csi, 3, true);
    EXPECT_EQ(cut.consumed, 3);
    EXPECT_EQ(cut.first, -1);
}

TEST(KeyDecoder, EveryCodeStaysWithinAByte) {
    for (int b = 0; b < 256; b++) {
        for (int c = 0; c < 256; c += 7) {
            std::vector<int> codes = codesFor({27, b, c});
            for (int code : codes) EXPECT_TRUE(code >= 0 && code <= 255) << b << " " << c;
        }
    }
}

// ---- the keyboard that the main thread and the monitor share ----

// Bytes as a terminal hands them over: those typed so far, and nothing more
// until more are typed. Time moves only when the keyboard waits.
struct LiveBytes {
    std::mutex lock;
    std::condition_variable typed;
    std::string bytes;
    size_t next = 0;
    bool threads = false; // waits block for real bytes from another thread
};
long long g_liveClock = 0;
long long liveClock() { return g_liveClock; }

int liveByte(void *context, int) {
    LiveBytes &l = *static_cast<LiveBytes *>(context);
    std::lock_guard<std::mutex> hold(l.lock);
    if (l.next >= l.bytes.size()) return BYTE_TIMEOUT;
    return (unsigned char)l.bytes[l.next++];
}

void liveWait(void *context, int timeoutMs) {
    LiveBytes &l = *static_cast<LiveBytes *>(context);
    std::unique_lock<std::mutex> hold(l.lock);
    if (l.threads) {
        l.typed.wait_for(hold, std::chrono::milliseconds(timeoutMs < 0 ? 50 : timeoutMs),
                         [&] { return l.next < l.bytes.size(); });
    } else if (timeoutMs > 0) {
        g_liveClock += timeoutMs;
    }
}

void typeLive(LiveBytes &l, const std::string &bytes) {
    {
        std::lock_guard<std::mutex> hold(l.lock);
        l.bytes += bytes;
    }
    l.typed.notify_all();
}

class SharedKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        g_liveClock = 0;
        keyboardOn(keyboard, liveByte, liveWait, &live, liveClock);
    }
    LiveBytes live;
    Keyboard keyboard;
};

TEST_F(SharedKeyboard, AvailableOnlyWhenAKeyIsThereAndSequencesOfNoKeyGoAsItLooks) {
    struct Case {
        const char *name;
        std::string bytes;
        bool available;
    };
    const std::vector<Case> cases = {
        {"nothing typed", "", false},
        {"focus in", "\x1b[I", false},
        {"focus out", "\x1b[O", false},
        {"paste markers", "\x1b[200~\x1b[201~", false},
        {"alt+minus", "\x1b-", false},
        {"alt+enter", "\x1b\r", false},
        {"a mouse report", "\x1b[<0;3;4M", false},
        {"keypad 5", "\x1b[E", true},
        {"a letter", "u", true},
        {"a focus report, then a letter", "\x1b[Iu", true},
        {"a begun sequence", "\x1b[1;5", false},
    };
    for (const Case &c : cases) {
        SetUp();
        typeLive(live, c.bytes);
        EXPECT_EQ(keyboardAvailable(keyboard), c.available) << c.name;
        if (c.available) {
            EXPECT_NE(keyboardRead(keyboard), -1) << c.name;
        }
        EXPECT_EQ(g_liveClock, 0) << c.name << ": asking waited";
    }
}

TEST_F(SharedKeyboard, LoneEscIsAKeyOnceItsWaitIsOverWithoutAnyoneWaiting) {
    typeLive(live, "\x1b");
    EXPECT_FALSE(keyboardAvailable(keyboard));
    g_liveClock += ESC_WAIT_MS - 1;
    EXPECT_FALSE(keyboardAvailable(keyboard));
    g_liveClock += 1;
    EXPECT_TRUE(keyboardAvailable(keyboard));
    EXPECT_EQ(keyboardRead(keyboard), 27);
    // A sequence's rest that comes in time makes one key.
    typeLive(live, "\x1b");
    EXPECT_FALSE(keyboardAvailable(keyboard));
    g_liveClock += ESC_WAIT_MS / 2;
    typeLive(live, "[A");
    EXPECT_TRUE(keyboardAvailable(keyboard));
    EXPECT_EQ(keyboardRead(keyboard), 0);
    EXPECT_EQ(keyboardRead(keyboard), 0x48);
    // A read that waits for a lone ESC waits no longer than its time.
    typeLive(live, "\x1b");
    long long before = g_liveClock;
    EXPECT_EQ(keyboardRead(keyboard), 27);
    EXPECT_EQ(g_liveClock - before, ESC_WAIT_MS);
}

TEST_F(SharedKeyboard, SecondCodeIsPendingUntilTheNextReadButNotAcrossAPause) {
    typeLive(live, "\x1b[5~x");
    EXPECT_EQ(keyboardRead(keyboard), 0);
    EXPECT_TRUE(keyboardAvailable(keyboard));
    EXPECT_EQ(keyboardRead(keyboard), 0x49);
    // A line takes whole keys and leaves a pending second code alone.
    typeLive(live, "\x1bOPy");
    EXPECT_EQ(keyboardRead(keyboard), 'x');
    EXPECT_EQ(keyboardRead(keyboard), 0);
    int second;
    EXPECT_EQ(keyboardReadWhole(keyboard, &second), 'y');
    EXPECT_EQ(keyboardRead(keyboard), 0x3B);
    // A pause waits for a new key press: the rest of the key before is no
    // key press of its own and goes.
    typeLive(live, "\x1b[Az");
    EXPECT_EQ(keyboardRead(keyboard), 0);
    EXPECT_EQ(keyboardPause(keyboard), 'z');
    EXPECT_FALSE(keyboardAvailable(keyboard));
}

TEST_F(SharedKeyboard, DiscardDropsEverythingTypedAndTellsWhetherEscWasAmongIt) {
    struct Case {
        const char *name;
        std::string bytes;
        bool esc;
    };
    const std::vector<Case> cases = {
        {"nothing", "", false},
        {"letters and keys", "udci\x1bOP\x1b[5~", false},
        {"an ESC among them", "ud\x1b\x1b" "ci", true},
        {"a lone ESC at the end", std::string(600, 'u') + "\x1b", true},
        {"alt+letter is no ESC", "\x1bu", false},
        {"a begun sequence", "u\x1b[1;", false},
    };
    for (const Case &c : cases) {
        SetUp();
        typeLive(live, "\x1b[6~");
        EXPECT_EQ(keyboardRead(keyboard), 0); // its second code is pending
        typeLive(live, c.bytes);
        EXPECT_EQ(keyboardDiscard(keyboard), c.esc) << c.name;
        EXPECT_FALSE(keyboardAvailable(keyboard)) << c.name;
        typeLive(live, "x");
        EXPECT_EQ(keyboardRead(keyboard), 'x') << c.name;
        EXPECT_EQ(g_liveClock, 0) << c.name << ": discarding waited";
    }
}

// A thread that waits for a key never holds up one that only asks whether
// a key is there, and a key goes to exactly one of them.
TEST_F(SharedKeyboard, AskingNeverWaitsWhileAnotherThreadWaitsForAKey) {
    live.threads = true;
    std::atomic<int> got{-2};
    std::thread reader([&] { got = keyboardRead(keyboard); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto start = std::chrono::steady_clock::now();
    int asked = 0;
    for (; asked < 200; asked++) EXPECT_FALSE(keyboardAvailable(keyboard));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    typeLive(live, "\x1b[I"); // no key: the waiting reader goes on waiting
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(got, -2);
    typeLive(live, "q");
    reader.join();
    EXPECT_EQ(got, 'q');
    EXPECT_FALSE(keyboardAvailable(keyboard));
}

// ---- typed lines on a terminal ----

std::string echoed;
void keepEcho(const char *text, int len) { echoed.append(text, (size_t)len); }

struct Typed {
    int count;
    std::string stored;
    bool ended;
};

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
    return Typed{count, count < 0 ? std::string() : std::string(buf), ended};
}

struct CountCase {
    int size;
    std::string typed; // what is typed before Enter
    int count;
    std::string stored;
};

std::string chars(int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += (char)('a' + i % 26);
    return text;
}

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
    Typed t = typeLine("192.168.1.x\x7f" "5\x1b[D\x1b[A\t\r", 18);
    EXPECT_EQ(t.stored, "192.168.1.5");
    EXPECT_EQ(t.count, 12);
    EXPECT_EQ(echoed, "192.168.1.x\b \b5\n");

    // Backspace on an empty line does nothing; a UTF-8 character goes whole.
    echoed.clear();
    t = typeLine("\x7f" "a\xc3\xa4\x7f" "b\r", 18);
    EXPECT_EQ(t.stored, "ab");
    EXPECT_EQ(echoed, "a\xc3\xa4\b \bb\n");
}

TEST(TerminalLine, EndOfInputIsMarked) {
    Typed atStart = typeLine("\x04", 18);
    EXPECT_EQ(atStart.count, -1);
    EXPECT_TRUE(atStart.ended);

    // Characters before the end-of-input key are the line, without a line end.
    Typed afterText = typeLine("abc\x04", 18);
    EXPECT_EQ(afterText.count, 3);
    EXPECT_EQ(afterText.stored, "abc");
    EXPECT_TRUE(afterText.ended);

    Typed hangUp = typeLine("", 18);
    EXPECT_EQ(hangUp.count, -1);
    EXPECT_TRUE(hangUp.ended);
}

TEST(TerminalLine, StopsTakingCharactersAtTheConsoleLineLimit) {
    Typed t = typeLine(chars(LINE_MAX_CHARS + 50) + "\r", 20);
    EXPECT_EQ(t.count, 17);
    EXPECT_EQ(t.stored, chars(17));
}

// ---- typed lines from a file or pipe ----

struct StreamRead {
    int count;
    std::string stored;
};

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
    const std::vector<std::pair<std::string, std::vector<int>>> files = {
        {"192.168.1.50\n0A-0B-AA-2C-D5-96\n\nB10022\n", {18, 20, 20, 9}},
        {std::string(16, 'm') + "\n" + std::string(15, 'i') + "\nx\n", {20, 18, 18, 18}},
        {"6767\n\n67\n", {7, 7, 7}},
        {"\n\nabc", {18, 18, 18, 18}},
    };
    for (const auto &f : files) {
        std::string crlf;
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
    std::vector<StreamRead> reads = readStream("a\rb\n\r", {18, 18}, &ended);
    EXPECT_EQ(reads[0].stored, "a\rb");
    EXPECT_EQ(reads[1].count, 1);
    EXPECT_EQ(reads[1].stored, "\r");
}

TEST(StreamLine, EndOfInput) {
    bool ended = false;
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
    EXPECT_EQ(readInput(1, buf, 18), 12);
    EXPECT_STREQ(buf, "192.168.1.5");
}

} // namespace
