// HF chip update: the two entries, and the library calls of every path.
#include "../actions/actions.h"
#include "fixture.h"

#include <vector>

namespace {

// Every expected screen starts with this text, including the refusals that stop before the port is
// asked.
const std::string HEADING = "[cls]This will update the HF-Chip on the LAN-Interface with Firmware:\n"
                            "**fw/hf chip.bin**\n\n\n"
                            "Enter IP of the LAN-Interface you want to update\n"
                            "Enter max. 16 Characters and press return:\n";
// This prompt only appears once a host entry has passed its length check; the "host of 5" case
// shows no port prompt.
const std::string ASK_PORT = "Enter PORT (Default: 6767) of the LAN-Interface you want to update\n"
                             "Enter max. 5 Characters and press return:\n";

// Each loop below calls SetUp() again at the start of every case, so that each case's calls and
// screen are checked against that case alone.
class UpdateHfChipTest : public LanflashTest {};

// One path through updateHfFirmware: the keys typed (each entry ends with \r), the results the
// fake library returns, every library call in order, and the whole screen.
struct HfCase {
    const char *name;
    std::string typed;
    // Any non-zero result counts as a failed connect, including the positive 1.
    int connectResult;
    // Both 0 and -2 lead to the reset and the OK line; -1 leads to the failure line with no reset.
    int writeResult;
    std::vector<std::string> calls;
    std::string screen;
};

// The shutdown line shows where the pause comes. After an OK flash, "[Pause]" comes before
// "e_shutdownClient: 7". After a failed flash, the shutdown comes first and then the pause. A
// failed connect ends with no shutdown at all. Entry refusals never call the library. An empty
// port still echoes its "\n" before "Port-No to short". At end of input nothing is echoed.
TEST_F(UpdateHfChipTest, CallsAndMessagesOfEveryPath) {
    const std::string CONNECT = "e_connectClient(\"192.168.1.10\", \"6767\")";
    const std::string WRITE = "e_writeDongleUserFlash(\"fw/hf chip.bin\")";
    const std::string AFTER_ENTRIES = "192.168.1.10\n" + ASK_PORT + "6767\n" +
                                      "Connecting to Host: 192.168.1.10\n";
    const std::vector<HfCase> cases = {
        {"success", "192.168.1.10\r6767\r", 0, 0,
         {CONNECT, WRITE, "e_resetDongle(0)", "e_shutdownClient()"},
         HEADING + AFTER_ENTRIES +
             "Flashing ...\nFlashing HF-Chip OK\n[Pause]e_shutdownClient: 7\n"},
        {"write -2 counts as success", "192.168.1.10\r6767\r", 0, -2,
         {CONNECT, WRITE, "e_resetDongle(0)", "e_shutdownClient()"},
         HEADING + AFTER_ENTRIES +
             "Flashing ...\nFlashing HF-Chip OK\n[Pause]e_shutdownClient: 7\n"},
        {"write fails", "192.168.1.10\r6767\r", 0, -1, {CONNECT, WRITE, "e_shutdownClient()"},
         HEADING + AFTER_ENTRIES +
             "Flashing ...\nFlashing HF-Chip failed, Wrong File?\ne_shutdownClient: 7\n[Pause]"},
        {"connect fails", "192.168.1.10\r6767\r", -3, 0, {CONNECT},
         HEADING + AFTER_ENTRIES + "e_connectClient ERROR: -3\n[Pause]"},
        {"connect gives 1", "192.168.1.10\r6767\r", 1, 0, {CONNECT},
         HEADING + AFTER_ENTRIES + "e_connectClient ERROR: 1\n[Pause]"},
        {"host of 5", "1.2.3\r6767\r", 0, 0, {},
         HEADING + "1.2.3\nIP to short\nExit[Pause]"},
        {"host at end of input", "", 0, 0, {}, HEADING + "IP to short\nExit[Pause]"},
        {"empty port", "192.168.1.10\r\r", 0, 0, {},
         HEADING + "192.168.1.10\n" + ASK_PORT + "\nPort-No to short\nExit[Pause]"},
        {"port at end of input", "192.168.1.10\r", 0, 0, {},
         HEADING + "192.168.1.10\n" + ASK_PORT + "Port-No to short\nExit[Pause]"},
    };
    for (const HfCase &c : cases) {
        SetUp();
        fake::Library &lib = fake::library();
        lib.connectResult = c.connectResult;
        lib.writeResult = c.writeResult;
        // 7 is not a result any path checks for, so the "e_shutdownClient: 7" lines show that the
        // printed value is whatever the shutdown returned.
        lib.shutdownResult = 7;
        scripted::type(c.typed);
        updateHfFirmware();
        // The order is part of the rule: the reset comes only after a write that counts as
        // success, and it always comes before the shutdown.
        EXPECT_EQ(fake::calls(), c.calls) << c.name;
        EXPECT_EQ(scripted::screen(), c.screen) << c.name;
    }
}

// The typed keys, and the host and port expected in the one e_connectClient call.
struct EntryCase {
    std::string typed;
    std::string host;
    std::string port;
};

TEST_F(UpdateHfChipTest, HostAndPortReachTheLibraryAsReadInputLeftThem) {
    const std::vector<EntryCase> cases = {
        {"abcdef\r1\r", "abcdef", "1"},
        {"192.168.100.200\r67\r", "192.168.100.200", "67"},
        // A long host line is cut; its rest does not become the port.
        {"192.168.100.200.1234\r6767\r", "192.168.100.200", "6767"},
        // Five digits reach the library as their first four; 6767 is never filled in.
        {"10.0.0.1\r67679\r", "10.0.0.1", "6767"},
        {"10.0.0.1\r999\r", "10.0.0.1", "999"},
    };
    for (const EntryCase &c : cases) {
        SetUp();
        scripted::type(c.typed);
        updateHfFirmware();
        std::vector<std::string> connects = fake::callsOf("e_connectClient");
        // ASSERT rather than EXPECT, because connects[0] is read on the next line.
        ASSERT_EQ(connects.size(), 1u) << c.typed;
        EXPECT_EQ(connects[0], "e_connectClient(\"" + c.host + "\", \"" + c.port + "\")");
    }
}

} // namespace

namespace {

// The signal numbers are passed to scripted::interrupt; the tool's end shows up on screen as
// "[ended by N]".
const int SIGINT_CODE = 2;
const int SIGHUP_CODE = 1;

// One interrupt point. "during" is matched as a prefix of the recorded call text, and "ending"
// must match the tail of the screen.
struct StopCase {
    const char *name;
    // "pause" is not a library call: it makes the interrupt arrive at the wait after the OK line.
    const char *during; // the call an interrupt comes in; "pause" for the wait after OK
    int connectResult;
    int writeResult;
    std::vector<std::string> calls;
    std::string ending;
};

// An interrupt in the connect stops the flash from starting but still closes a connection that
// succeeded. An interrupt in the write or the reset lets the flash and its reset finish. Every
// path closes an open connection before ending. An interrupt at the pause prints CLOSE_NOTICE and
// then shuts down.
TEST_F(UpdateHfChipTest, AnInterruptNeverCutsTheConnectionAndEndsTheToolAfterTheShutdown) {
    const std::string CONNECT = "e_connectClient(\"192.168.1.10\", \"6767\")";
    const std::string WRITE = "e_writeDongleUserFlash(\"fw/hf chip.bin\")";
    const std::string CONNECT_NOTICE =
        "\nInterrupted: no flash will start; lanflash ends when the connect has finished.\n";
    const std::string WRITE_NOTICE =
        "\nInterrupted: lanflash ends when the HF chip is flashed and the connection closed.\n";
    const std::string CLOSE_NOTICE = "\nInterrupted: lanflash closes the connection and ends.\n";
    const std::vector<StopCase> cases = {
        {"in the connect: no flash starts, the connection is closed", "e_connectClient", 0, 0,
         {CONNECT, "e_shutdownClient()"}, CONNECT_NOTICE + "e_shutdownClient: 7\n[ended by 2]"},
        {"in a connect that fails: nothing more is called", "e_connectClient", -2, 0, {CONNECT},
         CONNECT_NOTICE + "e_connectClient ERROR: -2\n[ended by 2]"},
        {"in the write: reset, then the shutdown, then the end", "e_writeDongle", 0, 0,
         {CONNECT, WRITE, "e_resetDongle(0)", "e_shutdownClient()"},
         "Flashing ...\n" + WRITE_NOTICE + "Flashing HF-Chip OK\ne_shutdownClient: 7\n[ended by 2]"},
        {"in a write that fails: no reset, the shutdown, the end", "e_writeDongle", 0, -1,
         {CONNECT, WRITE, "e_shutdownClient()"},
         "Flashing ...\n" + WRITE_NOTICE +
             "Flashing HF-Chip failed, Wrong File?\ne_shutdownClient: 7\n[ended by 2]"},
        {"in the reset", "e_resetDongle", 0, 0,
         {CONNECT, WRITE, "e_resetDongle(0)", "e_shutdownClient()"},
         "Flashing ...\n" + WRITE_NOTICE + "Flashing HF-Chip OK\ne_shutdownClient: 7\n[ended by 2]"},
        {"at the wait with the connection open", "pause", 0, 0,
         {CONNECT, WRITE, "e_resetDongle(0)", "e_shutdownClient()"},
         "Flashing ...\nFlashing HF-Chip OK\n[Pause]" + CLOSE_NOTICE +
             "e_shutdownClient: 7\n[ended by 2]"},
    };
    for (const StopCase &c : cases) {
        SetUp();
        fake::Library &lib = fake::library();
        lib.connectResult = c.connectResult;
        lib.writeResult = c.writeResult;
        lib.shutdownResult = 7;
        std::string during = c.during;
        if (during == "pause") {
            scripted::interruptAtPause(SIGINT_CODE);
        } else {
            // The hook receives each call's text as it is recorded. The prefix match lets
            // "e_writeDongle" catch "e_writeDongleUserFlash(...)".
            lib.during = [during](const std::string &call) {
                if (call.compare(0, during.size(), during) != 0) return;
                scripted::interrupt(SIGINT_CODE);
                // The screen still ends "[ended by 2]" and shows one notice, so the first signal
                // decides how the tool ends.
                scripted::interrupt(SIGHUP_CODE); // a second one changes nothing
            };
        }
        scripted::type("192.168.1.10\r6767\r");
        updateHfFirmware();
        EXPECT_EQ(fake::calls(), c.calls) << c.name;
        std::string screen = scripted::screen();
        // Guards the substr below, which would throw if the screen were shorter than the expected
        // ending.
        ASSERT_GE(screen.size(), c.ending.size()) << c.name;
        EXPECT_EQ(screen.substr(screen.size() - c.ending.size()), c.ending) << c.name;
        // One notice per run, even though two signals arrive.
        EXPECT_EQ(countOf(screen, "Interrupted"), 1) << c.name;
    }
}

// The sleep counter is read when the reset is called, and again when the OK line is shown. The
// difference must be exactly 100 ms, so any other sleep between the two would fail this test.
TEST_F(UpdateHfChipTest, TheChipGetsATenthOfASecondAfterItsResetBeforeTheOkLine) {
    long sleptAtReset = -1;
    fake::library().during = [&](const std::string &call) {
        if (call == "e_resetDongle(0)") sleptAtReset = scripted::mainSleptMs();
    };
    scripted::type("192.168.1.10\r6767\r");
    updateHfFirmware();
    ASSERT_GE(sleptAtReset, 0);
    EXPECT_EQ(scripted::sleptWhenShown("Flashing HF-Chip OK\n") - sleptAtReset, 100);
}

} // namespace
