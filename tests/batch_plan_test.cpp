// A batch's plan for each device: the interface the detection found for
// it, the resume rule against the log of earlier runs, the version it may
// already have, and how its result is told from its operations.
#include "../commands/batch_plan.h"
#include "../commands/batch_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two MACs the detection in SetUp finds, and three digests that differ from one another, so a log
// entry can match only the file whose digest it carries.
const std::string A = "00-0A-1B-2C-3D-4E";
const std::string B = "00-0A-1B-2C-3D-5F";
const std::string SHA_FW = std::string(64, 'a');
const std::string SHA_FW2 = std::string(64, 'b');
const std::string SHA_HF = std::string(64, 'c');

// A row of the device list; an empty firmware means the row names no file of its own, so
// planDevice uses the command line's file for it.
ListedDevice listed(const std::string &mac, const std::string &firmware = "") {
    ListedDevice d;
    d.line = 2;
    d.mac = mac;
    d.firmware = firmware;
    return d;
}

// An interface as the detection reports it; only the MAC and the version vary, and the version is
// what ask.skipVersion is compared with.
SeenInterface seen(const std::string &mac, const std::string &version) {
    return SeenInterface{mac, "10.1.0.1", "6767", version};
}

// One record from an earlier run; the resume rule matches a record by mac, operation name and
// firmwareSha256, and then looks at ok.
AuditEntry entry(const std::string &mac, const char *operation, const std::string &sha, bool ok) {
    AuditEntry e;
    e.command = "batch";
    e.operation = operation;
    e.mac = mac;
    e.firmwareSha256 = sha;
    e.ok = ok;
    return e;
}

class BatchPlan : public ::testing::Test {
  protected:
    // Both updates are asked for with the command line's files; files gives each path a size and
    // digest for planDevice to look up, and network finds A at 2.10 and B at 2.11.
    void SetUp() override {
        ask.ops[OP_UPDATE_INTERFACE] = true;
        ask.ops[OP_UPDATE_HF] = true;
        ask.files[OP_UPDATE_INTERFACE].path = "fw.bin";
        ask.files[OP_UPDATE_HF].path = "hf.bin";
        files = {{"fw.bin", 10, SHA_FW}, {"fw2.bin", 20, SHA_FW2}, {"hf.bin", 30, SHA_HF}};
        network = {seen(A, "2.10"), seen(B, "2.11")};
    }

    // Which of the two updates the device still needs, as "ih", "i-", ...
    std::string wanted(const DeviceRun &d) {
        // For example, "-h" means resume dropped the interface update and the HF update is still
        // wanted.
        return std::string(d.ops[OP_UPDATE_INTERFACE].wanted ? "i" : "-") +
               (d.ops[OP_UPDATE_HF].wanted ? "h" : "-");
    }

    BatchAsk ask;
    std::vector<FirmwareFile> files;
    std::vector<SeenInterface> network;
};

// The version comes from the network entry with the same MAC, and the interface file's digest is
// looked up in files by its path.
TEST_F(BatchPlan, AFoundDeviceGetsItsOperationsWithTheRowsOwnFileOrTheCommandLines) {
    DeviceRun d = planDevice(listed(A), network, ask, files);
    EXPECT_EQ(d.result, PLANNED);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.seen.version, "2.10");
    EXPECT_EQ(wanted(d), "ih");
    EXPECT_EQ(d.ops[OP_UPDATE_INTERFACE].file.sha256, SHA_FW);
    EXPECT_EQ(d.ops[OP_UPDATE_HF].file.path, "hf.bin");
    EXPECT_FALSE(d.ops[OP_SET_MAC].wanted);

    // A row that names fw2.bin overrides the command line's interface file, and its size of 20 is
    // taken from files.
    d = planDevice(listed(A, "fw2.bin"), network, ask, files);
    EXPECT_EQ(d.ops[OP_UPDATE_INTERFACE].file.path, "fw2.bin");
    EXPECT_EQ(d.ops[OP_UPDATE_INTERFACE].file.size, 20);
}

// A MAC absent from network is NOT_FOUND with nothing wanted, so no write can reach it.
TEST_F(BatchPlan, ADeviceTheDetectionMissedIsNotFoundAndGetsNoWrite) {
    DeviceRun d = planDevice(listed("02-00-00-00-00-01"), network, ask, files);
    EXPECT_EQ(d.result, NOT_FOUND);
    EXPECT_FALSE(d.found);
    EXPECT_EQ(wanted(d), "--");
}

// A at 2.10 differs from 2.11 and stays planned; B already reports 2.11 and is skipped with both
// updates dropped.
TEST_F(BatchPlan, ADeviceAlreadyAtTheVersionAskedForIsSkipped) {
    ask.skipVersion = "2.11";
    EXPECT_EQ(planDevice(listed(A), network, ask, files).result, PLANNED);
    DeviceRun d = planDevice(listed(B), network, ask, files);
    EXPECT_EQ(d.result, SKIPPED);
    EXPECT_EQ(d.detail, "already at 2.11");
    EXPECT_EQ(wanted(d), "--");
}

// One resume case: the log planDevice reads, the listed device's MAC, the expected wanted() string
// and result.
struct ResumeCase {
    const char *what;
    std::vector<AuditEntry> log;
    std::string device; // which listed device
    const char *wanted;
    DeviceResult result;
};

// Only the latest matching entry counts, and a match needs the same device, operation and digest.
// The last two cases show a device whose work is all logged as done is SKIPPED even when the
// detection no longer finds it.
TEST_F(BatchPlan, ResumeSkipsAnOperationWhoseLatestEntryWithTheSameFirmwareSucceeded) {
    const std::vector<ResumeCase> cases = {
        {"no log entries", {}, A, "ih", PLANNED},
        {"both done",
         {entry(A, "update-interface", SHA_FW, true), entry(A, "update-hf", SHA_HF, true)},
         A,
         "--",
         SKIPPED},
        {"the interface done, the HF chip failed",
         {entry(A, "update-interface", SHA_FW, true), entry(A, "update-hf", SHA_HF, false)},
         A,
         "-h",
         PLANNED},
        {"the latest entry failed after a success",
         {entry(A, "update-interface", SHA_FW, true), entry(A, "update-interface", SHA_FW, false)},
         A,
         "ih",
         PLANNED},
        {"a failure, then a success",
         {entry(A, "update-interface", SHA_FW, false), entry(A, "update-interface", SHA_FW, true)},
         A,
         "-h",
         PLANNED},
        {"done with another firmware",
         {entry(A, "update-interface", SHA_FW2, true)},
         A,
         "ih",
         PLANNED},
        {"another device done", {entry(B, "update-interface", SHA_FW, true)}, A, "ih", PLANNED},
        {"another operation's entry with the same file",
         {entry(A, "update-hf", SHA_FW, true)},
         A,
         "ih",
         PLANNED},
        {"done, and no longer found",
         {entry("02-00-00-00-00-09", "update-interface", SHA_FW, true),
          entry("02-00-00-00-00-09", "update-hf", SHA_HF, true)},
         "02-00-00-00-00-09",
         "--",
         SKIPPED},
        {"not done, and not found", {}, "02-00-00-00-00-09", "--", NOT_FOUND},
    };
    for (const ResumeCase &c : cases) {
        // ask.log points at the case's own vector, which outlives this call to planDevice.
        ask.log = &c.log;
        DeviceRun d = planDevice(listed(c.device), network, ask, files);
        EXPECT_EQ(wanted(d), c.wanted) << c.what;
        EXPECT_EQ(d.result, c.result) << c.what;
    }
}

// The digest compared is that of the row's own file: fw2.bin's digest is not the logged SHA_FW, so
// the interface update is wanted again.
TEST_F(BatchPlan, ResumeComparesTheRowsOwnFirmware) {
    std::vector<AuditEntry> log = {entry(A, "update-interface", SHA_FW, true)};
    ask.log = &log;
    EXPECT_EQ(wanted(planDevice(listed(A), network, ask, files)), "-h");
    EXPECT_EQ(wanted(planDevice(listed(A, "fw2.bin"), network, ask, files)), "ih");
}

// seenInterfaces turns the raw detection arrays into strings, and findSeen looks an entry up by
// its formatted MAC.
TEST(BatchDetection, InterfacesAsTheBatchComparesAndShowsThem) {
    // static keeps the arrays off the stack; the memset zeroes every entry, so fields left unset
    // read as zeros.
    static DetectionArrays found;
    memset(&found, 0, sizeof found);
    const unsigned char mac[6] = {0x0A, 0x0B, 0xAA, 0x2C, 0xD5, 0x96};
    memcpy(found.macs[0], mac, 6);
    const unsigned char ip[4] = {192, 168, 1, 123};
    memcpy(found.ips[0], ip, 4);
    found.ports[0] = 6767;
    // An escape byte inside the version; it comes out as "?" in seen[0].version.
    memcpy(found.firmwareVersions[0],
           "2.\x1b"
           "10",
           5);
    // The second entry's version fills its six bytes: no NUL.
    memcpy(found.firmwareVersions[1], "123456", 6);
    // Entry 1's MAC is never set, so it formats as all zeros, and its port of -1 is shown as "-1".
    found.ports[1] = -1;
    memcpy(found.networkNames[1], "NEXT", 4);

    std::vector<SeenInterface> seen = seenInterfaces(found, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].mac, "0A-0B-AA-2C-D5-96");
    EXPECT_EQ(seen[0].ip, "192.168.1.123");
    EXPECT_EQ(seen[0].port, "6767");
    EXPECT_EQ(seen[0].version, "2.?10");
    EXPECT_EQ(seen[1].mac, "00-00-00-00-00-00");
    EXPECT_EQ(seen[1].version, "123456");
    EXPECT_EQ(seen[1].port, "-1");
    EXPECT_EQ(findSeen(seen, "0A-0B-AA-2C-D5-96"), &seen[0]);
    EXPECT_EQ(findSeen(seen, A), nullptr);

    // A negative count gives no entries, and a count above MAX_INTERFACES is clamped to it.
    EXPECT_TRUE(seenInterfaces(found, -3).empty());
    EXPECT_EQ(seenInterfaces(found, 0).size(), 0u);
    EXPECT_EQ(seenInterfaces(found, 101).size(), (size_t)MAX_INTERFACES);
}

// settleDevice derives the result: a wanted operation that never ran is a failure, and the detail
// names the first failed operation, interface before HF, as "name: result text".
TEST(BatchResult, TheFirstOperationThatFailedSaysWhy) {
    DeviceRun d;
    d.ops[OP_UPDATE_INTERFACE].wanted = d.ops[OP_UPDATE_HF].wanted = true;
    d.ops[OP_UPDATE_INTERFACE].ran = d.ops[OP_UPDATE_INTERFACE].ok = true;
    settleDevice(d);
    EXPECT_EQ(d.result, FAILED) << "the HF chip never ran";

    d.ops[OP_UPDATE_HF].ran = d.ops[OP_UPDATE_HF].ok = true;
    settleDevice(d);
    EXPECT_EQ(d.result, UPDATED);
    EXPECT_EQ(d.detail, "");

    d.ops[OP_UPDATE_HF].ok = false;
    d.ops[OP_UPDATE_HF].result = -2;
    d.ops[OP_UPDATE_HF].text = "the connection to the interface failed";
    settleDevice(d);
    EXPECT_EQ(d.result, FAILED);
    EXPECT_EQ(d.detail, "update-hf: -2 the connection to the interface failed");

    // With vanished set the result is VANISHED, and the interface's failure is named first; it was
    // given no result code, and none appears in the detail.
    d.ops[OP_UPDATE_INTERFACE].ok = false;
    d.ops[OP_UPDATE_INTERFACE].text = "it did not come back";
    d.vanished = true;
    settleDevice(d);
    EXPECT_EQ(d.result, VANISHED);
    EXPECT_EQ(d.detail, "update-interface: it did not come back");
}

// VANISHED is counted among the failed, so FAILED and VANISHED make "2 failed"; the "not started"
// part appears only once there is a NOT_STARTED device.
TEST(BatchResult, TheSummaryCountsVanishedAsFailedAndNamesNotStartedOnlyWhenThereAreSuch) {
    std::vector<DeviceRun> devices(6);
    const DeviceResult results[6] = {UPDATED, UPDATED, FAILED, VANISHED, SKIPPED, NOT_FOUND};
    for (int i = 0; i < 6; i++) devices[i].result = results[i];
    EXPECT_EQ(summaryLine(countResults(devices)), "2 updated, 2 failed, 1 skipped, 1 not found");
    devices.push_back(DeviceRun());
    devices.back().result = NOT_STARTED;
    EXPECT_EQ(summaryLine(countResults(devices)),
              "2 updated, 2 failed, 1 skipped, 1 not found, 1 not started");
}

} // namespace
