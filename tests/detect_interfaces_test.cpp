// Interface detection: the report's exact text, the three outcomes, and
// texts the devices send that could harm the terminal.
#include "../actions/actions.h"
#include "../actions/detection_report.h"
#include "fixture.h"

#include <vector>

namespace {

// Checks the detection report text against what the fake library's identify puts in the arrays.
class DetectInterfacesTest : public LanflashTest {
protected:
    // Two interfaces; filled for the library's count, whatever it is.
    static void fillTwo(const fake::IdentifyArrays &a, int upTo = 2) {
        // Entry i gets MAC last byte i and IP 192.168.1.(10 + i); entry 0 has port 6767 and DHCP
        // 'Y', every later entry -1 and 'N'.
        for (int i = 0; i < upTo; i++) {
            const unsigned char mac[6] = {0x00, 0x0A, 0xFF, 0x2C, 0x3D, (unsigned char)i};
            memcpy(a.macs[i], mac, 6);
            const unsigned char ip[4] = {192, 168, 1, (unsigned char)(10 + i)};
            memcpy(a.ips[i], ip, 4);
            const unsigned char mask[4] = {255, 255, 255, 0};
            memcpy(a.netmasks[i], mask, 4);
            const unsigned char gateway[4] = {192, 168, 1, 1};
            memcpy(a.gateways[i], gateway, 4);
            const unsigned char dns[4] = {8, 8, 4, 4};
            memcpy(a.dnsServers[i], dns, 4);
            // "FIFTEEN-CHARS-X" has 15 characters, so its NUL still fits the 16-byte name.
            strcpy(a.networkNames[i], i == 0 ? "LAB-NORTH" : "FIFTEEN-CHARS-X");
            a.ports[i] = i == 0 ? 6767 : -1;
            a.dhcpFlags[i] = i == 0 ? 'Y' : 'N';
            strcpy(a.serverVersions[i], "1.04");
            strcpy(a.firmwareVersions[i], i == 0 ? "2.10" : "12.34");
        }
    }
};

// Every MAC byte is followed by ":" and every address byte by ".", the last ones included.
const std::string BLOCK0 = "Device No: #0------\n\n"
                           "MAC: 00:0A:FF:2C:3D:00:\n"
                           "IP: 192.168.1.10.\n"
                           "Netmask: 255.255.255.0.\n"
                           "Gateway: 192.168.1.1.\n"
                           "DNS: 8.8.4.4.\n"
                           "Networkname: LAB-NORTH\n"
                           "Port-No: 6767\n"
                           "DHCP-Client: Y\n"
                           "Server-Version: 1.04\n"
                           "Firmware-Version: 2.10\n";
const std::string BLOCK1 = "Device No: #1------\n\n"
                           "MAC: 00:0A:FF:2C:3D:01:\n"
                           "IP: 192.168.1.11.\n"
                           "Netmask: 255.255.255.0.\n"
                           "Gateway: 192.168.1.1.\n"
                           "DNS: 8.8.4.4.\n"
                           "Networkname: FIFTEEN-CHARS-X\n"
                           "Port-No: -1\n"
                           "DHCP-Client: N\n"
                           "Server-Version: 1.04\n"
                           "Firmware-Version: 12.34\n";

TEST_F(DetectInterfacesTest, ReportsEveryInterfaceFound) {
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        fillTwo(a);
        return 2;
    };
    detectInterfaces();
    // The detection is made once, and the fake records it as called with 5.
    EXPECT_EQ(fake::calls(), std::vector<std::string>{"s_identify(5)"});
    EXPECT_EQ(scripted::screen(), "[cls]Detecting interfaces...\n"
                                  "[cls]---\nDetected 2 LAN-Interfaces\n---\n" +
                                      BLOCK0 + BLOCK1 + "\n[pause]");
}

TEST_F(DetectInterfacesTest, OutcomesByCount) {
    const std::string START = "[cls]Detecting interfaces...\n";
    // fillTwo fills two entries in each case, but only the count returned decides the output: 0
    // shows only the header, a negative count shows its error code, and 101 or more shows the
    // too-high message.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, START + "[cls]---\nDetected 0 LAN-Interfaces\n---\n\n[pause]"},
        {-1, START + "Errorcode -1\n\n[pause]"},
        {-200, START + "Errorcode -200\n\n[pause]"},
        {101, START + "Number of Interfaces on network to high\n\n[pause]"},
        {100000, START + "Number of Interfaces on network to high\n\n[pause]"},
    };
    for (const auto &c : cases) {
        SetUp();
        int count = c.first;
        fake::library().identify = [count](const fake::IdentifyArrays &a) {
            fillTwo(a);
            return count;
        };
        detectInterfaces();
        EXPECT_EQ(scripted::screen(), c.second) << count;
    }
}

// 100 is accepted; the last block is #99, whose MAC ends in 63, the hexadecimal form of 99.
TEST_F(DetectInterfacesTest, AHundredInterfacesAreNumberedZeroToNinetyNine) {
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        fillTwo(a, 100);
        return 100;
    };
    detectInterfaces();
    std::string screen = scripted::screen();
    EXPECT_EQ(countOf(screen, "Device No: #"), 100);
    EXPECT_NE(screen.find("Device No: #99------\n\nMAC: 00:0A:FF:2C:3D:63:\n"), std::string::npos);
    EXPECT_EQ(screen.find("#100"), std::string::npos);
}

// With no NUL, each text is printed up to its entry size (16 bytes for the name, 6 for the
// versions) and stops there, so the next line follows directly.
TEST_F(DetectInterfacesTest, TextsWithoutNulArePrintedUpToTheirEntrySize) {
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        fillTwo(a);
        memcpy(a.networkNames[0], "SIXTEEN-CHARS-XY", 16);
        memcpy(a.serverVersions[0], "123456", 6);
        memcpy(a.firmwareVersions[0], "ABCDEF", 6);
        return 1;
    };
    detectInterfaces();
    std::string screen = scripted::screen();
    EXPECT_NE(screen.find("Networkname: SIXTEEN-CHARS-XY\nPort-No: 6767\n"), std::string::npos);
    EXPECT_NE(screen.find("Server-Version: 123456\nFirmware-Version: ABCDEF\n"),
              std::string::npos);
}

TEST_F(DetectInterfacesTest, ControlCharactersFromDevicesAreShownAsQuestionMarks) {
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        fillTwo(a);
        // ESC, BEL and DEL in the name, and CR, LF and TAB in the server version, each become one
        // "?".
        strcpy(a.networkNames[0], "\x1b[2J\x07NAME\x7f");
        strcpy(a.serverVersions[0], "1\r\n\t");
        strcpy(a.firmwareVersions[0], "\xc3\xa4" "2.1");
        // A NUL flag and an ESC flag both show as "?", as the count of two below confirms.
        a.dhcpFlags[0] = '\0';
        a.dhcpFlags[1] = '\x1b';
        return 2;
    };
    detectInterfaces();
    std::string screen = scripted::screen();
    EXPECT_NE(screen.find("Networkname: ?[2J?NAME?\n"), std::string::npos);
    EXPECT_NE(screen.find("DHCP-Client: ?\nServer-Version: 1???\n"), std::string::npos);
    // 8-bit text is the devices' own and stays as it is.
    EXPECT_NE(screen.find("Firmware-Version: \xc3\xa4" "2.1\n"), std::string::npos);
    EXPECT_EQ(countOf(screen, "DHCP-Client: ?\n"), 2);
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(screen.find('\x07'), std::string::npos);
}

// Every entry of every array, up to MAX_INTERFACES, must already be zero when the library is
// called.
TEST_F(DetectInterfacesTest, EveryArrayIsClearedBeforeTheDetection) {
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        bool zero = true;
        for (int i = 0; i < MAX_INTERFACES; i++) {
            for (int k = 0; k < 6; k++) zero = zero && a.macs[i][k] == 0;
            for (int k = 0; k < 4; k++)
                zero = zero && a.ips[i][k] == 0 && a.netmasks[i][k] == 0 &&
                       a.gateways[i][k] == 0 && a.dnsServers[i][k] == 0;
            for (int k = 0; k < 16; k++) zero = zero && a.networkNames[i][k] == 0;
            zero = zero && a.ports[i] == 0 && a.dhcpFlags[i] == 0;
            for (int k = 0; k < 6; k++)
                zero = zero && a.serverVersions[i][k] == 0 && a.firmwareVersions[i][k] == 0;
        }
        EXPECT_TRUE(zero);
        return 0;
    };
    detectInterfaces();
}

// A library that reports more entries than it filled: the rest show zeros.
TEST_F(DetectInterfacesTest, EntriesTheLibraryLeftUnfilledShowZeros) {
    // Entry 2 is counted but never filled, so it prints from the cleared arrays: zero addresses,
    // empty texts, port 0, and the NUL flag as "?".
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        fillTwo(a);
        return 3;
    };
    detectInterfaces();
    std::string screen = scripted::screen();
    EXPECT_NE(screen.find(BLOCK0 + BLOCK1 +
                          "Device No: #2------\n\n"
                          "MAC: 00:00:00:00:00:00:\n"
                          "IP: 0.0.0.0.\nNetmask: 0.0.0.0.\nGateway: 0.0.0.0.\nDNS: 0.0.0.0.\n"
                          "Networkname: \nPort-No: 0\nDHCP-Client: ?\n"
                          "Server-Version: \nFirmware-Version: \n"),
              std::string::npos)
        << screen;
}

// Characters U+0080 to U+009F, sent as the two bytes C2 80 to C2 9F, are each replaced by one "?",
// while C2 A0 is printable and kept.
TEST_F(DetectInterfacesTest, C1ControlsSentAsUtf8AreControlCharactersToo) {
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        fillTwo(a, 1);
        // CSI, OSC and the string terminator as UTF-8; a NBSP is text.
        memcpy(a.networkNames[0], "A\xc2\x9b" "2JB\xc2\x9d" "0;x\xc2\x9c\xc2\xa0", 16);
        strcpy(a.serverVersions[0], "\xc2\x80\xc2\x9f");
        // A lead byte that ends the entry without its NUL.
        memcpy(a.firmwareVersions[0], "1.2.3\xc2", 6);
        return 1;
    };
    detectInterfaces();
    std::string screen = scripted::screen();
    EXPECT_NE(screen.find("Networkname: A?2JB?0;x?\xc2\xa0\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Server-Version: ??\nFirmware-Version: 1.2.3?\n"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("\xc2\x9b"), std::string::npos);
}

// Single bytes from 0x80 to 0x9F that are not part of a UTF-8 sequence are shown as loneC1Shown
// gives for this platform, while the multi-byte characters around them pass unchanged.
TEST_F(DetectInterfacesTest, LoneC1BytesAsThePlatformsTerminalTakesThem) {
    fake::library().identify = [](const fake::IdentifyArrays &a) {
        fillTwo(a, 1);
        memcpy(a.networkNames[0], "A\x9b" "2J\xc3\xa9\x85", 8);
        a.dhcpFlags[0] = '\x9b';
        strcpy(a.firmwareVersions[0], "\xe2\x82\xac" "1");
        return 1;
    };
    detectInterfaces();
    std::string screen = scripted::screen();
    const std::string CSI = loneC1Shown('\x9b');
    EXPECT_NE(screen.find("Networkname: A" + CSI + "2J\xc3\xa9" + loneC1Shown('\x85') + "\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("DHCP-Client: " + CSI + "\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Firmware-Version: \xe2\x82\xac" "1\n"), std::string::npos) << screen;
}

} // namespace
