// HF chip update: the two entries, and the library calls of every path.
#include "../actions/actions.h"
#include "fixture.h"

#include <vector>

namespace {

const std::string HEADING = "[cls]This will update the HF-Chip on the LAN-Interface with Firmware:\n"
                            "**fw/hf chip.bin**\n\n\n"
                            "Enter IP of the LAN-Interface you want to update\n"
                            "Enter max. 16 Characters and press return:\n";
const std::string ASK_PORT = "Enter PORT (Default: 6767) of the LAN-Interface you want to update\n"
                             "Enter max. 5 Characters and press return:\n";

class UpdateHfChipTest : public LanflashTest {};

struct HfCase {
    const char *name;
    std::string typed;
    int connectResult;
    int writeResult;
    std::vector<std::string> calls;
    std::string screen;
};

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
        lib.shutdownResult = 7;
        scripted::type(c.typed);
        updateHfFirmware();
        EXPECT_EQ(fake::calls(), c.calls) << c.name;
        EXPECT_EQ(scripted::screen(), c.screen) << c.name;
    }
}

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
        ASSERT_EQ(connects.size(), 1u) << c.typed;
        EXPECT_EQ(connects[0], "e_connectClient(\"" + c.host + "\", \"" + c.port + "\")");
    }
}

} // namespace
