// Interface firmware update: the entry dialogue, the outcome table, and the
// progress monitor with its end wait.
#include "../actions/actions.h"
#include "fixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Printed first by updateInterfaceFirmware; both the fixture dialogues and the refusals start with
// it.
const std::string HEADING = "[cls]This will update the LAN-Interface with Firmware:\n"
                            "**fw/interface.bin**\n\n";
// Skipped when an IP was stored by an earlier run; see
// StoredIpIsUsedWithoutAskingAlsoAfterARefusedMac.
const std::string ASK_IP = "Type free IP for temp. usage during update\nExample: 192.168.1.123\n"
                           "Enter max. 16 Characters and press return:\n";
const std::string ASK_MAC = "Type MAC\nExample: 0A-0B-AA-2C-D5-96\n"
                            "Enter max. 18 Characters and press return:\n";
// Printed once the monitor starts. Progress values follow it as "N%\r", and the monitor's last one
// ends in "\r\n".
const std::string MONITOR_HEAD = "press <ESC> to cancel flash\nFlash-progress:\n";

class UpdateInterfaceTest : public LanflashTest {
protected:
    // The monitor reports the end at once, and the update waits until it
    // has printed its line end, so that the screen has one order.
    void SetUp() override {
        // The base setup runs first, and this fixture's update hook is installed after it.
        LanflashTest::SetUp();
        // The recorded call shows the argument order: MAC, then IP, then the firmware path.
        fake::library().update = [](const char *, const char *, const char *) {
            EXPECT_TRUE(scripted::waitForScreen("%\r\n"));
            return 0;
        };
    }

    // An update with an IP stored earlier, so that only the MAC is typed.
    static void updateWithStoredIp() {
        // A stored IP makes the dialogue print the "will be assigned" line instead of asking for
        // an IP.
        storeTempIp("1.2.3.4");
        scripted::type("0A-0B-AA-2C-D5-96\r");
        updateInterfaceFirmware();
    }

    // Returns an empty string when the monitor head never appeared, so a comparison fails instead
    // of substr throwing.
    static std::string screenAfterDialogue() {
        std::string screen = scripted::screen();
        size_t at = screen.find(MONITOR_HEAD);
        return at == std::string::npos ? std::string() : screen.substr(at);
    }
};

// receivedIp is compared by address and receivedText by content. The library must get the same
// text in a different buffer from tempIp. With no state hook set, the first progress value is 100,
// so the monitor prints one line.
TEST_F(UpdateInterfaceTest, AsksIpAndMacThenUpdatesWithACopyOfTheIp) {
    const char *receivedIp = nullptr;
    std::string receivedText;
    fake::library().update = [&](const char *, const char *ip, const char *) {
        receivedIp = ip;
        receivedText = ip;
        EXPECT_TRUE(scripted::waitForScreen("%\r\n"));
        return 0;
    };
    scripted::type("192.168.1.50\r0A-0B-AA-2C-D5-96\r");
    updateInterfaceFirmware();
    EXPECT_EQ(scripted::screen(), HEADING + ASK_IP + "192.168.1.50\n" + ASK_MAC +
                                      "0A-0B-AA-2C-D5-96\n" + MONITOR_HEAD + "100%\r\n" +
                                      "Update OK\n\n[pause]");
    EXPECT_EQ(fake::callsOf("s_updInterface"),
              std::vector<std::string>{
                  "s_updInterface(\"0A-0B-AA-2C-D5-96\", \"192.168.1.50\", \"fw/interface.bin\")"});
    EXPECT_EQ(receivedText, "192.168.1.50");
    EXPECT_NE(receivedIp, tempIp) << "the library must get a copy";
    EXPECT_TRUE(tempIpSet);
    EXPECT_STREQ(tempIp, "192.168.1.50");
}

// One dialogue. updates tells whether s_updInterface is called, refusal is the expected tail of
// the screen, and storesIp is the expected tempIpSet.
struct EntryCase {
    const char *name;
    std::string typed;
    bool updates;
    std::string refusal;
    bool storesIp;
};

// The IP needs at least 6 characters, and a refused IP stores nothing. The MAC needs at least 16
// characters. Longer MACs pass; see the next test. The IP is stored as soon as it passes, even
// when the MAC is then refused.
TEST_F(UpdateInterfaceTest, LengthRulesOfIpAndMac) {
    const std::string MAC17 = "0A-0B-AA-2C-D5-96";
    const std::vector<EntryCase> cases = {
        {"ip of 6", "abcdef\r" + MAC17 + "\r", true, "", true},
        {"ip of 5", "abcde\r" + MAC17 + "\r", false, "IP to short\nExit[Pause]", false},
        {"ip at end of input", "", false, "IP to short\nExit[Pause]", false},
        {"mac of 17", "1.2.3.4\r" + MAC17 + "\r", true, "", true},
        {"mac of 16", "1.2.3.4\r" + MAC17.substr(0, 16) + "\r", true, "", true},
        {"mac of 15", "1.2.3.4\r" + MAC17.substr(0, 15) + "\r", false, "MAC wrong len!\n[Pause]", true},
        {"mac of 20", "1.2.3.4\r" + MAC17 + "-AB\r", true, "", true},
        {"mac at end of input", "1.2.3.4\r", false, "MAC wrong len!\n[Pause]", true},
    };
    for (const EntryCase &c : cases) {
        SetUp();
        scripted::type(c.typed);
        updateInterfaceFirmware();
        std::string screen = scripted::screen();
        EXPECT_EQ(fake::callsOf("s_updInterface").size(), c.updates ? 1u : 0u) << c.name;
        EXPECT_EQ(tempIpSet, c.storesIp) << c.name;
        if (!c.updates) {
            // A refused entry makes no library call of any kind, not just no update.
            EXPECT_TRUE(fake::calls().empty()) << c.name;
            ASSERT_GE(screen.size(), c.refusal.size()) << c.name;
            EXPECT_EQ(screen.substr(screen.size() - c.refusal.size()), c.refusal) << c.name;
        }
    }
}

// A 20-character MAC is cut to its first 17 before it reaches the library.
TEST_F(UpdateInterfaceTest, MacOfTwentyReachesTheLibraryAsItsFirstSeventeen) {
    scripted::type("1.2.3.4\r0A-0B-AA-2C-D5-96-AB\r");
    updateInterfaceFirmware();
    EXPECT_EQ(fake::callsOf("s_updInterface"),
              std::vector<std::string>{
                  "s_updInterface(\"0A-0B-AA-2C-D5-96\", \"1.2.3.4\", \"fw/interface.bin\")"});
}

// "short" has 5 characters, so the first run is refused after storing the IP. scripted::reset is
// used here rather than SetUp, and the second run still finds the stored IP and only asks for the
// MAC.
TEST_F(UpdateInterfaceTest, StoredIpIsUsedWithoutAskingAlsoAfterARefusedMac) {
    scripted::type("192.168.1.50\rshort\r0A-0B-AA-2C-D5-96\r");
    updateInterfaceFirmware();
    EXPECT_TRUE(fake::calls().empty());
    scripted::reset();
    scripted::type("0A-0B-AA-2C-D5-96\r");
    updateInterfaceFirmware();
    std::string screen = scripted::screen();
    const std::string shown =
        HEADING + "IP 192.168.1.50 will be assigned to the Interface during update\n" + ASK_MAC;
    EXPECT_EQ(screen.substr(0, shown.size()), shown);
    EXPECT_EQ(screen.find("Type free IP"), std::string::npos);
    EXPECT_EQ(fake::callsOf("s_updInterface").size(), 1u);
}

// Codes -3, -6, -7 and -8 share one text. Any code outside 0 to -8 gets the unknown line,
// including positive 1 and the int minimum.
TEST_F(UpdateInterfaceTest, PrintsTheLineOfEveryResultCode) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Update OK\n"},
        {-1, "Update failed. Code: -1\nEmpty or wrong formatted remote MAC\n"},
        {-2, "Update failed. Code: -2\nEmpty or wrong formatted IP\n"},
        {-3, "Update failed. Code: -3\nWindows Winsock-Error\n"},
        {-4, "Update failed. Code: -4\nUpdate aborted by user\n"},
        {-5, "Update failed. Code: -5\nempty path to .bin\n"},
        {-6, "Update failed. Code: -6\nWindows Winsock-Error\n"},
        {-7, "Update failed. Code: -7\nWindows Winsock-Error\n"},
        {-8, "Update failed. Code: -8\nWindows Winsock-Error\n"},
        {-9, "Update failed. Code: -9\nUnknown Error-Code: -9\n"},
        {1, "Update failed. Code: 1\nUnknown Error-Code: 1\n"},
        {-2147483647 - 1,
         "Update failed. Code: -2147483648\nUnknown Error-Code: -2147483648\n"},
    };
    for (const auto &c : cases) {
        SetUp();
        int code = c.first;
        // The code is captured by value, so the stored hook keeps this case's code after the loop
        // moves on.
        fake::library().update = [code](const char *, const char *, const char *) {
            EXPECT_TRUE(scripted::waitForScreen("%\r\n"));
            return code;
        };
        updateWithStoredIp();
        EXPECT_EQ(screenAfterDialogue(), MONITOR_HEAD + "100%\r\n" + c.second + "\n[pause]")
            << code;
    }
}

// Each of these first values ends the monitor after one query and one printed line.
TEST_F(UpdateInterfaceTest, FirstProgressValuesThatEndTheMonitor) {
    for (int first : {100, 250, -5, -1}) {
        SetUp();
        fake::library().state = [first](int) { return first; };
        fake::library().update = [](const char *, const char *, const char *) {
            EXPECT_TRUE(scripted::waitForScreen("%\r\n"));
            // Give the monitor time to end after its last print.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return 0;
        };
        updateWithStoredIp();
        EXPECT_EQ(screenAfterDialogue(),
                  MONITOR_HEAD + std::to_string(first) + "%\r\nUpdate OK\n\n[pause]");
        EXPECT_EQ(fake::callsOf("s_updState").size(), 1u) << first;
        // A monitor that ended before the call returned costs no sleep.
        EXPECT_EQ(scripted::mainSleptMs(), 0) << first;
    }
}

// An update that runs until the monitor asks for an abort.
struct AbortableUpdate {
    // Atomic because the monitor thread sets it through the state hook while the update hook spins
    // on it in the calling thread.
    std::atomic<bool> abortRequested{false};
    // Incremented once per state query.
    std::atomic<int> queries{0};
};

// The update only returns after an abort request, so this test also proves that ESC sends one.
TEST_F(UpdateInterfaceTest, EscAsksOnceForAnAbortAndOtherKeysAreDropped) {
    AbortableUpdate run;
    fake::library().state = [&](int request) {
        if (request == 1) run.abortRequested = true;
        run.queries++;
        return 42;
    };
    fake::library().update = [&](const char *, const char *, const char *) {
        while (!run.abortRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(scripted::waitForScreen("%\r\n"));
        return -4;
    };
    // The monitor reads x, U and ESC (keysRead 3) and prints 42% once for each. The ESC cycle
    // sends s_updState(1). The 'd' is the one key dropped before the pause.
    scripted::pressKeys({'x', 'U', 27, 'd'});
    updateWithStoredIp();
    // The key after ESC was typed during the update: it is dropped before the
    // pause, which waits for a new key.
    EXPECT_EQ(scripted::keysDiscarded(), 1);
    EXPECT_EQ(scripted::keysAtPause(), 0);
    std::vector<std::string> states = fake::callsOf("s_updState");
    ASSERT_EQ(states.size(), 4u);
    // One query a cycle; the ESC cycle asks for the abort, then still queries once.
    EXPECT_EQ(states, (std::vector<std::string>{"s_updState(0)", "s_updState(0)",
                                                "s_updState(1)", "s_updState(0)"}));
    EXPECT_EQ(scripted::keysRead(), 3);
    EXPECT_EQ(screenAfterDialogue(), MONITOR_HEAD + "42%\r42%\r42%\r\n"
                                                    "Update failed. Code: -4\n"
                                                    "Update aborted by user\n\n[pause]");
}

// Counts abort requests. Each match adds the bool as 1.
int abortsOf(const std::vector<std::string> &states) {
    int aborts = 0;
    for (const std::string &call : states) aborts += call == "s_updState(1)";
    return aborts;
}

// Start of the line printed when an ESC or an interrupt found no monitor to pass an abort to. The
// reason follows it.
const std::string NOT_SENT = "The abort could not be sent to the library: ";

const std::string UPDATE_NOTICE =
    "\nInterrupted: stopping the update; lanflash ends when the interface has finished.\n";

// Signal 15 arrives after the first progress print, so a monitor is polling. Repeated interrupts,
// or an ESC together with an interrupt, still produce one abort request and one notice. The run
// ends with "[ended by 15]" instead of a pause.
TEST_F(UpdateInterfaceTest, AnInterruptAbortsOnceAndEndsTheToolAfterTheOutcome) {
    struct Case {
        const char *name;
        std::vector<int> keys; // pressed as the update starts
        int interrupts;        // how many come, one after the other
    };
    const std::vector<Case> cases = {
        {"one interrupt", {}, 1},
        {"interrupts again and again", {}, 3},
        {"ESC and an interrupt", {27}, 1},
    };
    for (const Case &c : cases) {
        SetUp();
        AbortableUpdate run;
        fake::library().state = [&](int request) {
            if (request == 1) run.abortRequested = true;
            return 42;
        };
        int interrupts = c.interrupts;
        fake::library().update = [&](const char *, const char *, const char *) {
            EXPECT_TRUE(scripted::waitForScreen("42%\r"));
            for (int i = 0; i < interrupts; i++) scripted::interrupt(15);
            while (!run.abortRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(scripted::waitForScreen("%\r\n"));
            return -4;
        };
        scripted::pressKeys(c.keys);
        updateWithStoredIp();
        EXPECT_EQ(abortsOf(fake::callsOf("s_updState")), 1) << c.name;
        std::string screen = screenAfterDialogue();
        const std::string ending = "Update failed. Code: -4\nUpdate aborted by user\n\n[ended by 15]";
        ASSERT_GE(screen.size(), ending.size()) << c.name;
        EXPECT_EQ(screen.substr(screen.size() - ending.size()), ending) << c.name;
        EXPECT_EQ(countOf(screen, UPDATE_NOTICE), 1) << c.name;
    }
}

// The monitor has already printed its final 100% line. The interrupt sends no abort; it prints the
// notice, then the outcome, then the reason no abort was sent.
TEST_F(UpdateInterfaceTest, AnInterruptAfterTheMonitorEndedWaitsForTheUpdateWithoutAnAbort) {
    fake::library().update = [](const char *, const char *, const char *) {
        EXPECT_TRUE(scripted::waitForScreen("100%\r\n"));
        scripted::interrupt(1);
        return 0;
    };
    updateWithStoredIp();
    EXPECT_EQ(abortsOf(fake::callsOf("s_updState")), 0);
    EXPECT_EQ(screenAfterDialogue(),
              MONITOR_HEAD + "100%\r\n" + UPDATE_NOTICE + "Update OK\n" + NOT_SENT +
                  "the progress monitor ended before it came to it.\n\n[ended by 1]");
}

// Progress stays at 50, so the monitor never ends on its own. The update returns after the first
// 50% print.
TEST_F(UpdateInterfaceTest, MonitorStillRunningAfterTheEndWaitIsStopped) {
    fake::library().state = [](int) { return 50; };
    fake::library().update = [](const char *, const char *, const char *) {
        EXPECT_TRUE(scripted::waitForScreen("50%\r"));
        return 0;
    };
    updateWithStoredIp();
    // The whole end wait: 100 passes of 10 ms.
    EXPECT_EQ(scripted::mainSleptMs(), 1000);
    std::string screen = scripted::screen();
    EXPECT_NE(screen.find("Update OK\n"), std::string::npos);
    // The last 8 characters are "\n[pause]", so nothing was printed after the pause.
    EXPECT_EQ(screen.substr(screen.size() - 8), "\n[pause]");
    size_t queries = fake::callsOf("s_updState").size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fake::callsOf("s_updState").size(), queries) << "a stopped monitor queried again";
    EXPECT_EQ(scripted::screen(), screen) << "a stopped monitor printed again";
}

// Sleeps of 10 ms that each take 15 ms make the wait count clock time, not the sum of its sleeps.
TEST_F(UpdateInterfaceTest, EndWaitKeepsItsSecondWhenSleepsOvershoot) {
    fake::library().state = [](int) { return 50; };
    fake::library().update = [](const char *, const char *, const char *) {
        EXPECT_TRUE(scripted::waitForScreen("50%\r"));
        scripted::overshootSleeps(5);
        return 0;
    };
    updateWithStoredIp();
    // 67 sleeps of 10 ms that took 15 ms each reach the second.
    EXPECT_EQ(scripted::mainClockMs(), 67 * 15);
    EXPECT_EQ(scripted::mainSleptMs(), 67 * 10);
}

// The monitor blocks in its first state query, so it prints nothing after the head. The main
// thread still waits its full second and then prints the outcome.
TEST_F(UpdateInterfaceTest, MonitorStuckInTheLibraryIsLeftAndTheNextUpdateWorks) {
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    fake::library().state = [&](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        returned = true;
        return 50;
    };
    fake::library().update = [](const char *, const char *, const char *) {
        EXPECT_TRUE(scripted::waitForScreen(MONITOR_HEAD));
        return 0;
    };
    updateWithStoredIp();
    EXPECT_EQ(scripted::mainSleptMs(), 1000);
    std::string screen = scripted::screen();
    // No progress line lies between the monitor head and the outcome.
    EXPECT_EQ(screenAfterDialogue(), MONITOR_HEAD + "Update OK\n\n[pause]");

    // When the call comes back at last, the monitor touches nothing more.
    release = true;
    while (!returned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives a monitor that wrongly continued time to print or query again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(scripted::screen(), screen);
    EXPECT_EQ(fake::callsOf("s_updState").size(), 1u);

    // The console and the library are still usable.
    SetUp();
    updateWithStoredIp();
    EXPECT_EQ(screenAfterDialogue(), MONITOR_HEAD + "100%\r\nUpdate OK\n\n[pause]");
}

// Each key is 'u', which asks for no abort, so no not-sent line may appear.
TEST_F(UpdateInterfaceTest, KeysTypedDuringTheUpdateAreDroppedBeforeThePause) {
    // More keys than the monitor has cycles: it reads some, the rest goes.
    std::vector<int> keys(600, 'u');
    fake::library().state = [](int) { return 42; };
    fake::library().update = [&](const char *, const char *, const char *) {
        scripted::pressKeys(keys);
        EXPECT_TRUE(scripted::waitForScreen("42%\r42%\r42%\r"));
        return 0;
    };
    updateWithStoredIp();
    EXPECT_GT(scripted::keysDiscarded(), 0);
    // Every key is either read by the monitor or discarded; none is lost or kept.
    EXPECT_EQ(scripted::keysRead() + scripted::keysDiscarded(), 600);
    EXPECT_EQ(scripted::keysAtPause(), 0) << "keys typed during the update reached the pause";
    EXPECT_EQ(abortsOf(fake::callsOf("s_updState")), 0);
    std::string screen = scripted::screen();
    EXPECT_EQ(screen.find(NOT_SENT), std::string::npos);
    EXPECT_NE(screen.find("Update OK\n"), std::string::npos);
    EXPECT_EQ(screen.substr(screen.size() - 8), "\n[pause]");
}

// An ESC pressed after the update returned finds either a stuck monitor or an ended one, and the
// reason line names which.
TEST_F(UpdateInterfaceTest, AnEscThatNoMonitorTookIsReportedAsNotSent) {
    struct Case {
        const char *name;
        bool stuck;        // the progress query never comes back
        int firstProgress; // else the monitor ends on this value
        std::string why;
    };
    const std::vector<Case> cases = {
        {"monitor stuck in the library", true, 0,
         "the progress monitor was stuck in a library call.\n"},
        {"monitor ended before", false, 100, "the progress monitor ended before it came to it.\n"},
    };
    // Declared outside the loop, so that a stuck monitor still inside the hook refers to objects
    // that exist across SetUp. first and stuck are copied per case.
    std::atomic<bool> release{false};
    std::atomic<int> inside{0}; // monitors inside the progress query
    for (const Case &c : cases) {
        SetUp();
        release = false;
        int first = c.firstProgress;
        bool stuck = c.stuck;
        fake::library().state = [&release, &inside, first, stuck](int) {
            inside++;
            while (stuck && !release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            int value = first;
            inside--; // the last touch of this test's state
            return value;
        };
        fake::library().update = [&](const char *, const char *, const char *) {
            // A stuck monitor prints only the head. An ended one has already printed its "\r\n".
            EXPECT_TRUE(scripted::waitForScreen(stuck ? MONITOR_HEAD : "%\r\n"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            scripted::pressKeys({'a', 27, 'b'});
            return 0;
        };
        updateWithStoredIp();
        // Lets the stuck query return; the screen is read after that.
        release = true;
        std::string screen = screenAfterDialogue();
        const std::string ending = "Update OK\n" + NOT_SENT + c.why + "\n[pause]";
        ASSERT_GE(screen.size(), ending.size()) << c.name;
        EXPECT_EQ(screen.substr(screen.size() - ending.size()), ending) << c.name;
        EXPECT_EQ(abortsOf(fake::callsOf("s_updState")), 0) << c.name;
        // "Update OK" stays until a new key: the ESC does not end the pause.
        EXPECT_EQ(scripted::keysAtPause(), 0) << c.name;
        // The stopped monitor leaves the query before the library is reset.
        while (inside > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// An interrupt while the monitor is blocked in the library cannot request an abort, and the notice
// says so.
TEST_F(UpdateInterfaceTest, TheNoticeOfAStopSaysWhetherTheUpdateCanBeStopped) {
    const std::string STUCK_NOTICE =
        "\nInterrupted: the update cannot be stopped: the library does not answer; lanflash ends "
        "when the interface has finished.\n";
    struct Case {
        const char *name;
        bool stuck; // the progress query never comes back
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"monitor polling", false, UPDATE_NOTICE},
        {"monitor stuck in the library", true, STUCK_NOTICE},
    };
    std::atomic<bool> release{false};
    std::atomic<int> inside{0};
    for (const Case &c : cases) {
        SetUp();
        release = false;
        bool stuck = c.stuck;
        fake::library().state = [&release, &inside, stuck](int) {
            inside++;
            while (stuck && !release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inside--;
            return 42;
        };
        fake::library().update = [&](const char *, const char *, const char *) {
            EXPECT_TRUE(scripted::waitForScreen(stuck ? MONITOR_HEAD : "42%\r"));
            while (stuck && inside == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scripted::interrupt(2);
            // The stuck case returns 0 because no abort could reach the library; the polling case
            // returns the aborted code -4.
            return stuck ? 0 : -4;
        };
        updateWithStoredIp();
        release = true;
        std::string screen = screenAfterDialogue();
        EXPECT_EQ(countOf(screen, c.notice), 1) << c.name << ": " << screen;
        EXPECT_NE(screen.find("[ended by 2]"), std::string::npos) << c.name;
        while (inside > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(UpdateInterfaceTest, AnUpdateWithoutAMonitorSaysSoBeforeTheLibraryCall) {
    // Four monitors stuck in the library hold every slot.
    std::atomic<bool> release{false};
    std::atomic<int> inside{0};
    fake::library().state = [&](int) {
        inside++;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inside--;
        return 50;
    };
    const std::string NO_MONITOR = "No progress display: the progress monitor could not be "
                                   "started, and ESC cannot abort this update.\n";
    bool shownBeforeTheCall = false;
    // Runs 0 to 3 each leave one monitor blocked in the state hook. Run 4 starts no monitor, and
    // its ESC is reported as "no progress monitor ran".
    for (int run = 0; run < 5; run++) {
        // scripted::reset keeps the stored IP and the blocked monitors from earlier runs; only the
        // screen and keys start fresh.
        scripted::reset();
        fake::library().update = [&](const char *, const char *, const char *) {
            shownBeforeTheCall = scripted::screen().find(NO_MONITOR) != std::string::npos;
            if (!shownBeforeTheCall) EXPECT_TRUE(scripted::waitForScreen(MONITOR_HEAD));
            else scripted::pressKeys({27});
            return 0;
        };
        updateWithStoredIp();
        EXPECT_EQ(shownBeforeTheCall, run == 4) << run;
    }
    std::string screen = scripted::screen();
    EXPECT_NE(screen.find("Update OK\n" + NOT_SENT + "no progress monitor ran.\n\n[pause]"),
              std::string::npos)
        << screen;
    // Releases all four blocked monitors and waits until none is inside the hook before the test's
    // atomics go out of scope.
    release = true;
    while (inside > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace
