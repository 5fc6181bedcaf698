// The audit log: whole JSON lines, appended only, read back; and the file
// digest it records.
#include "../commands/audit_log.h"
#include "../platform/file_digest.h"
#include "temp_path.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads in binary so line ends come back untranslated; a missing file gives an empty string.
std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Splits at '\n'; a cut last line without one still counts, and a final '\n' adds no empty line.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ok picks the result, its text and the version after, so one template gives both a success and a
// failure entry.
AuditEntry updateEntry(const std::string &mac, const std::string &sha, bool ok) {
    AuditEntry entry;
    entry.toolVersion = "1.0.0";
    entry.libraryVersion = "3.2.1-sim";
    entry.command = "update";
    entry.operation = "update-interface";
    entry.mac = mac;
    entry.ip = "192.168.1.50";
    entry.firmwarePath = "firmware.bin";
    entry.firmwareSize = 19;
    entry.firmwareSha256 = sha;
    entry.versionBefore = "2.10";
    entry.versionAfter = ok ? "2.11" : "2.10";
    entry.result = ok ? 0 : -4;
    entry.resultText = ok ? "Update OK" : "Update aborted by user";
    entry.ok = ok;
    entry.durationMs = 3012;
    return entry;
}

class AuditLog : public ::testing::Test {
  protected:
    // Removing any leftover file makes each test start without a log unless it writes one.
    void SetUp() override {
        path = testTempPath("audit.jsonl");
        std::remove(path.c_str());
    }
    // The log is closed before removal so no open handle keeps the file.
    void TearDown() override {
        closeAudit();
        std::remove(path.c_str());
    }
    // Each entry gets its own open and close, so appends across reopenings are what gets tested; a
    // failed ASSERT here ends only this helper, not the test.
    void append(const AuditEntry &entry) {
        ASSERT_EQ(openAudit(path), "");
        ASSERT_EQ(appendAudit(entry), "");
        closeAudit();
    }
    std::string path;
};

TEST_F(AuditLog, EachEntryIsOneWholeJsonLineWithEveryField) {
    append(updateEntry("00-0A-1B-2C-3D-4E", "ab12", true));
    append(updateEntry("00-0A-1B-2C-3D-5F", "ab12", false));
    std::string text = contents(path);
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 2u);
    nlohmann::json first = nlohmann::json::parse(lines[0]);
    // time is left empty in the entry, yet the line still carries a UTC timestamp in this form.
    EXPECT_TRUE(std::regex_match(first["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << first["time"];
    EXPECT_EQ(first["command"], "update");
    EXPECT_EQ(first["operation"], "update-interface");
    EXPECT_EQ(first["mac"], "00-0A-1B-2C-3D-4E");
    EXPECT_EQ(first["firmware_size"], 19);
    EXPECT_EQ(first["firmware_sha256"], "ab12");
    EXPECT_EQ(first["version_before"], "2.10");
    EXPECT_EQ(first["version_after"], "2.11");
    EXPECT_EQ(first["result"], 0);
    EXPECT_EQ(first["ok"], true);
    EXPECT_EQ(first["duration_ms"], 3012);
    // newMac is left empty by updateEntry and is written as null, not as an empty string.
    EXPECT_TRUE(first["new_mac"].is_null()) << "nothing known is null";
    nlohmann::json second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(second["result"], -4);
    EXPECT_EQ(second["result_text"], "Update aborted by user");
    EXPECT_EQ(second["ok"], false);
}

TEST_F(AuditLog, AnExistingLogIsOnlyAppendedTo) {
    // The earlier bytes, including a line that is not JSON, must stay untouched; two old lines
    // plus one new give 3.
    const std::string before = "{\"earlier\": \"line\"}\nnot json at all\n";
    std::ofstream(path, std::ios::binary) << before;
    append(updateEntry("00-0A-1B-2C-3D-4E", "ab12", true));
    std::string text = contents(path);
    EXPECT_EQ(text.substr(0, before.size()), before);
    EXPECT_EQ(linesOf(text).size(), 3u);
}

TEST_F(AuditLog, AnEntryAfterACutLastLineStartsOnALineOfItsOwn) {
    // The file ends mid-line with no line end; exactly one entry read back shows the new entry
    // began on a fresh line and the cut line was skipped.
    std::ofstream(path, std::ios::binary) << "{\"time\": \"2026-12-13T03:19:49Z\", \"comm";
    append(updateEntry("00-0A-1B-2C-3D-4E", "ab12", true));
    std::vector<AuditEntry> read = readAudit(path);
    ASSERT_EQ(read.size(), 1u) << contents(path);
    EXPECT_EQ(read[0].mac, "00-0A-1B-2C-3D-4E");
}

TEST_F(AuditLog, WhatIsWrittenReadsBackTheSame) {
    AuditEntry written = updateEntry("00-0A-1B-2C-3D-4E", "ab12", true);
    // Fields that updateEntry leaves empty are set here so every field is checked on the way back.
    written.time = "2026-12-13T03:19:49Z";
    written.port = "6767";
    written.newMac = "00-0A-1B-2C-3D-99";
    written.serialNumber = "B10022";
    append(written);
    std::vector<AuditEntry> read = readAudit(path);
    ASSERT_EQ(read.size(), 1u);
    const AuditEntry &back = read[0];
    EXPECT_EQ(back.time, written.time);
    EXPECT_EQ(back.toolVersion, written.toolVersion);
    EXPECT_EQ(back.libraryVersion, written.libraryVersion);
    EXPECT_EQ(back.command, written.command);
    EXPECT_EQ(back.operation, written.operation);
    EXPECT_EQ(back.mac, written.mac);
    EXPECT_EQ(back.ip, written.ip);
    EXPECT_EQ(back.port, written.port);
    EXPECT_EQ(back.newMac, written.newMac);
    EXPECT_EQ(back.serialNumber, written.serialNumber);
    EXPECT_EQ(back.firmwarePath, written.firmwarePath);
    EXPECT_EQ(back.firmwareSize, written.firmwareSize);
    EXPECT_EQ(back.firmwareSha256, written.firmwareSha256);
    EXPECT_EQ(back.versionBefore, written.versionBefore);
    EXPECT_EQ(back.versionAfter, written.versionAfter);
    EXPECT_EQ(back.result, written.result);
    EXPECT_EQ(back.resultText, written.resultText);
    EXPECT_EQ(back.ok, written.ok);
    EXPECT_EQ(back.durationMs, written.durationMs);
}

TEST_F(AuditLog, LibraryTextsOfAnyBytesGiveOneLineOfAscii) {
    AuditEntry entry = updateEntry("00-0A-1B-2C-3D-4E", "ab12", true);
    // The length 12 is given because the bytes hold a NUL; they also hold a newline, ESC, a lone
    // 0xFF and a valid two-byte UTF-8 character.
    entry.libraryVersion = std::string("3.2\n\x1b[2J\xff\xc3\xa9\0x", 12);
    entry.versionBefore = "\xc2\x9b"
                          "1";
    append(entry);
    std::string text = contents(path);
    std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 1u) << text;
    // Every byte on the line is printable ASCII, so control and non-ASCII bytes must be escaped in
    // the JSON.
    for (char c : lines[0]) EXPECT_TRUE(c >= 32 && c < 127) << (int)(unsigned char)c;
    nlohmann::json line = nlohmann::json::parse(lines[0]);
    // 12 bytes in, 14 back: the lone 0xFF becomes the three-byte U+FFFD replacement character, and
    // every other byte, NUL included, survives.
    EXPECT_EQ(line["library_version"], std::string("3.2\n\x1b[2J\xef\xbf\xbd\xc3\xa9\0x", 14));
    EXPECT_EQ(line["version_before"], "\xc2\x9b"
                                      "1");
}

// A missing log reads as no entries, not an error; opening in a missing folder fails with a
// message, and an append after that failed open fails too.
TEST_F(AuditLog, AMissingLogReadsAsEmptyAndCannotBeOpenedInAMissingFolder) {
    EXPECT_TRUE(readAudit(path).empty());
    EXPECT_NE(openAudit(::testing::TempDir() + "no-such-folder/log.jsonl"), "");
    EXPECT_NE(appendAudit(updateEntry("00-0A-1B-2C-3D-4E", "ab12", true)), "");
}

TEST(AuditDoneBefore, TheLatestEntryForTheDeviceOperationAndFirmwareDecides) {
    const std::string A = "00-0A-1B-2C-3D-4E", B = "00-0A-1B-2C-3D-5F";
    // Later entries in the vector count as later: A/new goes false then true, B/new goes true then
    // false, and A/old has one failure.
    std::vector<AuditEntry> log = {updateEntry(A, "new", false), updateEntry(A, "new", true),
                                   updateEntry(B, "new", true), updateEntry(B, "new", false),
                                   updateEntry(A, "old", false)};
    log.push_back(updateEntry(B, "old", true));
    // The last entry moves to another operation, so B with old firmware succeeds only under
    // update-hf.
    log.back().operation = "update-hf";
    EXPECT_TRUE(doneBefore(log, A, "update-interface", "new")) << "a later success counts";
    EXPECT_FALSE(doneBefore(log, B, "update-interface", "new")) << "a later failure counts";
    EXPECT_FALSE(doneBefore(log, A, "update-interface", "old"));
    EXPECT_FALSE(doneBefore(log, B, "update-interface", "old")) << "another operation";
    EXPECT_TRUE(doneBefore(log, B, "update-hf", "old"));
    EXPECT_FALSE(doneBefore(log, "00-0A-1B-2C-3D-99", "update-interface", "new"));
}

struct Digest {
    std::string content;
    std::string sha256;
};

TEST(FileDigest, KnownDigestsAndSizes) {
    const std::string path = testTempPath("digest.bin");
    // The cases are an empty, a three-byte and a million-byte file; the size reported must equal
    // the byte count.
    const std::vector<Digest> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Digest &known : cases) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is hashed.
        std::ofstream(path, std::ios::binary) << known.content;
        // 65 holds 64 hex digits and the terminating NUL.
        char hex[65];
        long long size = -1;
        ASSERT_TRUE(fileSha256(path.c_str(), hex, &size));
        EXPECT_EQ(std::string(hex), known.sha256);
        EXPECT_EQ(size, (long long)known.content.size());
    }
    std::remove(path.c_str());
    char hex[65];
    long long size = 0;
    // After the file is removed, hashing the missing path returns false.
    EXPECT_FALSE(fileSha256(path.c_str(), hex, &size));
}

} // namespace
