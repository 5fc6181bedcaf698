// The main menu: drawing, the dispatch table, and the temporary IP.
#include "../app/menu.h"
#include "fixture.h"

#include <vector>

namespace {

// Without service mode the menu is MENU_TOP then MENU_BOTTOM; in service mode MENU_SERVICE_LINE
// goes between them.
const std::string MENU_TOP = "[cls]----------\n---MENU---\n----------\n\n"
                             "<esc>:\tClose Program\n"
                             "<u>:\tUpdate Interface-Firmware\n"
                             "<c>:\tUpdate HF-Firmware\n"
                             "<i>:\tReenter temp. IP\n";
const std::string MENU_SERVICE_LINE = "<8>:\tSet new MAC and SNO\n";
const std::string MENU_BOTTOM = "<d>:\tDetect LAN-Interfaces\n";

class MenuTest : public LanflashTest {};

TEST_F(MenuTest, DrawsTheServiceLineOnlyInServiceMode) {
    showMenu();
    EXPECT_EQ(scripted::screen(), MENU_TOP + MENU_BOTTOM);
    // Clearing the recorded screen makes the second comparison cover only the second drawing.
    scripted::reset();
    serviceMode = 1;
    showMenu();
    EXPECT_EQ(scripted::screen(), MENU_TOP + MENU_SERVICE_LINE + MENU_BOTTOM);
}

TEST_F(MenuTest, EscLeavesWithoutARedraw) {
    // ESC as the first key ends menuLoop after the one drawing, and no fake call is recorded.
    scripted::pressKeys({27});
    menuLoop();
    EXPECT_EQ(scripted::screen(), MENU_TOP + MENU_BOTTOM);
    EXPECT_TRUE(fake::calls().empty());
}

// One key case: the keys sent before the closing ESC, the service mode, which action texts must
// appear, and how many times the menu is drawn.
struct DispatchCase {
    const char *name;
    std::vector<int> keys; // ESC follows
    unsigned char serviceMode;
    std::vector<const char *> shows; // lines of the action that ran
    int menus;             // drawings of the menu, the first included
};

TEST_F(MenuTest, DispatchesEachKeyByItsLowerCasedCode) {
    const char *UPDATE = "This will update the LAN-Interface";
    const char *HF = "This will update the HF-Chip";
    const char *TEMP_IP = "Type free IP for temp. usage";
    const char *DETECT = "Detecting interfaces...";
    const char *SERVICE = "Type **current** MAC";
    // Upper and lower case start the same action, and u shows the temp IP prompt as well as its
    // own text. A 0 followed by a code acts as that code. 0x49, 0x43 and 0x44 are the codes of I,
    // C and D, so they start what i, c and d start, while 0x48 starts nothing. Every key other
    // than ESC redraws the menu once, including the 0 and a failed read of -1, so two-key cases
    // draw it three times. 27+256 counts as ESC and ends the loop at once.
    const std::vector<DispatchCase> cases = {
        {"u", {'u'}, 0, {UPDATE, TEMP_IP}, 2},
        {"U", {'U'}, 0, {UPDATE, TEMP_IP}, 2},
        {"c", {'c'}, 0, {{HF}}, 2},
        {"C", {'C'}, 0, {{HF}}, 2},
        {"i", {'i'}, 0, {TEMP_IP}, 2},
        {"I", {'I'}, 0, {TEMP_IP}, 2},
        {"d", {'d'}, 0, {{DETECT}}, 2},
        {"D", {'D'}, 0, {{DETECT}}, 2},
        {"8 in service mode", {'8'}, 1, {SERVICE}, 2},
        {"8 without service mode", {'8'}, 0, {}, 2},
        {"page up is 0 then i's code", {0, 0x49}, 0, {TEMP_IP}, 3},
        {"F9 is 0 then c's code", {0, 0x43}, 0, {{HF}}, 3},
        {"F10 is 0 then d's code", {0, 0x44}, 0, {{DETECT}}, 3},
        {"cursor up", {0, 0x48}, 0, {}, 3},
        {"x", {'x'}, 0, {}, 2},
        {"enter", {13}, 0, {}, 2},
        {"space", {' '}, 0, {}, 2},
        {"failed read", {-1}, 0, {}, 2},
        {"ESC with the high bit as 8-bit code", {27 + 256}, 0, {}, 1},
    };
    const char *all[] = {UPDATE, HF, TEMP_IP, DETECT, SERVICE};
    for (const DispatchCase &c : cases) {
        // Each case starts from a fresh SetUp of the fixture, so screens and keys from earlier
        // cases do not carry over.
        SetUp();
        serviceMode = c.serviceMode;
        std::vector<int> keys = c.keys;
        keys.push_back(27);
        scripted::pressKeys(keys);
        menuLoop();
        std::string screen = scripted::screen();
        EXPECT_EQ(countOf(screen, "---MENU---"), c.menus) << c.name;
        for (const char *line : all) {
            bool expected = false;
            for (const char *shown : c.shows) expected = expected || std::string(shown) == line;
            EXPECT_EQ(screen.find(line) != std::string::npos, expected) << c.name << ": " << line;
        }
        // No "[keys exhausted]" on the screen means menuLoop stopped at the closing ESC.
        EXPECT_EQ(screen.find("[keys exhausted]"), std::string::npos) << c.name;
    }
}

// What a POSIX terminal sends, decoded as the console layer does, starts
// what the same key starts on the PC console.
TEST_F(MenuTest, ModifiedKeysFromATerminalDispatchAsOnThePcConsole) {
    const char *UPDATE = "This will update the LAN-Interface";
    const char *HF = "This will update the HF-Chip";
    const char *TEMP_IP = "Type free IP for temp. usage";
    const char *DETECT = "Detecting interfaces...";
    struct TerminalCase {
        const char *name;
        std::string bytes;
        std::vector<const char *> shows; // lines of the action that ran
    };
    // Shift and ctrl forms of these keys, in each listed encoding, start the same actions as on
    // the PC console, and alt+F2 starts the temp IP prompt. The unmodified keys, shift+tab and
    // modifier 18 start nothing.
    const std::vector<TerminalCase> cases = {
        {"shift+F2", "\x1b[1;2Q", {UPDATE, TEMP_IP}},
        {"shift+F2, ESC O m", "\x1bO2Q", {UPDATE, TEMP_IP}},
        {"ctrl+end", "\x1b[1;5F", {UPDATE, TEMP_IP}},
        {"ctrl+end, rxvt", "\x1b[8^", {UPDATE, TEMP_IP}},
        {"ctrl+F6", "\x1b[17;5~", {HF}},
        {"ctrl+F7", "\x1b[18;5~", {DETECT}},
        {"alt+F2", "\x1b[1;3Q", {TEMP_IP}},
        {"plain F2", "\x1bOQ", {}},
        {"plain end", "\x1b[F", {}},
        {"shift+tab, linux console", "\x1b\t", {}},
        {"ctrl+F6 with an unknown modifier", "\x1b[17;18~", {}},
    };
    const char *all[] = {UPDATE, HF, TEMP_IP, DETECT};
    for (const TerminalCase &c : cases) {
        SetUp();
        scripted::pressTerminalKeys(c.bytes);
        // The terminal bytes are decoded first; this ESC then closes the loop.
        scripted::pressKeys({27});
        menuLoop();
        std::string screen = scripted::screen();
        for (const char *line : all) {
            bool expected = false;
            for (const char *shown : c.shows) expected = expected || std::string(shown) == line;
            EXPECT_EQ(screen.find(line) != std::string::npos, expected) << c.name << ": " << line;
        }
        EXPECT_EQ(screen.find("[keys exhausted]"), std::string::npos) << c.name;
    }
}

TEST_F(MenuTest, SleepsAHundredMillisecondsBetweenPolls) {
    // 100 ms after each of the two x keys gives 200, and the ESC returns before any sleep.
    scripted::pressKeys({'x', 'x', 27});
    menuLoop();
    // One sleep after each of the two keys; ESC returns before sleeping.
    EXPECT_EQ(scripted::mainSleptMs(), 200);
}

// The text typed before Enter, whether tempIpSet ends true, and the text left in tempIp.
struct TempIpCase {
    std::string typed;
    bool stored;
    std::string ip;
};

TEST_F(MenuTest, TempIpNeedsACountOfSeven) {
    const std::vector<TempIpCase> cases = {
        {"192.168.1.123", true, "192.168.1.123"},
        {"abcdef", true, "abcdef"},
        {"abcde", false, "abcde"},
        {"", false, ""},
        {"192.168.100.1234567", true, "192.168.100.123"},
    };
    for (const TempIpCase &c : cases) {
        SetUp();
        // An IP is stored first so that each case shows it replaced or cleared.
        storeTempIp("10.0.0.1"); // an earlier entry is gone whatever happens
        scripted::type(c.typed + "\r");
        enterTempIp();
        EXPECT_EQ(tempIpSet, c.stored) << c.typed;
        EXPECT_EQ(std::string(tempIp), c.ip) << c.typed;
        std::string expected = "Type free IP for temp. usage during update\nExample: 192.168.1.123\n"
                               "Enter max. 16 Characters and press return:\n" +
                               c.typed + "\n" + (c.stored ? "" : "IP to short\nExit");
        EXPECT_EQ(scripted::screen(), expected);
    }
}

TEST_F(MenuTest, TempIpAtEndOfInputIsRefused) {
    storeTempIp("10.0.0.1");
    // With no keys scripted, readInput meets end of input, tempIpSet stays false and the earlier
    // IP is cleared.
    enterTempIp();
    EXPECT_FALSE(tempIpSet);
    EXPECT_EQ(tempIp[0], '\0');
}

} // namespace
