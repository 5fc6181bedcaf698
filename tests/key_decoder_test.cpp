// The key decoder: what the bytes of one key mean, checked through a reader
// that hands them over as they come.
#include "../terminal/key_decoder.h"
#include "key_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keybytes::bytesOf;
using keybytes::codesFor;

// One table row: the bytes a terminal sends, as values 0 to 255, and the codes the reader delivers
// for them, with a two-part key flattened to 0 and then its second code; name labels a failing
// row.
struct KeyCase {
    const char *name;
    std::vector<int> bytes;
    std::vector<int> codes;
};

// Plain keys and the edges of decoding: 0x7F comes out as backspace 8, and a NUL as the pair 0 and
// 3. An unknown sequence goes up to its final byte, so only the byte after it arrives. A control
// byte inside a sequence ends it and is read as its own key, so ESC [ 1 CR u gives 13 then 'u'.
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
        {"sequence cut by a control byte", bytesOf("\x1b[1\ru"), {13, 'u'}},
        {"NUL as ctrl+2", {0}, {0, 3}},
        {"keys after each other", bytesOf("\x1b[5~i\x1b[A"), {0, 0x49, 'i', 0, 0x48}},
    };
    // The script has no pauses, so every key is decoded with all its bytes at hand, and the whole
    // list of codes must match, not just its start.
    for (const KeyCase &c : cases) EXPECT_EQ(codesFor(c.bytes), c.codes) << c.name;
}

// Keys held with Shift, Ctrl or Alt get the PC console's code for that key.
TEST(KeyDecoder, ModifiedKeysGetThePcConsolesCodes) {
    // The modifier parameter is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. In ESC [ 1 ; 5
    // F the 5 is 1 + 4, Ctrl, and Ctrl+End gives 0 then 0x75; 16 sets all four.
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
    // The last row mixes forms: a fourth parameter, intermediate bytes such as $ and space before
    // the final byte, and ESC O with a final Z, each dropped whole.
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
    // An 'x' follows every sequence; getting back only 'x' shows that no byte of the sequence
    // leaked out as a key and that decoding started afresh at the byte after it. The failure
    // message skips the leading ESC so the sequence prints readably.
    for (const char *seq : sequences) {
        EXPECT_EQ(codesFor(bytesOf(std::string(seq) + "x")), std::vector<int>{'x'})
            << std::string(seq + 1);
    }
}

// With the third argument false, a sequence still open consumes 0 bytes, telling the caller to
// wait; with true, the decoder settles on the bytes it has.
TEST(KeyDecoder, WaitsForMoreBytesOnlyWhileASequenceIsOpen) {
    const unsigned char esc[] = {27};
    EXPECT_EQ(decodeKey(esc, 1, false).consumed, 0);
    EXPECT_EQ(decodeKey(esc, 1, true).first, 27);
    // ESC ESC may be Alt before a sequence.
    const unsigned char escEsc[] = {27, 27, '[', '1', ';'};
    // Each prefix of ESC ESC [ 1 ; from 2 to 5 bytes stays open and consumes 0.
    for (int len = 2; len <= 5; len++) EXPECT_EQ(decodeKey(escEsc, len, false).consumed, 0) << len;
    EXPECT_EQ(decodeKey(escEsc, 2, true).first, 27);
    // Forced to decide, ESC ESC yields one lone ESC and consumes only 1 byte, leaving the second
    // ESC to start the next key.
    EXPECT_EQ(decodeKey(escEsc, 2, true).consumed, 1);
    const unsigned char csi[] = {27, '[', '2'};
    EXPECT_EQ(decodeKey(csi, 3, false).consumed, 0);
    // A cut sequence ESC [ 2 is dropped whole when forced: all 3 bytes are consumed and first is
    // -1, no key.
    KeyDecode cut = decodeKey(csi, 3, true);
    EXPECT_EQ(cut.consumed, 3);
    EXPECT_EQ(cut.first, -1);
}

// ESC followed by every byte b and every seventh byte c (0, 7, ..., 252, so 37 values) makes 256 ×
// 37 = 9472 scripts; whatever they decode to, each code delivered, first or second, must lie in 0
// to 255.
TEST(KeyDecoder, EveryCodeStaysWithinAByte) {
    for (int b = 0; b < 256; b++) {
        for (int c = 0; c < 256; c += 7) {
            std::vector<int> codes = codesFor({27, b, c});
            for (int code : codes) EXPECT_TRUE(code >= 0 && code <= 255) << b << " " << c;
        }
    }
}

} // namespace
