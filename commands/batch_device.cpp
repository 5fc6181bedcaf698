// One device of a batch: its operations, the version read back after an
// interface update, its log entries and its messages.
#include "batch_device.h"

#include "progress_display.h"
#include "values.h"

#include "../platform/clock.h"
#include "../platform/stops.h"
#include "../operations/hf_chip_update.h"
#include "../operations/interface_update.h"
#include "../operations/mac_and_serial.h"

#include <cstdio>
#include <memory>

namespace {

// An interface restarts after its update: the detections that look for it
// again, and the wait between them.
const int VERIFY_DETECTIONS = 3;
// With 3 detections and 1000 ms between them, a device that has not reappeared is given up after
// two waits: about 2 s plus the time the detections themselves take.
const int VERIFY_GAP_MS = 1000;

// Each message carries the device's place in the list, e.g. "batch: [2/5] <mac>: ..." for the
// second of five. --quiet drops them all.
void say(const BatchRunContext &context, const DeviceRun &device, const std::string &text) {
    if (context.quiet) return;
    context.reply->message("batch: [" + std::to_string(context.position) + "/" +
                           std::to_string(context.total) + "] " + device.listed.mac + ": " + text);
}

// Writes one audit entry for each operation that ran, with the device as the first detection saw
// it. Set-mac records the new MAC and serial instead of a firmware file. Only update-hf records
// the port, and only update-interface records a version after. The first failed write is failed
// with EXIT_DEVICE_FAILED; after that logProblem is no longer empty, so later failures are not
// reported again.
void logOperation(BatchRunContext &context, const DeviceRun &device, Operation op) {
    if (!context.logging) return;
    const OperationRun &run = device.ops[op];
    AuditEntry entry;
    entry.toolVersion = context.toolVersion;
    entry.libraryVersion = context.libraryVersion;
    entry.command = "batch";
    entry.operation = operationName(op);
    entry.mac = device.listed.mac;
    entry.ip = device.seen.ip;
    if (op == OP_UPDATE_HF) entry.port = device.seen.port;
    if (op == OP_SET_MAC) {
        entry.newMac = device.listed.newMac;
        entry.serialNumber = device.listed.serial;
    } else {
        entry.firmwarePath = run.file.path;
        entry.firmwareSize = run.file.size;
        entry.firmwareSha256 = run.file.sha256;
    }
    entry.versionBefore = device.seen.version;
    entry.versionAfter = op == OP_UPDATE_INTERFACE ? device.versionAfter : "";
    entry.result = run.result;
    // The menu's line for the library's result, and what the batch found after it.
    entry.resultText = run.line;
    // text is added only when it says something beyond line. For example, line "Update OK" and
    // text "it did not come back..." give "Update OK; it did not come back...". When line is
    // empty, text stands alone.
    if (!run.text.empty() && run.text != run.line)
        entry.resultText += (run.line.empty() ? "" : "; ") + run.text;
    entry.ok = run.ok;
    entry.durationMs = run.ms;
    std::string wrong = appendAudit(entry);
    if (wrong.empty() || !context.logProblem.empty()) return;
    // Reported once; the exit status says it too.
    context.logProblem = wrong;
    context.reply->fail(EXIT_DEVICE_FAILED, "batch: " + wrong);
}

// The detection after an update: the device's new version, or why there is
// none. A device restarting after its update may take a moment to answer.
void readBack(DeviceRun &device) {
    // failure keeps a code only if the latest detection failed. A detection that ran but lacked
    // the device resets it to 0, so the end can tell a failing detection from a device that is
    // missing.
    OperationRun &op = device.ops[OP_UPDATE_INTERFACE];
    int failure = 0;
    for (int attempt = 0; attempt < VERIFY_DETECTIONS; attempt++) {
        if (attempt > 0) {
            // An interrupt ends the waiting early. The device then counts as vanished, unless the
            // detection just before the interrupt failed.
            if (stopRequested()) break;
            sleepMs(VERIFY_GAP_MS);
        }
        DetectionArrays found;
        int count = runDetection(found);
        if (count < 0) {
            failure = count;
            continue;
        }
        std::vector<SeenInterface> seen = seenInterfaces(found, count);
        if (const SeenInterface *it = findSeen(seen, device.listed.mac)) {
            // A non-empty versionAfter is what makes endLine and the table show "old -> new".
            device.versionAfter = it->version;
            // The HF chip is reached where the interface is now.
            device.seen.ip = it->ip;
            device.seen.port = it->port;
            return;
        }
        failure = 0;
    }
    // readBack leaves op.text empty only when it found the device. updateInterface returns
    // op.text.empty(), so either message below fails the operation even though the library
    // reported success.
    if (failure < 0) {
        op.text = "the detection after it failed (code " + std::to_string(failure) +
                  "): the new version is not known";
        return;
    }
    device.vanished = true;
    op.text = "it did not come back: it is not in the detection after the update";
}

// Callbacks in the library's void* style. display is the ProgressDisplay that updateInterface put
// into the watch.
void showProgress(void *display, int percent) {
    static_cast<ProgressDisplay *>(display)->show(percent);
}

void endProgress(void *display) { static_cast<ProgressDisplay *>(display)->end(); }

bool updateInterface(DeviceRun &device, BatchRunContext &context) {
    OperationRun &op = device.ops[OP_UPDATE_INTERFACE];
    say(context, device, "updating the interface with " + op.file.path);
    // With --quiet the watch stays zeroed: no display and no callbacks, only finishOnStop is set.
    UpdateWatch watch = {};
    std::unique_ptr<ProgressDisplay> display;
    if (!context.quiet) {
        display.reset(new ProgressDisplay(device.listed.mac, context.terminal, monotonicMs()));
        watch = {display.get(), nullptr, nullptr, showProgress,
                 endProgress,   nullptr, nullptr, nullptr, false};
    }
    // An interrupt ends the batch after the device under way: its update
    // finishes rather than being aborted.
    watch.finishOnStop = true;
    UpdateOutcome outcome = runInterfaceUpdate(device.listed.mac.c_str(), context.tempIp.c_str(),
                                               op.file.path.c_str(), watch);
    if (display) display->end();
    op.ran = true;
    op.result = outcome.result;
    if (outcome.result != 0) {
        const char *meaning = updateResultText(outcome.result);
        // A code the library has no text for still gets a message, e.g. "Unknown Error-Code: -7".
        // line and text are made equal so that logOperation writes it only once.
        op.text = meaning != nullptr ? meaning : "Unknown Error-Code: " + std::to_string(outcome.result);
        op.line = op.text;
        return false;
    }
    op.line = "Update OK";
    readBack(device);
    return op.text.empty();
}

bool updateHf(DeviceRun &device, BatchRunContext &context) {
    OperationRun &op = device.ops[OP_UPDATE_HF];
    say(context, device,
        "flashing the HF chip at " + device.seen.ip + " port " + device.seen.port + " with " +
            op.file.path);
    HfWatch watch = {};
    // The address comes from the first detection, or from readBack's copy when an interface update
    // ran just before in the same device.
    HfOutcome outcome = runHfChipUpdate(device.seen.ip.c_str(), device.seen.port.c_str(),
                                        op.file.path.c_str(), watch);
    op.ran = true;
    // The outcome ends one of three ways. A failed connect keeps the connect code as the result. A
    // connect with no write started leaves result 0 and line empty. Otherwise the write's code is
    // kept, and flashFailed decides the outcome.
    if (outcome.connectResult != 0) {
        op.result = outcome.connectResult;
        op.text = "the connection to the interface failed";
        op.line = "e_connectClient ERROR: " + std::to_string(outcome.connectResult);
        return false;
    }
    if (!outcome.writeStarted) {
        op.text = "interrupted after the connect: no flash started";
        return false;
    }
    op.result = outcome.writeResult;
    op.line = outcome.flashFailed ? "Flashing HF-Chip failed, Wrong File?" : "Flashing HF-Chip OK";
    if (outcome.flashFailed) op.text = op.line;
    return !outcome.flashFailed;
}

bool setMac(DeviceRun &device, BatchRunContext &context) {
    OperationRun &op = device.ops[OP_SET_MAC];
    say(context, device,
        "writing MAC " + device.listed.newMac + " and serial number " + device.listed.serial);
    MacSerialOutcome outcome =
        runMacAndSerialWrite(device.listed.mac.c_str(), device.listed.newMac.c_str(),
                             device.listed.serial.c_str(), nullptr, nullptr);
    op.ran = true;
    op.result = outcome.result;
    // line holds the raw code, e.g. "Config-Erg: 0". Any non-zero code fails the operation.
    op.line = "Config-Erg: " + std::to_string(outcome.result);
    if (outcome.result != 0) op.text = "the library refused the new MAC and serial number";
    return outcome.result == 0;
}

// OPERATION_COUNT only gives the enum's size. It, like any value outside the enum, yields false.
bool runOperation(DeviceRun &device, Operation op, BatchRunContext &context) {
    switch (op) {
    case OP_UPDATE_INTERFACE: return updateInterface(device, context);
    case OP_UPDATE_HF: return updateHf(device, context);
    case OP_SET_MAC: return setMac(device, context);
    case OPERATION_COUNT: break;
    }
    return false;
}

// For example "updated (V1 -> V2)", or "failed: update-hf: 5 the connection to the interface
// failed" once settleDevice has set the detail.
std::string endLine(const DeviceRun &device) {
    std::string line = resultName(device.result);
    if (!device.versionAfter.empty())
        line += " (" + device.seen.version + " -> " + device.versionAfter + ")";
    if (!device.detail.empty()) line += ": " + device.detail;
    return line;
}

} // namespace

// ranAny stays false only when the interrupt came before the first wanted operation. The device is
// then marked not started, and it is neither settled nor given a message.
void runDevice(DeviceRun &device, BatchRunContext &context) {
    const long long started = monotonicMs();
    bool ranAny = false;
    for (int i = 0; i < OPERATION_COUNT; i++) {
        OperationRun &op = device.ops[i];
        if (!op.wanted) continue;
        if (stopRequested()) {
            // When operations already ran, settleDevice reports this one as failed, since it is
            // wanted and not ok, e.g. with the detail "update-hf: not started: interrupted".
            op.text = "not started: interrupted";
            break;
        }
        const long long opStarted = monotonicMs();
        bool ok = runOperation(device, (Operation)i, context);
        ranAny = true;
        op.ok = ok;
        op.ms = monotonicMs() - opStarted;
        // The write's own notice has done; a stop from here on is the run's.
        if (context.notice != nullptr) holdProtected(context.notice);
        logOperation(context, device, (Operation)i);
        // A failure ends the device. Later operations stay wanted but not ran, and settleDevice
        // never reaches them because it stops at the first one that is not ok.
        if (!ok) break;
    }
    device.ms = monotonicMs() - started;
    if (!ranAny) {
        device.result = NOT_STARTED;
        device.detail = "interrupted";
        return;
    }
    settleDevice(device);
    say(context, device, endLine(device));
}
