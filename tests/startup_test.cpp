// Start-up: the version query, the command line and the two ways out.
#include "../app/startup.h"
#include "fixture.h"

#include <vector>

namespace {

// NO_PATHS shows when there are not two or three arguments; the preset paths in DEFAULTS are then
// kept.
const std::string BANNER = "***LAN-Interface flash-tool***\nRead manual for help!\n";
const std::string VERSION = "***Using VEXA_DLL.dll Vers.# 9.9-fake***\n";
const std::string NO_PATHS = "No path to FW-Files in function-call\n[Pause]";
const std::string DEFAULTS = "Using FW-Files:\n**firmware.bin**\n**dongle.bin**\n\n\n";

class StartupTest : public LanflashTest {
protected:
    // Known preset paths make the default text predictable, and a non-zero service mode shows
    // whether start-up clears it.
    void SetUp() override {
        LanflashTest::SetUp();
        strcpy(interfaceFirmwarePath, "firmware.bin");
        strcpy(hfFirmwarePath, "dongle.bin");
        serviceMode = 7; // start-up must clear it
    }

    // Runs start-up with ESC waiting in the menu; returns what came before
    // the first menu drawing.
    static std::string start(std::vector<std::string> args, int *status) {
        // The pointers point into args, a by-value copy that outlives runLanflash. The queued ESC
        // ends the menu at its first key, and the first "[cls]" marks the start of the menu.
        std::vector<char *> argv;
        args.insert(args.begin(), "lanflash");
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        scripted::pressKeys({27});
        *status = runLanflash((int)args.size(), argv.data());
        std::string screen = scripted::screen();
        size_t menu = screen.find("[cls]");
        if (menu == std::string::npos) return screen;
        EXPECT_EQ(screen.substr(screen.size() - 7), "[Pause]") << "no wait after the menu";
        return screen.substr(0, menu);
    }
};

struct StartCase {
    const char *name;
    std::vector<std::string> args;
    std::string shown;
    unsigned char serviceMode;
};

// For the third argument, "s" and "service" turn service mode on, while "Service" and an empty
// word do not. A 127-character path fits; at 128 that path falls back to its default and the other
// is kept.
TEST_F(StartupTest, CommandLines) {
    const std::string TWO = "Using FW-Files:\n**a dir/fw.bin**\n**hf.bin**\n\n\n";
    const std::string LONG(128, 'p');
    const std::string TOO_LONG = "Path to FW-File too long (max. 127 characters)\n[Pause]";
    const std::vector<StartCase> cases = {
        {"no arguments", {}, BANNER + VERSION + NO_PATHS + DEFAULTS, 0},
        {"one argument", {"a.bin"}, BANNER + VERSION + NO_PATHS + DEFAULTS, 0},
        {"two arguments", {"a dir/fw.bin", "hf.bin"}, BANNER + VERSION + TWO, 0},
        {"service switch", {"a dir/fw.bin", "hf.bin", "s"},
         BANNER + VERSION + TWO + "** MAC Special **\n", 1},
        {"service switch, any word", {"a dir/fw.bin", "hf.bin", "service"},
         BANNER + VERSION + TWO + "** MAC Special **\n", 1},
        {"capital S", {"a dir/fw.bin", "hf.bin", "Service"}, BANNER + VERSION + TWO, 0},
        {"empty third", {"a dir/fw.bin", "hf.bin", ""}, BANNER + VERSION + TWO, 0},
        {"four arguments", {"a.bin", "b.bin", "s", "x"},
         BANNER + VERSION + NO_PATHS + DEFAULTS, 0},
        {"127 characters fit", {std::string(127, 'p'), "hf.bin"},
         BANNER + VERSION + "Using FW-Files:\n**" + std::string(127, 'p') + "**\n**hf.bin**\n\n\n",
         0},
        // An over-long path gives way to its default alone; the other stays.
        {"128 characters are not cut", {LONG, "hf.bin", "s"},
         BANNER + VERSION + TOO_LONG + "Using FW-Files:\n**firmware.bin**\n**hf.bin**\n\n\n" +
             "** MAC Special **\n",
         1},
        {"second too long", {"fw.bin", std::string(4096, 'q')},
         BANNER + VERSION + TOO_LONG + "Using FW-Files:\n**fw.bin**\n**dongle.bin**\n\n\n", 0},
        {"both too long", {LONG, LONG}, BANNER + VERSION + TOO_LONG + TOO_LONG + DEFAULTS, 0},
    };
    for (const StartCase &c : cases) {
        SetUp();
        int status = -2;
        EXPECT_EQ(start(c.args, &status), c.shown) << c.name;
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(serviceMode, c.serviceMode) << c.name;
        // Each successful start sleeps 2000 ms on the main thread, as the scripted clock counts
        // it.
        EXPECT_EQ(scripted::mainSleptMs(), 2000) << c.name;
    }
}

TEST_F(StartupTest, EmptyVersionTextStillStarts) {
    fake::library().version = "";
    int status = -2;
    std::string shown = start({"a", "b"}, &status);
    // 33 is the length of "***Using VEXA_DLL.dll Vers.# ***\n", which is what the line becomes
    // with an empty version.
    EXPECT_EQ(shown.substr(0, BANNER.size() + 33), BANNER + "***Using VEXA_DLL.dll Vers.# ***\n");
    EXPECT_EQ(status, 0);
}

struct VersionCase {
    const char *name;
    std::string version;
    std::string shown; // between "Vers.# " and "***"
};

// The version text is the library's: bounded, and never a command to the terminal.
TEST_F(StartupTest, VersionTextsAreBoundedAndHarmless) {
    // Control bytes become '?', a C1 control sent as a two-byte UTF-8 pair becomes one '?', and
    // other UTF-8 is kept. The text is cut at 255 bytes: a C1 pair split by the cut leaves '?',
    // while a split character keeps its lead byte.
    const std::vector<VersionCase> cases = {
        {"plain", "3.2.1", "3.2.1"},
        {"escape sequences and a bell", "\x1b]0;owned\x07\x1b[?25l\x1b[?1049h1.0",
         "?]0;owned??[?25l?[?1049h1.0"},
        {"C1 controls as UTF-8: CSI, OSC, NEL", "a\xc2\x9b" "2Jb\xc2\x9d" "0;x\xc2\x85" "c",
         "a?2Jb?0;x?c"},
        {"8-bit text stays", "v\xc3\xa4\xc2\xa0" "1", "v\xc3\xa4\xc2\xa0" "1"},
        {"a lead byte at the end", "1.0\xc2", "1.0?"},
        {"255 bytes shown", std::string(255, 'v'), std::string(255, 'v')},
        {"longer ones cut at 255", std::string(4096, 'w'), std::string(255, 'w')},
        {"a C1 pair across the cut", std::string(254, 'x') + "\xc2\x9b", std::string(254, 'x') + "?"},
        {"a lone CSI byte", "a\x9b" "2Jb", "a" + loneC1Shown('\x9b') + "2Jb"},
        {"UTF-8 whose bytes 0x80 to 0x9F continue a character", "caf\xc3\xa9 \xe2\x82\xac",
         "caf\xc3\xa9 \xe2\x82\xac"},
        {"a character cut at 255", std::string(254, 'y') + "\xe2\x82\xac",
         std::string(254, 'y') + "\xe2"},
    };
    for (const VersionCase &c : cases) {
        SetUp();
        fake::library().version = c.version.c_str();
        int status = -2;
        std::string shown = start({"a", "b"}, &status);
        EXPECT_EQ(shown.substr(BANNER.size()),
                  "***Using VEXA_DLL.dll Vers.# " + c.shown + "***\nUsing FW-Files:\n**a**\n**b**\n\n\n")
            << c.name;
        EXPECT_EQ(status, 0) << c.name;
    }
}

TEST_F(StartupTest, NoVersionEndsWithMinusOneAfterAKey) {
    // No version text means the library is absent: "Quit" and a pause follow, start-up returns -1,
    // service mode is cleared though "s" was given, and neither the menu nor the start-up sleep
    // runs.
    fake::library().version = nullptr;
    int status = 0;
    std::string shown = start({"a", "b", "s"}, &status);
    EXPECT_EQ(shown, BANNER + "vexa_client.dll not present\nQuit\n[Pause]");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(serviceMode, 0);
    EXPECT_EQ(scripted::keysRead(), 0) << "the menu must not run";
    EXPECT_EQ(scripted::mainSleptMs(), 0);
}

} // namespace
