// A detection's arrays as JSON and CSV: the forms of the fields, texts that
// fill their entries or carry any bytes, and exactly the entries counted.
#include "../commands/detection_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::unique_ptr<DetectionArrays> twoInterfaces() {
    std::unique_ptr<DetectionArrays> found(new DetectionArrays);
    memset(found.get(), 0, sizeof *found);
    const unsigned char mac0[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    const unsigned char mac1[6] = {0xFF, 0x0B, 0xAA, 0x2C, 0xD5, 0x96};
    memcpy(found->macs[0], mac0, 6);
    memcpy(found->macs[1], mac1, 6);
    const unsigned char ip0[4] = {192, 168, 1, 10}, ip1[4] = {10, 0, 255, 1};
    memcpy(found->ips[0], ip0, 4);
    memcpy(found->ips[1], ip1, 4);
    const unsigned char mask[4] = {255, 255, 255, 0};
    memcpy(found->netmasks[0], mask, 4);
    strcpy(found->networkNames[0], "LAB-NORTH");
    // Filled to its size, no NUL; the next entry follows at once.
    memcpy(found->networkNames[1], "say \"hi\", \x1b[2J\xff\xc3", 16);
    found->ports[0] = 6767;
    // A negative port must come out as the number -1 in JSON and as "-1" in CSV, not as a large
    // unsigned value.
    found->ports[1] = -1;
    found->dhcpFlags[0] = 'Y';
    // A NUL flag must give an empty string, not a one-byte string holding NUL.
    found->dhcpFlags[1] = '\0';
    strcpy(found->serverVersions[0], "1.04");
    // Six bytes fill serverVersions[1] with no terminator; the expected "123456" shows the reader
    // stops at the field's size.
    memcpy(found->serverVersions[1], "123456", 6);
    strcpy(found->firmwareVersions[0], "2.10");
    // The literal is split because a hex escape takes every hex digit after it, so "\xe91" would
    // be read as one escape rather than 0xE9 followed by '1'.
    memcpy(found->firmwareVersions[1],
           "\xe9"
           "1.0\x07",
           5);
    // Beyond the count: must never show.
    strcpy(found->networkNames[2], "NOT-COUNTED");
    return found;
}

TEST(DetectionJson, EveryFieldInItsForm) {
    auto found = twoInterfaces();
    // nlohmann's dump throws on invalid UTF-8 by default, so this round trip through text also
    // proves every string detectionJson produced is valid UTF-8. ensure_ascii is true, so
    // non-ASCII characters are escaped in the text and decoded again by parse.
    nlohmann::json all = nlohmann::json::parse(detectionJson(*found, 2).dump(-1, ' ', true));
    ASSERT_EQ(all.size(), 2u);
    const nlohmann::json &first = all[0];
    // Ten keys per entry, the same ten as the CSV header.
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(first["mac"], "00-0A-1B-2C-3D-4E");
    EXPECT_EQ(first["ip"], "192.168.1.10");
    EXPECT_EQ(first["netmask"], "255.255.255.0");
    EXPECT_EQ(first["gateway"], "0.0.0.0");
    EXPECT_EQ(first["dns"], "0.0.0.0");
    EXPECT_EQ(first["network_name"], "LAB-NORTH");
    EXPECT_EQ(first["port"], 6767);
    EXPECT_EQ(first["dhcp"], "Y");
    EXPECT_EQ(first["server_version"], "1.04");
    EXPECT_EQ(first["firmware_version"], "2.10");
    const nlohmann::json &second = all[1];
    EXPECT_EQ(second["mac"], "FF-0B-AA-2C-D5-96");
    EXPECT_EQ(second["ip"], "10.0.255.1");
    // In JSON the escape byte is kept, because JSON escaping makes it inert text; CSV replaces it
    // with '?'. The trailing lead byte, which has no continuation, counts as a bad byte too.
    EXPECT_EQ(second["network_name"], "say \"hi\", \x1b[2J\xef\xbf\xbd\xef\xbf\xbd")
        << "16 bytes, no more; each bad byte as U+FFFD";
    EXPECT_EQ(second["port"], -1);
    EXPECT_EQ(second["dhcp"], "");
    EXPECT_EQ(second["server_version"], "123456");
    // Split for the same hex-escape reason as in twoInterfaces: "\xbd1" would be read as a single
    // escape.
    EXPECT_EQ(second["firmware_version"], "\xef\xbf\xbd"
                                          "1.0\x07");
}

TEST(DetectionJson, ExactlyTheEntriesCounted) {
    auto found = twoInterfaces();
    EXPECT_EQ(detectionJson(*found, 0).size(), 0u);
    EXPECT_EQ(detectionJson(*found, 1).size(), 1u);
    // The count is clamped to the range 0 to MAX_INTERFACES, so one more than the capacity yields
    // the capacity and a negative count yields nothing.
    EXPECT_EQ(detectionJson(*found, MAX_INTERFACES).size(), (size_t)MAX_INTERFACES);
    EXPECT_EQ(detectionJson(*found, MAX_INTERFACES + 1).size(), (size_t)MAX_INTERFACES);
    EXPECT_EQ(detectionJson(*found, -3).size(), 0u);
}

// RFC 4180 read back: rows of fields, quotes doubled inside quoted fields.
std::vector<std::vector<std::string>> readCsv(const std::string &text) {
    // Starts with one row holding one empty field. A comma outside quotes opens a new field, and
    // CRLF outside quotes opens a new row. A lone CR or LF is kept inside the field, so a writer
    // that ends rows with bare LF shows up as wrong field contents, not as extra rows.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // Inside a quoted field, a doubled quote stands for one quote character and does not close
        // the field.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            rows.back().back() += '"';
            i++;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            rows.back().emplace_back();
        } else if (!quoted && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.emplace_back(1);
            i++;
        } else {
            rows.back().back() += c;
        }
    }
    // The final CRLF opens a row that stays empty, so it is dropped. Text with no trailing CRLF
    // keeps its last row.
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

TEST(DetectionCsv, AHeaderRowThenOneQuotedWhereNeededRowEach) {
    auto found = twoInterfaces();
    std::string csv = detectionCsv(*found, 2);
    // Every row, the last one included, must end with CRLF.
    ASSERT_EQ(csv.substr(csv.size() - 2), "\r\n");
    std::vector<std::vector<std::string>> rows = readCsv(csv);
    ASSERT_EQ(rows.size(), 3u) << csv;
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"mac", "ip", "netmask", "gateway", "dns", "network_name",
                                        "port", "dhcp", "server_version", "firmware_version"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"00-0A-1B-2C-3D-4E", "192.168.1.10",
                                                 "255.255.255.0", "0.0.0.0", "0.0.0.0", "LAB-NORTH",
                                                 "6767", "Y", "1.04", "2.10"}));
    ASSERT_EQ(rows[2].size(), 10u);
    // Unlike the JSON, CSV turns the escape byte into '?'. The two bad bytes still become U+FFFD.
    EXPECT_EQ(rows[2][5], "say \"hi\", ?[2J\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(rows[2][6], "-1");
    EXPECT_EQ(rows[2][9], "\xef\xbf\xbd"
                          "1.0?");
    // networkNames[2] lies beyond the count of 2 and so must never appear.
    EXPECT_EQ(csv.find("NOT-COUNTED"), std::string::npos);
    // Compares only the position of the first CRLF, so the header line with a count of 0 must be
    // exactly as long as with a count of 2.
    EXPECT_EQ(detectionCsv(*found, 0).find("\r\n"), csv.find("\r\n")) << "the header alone";
}

TEST(DetectionText, TheMenusBlocksWithoutClearingTheScreen) {
    auto found = twoInterfaces();
    std::string text = detectionText(*found, 2);
    // rfind with position 0 checks for a prefix: the banner, then the block of device 0, with the
    // MAC joined by colons.
    EXPECT_EQ(text.rfind("---\nDetected 2 LAN-Interfaces\n---\nDevice No: #0------\n\nMAC: "
                         "00:0A:1B:2C:3D:4E:\nIP: 192.168.1.10.\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Device No: #1------"), std::string::npos);
    // The text must hold no escape byte at all. This covers both screen clearing by the menu and
    // the escape byte in entry 1's name.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST(DetectionVersions, TheFirmwareVersionOfOneInterface) {
    auto found = twoInterfaces();
    // The lookup compares the dash form of the MAC against the first count entries only; an
    // unknown MAC gives an empty string.
    EXPECT_EQ(firmwareVersionOf(*found, 2, "00-0A-1B-2C-3D-4E"), "2.10");
    EXPECT_EQ(firmwareVersionOf(*found, 1, "FF-0B-AA-2C-D5-96"), "") << "beyond the count";
    EXPECT_EQ(firmwareVersionOf(*found, 2, "00-00-00-00-00-01"), "");
}

} // namespace
