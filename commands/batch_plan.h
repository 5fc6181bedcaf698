// What a batch knows and decides about each device: the interface that the
// detection found for it, the operations it still needs (a device already
// at the version asked for, or done in an earlier run by the log, needs
// none), and what came of each. Data and rules only: no library call, no
// output.
#ifndef LANFLASH_BATCH_PLAN_H
#define LANFLASH_BATCH_PLAN_H

#include "audit_log.h"
#include "device_list.h"

#include "../operations/detection.h"

#include <string>
#include <vector>

// A batch's operations, in the order they run on a device.
enum Operation { OP_UPDATE_INTERFACE, OP_UPDATE_HF, OP_SET_MAC, OPERATION_COUNT };

// "update-interface", "update-hf", "set-mac": as the log names them.
const char *operationName(Operation op);

// A firmware file as the library is handed it, with its size and SHA-256.
struct FirmwareFile {
    std::string path;
    long long size = -1;
    std::string sha256; // lower-case hex
};

// An interface as a detection reports it, its texts made harmless.
struct SeenInterface {
    std::string mac;     // canonical, from its six bytes
    std::string ip;      // dotted, no trailing dot
    std::string port;    // decimal
    std::string version; // firmware version
};

// The interfaces of a detection that gave count, at most MAX_INTERFACES.
std::vector<SeenInterface> seenInterfaces(const DetectionArrays &found, int count);

// The first interface with mac, nullptr when none.
const SeenInterface *findSeen(const std::vector<SeenInterface> &seen, const std::string &mac);

enum DeviceResult {
    PLANNED,     // a dry run: what would run
    UPDATED,     // every operation it needed succeeded
    FAILED,      // an operation failed (the rest of its operations did not run)
    VANISHED,    // updated, but missing from the detection after it
    SKIPPED,     // needed nothing: at the version asked for, or done before
    NOT_FOUND,   // not in the detection: nothing was written
    NOT_STARTED, // an interrupt or --stop-on-error came first
};

// "planned", "updated", "failed", "vanished", "skipped", "not found", "not started".
const char *resultName(DeviceResult result);

struct OperationRun {
    bool wanted = false; // asked for, and still needed
    FirmwareFile file;   // none for set-mac
    bool ran = false;    // the library was called
    bool ok = false;
    int result = 0;   // the library's code
    std::string text; // what went wrong; empty on success
    std::string line; // the menu's line for the library's result ("Update OK")
    long long ms = 0;
};

struct DeviceRun {
    ListedDevice listed;
    bool found = false;
    SeenInterface seen;       // as the first detection found it
    std::string versionAfter; // after an interface update, from the detection after it
    bool vanished = false;    // missing from the detection after its update
    OperationRun ops[OPERATION_COUNT];
    DeviceResult result = PLANNED;
    std::string detail; // why, for any result but updated
    long long ms = 0;
};

// What the batch was asked for, as the plan needs it.
struct BatchAsk {
    bool ops[OPERATION_COUNT] = {false, false, false};
    FirmwareFile files[OPERATION_COUNT];          // each operation's file from the command line
    std::string skipVersion;                      // empty: none
    const std::vector<AuditEntry> *log = nullptr; // --resume: the earlier runs
};

// The file of op for a device: the row's own or the command line's.
std::string firmwareOf(const ListedDevice &device, Operation op, const BatchAsk &ask);

// The plan of one device before anything is written: its interface, the
// operations it still needs (files is every file by its path, with size
// and SHA-256), or why it needs none. The resume rule: an operation whose
// latest entry in the log for the device's MAC, with the same firmware
// SHA-256, succeeded is not run again; a device that needs none of the
// asked operations is skipped, even when the detection no longer finds it
// (its MAC was changed).
DeviceRun planDevice(const ListedDevice &listed, const std::vector<SeenInterface> &seen,
                     const BatchAsk &ask, const std::vector<FirmwareFile> &files);

// How an ended device came out, from its operations: updated, failed or
// vanished, and the detail.
void settleDevice(DeviceRun &device);

struct BatchCounts {
    int updated = 0, failed = 0, skipped = 0, notFound = 0, notStarted = 0, planned = 0;
};

// Vanished devices count as failed.
BatchCounts countResults(const std::vector<DeviceRun> &devices);

#endif
