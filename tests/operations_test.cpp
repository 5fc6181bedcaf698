// The device operations on their own, without a dialogue: what each tells
// its front end, in which order, and the outcome it returns as data.
#include "../operations/detection.h"
#include "../operations/hf_chip_update.h"
#include "../operations/interface_update.h"
#include "../operations/mac_and_serial.h"
#include "fixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// What a front end was told, one word a callback, in order.
struct Told {
    // Guards steps: in the update tests the update call blocks while progress queries still
    // arrive, so callbacks can add from a thread other than the one that later calls all.
    std::mutex lock;
    std::vector<std::string> steps;
    // Returned by the abort-poll callback on every poll; when true, the abort is asked for on the
    // first poll.
    bool abortOnFirstCycle = false;
    // Copied into the watch's last field, which decides whether a stop aborts the update or lets
    // it finish.
    bool finishOnStop = false;
    void add(const std::string &step) {
        std::lock_guard<std::mutex> hold(lock);
        steps.push_back(step);
    }
    // Returns a copy taken under the lock, so a comparison never races with a later add.
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> hold(lock);
        return steps;
    }
};

// The context is the Told that watchOf puts as the watch's first field; each callback casts it
// back.
Told &told(void *context) { return *static_cast<Told *>(context); }

// Positional aggregate: the callbacks must keep UpdateWatch's field order. Each records one word,
// so a progress of 40 becomes "40%" and a result of -4 becomes "returned -4".
UpdateWatch watchOf(Told &t) {
    return UpdateWatch{
        &t,
        [](void *c) { told(c).add("started"); },
        [](void *c) { return told(c).abortOnFirstCycle; },
        [](void *c, int percent) { told(c).add(std::to_string(percent) + "%"); },
        [](void *c) { told(c).add("monitor ended"); },
        [](void *c) { told(c).add("no monitor"); },
        [](void *c, int result) { told(c).add("returned " + std::to_string(result)); },
        [](void *c, const UpdateOutcome &) { told(c).add("ended"); },
        t.finishOnStop,
    };
}

class OperationsTest : public LanflashTest {};

// Each case pairs a result code from the fake update with whether the outcome must say the device
// may be half written.
TEST_F(OperationsTest, UpdateOutcomeByResultCode) {
    struct Case {
        int result;
        bool mayBeHalfWritten;
    };
    // Refused before anything went to the device: a malformed MAC or IP, no
    // firmware file. Every other failure may have left part of it.
    const std::vector<Case> cases = {{0, false},  {-1, false}, {-2, false}, {-5, false},
                                     {-3, true},  {-4, true},  {-8, true},  {-9, true},
                                     {1, true}};
    // SetUp is called again per case, because each case sets the fake library afresh.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        SetUp();
        fake::library().updateResult = c.result;
        // A state of 100 lets the monitor finish at once, so no case expects a stuck monitor or an
        // abort.
        fake::library().state = [](int) { return 100; };
        Told t;
        UpdateOutcome outcome = runInterfaceUpdate("0A-0B-AA-2C-D5-96", "1.2.3.4", "fw.bin", watchOf(t));
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.mayBeHalfWritten, c.mayBeHalfWritten);
        EXPECT_TRUE(outcome.hadMonitor);
        EXPECT_FALSE(outcome.monitorStuck);
        EXPECT_FALSE(outcome.abortAsked);
        EXPECT_FALSE(outcome.stopPending);
        // The outcome callback is the last thing told, whatever the result.
        EXPECT_EQ(t.all().back(), "ended");
        // Operations only report through their watch; anything on the screen means one printed
        // directly.
        EXPECT_EQ(scripted::screen(), "") << "an operation printed by itself";
        EXPECT_FALSE(scripted::awakeHeld());
    }
}

TEST_F(OperationsTest, UpdateTellsItsFrontEndInOrderAndAbortsOnce) {
    std::atomic<bool> abortSeen{false};
    // Request 1 is the abort, as the s_updState(1) check below shows; every query answers 40
    // before it and 100 after it.
    fake::library().state = [&](int request) {
        if (request == 1) abortSeen = true;
        return abortSeen ? 100 : 40;
    };
    // The update does not return until the abort arrives, and then gives -4, the aborted-by-user
    // code.
    fake::library().update = [&](const char *, const char *, const char *) {
        while (!abortSeen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return -4;
    };
    Told t;
    t.abortOnFirstCycle = true;
    // The first s_updState call is the abort, so the single value shown is 100, never 40.
    UpdateOutcome outcome = runInterfaceUpdate("0A-0B-AA-2C-D5-96", "1.2.3.4", "fw.bin", watchOf(t));
    // The cycle that asks for the abort still queries and shows one value.
    EXPECT_EQ(t.all(), (std::vector<std::string>{"started", "100%", "monitor ended", "returned -4",
                                                 "ended"}));
    EXPECT_TRUE(outcome.abortAsked);
    EXPECT_TRUE(outcome.abortSent);
    EXPECT_TRUE(outcome.mayBeHalfWritten);
    EXPECT_EQ(fake::callsOf("s_updState").front(), "s_updState(1)");
    EXPECT_EQ(fake::callsOf("s_updInterface"),
              std::vector<std::string>{
                  "s_updInterface(\"0A-0B-AA-2C-D5-96\", \"1.2.3.4\", \"fw.bin\")"});
}

TEST_F(OperationsTest, AStopAbortsTheUpdateOrLetsItFinish) {
    struct Case {
        bool finishOnStop;
        std::vector<std::string> aborts;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {false, {"s_updState(1)"}, "Interrupted: stopping the update;"},
        {true, {}, "Interrupted: lanflash ends when the interface has finished its update."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.finishOnStop);
        SetUp();
        // Makes the update wait until the monitor has polled once, so the interrupt arrives while
        // the monitor runs.
        std::atomic<bool> queried{false};
        fake::library().state = [&](int) {
            queried = true;
            return 40;
        };
        fake::library().update = [&](const char *, const char *, const char *) {
            while (!queried) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Interrupt 2 goes through the scripted console's stop handling, which prints the stop
            // notice in effect.
            scripted::interrupt(2);
            // Long enough for a monitor that would abort to do so.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return 0;
        };
        Told t;
        t.finishOnStop = c.finishOnStop;
        UpdateOutcome outcome =
            runInterfaceUpdate("0A-0B-AA-2C-D5-96", "1.2.3.4", "fw.bin", watchOf(t));
        std::vector<std::string> aborts;
        // Progress queries also go through s_updState; only the abort request is kept.
        for (const std::string &call : fake::callsOf("s_updState"))
            if (call == "s_updState(1)") aborts.push_back(call);
        EXPECT_EQ(aborts, c.aborts);
        // With finishOnStop no abort is asked for, though the same interrupt came in.
        EXPECT_EQ(outcome.abortAsked, !c.finishOnStop);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_NE(scripted::screen().find(c.notice), std::string::npos) << scripted::screen();
        // In both cases the tool still ends by interrupt 2 once the update is over.
        EXPECT_NE(scripted::screen().find("[ended by 2]"), std::string::npos);
    }
}

// A zeroed watch has a null context and null callbacks; the update must still run. The state hook
// blocks until released, so the monitor is still inside it when the update returns, and the
// outcome reports it stuck.
TEST_F(OperationsTest, AnUpdateWithoutCallbacksRunsAndAStuckMonitorIsReported) {
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    fake::library().state = [&](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        returned = true;
        return 100;
    };
    UpdateWatch none;
    memset(&none, 0, sizeof none);
    UpdateOutcome outcome = runInterfaceUpdate("0A-0B-AA-2C-D5-96", "1.2.3.4", "fw.bin", none);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.hadMonitor);
    EXPECT_TRUE(outcome.monitorStuck);
    EXPECT_FALSE(outcome.abortSent);
    // Releasing and then waiting for the hook to return keeps the blocked thread from touching
    // release and returned after this test's frame is gone.
    release = true;
    while (!returned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The library gets at most 19 MAC characters and 17 IP characters: "0A-0B-AA-2C-D5-96-EXTRA"
// reaches it as "0A-0B-AA-2C-D5-96-E".
TEST_F(OperationsTest, UpdateGivesTheLibraryCopiesCutToTheirFields) {
    std::string mac, ip;
    fake::library().update = [&](const char *m, const char *i, const char *) {
        mac = m;
        ip = i;
        return 0;
    };
    fake::library().state = [](int) { return 100; };
    UpdateWatch none;
    memset(&none, 0, sizeof none);
    runInterfaceUpdate("0A-0B-AA-2C-D5-96-EXTRA", "192.168.100.200.1234", "fw.bin", none);
    EXPECT_EQ(mac, "0A-0B-AA-2C-D5-96-E");
    EXPECT_EQ(ip, "192.168.100.200.1");
}

TEST_F(OperationsTest, UpdateResultTexts) {
    EXPECT_STREQ(updateResultText(-1), "Empty or wrong formatted remote MAC");
    EXPECT_STREQ(updateResultText(-4), "Update aborted by user");
    EXPECT_STREQ(updateResultText(-8), "Windows Winsock-Error");
    // Codes without a text give nullptr, so callers must check before printing.
    EXPECT_EQ(updateResultText(0), nullptr);
    EXPECT_EQ(updateResultText(-9), nullptr);
    EXPECT_EQ(updateResultText(1), nullptr);
}

// Fields in order: context, connected, flashing begins, flashed with its failure flag, hold open,
// closed.
HfWatch hfWatchOf(Told &t) {
    return HfWatch{
        &t,
        [](void *c, int result) { told(c).add("connected " + std::to_string(result)); },
        [](void *c) { told(c).add("flashing"); },
        [](void *c, int result, bool failed) {
            told(c).add("flashed " + std::to_string(result) + (failed ? " failed" : ""));
        },
        [](void *c) { told(c).add("hold open"); },
        [](void *c, int result) { told(c).add("closed " + std::to_string(result)); },
    };
}

TEST_F(OperationsTest, HfChipPathsTellAndReturnTheirResults) {
    struct Case {
        const char *name;
        int connect, write;
        std::vector<std::string> told;
        std::vector<std::string> calls;
        bool flashFailed;
    };
    // A non-zero connect ends after the connect; a write of -1 fails and goes straight to
    // shutdown; any other write result, such as -2, counts as flashed, so a reset comes before the
    // shutdown.
    const std::vector<Case> cases = {
        {"connect fails", 1, 0, {"connected 1"}, {"e_connectClient"}, false},
        {"write fails", 0, -1,
         {"connected 0", "flashing", "flashed -1 failed", "closed 7"},
         {"e_connectClient", "e_writeDongleUserFlash", "e_shutdownClient"}, true},
        {"any other write result is a flash", 0, -2,
         {"connected 0", "flashing", "flashed -2", "hold open", "closed 7"},
         {"e_connectClient", "e_writeDongleUserFlash", "e_resetDongle", "e_shutdownClient"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::library().connectResult = c.connect;
        fake::library().writeResult = c.write;
        // Shutdown returns 7 so "closed 7" shows that the shutdown result is passed on.
        fake::library().shutdownResult = 7;
        Told t;
        HfOutcome outcome = runHfChipUpdate("192.168.1.10", "6767", "hf.bin", hfWatchOf(t));
        EXPECT_EQ(t.all(), c.told);
        std::vector<std::string> calls;
        // Only call names are compared, cut before the '(' that starts the arguments.
        for (const std::string &call : fake::calls()) calls.push_back(call.substr(0, call.find('(')));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(outcome.connectResult, c.connect);
        EXPECT_EQ(outcome.writeStarted, c.connect == 0);
        EXPECT_EQ(outcome.flashFailed, c.flashFailed);
        // Without a connection there is no shutdown, so its result stays 0.
        EXPECT_EQ(outcome.shutdownResult, c.connect == 0 ? 7 : 0);
        EXPECT_EQ(scripted::screen(), "");
        EXPECT_FALSE(scripted::awakeHeld());
    }
}

TEST_F(OperationsTest, MacWriteTellsItsResultInsideTheProtectedWrite) {
    fake::library().setResult = -4;
    bool heldWhenTold = false;
    int toldResult = 0;
    // Passes two outputs through the single void pointer that the result callback gets.
    struct Seen {
        bool *held;
        int *result;
    } seen{&heldWhenTold, &toldResult};
    MacSerialOutcome outcome = runMacAndSerialWrite(
        "0A-0B-AA-2C-D5-96", "0A-0B-AA-2C-D5-97", "B10022",
        [](void *c, int result) {
            *static_cast<Seen *>(c)->held = scripted::awakeHeld();
            *static_cast<Seen *>(c)->result = result;
        },
        &seen);
    EXPECT_EQ(outcome.result, -4);
    EXPECT_EQ(toldResult, -4);
    // The result callback must run while the awake hold is still taken; the hold is released only
    // after it.
    EXPECT_TRUE(heldWhenTold) << "the result was told after the write's protection ended";
    EXPECT_FALSE(scripted::awakeHeld());
    EXPECT_EQ(fake::callsOf("s_setSNOMAC"),
              std::vector<std::string>{
                  "s_setSNOMAC(\"0A-0B-AA-2C-D5-96\", \"0A-0B-AA-2C-D5-97\", \"B10022\")"});
}

TEST_F(OperationsTest, DetectionClearsWhatTheLibraryLeavesUnfilled) {
    // The fake fills one MAC byte and one version; every other byte of the arrays is left for the
    // operation to clear.
    fake::library().identify = [](const fake::IdentifyArrays &arrays) {
        arrays.macs[0][0] = 0x0A;
        strcpy(arrays.firmwareVersions[0], "2.11");
        return 1;
    };
    DetectionArrays found;
    // Prefilled with 0x5A, so any byte the operation failed to clear shows as 0x5A rather than 0.
    memset(&found, 0x5A, sizeof found);
    EXPECT_EQ(runDetection(found), 1);
    EXPECT_EQ(found.macs[0][0], 0x0A);
    EXPECT_STREQ(found.firmwareVersions[0], "2.11");
    EXPECT_EQ(found.macs[0][1], 0);
    EXPECT_EQ(found.ports[0], 0);
    // The last byte of entry 99's network name, far from anything the fake filled.
    EXPECT_EQ(found.networkNames[99][15], 0);
    EXPECT_EQ(fake::callsOf("s_identify").size(), 1u);
}

} // namespace
