// The key strings of common terminals, as the installed terminfo database
// holds them, decode to the PC console's key codes; and so does every
// modified key in xterm's forms.
#include "key_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Last: it defines a macro for every capability name.
#include <term.h>

namespace {

// ---- the PC console's codes, as its keyboard reference gives them ----

struct PcKeyCodes {
    const char *name;
    int plain, shift, ctrl, alt;
};

const PcKeyCodes PC[] = {
    {"F1", 0x3B, 0x54, 0x5E, 0x68},    {"F2", 0x3C, 0x55, 0x5F, 0x69},
    {"F3", 0x3D, 0x56, 0x60, 0x6A},    {"F4", 0x3E, 0x57, 0x61, 0x6B},
    {"F5", 0x3F, 0x58, 0x62, 0x6C},    {"F6", 0x40, 0x59, 0x63, 0x6D},
    {"F7", 0x41, 0x5A, 0x64, 0x6E},    {"F8", 0x42, 0x5B, 0x65, 0x6F},
    {"F9", 0x43, 0x5C, 0x66, 0x70},    {"F10", 0x44, 0x5D, 0x67, 0x71},
    {"F11", 0x85, 0x87, 0x89, 0x8B},   {"F12", 0x86, 0x88, 0x8A, 0x8C},
    {"Home", 0x47, 0x47, 0x77, 0x97},  {"Up", 0x48, 0x48, 0x8D, 0x98},
    {"PgUp", 0x49, 0x49, 0x84, 0x99},  {"Left", 0x4B, 0x4B, 0x73, 0x9B},
    {"Right", 0x4D, 0x4D, 0x74, 0x9D}, {"End", 0x4F, 0x4F, 0x75, 0x9F},
    {"Down", 0x50, 0x50, 0x91, 0xA0},  {"PgDn", 0x51, 0x51, 0x76, 0xA1},
    {"Ins", 0x52, 0x52, 0x92, 0xA2},   {"Del", 0x53, 0x53, 0x93, 0xA3},
    {"Tab", 9, 0x0F, 0x94, 0xA5},
};

const PcKeyCodes &pcKey(const std::string &name) {
    for (const PcKeyCodes &k : PC)
        if (name == k.name) return k;
    ADD_FAILURE() << "no key " << name;
    return PC[0];
}

// The codes readKey delivers for the key with xterm's modifier parameter m
// (1 + 1 Shift, 2 Alt, 4 Ctrl, 8 Meta). One table is used, Alt (or Meta)
// before Ctrl before Shift; Tab alone is a character.
std::vector<int> expectedCodes(const std::string &name, int m) {
    const PcKeyCodes &k = pcKey(name);
    int bits = m - 1;
    int code = (bits & (2 | 8)) ? k.alt : (bits & 4) ? k.ctrl : (bits & 1) ? k.shift : k.plain;
    if (name == "Tab" && bits == 0) return {9};
    return {0, code};
}

// ---- decoding ----

// A key's bytes followed by a letter give the key's codes and then the
// letter: the key's sequence is taken whole, no more and no less.
std::vector<int> withLetter(std::vector<int> codes) {
    codes.push_back('x');
    return codes;
}

std::string shown(const std::string &bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c == 27) text += "\\E";
        else if (c < 32) text += std::string("^") + (char)(c + 64);
        else text += (char)c;
    }
    return text;
}

// ---- the terminfo database ----

// How a terminal numbers function keys past F12: xterm's kf13 to kf63 are
// F1 to F12 with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift; the Linux console,
// rxvt, PuTTY and the VT220 send Shift+F3 to Shift+F10 as kf13 to kf20.
enum FunctionKeys { XTERM_NUMBERING, VT220_NUMBERING };

struct Terminal {
    const char *name;
    FunctionKeys numbering;
    int leastModified; // modified keys its entry has at least
};

const Terminal TERMINALS[] = {
    {"xterm", XTERM_NUMBERING, 100},     {"xterm-256color", XTERM_NUMBERING, 100},
    {"screen", XTERM_NUMBERING, 0},      {"screen-256color", XTERM_NUMBERING, 0},
    {"tmux", XTERM_NUMBERING, 100},      {"tmux-256color", XTERM_NUMBERING, 100},
    {"linux", VT220_NUMBERING, 8},       {"rxvt-unicode", VT220_NUMBERING, 20},
    {"putty", VT220_NUMBERING, 8},       {"konsole", XTERM_NUMBERING, 100},
    {"gnome", XTERM_NUMBERING, 100},     {"alacritty", XTERM_NUMBERING, 100},
    {"kitty", XTERM_NUMBERING, 100},     {"st-256color", XTERM_NUMBERING, 60},
    {"vt220", VT220_NUMBERING, 6},       {"ms-terminal", XTERM_NUMBERING, 100},
    {"iTerm2.app", XTERM_NUMBERING, 40}, {"nsterm", VT220_NUMBERING, 10},
};

struct Capability {
    const char *name;
    const char *key;
};

// The plain keys. Backspace is checked on its own.
const Capability PLAIN_KEYS[] = {
    {"kcuu1", "Up"},   {"kcud1", "Down"}, {"kcub1", "Left"}, {"kcuf1", "Right"},
    {"khome", "Home"}, {"kend", "End"},   {"kpp", "PgUp"},   {"knp", "PgDn"},
    {"kich1", "Ins"},  {"kdch1", "Del"},  {"kf1", "F1"},     {"kf2", "F2"},
    {"kf3", "F3"},     {"kf4", "F4"},     {"kf5", "F5"},     {"kf6", "F6"},
    {"kf7", "F7"},     {"kf8", "F8"},     {"kf9", "F9"},     {"kf10", "F10"},
    {"kf11", "F11"},   {"kf12", "F12"},
};
const int PLAIN_CAPABILITIES = sizeof PLAIN_KEYS / sizeof PLAIN_KEYS[0] + 2; // kcbt, kbs

// xterm's extended names of the modified cursor and editing keys: kUP is
// Shift+Up, kUP3 to kUP8 carry xterm's modifier parameter 3 to 8.
const Capability MODIFIED_KEYS[] = {
    {"kUP", "Up"},   {"kDN", "Down"},  {"kLFT", "Left"}, {"kRIT", "Right"}, {"kHOM", "Home"},
    {"kEND", "End"}, {"kPRV", "PgUp"}, {"kNXT", "PgDn"}, {"kIC", "Ins"},    {"kDC", "Del"},
};

// Entries that send for a modified key what another key sends too.
struct Overlap {
    const char *terminal;
    const char *capability;
    std::vector<int> codes;
    const char *why;
};
const Overlap OVERLAPS[] = {
    {"nsterm", "kLFT3", {0, 0x30}, " (Alt+Left sends ESC b, as Alt+B does)"},
    {"nsterm", "kRIT3", {0, 0x21}, " (Alt+Right sends ESC f, as Alt+F does)"},
};

const Overlap *overlapFor(const char *terminal, const std::string &capability) {
    for (const Overlap &o : OVERLAPS)
        if (std::string(o.terminal) == terminal && capability == o.capability) return &o;
    return nullptr;
}

class TerminfoEntry {
public:
    explicit TerminfoEntry(const char *name) {
        devNull_ = open("/dev/null", O_WRONLY);
        int status = 0;
        loaded_ = setupterm(name, devNull_, &status) == 0 && status == 1; // OK, entry found
    }
    ~TerminfoEntry() {
        if (loaded_) del_curterm(cur_term);
        if (devNull_ >= 0) close(devNull_);
    }
    bool loaded() const { return loaded_; }
    // The capability's string, or "" when the entry lacks it.
    std::string get(const std::string &capability) const {
        char *value = tigetstr(capability.c_str());
        if (value == nullptr || value == (char *)-1) return "";
        return value;
    }

private:
    int devNull_;
    bool loaded_;
};

TEST(TerminfoKeys, EveryTerminalsKeysDecodeToThePcCodes) {
    int pairs = 0;
    int modifiedPairs = 0;
    for (const Terminal &t : TERMINALS) {
        TerminfoEntry entry(t.name);
        ASSERT_TRUE(entry.loaded()) << "no terminfo entry for " << t.name
                                    << " (Debian's ncurses-term installs them)";
        int found = 0;
        auto check = [&](const std::string &capability, const std::vector<int> &codes,
                         const char *note = "") {
            std::string bytes = entry.get(capability);
            if (bytes.empty()) return false;
            EXPECT_EQ(keybytes::codesOf(bytes + "x"), withLetter(codes))
                << t.name << " " << capability << "=" << shown(bytes) << note;
            return true;
        };
        for (const Capability &c : PLAIN_KEYS) found += check(c.name, expectedCodes(c.key, 1));
        found += check("kcbt", expectedCodes("Tab", 2));
        found += check("kbs", {8});
        EXPECT_GE(found, PLAIN_CAPABILITIES * 3 / 4)
            << t.name << " has " << found << " of " << PLAIN_CAPABILITIES << " keys";

        int modified = 0;
        auto checkModified = [&](const std::string &capability, const std::string &key, int m) {
            const Overlap *o = overlapFor(t.name, capability);
            if (o != nullptr) modified += check(capability, o->codes, o->why);
            else modified += check(capability, expectedCodes(key, m));
        };
        for (const Capability &c : MODIFIED_KEYS) {
            checkModified(c.name, c.key, 2);
            for (int m = 3; m <= 8; m++) checkModified(c.name + std::to_string(m), c.key, m);
        }
        for (int n = 13; n <= 63; n++) {
            std::string capability = "kf" + std::to_string(n);
            if (t.numbering == XTERM_NUMBERING) {
                const int groups[] = {2, 5, 6, 3, 4}; // Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift
                checkModified(capability, "F" + std::to_string((n - 13) % 12 + 1),
                              groups[(n - 13) / 12]);
            } else if (n <= 20) {
                checkModified(capability, "F" + std::to_string(n - 10), 2);
            }
        }
        EXPECT_GE(modified, t.leastModified) << t.name << " has " << modified << " modified keys";
        pairs += found;
        modifiedPairs += modified;
    }
    printf("checked %d (terminal, key) pairs and %d (terminal, modified key) pairs\n", pairs,
           modifiedPairs);
}

// The keypad's keys as an entry names them: with NumLock off they are the
// keys printed beside the digits, and give those keys' PC codes (keypad 5:
// 0x4C). Entries name the keypad's corners after its layout: ka1 is the top
// left key (7, Home) in xterm's entries, but keypad 1 (End) in the VT100's
// and those that copy it, which send DEC's digit sequences ESC O p to ESC O y.
enum KeypadLayout { PC_LAYOUT, VT100_LAYOUT };

struct KeypadTerminal {
    const char *name;
    KeypadLayout layout;
};

const KeypadTerminal KEYPAD_TERMINALS[] = {
    {"xterm", PC_LAYOUT},   {"xterm-256color", PC_LAYOUT}, {"rxvt-unicode", PC_LAYOUT},
    {"st-256color", PC_LAYOUT}, {"linux", PC_LAYOUT},     {"gnome", PC_LAYOUT},
    {"alacritty", PC_LAYOUT},   {"putty", VT100_LAYOUT},  {"nsterm", VT100_LAYOUT},
};

struct KeypadCapability {
    const char *name;
    const char *pcLayoutKey;    // the key it is in a PC keypad's layout
    const char *vt100LayoutKey; // the key its sequence is in DEC's keypad
};

const KeypadCapability KEYPAD_KEYS[] = {
    {"ka1", "Home", "End"}, {"ka3", "PgUp", "PgDn"}, {"kb2", "5", "Down"},
    {"kc1", "End", "Ins"},  {"kc3", "PgDn", "Del"},  {"kp5", "5", "5"},
};

std::vector<int> keypadCodes(const std::string &key) {
    if (key == "5") return {0, 0x4C};
    return expectedCodes(key, 1);
}

TEST(TerminfoKeys, KeypadKeysWithNumLockOffDecodeToThePcCodes) {
    int checked = 0;
    for (const KeypadTerminal &t : KEYPAD_TERMINALS) {
        TerminfoEntry entry(t.name);
        ASSERT_TRUE(entry.loaded()) << "no terminfo entry for " << t.name;
        int found = 0;
        for (const KeypadCapability &c : KEYPAD_KEYS) {
            std::string bytes = entry.get(c.name);
            if (bytes.empty()) continue;
            found++;
            // putty names kb2 ESC O r and kp5 ESC O u: DEC's 2 and 5.
            bool dec = t.layout == VT100_LAYOUT && std::string(c.name) != "kp5";
            std::vector<int> codes = keypadCodes(dec ? c.vt100LayoutKey : c.pcLayoutKey);
            EXPECT_EQ(keybytes::codesOf(bytes + "x"), withLetter(codes))
                << t.name << " " << c.name << "=" << shown(bytes);
        }
        // The keypad's Enter is Enter.
        std::string enter = entry.get("kent");
        if (!enter.empty()) {
            found++;
            EXPECT_EQ(keybytes::codesOf(enter + "x"), withLetter({13})) << t.name << " kent";
        }
        EXPECT_GE(found, 1) << t.name << " names no keypad key";
        checked += found;
    }
    printf("checked %d (terminal, keypad key) pairs\n", checked);
}

// xterm's forms of a key, each with %d for the modifier parameter.
struct KeyForms {
    const char *key;
    std::vector<std::string> forms;
};

std::vector<KeyForms> xtermForms() {
    std::vector<KeyForms> keys;
    const char *letterKeys[][2] = {{"Up", "A"},   {"Down", "B"}, {"Right", "C"}, {"Left", "D"},
                                   {"Home", "H"}, {"End", "F"},  {"F1", "P"},    {"F2", "Q"},
                                   {"F3", "R"},   {"F4", "S"}};
    for (auto &k : letterKeys) {
        std::string f = k[1];
        keys.push_back({k[0], {"\x1b[1;%d" + f, "\x1bO1;%d" + f, "\x1bO%d" + f}});
    }
    const char *numbered[][2] = {{"Home", "1"}, {"Home", "7"}, {"Ins", "2"},  {"Del", "3"},
                                 {"End", "4"},  {"End", "8"},  {"PgUp", "5"}, {"PgDn", "6"},
                                 {"F1", "11"},  {"F2", "12"},  {"F3", "13"},  {"F4", "14"},
                                 {"F5", "15"},  {"F6", "17"},  {"F7", "18"},  {"F8", "19"},
                                 {"F9", "20"},  {"F10", "21"}, {"F11", "23"}, {"F12", "24"}};
    for (auto &k : numbered) keys.push_back({k[0], {std::string("\x1b[") + k[1] + ";%d~"}});
    keys.push_back({"Tab", {"\x1b[27;%d;9~", "\x1b[9;%du"}});
    return keys;
}

std::string withModifier(std::string form, int m) {
    return form.replace(form.find("%d"), 2, std::to_string(m));
}

TEST(TerminfoKeys, EveryModifierInEveryXtermFormDecodesToThePcCode) {
    int generated = 0;
    for (const KeyForms &k : xtermForms()) {
        for (const std::string &form : k.forms) {
            for (int m = 1; m <= 16; m++) {
                std::string bytes = withModifier(form, m);
                EXPECT_EQ(keybytes::codesOf(bytes + "x"), withLetter(expectedCodes(k.key, m)))
                    << k.key << " m=" << m << " " << shown(bytes);
                generated++;
            }
            // Any other modifier value names no key: the sequence goes whole.
            for (int m : {0, 17, 18, 33, 64, 129, 999, 12345}) {
                std::string bytes = withModifier(form, m);
                EXPECT_EQ(keybytes::codesOf(bytes + "x"), std::vector<int>{'x'})
                    << k.key << " m=" << m << " " << shown(bytes);
                generated++;
            }
        }
    }
    printf("checked %d generated sequences\n", generated);
}

} // namespace
