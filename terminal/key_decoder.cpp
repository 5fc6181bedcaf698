#include "key_decoder.h"

#include <cstddef>

namespace {

KeyDecode key(int consumed, int code) { return KeyDecode{consumed, code, -1, false}; }
KeyDecode special(int consumed, int second) { return KeyDecode{consumed, 0, second, false}; }
KeyDecode passOver(int consumed) { return KeyDecode{consumed, -1, -1, false}; }
KeyDecode needMore() { return KeyDecode{0, -1, -1, false}; }

// Scan codes of the letter keys, a to z, as Alt+letter reports them.
const unsigned char LETTER_SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The keys that terminals send as sequences, in the rows of PC_CODES.
enum PcKey {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    HOME, UP, PGUP, LEFT, RIGHT, END, DOWN, PGDN, INS, DEL, TAB, CENTER,
    NO_KEY = -1
};

// The PC console's code of each key, by the table its C runtime picks for
// the modifiers held.
enum { PLAIN, SHIFT, CTRL, ALT };
const unsigned char PC_CODES[][4] = {
    {0x3B, 0x54, 0x5E, 0x68}, // F1
    {0x3C, 0x55, 0x5F, 0x69}, // F2
    {0x3D, 0x56, 0x60, 0x6A}, // F3
    {0x3E, 0x57, 0x61, 0x6B}, // F4
    {0x3F, 0x58, 0x62, 0x6C}, // F5
    {0x40, 0x59, 0x63, 0x6D}, // F6
    {0x41, 0x5A, 0x64, 0x6E}, // F7
    {0x42, 0x5B, 0x65, 0x6F}, // F8
    {0x43, 0x5C, 0x66, 0x70}, // F9
    {0x44, 0x5D, 0x67, 0x71}, // F10
    {0x85, 0x87, 0x89, 0x8B}, // F11
    {0x86, 0x88, 0x8A, 0x8C}, // F12
    {0x47, 0x47, 0x77, 0x97}, // Home
    {0x48, 0x48, 0x8D, 0x98}, // Up
    {0x49, 0x49, 0x84, 0x99}, // PgUp
    {0x4B, 0x4B, 0x73, 0x9B}, // Left
    {0x4D, 0x4D, 0x74, 0x9D}, // Right
    {0x4F, 0x4F, 0x75, 0x9F}, // End
    {0x50, 0x50, 0x91, 0xA0}, // Down
    {0x51, 0x51, 0x76, 0xA1}, // PgDn
    {0x52, 0x52, 0x92, 0xA2}, // Ins
    {0x53, 0x53, 0x93, 0xA3}, // Del
    {0x09, 0x0F, 0x94, 0xA5}, // Tab; without a modifier it is the character 9
    {0x4C, 0x4C, 0x8F, 0x00}, // keypad 5 with NumLock off; Alt gives no key
};

// Modifier bits, as xterm sends them less one.
const int MOD_SHIFT = 1;
const int MOD_ALT = 2;
const int MOD_CTRL = 4;
const int MOD_META = 8;
const int MOD_ANY = MOD_SHIFT | MOD_ALT | MOD_CTRL | MOD_META;

// A key with modifiers decodes as the PC console's would: one table, Alt
// before Ctrl before Shift, Meta counting as Alt.
KeyDecode pcKey(int consumed, int pc, int mods) {
    int table = PLAIN;
    if (mods & (MOD_ALT | MOD_META)) table = ALT;
    else if (mods & MOD_CTRL) table = CTRL;
    else if (mods & MOD_SHIFT) table = SHIFT;
    if (pc == TAB && table == PLAIN) return key(consumed, 9);
    if (PC_CODES[pc][table] == 0) return passOver(consumed);
    return special(consumed, PC_CODES[pc][table]);
}

// Keys named by a sequence's final letter, and the modifiers it implies.
struct FinalKey {
    unsigned char final;
    signed char key;
    unsigned char mods;
};
const FinalKey FINAL_KEYS[] = {
    {'A', UP, 0},    {'B', DOWN, 0},  {'C', RIGHT, 0}, {'D', LEFT, 0},
    {'H', HOME, 0},  {'F', END, 0},   {'P', F1, 0},    {'Q', F2, 0},
    {'R', F3, 0},    {'S', F4, 0},    {'Z', TAB, MOD_SHIFT},
    // Keypad 5 with NumLock off: xterm's ESC [ E and ESC O E, the Linux
    // console's ESC [ G.
    {'E', CENTER, 0}, {'G', CENTER, 0},
};
// rxvt's cursor keys: ESC [ a is Shift+Up, ESC O a is Ctrl+Up.
const FinalKey RXVT_CURSOR_KEYS[] = {{'a', UP, 0}, {'b', DOWN, 0}, {'c', RIGHT, 0}, {'d', LEFT, 0}};

// The keypad in application mode, ESC O and a letter: its digit keys are the
// keys they are with NumLock off, as the PC console reports them, and its
// other keys their characters.
const FinalKey KEYPAD_DIGITS[] = {
    {'p', INS, 0},  {'q', END, 0},    {'r', DOWN, 0}, {'s', PGDN, 0},  {'t', LEFT, 0},
    {'u', CENTER, 0}, {'v', RIGHT, 0}, {'w', HOME, 0}, {'x', UP, 0},   {'y', PGUP, 0},
    {'n', DEL, 0},
};
struct KeypadChar {
    unsigned char final;
    unsigned char code;
};
const KeypadChar KEYPAD_CHARS[] = {{'M', 13},  {'j', '*'}, {'k', '+'}, {'l', ','},
                                   {'m', '-'}, {'o', '/'}, {'X', '='}};

// Keys named by the number of an ESC [ n ~ sequence. The Linux console, rxvt
// and PuTTY send Shift+F3 to Shift+F10 as the VT220's F13 to F20.
struct NumberedKey {
    unsigned char number;
    signed char key;
    unsigned char mods;
};
const NumberedKey NUMBERED_KEYS[] = {
    {1, HOME, 0},  {2, INS, 0},   {3, DEL, 0},   {4, END, 0},   {5, PGUP, 0},  {6, PGDN, 0},
    {7, HOME, 0},  {8, END, 0},   {11, F1, 0},   {12, F2, 0},   {13, F3, 0},   {14, F4, 0},
    {15, F5, 0},   {17, F6, 0},   {18, F7, 0},   {19, F8, 0},   {20, F9, 0},   {21, F10, 0},
    {23, F11, 0},  {24, F12, 0},
    {25, F3, MOD_SHIFT}, {26, F4, MOD_SHIFT}, {28, F5, MOD_SHIFT}, {29, F6, MOD_SHIFT},
    {31, F7, MOD_SHIFT}, {32, F8, MOD_SHIFT}, {33, F9, MOD_SHIFT}, {34, F10, MOD_SHIFT},
};
// rxvt ends a numbered key with the modifier instead of ~.
struct RxvtEnd {
    unsigned char final;
    unsigned char mods;
};
const RxvtEnd RXVT_ENDS[] = {{'$', MOD_SHIFT}, {'^', MOD_CTRL}, {'@', MOD_CTRL | MOD_SHIFT}};

// xterm's Tab with modifiers: ESC [ 27 ; m ; 9 ~ and ESC [ 9 ; m u.
const int OTHER_KEY = 27;
const int TAB_CHAR = 9;

template <typename Entry, size_t N>
const Entry *lookUp(const Entry (&table)[N], int wanted, unsigned char Entry::*field) {
    for (const Entry &e : table)
        if (e.*field == wanted) return &e;
    return nullptr;
}

// The modifier bits of xterm's parameter m = 1 + bits; -1 for any other value.
int modifiersOf(int m) { return m >= 1 && m <= 1 + MOD_ANY ? m - 1 : -1; }

const int MAX_PARAMS = 3;
const int NUMBER_LIMIT = 1000; // larger numbers name no key

// What an ESC [ or ESC O sequence at the start of bytes names.
struct Sequence {
    int consumed; // 0 while more bytes are needed
    int key;      // a PcKey, or NO_KEY when the sequence is passed over
    int mods;
    bool cut;     // passed over before its end, which is still to come
    bool bareSs3; // ESC O followed by no sequence: Alt+O
    int character; // a key that is a character (the keypad's), else -1
};

Sequence seqNeedMore() { return Sequence{0, NO_KEY, 0, false, false, -1}; }
Sequence seqPassOver(int consumed) { return Sequence{consumed, NO_KEY, 0, false, false, -1}; }
Sequence seqKey(int consumed, int key, int mods) {
    return Sequence{consumed, key, mods, false, false, -1};
}
Sequence seqChar(int consumed, int code) { return Sequence{consumed, NO_KEY, 0, false, false, code}; }

// Names the key of a sequence once its final byte is in. params holds count
// numbers (an empty one counts as 0); odd says that bytes came that no key
// sequence has (private markers, sub-parameters, intermediates).
Sequence nameKey(bool csi, const int *params, int count, bool odd, unsigned char final,
                 int consumed) {
    if (odd) return seqPassOver(consumed);
    if (csi && final == '~') {
        if (count == 3 && params[0] == OTHER_KEY && params[2] == TAB_CHAR) {
            int mods = modifiersOf(params[1]);
            return mods < 0 ? seqPassOver(consumed) : seqKey(consumed, TAB, mods);
        }
        if (count < 1 || count > 2) return seqPassOver(consumed);
        const NumberedKey *k = lookUp(NUMBERED_KEYS, params[0], &NumberedKey::number);
        int mods = count == 2 ? modifiersOf(params[1]) : 0;
        if (k == nullptr || mods < 0) return seqPassOver(consumed);
        return seqKey(consumed, k->key, k->mods | mods);
    }
    if (csi && final == 'u') {
        // Only Tab is taken from this form; other keys are no PC key codes.
        if (count < 1 || count > 2 || params[0] != TAB_CHAR) return seqPassOver(consumed);
        int mods = count == 2 ? modifiersOf(params[1]) : 0;
        return mods < 0 ? seqPassOver(consumed) : seqKey(consumed, TAB, mods);
    }
    const RxvtEnd *end = csi ? lookUp(RXVT_ENDS, final, &RxvtEnd::final) : nullptr;
    if (end != nullptr) {
        const NumberedKey *k =
            count == 1 ? lookUp(NUMBERED_KEYS, params[0], &NumberedKey::number) : nullptr;
        return k == nullptr ? seqPassOver(consumed) : seqKey(consumed, k->key, k->mods | end->mods);
    }
    if (!csi && count == 0) {
        const FinalKey *digit = lookUp(KEYPAD_DIGITS, final, &FinalKey::final);
        if (digit != nullptr) return seqKey(consumed, digit->key, 0);
        const KeypadChar *c = lookUp(KEYPAD_CHARS, final, &KeypadChar::final);
        if (c != nullptr) return seqChar(consumed, c->code);
    }
    const FinalKey *rxvt = count == 0 ? lookUp(RXVT_CURSOR_KEYS, final, &FinalKey::final) : nullptr;
    if (rxvt != nullptr) return seqKey(consumed, rxvt->key, csi ? MOD_SHIFT : MOD_CTRL);
    const FinalKey *k = lookUp(FINAL_KEYS, final, &FinalKey::final);
    // ESC O Z is no key; ESC [ Z is Shift+Tab.
    if (k == nullptr || (!csi && k->key == TAB)) return seqPassOver(consumed);
    // The modifier comes as ESC [ 1 ; m X, or alone as in the older ESC O m X.
    int mods = 0;
    if (count == 2 && params[0] == 1) mods = modifiersOf(params[1]);
    else if (count == 1) mods = modifiersOf(params[0]);
    else if (count != 0) mods = -1;
    return mods < 0 ? seqPassOver(consumed) : seqKey(consumed, k->key, k->mods | mods);
}

// ESC [ parameters intermediates final, or ESC O parameters final.
Sequence parseSequence(const unsigned char *bytes, int len, bool complete) {
    bool csi = bytes[1] == '[';
    // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
    if (csi && len >= 3 && bytes[2] == '[') {
        if (len < 4) return complete ? seqPassOver(len) : seqNeedMore();
        if (bytes[3] >= 'A' && bytes[3] <= 'E') return seqKey(4, F1 + (bytes[3] - 'A'), 0);
        return seqPassOver(4);
    }
    int params[MAX_PARAMS] = {0, 0, 0};
    int count = 0;
    bool odd = false;
    for (int i = 2; i < len; i++) {
        unsigned char b = bytes[i];
        if (b >= '0' && b <= '9' && !odd) {
            if (count == 0) count = 1;
            int &p = params[count - 1];
            if (p < NUMBER_LIMIT) p = p * 10 + (b - '0');
        } else if (b == ';' && !odd) {
            if (count == 0) count = 1;
            if (count == MAX_PARAMS) odd = true;
            else count++;
        } else if (b >= 0x30 && b <= 0x3F) {
            odd = true;
        } else if (csi && b == '$' && count == 1 && !odd) {
            // rxvt's Shift+key ends on $, which elsewhere is an intermediate.
            return nameKey(csi, params, count, odd, b, i + 1);
        } else if (csi && b >= 0x20 && b <= 0x2F) {
            odd = true;
        } else if (b >= 0x40 && b <= 0x7E) {
            return nameKey(csi, params, count, odd, b, i + 1);
        } else if (!csi && i == 2) {
            return Sequence{2, NO_KEY, 0, false, true, -1};
        } else {
            // Not part of a sequence: drop what came before it.
            return seqPassOver(i);
        }
    }
    if (!complete && len < KEY_SEQ_MAX) return seqNeedMore();
    if (!csi && len == 2) return Sequence{2, NO_KEY, 0, false, true, -1};
    Sequence cut = seqPassOver(len);
    cut.cut = len >= KEY_SEQ_MAX;
    return cut;
}

KeyDecode fromSequence(const Sequence &s) {
    if (s.consumed == 0) return needMore();
    if (s.bareSs3) return special(s.consumed, LETTER_SCAN['o' - 'a']);
    if (s.character >= 0) return key(s.consumed, s.character);
    if (s.key == NO_KEY) {
        KeyDecode d = passOver(s.consumed);
        d.cut = s.cut;
        return d;
    }
    return pcKey(s.consumed, s.key, s.mods);
}

} // namespace

KeyDecode decodeKey(const unsigned char *bytes, int len, bool complete) {
    if (len <= 0) return needMore();
    unsigned char b = bytes[0];
    if (b == 0x7F) return key(1, 8);
    if (b == 0) return special(1, 3); // Ctrl+@, as the PC console reports Ctrl+2
    if (b != 27) return key(1, b);

    // If this is just an ESC, we time out here.
    if (len == 1) return complete ? key(1, 27) : needMore();
    unsigned char c = bytes[1];
    if (c == '[' || c == 'O') return fromSequence(parseSequence(bytes, len, complete));
    if (c == 27) {
        // Terminals that send Alt as an ESC prefix do so before sequences too.
        if (len == 2) return complete ? key(1, 27) : needMore();
        if (bytes[2] == '[' || bytes[2] == 'O') {
            Sequence s = parseSequence(bytes + 1, len - 1, complete);
            if (s.consumed == 0) return needMore();
            if (s.key != NO_KEY) return pcKey(s.consumed + 1, s.key, s.mods | MOD_ALT);
        }
        return key(1, 27); // a second ESC starts the next key
    }
    if (c == '\t') return pcKey(2, TAB, MOD_SHIFT); // the Linux console's Shift+Tab
    if (c >= 'a' && c <= 'z') return special(2, LETTER_SCAN[c - 'a']);
    if (c >= 'A' && c <= 'Z') return special(2, LETTER_SCAN[c - 'A']);
    if (c >= '1' && c <= '9') return special(2, 0x78 + (c - '1'));
    if (c == '0') return special(2, 0x81);
    return passOver(2);
}
