// The device list of a batch: the forms a list comes in, and every way a
// list is refused, with the line that says where.
#include "../commands/device_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A and B differ only in their last byte. C also appears below in lower case and with colons, to
// show that the parser normalises it to this upper-case dash form.
const std::string A = "00-0A-1B-2C-3D-4E";
const std::string B = "00-0A-1B-2C-3D-5F";
const std::string C = "0A-0B-AA-2C-D5-96";

// A list expected to parse: the devices it must yield in order, and how many warnings it must
// leave.
struct Good {
    const char *what;
    std::string text;
    std::vector<ListedDevice> devices; // line, mac, firmware, hfFirmware, newMac, serial
    // Counts unknown columns only, not devices.
    size_t warnings = 0;               // columns not used
};

// Builds an expected device. An empty string means that column gave no value for this row.
ListedDevice at(int line, const std::string &mac, const std::string &firmware = "",
                const std::string &hf = "", const std::string &newMac = "",
                const std::string &serial = "") {
    ListedDevice d;
    d.line = line;
    d.mac = mac;
    d.firmware = firmware;
    d.hfFirmware = hf;
    d.newMac = newMac;
    d.serial = serial;
    return d;
}

TEST(DeviceList, ReadsEveryFormAListComesIn) {
    const std::vector<Good> cases = {
        {"one MAC a line", A + "\n" + B + "\n" + C + "\n", {at(1, A), at(2, B), at(3, C)}},
        {"no line end at the end", A + "\n" + B, {at(1, A), at(2, B)}},
        {"CR LF, a byte order mark",
         "\xEF\xBB\xBF" + A + "\r\n" + B + "\r\n",
         {at(1, A), at(2, B)}},
        {"lone CR line ends", A + "\r" + B + "\r", {at(1, A), at(2, B)}},
        {"any accepted MAC form, blanks around it",
         " 00:0a:1b:2c:3d:4e \n\t0a-0b-aa-2c-d5-96\n",
         {at(1, A), at(2, C)}},
        {"comments and blank lines",
         "# fleet of hall 3\n\n   \n" + A + "\n  # gone: " + B + "\n\n" + C,
         {at(4, A), at(7, C)}},
        {"a header naming mac alone", "mac\n" + A + "\n", {at(2, A)}},
        {"header in any case, columns in any order, overrides",
         "Serial,New_MAC,HF_Firmware,Firmware,MAC\r\n"
         "B10022,02-00-00-00-00-01,hf.bin,fw v2.bin," +
             A +
             "\r\n"
             ",,,," +
             B + "\r\n",
         {at(2, A, "fw v2.bin", "hf.bin", "02-00-00-00-00-01", "B10022"), at(3, B)}},
        {"quoted fields: separators, doubled quotes, a line end",
         "mac,firmware,note\n\"" + A + "\",\"fw, \"\"new\"\".bin\"\n" + B +
             ",,\"hall 3,\nrack 2\"\n" + C + ",x\n",
         {at(2, A, "fw, \"new\".bin"), at(3, B), at(5, C, "x")},
         1},
        {"semicolons as a spreadsheet saves them",
         "mac;firmware\n" + A + ";fw,1.bin\n",
         {at(2, A, "fw,1.bin")}},
        {"fewer fields than the header, a row of separators only",
         "mac,firmware,serial\n" + A + "\n,,\n" + B + ",fw.bin\n",
         {at(2, A), at(4, B, "fw.bin")}},
        {"empty fields beyond the header's", "mac\n" + A + ",,\n", {at(2, A)}},
        {"a comment between header and rows", "mac\n# none yet\n" + A + "\n", {at(3, A)}},
    };
    // Each case parses into a fresh DeviceList. An empty returned string means the list was
    // accepted.
    for (const Good &c : cases) {
        DeviceList list;
        // The first argument is the name used in messages; the text is given directly.
        EXPECT_EQ(parseDeviceList("list.csv", c.text, &list), "") << c.what;
        ASSERT_EQ(list.devices.size(), c.devices.size()) << c.what;
        for (size_t i = 0; i < c.devices.size(); i++) {
            const ListedDevice &got = list.devices[i], &want = c.devices[i];
            EXPECT_EQ(got.line, want.line) << c.what << ", device " << i;
            EXPECT_EQ(got.mac, want.mac) << c.what << ", device " << i;
            EXPECT_EQ(got.firmware, want.firmware) << c.what << ", device " << i;
            EXPECT_EQ(got.hfFirmware, want.hfFirmware) << c.what << ", device " << i;
            EXPECT_EQ(got.newMac, want.newMac) << c.what << ", device " << i;
            EXPECT_EQ(got.serial, want.serial) << c.what << ", device " << i;
        }
        // The "note" case expects one warning because that column is read but not used.
        EXPECT_EQ(list.warnings.size(), c.warnings) << c.what;
    }
}

// A list that must be refused. The message must begin with where, then contain says somewhere
// after it.
struct Bad {
    const char *what;
    std::string text;
    const char *where; // the message's start
    const char *says;  // a part of the rest
};

TEST(DeviceList, RefusesAWrongListWithItsLine) {
    // Faults of the whole file carry only the name, as in "list.csv: ". Faults of one line add its
    // number, as in "list.csv:3: ". A duplicate names the earlier line, and MACs are compared
    // after normalisation, so colon and dash forms collide. An unclosed quote is reported at the
    // line where it opened. Paths may hold at most 127 bytes, and a control character is refused
    // even inside quotes.
    const std::vector<Bad> cases = {
        {"empty file", "", "list.csv: ", "no devices"},
        {"comments and blanks only", "# nothing\n\n  \n", "list.csv: ", "no devices"},
        {"a header and no rows", "mac,firmware\r\n", "list.csv: ", "no devices"},
        {"header without mac", "firmware,serial\n" + A + ",B10022\n",
         "list.csv:1: ", "no \"mac\" column"},
        {"header without mac after comments", "# list\n\nserial\nB10022\n",
         "list.csv:3: ", "no \"mac\" column"},
        {"a column named twice", "mac,firmware,MAC\n", "list.csv:1: ", "named twice"},
        {"a bad MAC", A + "\n" + B + "\n00-0A-1B-2C-3D\n", "list.csv:3: ", "is not a MAC address"},
        {"mixed joiners", "00-0A:1B-2C-3D-4E\n", "list.csv:1: ", "is not a MAC address"},
        {"no MAC in a row", "mac,firmware\n,fw.bin\n", "list.csv:2: ", "is not a MAC address"},
        {"two fields without a header", A + ",fw.bin\n", "list.csv:1: ", "one MAC address a line"},
        {"more fields than the header", "mac\n" + A + ",fw.bin\n",
         "list.csv:2: ", "more fields than the header"},
        {"the same MAC twice", A + "\n" + B + "\n" + A + "\n",
         "list.csv:3: ", "listed twice (also on line 1)"},
        {"the same MAC in another form", "mac\n" + A + "\n\n00:0a:1b:2c:3d:4e\n",
         "list.csv:4: ", "listed twice (also on line 2)"},
        {"a bad new MAC", "mac,new_mac\n" + A + ",02-00-00-00-00\n",
         "list.csv:2: ", "new_mac: \"02-00-00-00-00\" is not a MAC address"},
        {"the same new MAC twice",
         "mac,new_mac\n" + A + ",02-00-00-00-00-01\n" + B + ",02:00:00:00:00:01\n",
         "list.csv:3: ", "new_mac: 02-00-00-00-00-01 is listed twice (also on line 2)"},
        {"a bad serial number", "mac,serial\n" + A + ",B1002\n",
         "list.csv:2: ", "serial: \"B1002\" is not a serial number"},
        {"a firmware path too long", "mac,firmware\n" + A + "," + std::string(128, 'f') + "\n",
         "list.csv:2: ", "firmware: the path is longer than 127"},
        {"an HF path with a line end", "mac,hf_firmware\n" + A + ",\"a\nb\"\n",
         "list.csv:2: ", "hf_firmware: the path holds a control character"},
        {"a quote not closed", "mac,firmware\n" + A + ",ok\n" + B + ",\"fw.bin\n" + C + "\n",
         "list.csv:3: ", "not closed"},
        {"text after a closing quote", "mac\n\"" + A + "\"x\n",
         "list.csv:2: ", "after the closing quote"},
        {"a NUL byte", A + "\n" + B + "\n" + std::string("\0\0", 2),
         "list.csv:3: ", "not a text file (it holds the byte 0x00)"},
        {"UTF-16", std::string("\xFF\xFEm\0a\0c\0", 8), "list.csv:1: ", "not a text file"},
        {"a control character", "mac\n" + A + "\n\x1b[2J\n", "list.csv:3: ", "byte 0x1B"},
    };
    // Every message must be a single line, so it can be printed as one log line.
    for (const Bad &c : cases) {
        DeviceList list;
        std::string wrong = parseDeviceList("list.csv", c.text, &list);
        EXPECT_EQ(wrong.rfind(c.where, 0), 0u) << c.what << ": " << wrong;
        EXPECT_NE(wrong.find(c.says), std::string::npos) << c.what << ": " << wrong;
        EXPECT_EQ(wrong.find('\n'), std::string::npos) << c.what << ": one line";
    }
}

TEST(DeviceList, AColumnItDoesNotUseIsNamedInAWarning) {
    DeviceList list;
    EXPECT_EQ(parseDeviceList("list.csv", "mac,frimware,location\n" + A + ",x.bin,hall 3\n", &list),
              "");
    ASSERT_EQ(list.devices.size(), 1u);
    EXPECT_EQ(list.devices[0].firmware, "");
    ASSERT_EQ(list.warnings.size(), 2u);
    EXPECT_EQ(list.warnings[0].rfind("list.csv:1: column \"frimware\" is not used", 0), 0u)
        << list.warnings[0];
}

TEST(DeviceList, TenThousandRowsTakeLittleTime) {
    std::string text = "mac,firmware\n";
    for (int i = 0; i < 10000; i++) {
        char row[64];
        snprintf(row, sizeof row, "02-00-00-00-%02X-%02X,fw-%d.bin\n", i / 256, i % 256, i);
        text += row;
    }
    DeviceList list;
    // steady_clock is monotonic, so a change of the wall clock cannot skew the measurement.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(parseDeviceList("big.csv", text, &list), "");
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(list.devices.size(), 10000u);
    EXPECT_EQ(list.devices[9999].line, 10001);
    EXPECT_EQ(list.devices[9999].firmware, "fw-9999.bin");
    // A loose bound: quadratic work would take seconds.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
}

// A path that cannot be opened must give a message that begins with that path.
TEST(DeviceList, AFileThatCannotBeReadIsNamed) {
    DeviceList list;
    std::string wrong = readDeviceList("no/such/list.csv", &list);
    EXPECT_EQ(wrong.rfind("no/such/list.csv: cannot be read", 0), 0u) << wrong;
}

} // namespace
