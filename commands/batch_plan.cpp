// A batch's plan for each device, and how each came out.
#include "batch_plan.h"
#include "detection_output.h"

#include "../common/harmless_text.h"

namespace {

// Indexed by Operation, so its order must stay that of the enum.
const char *const OPERATION_NAMES[OPERATION_COUNT] = {"update-interface", "update-hf", "set-mac"};

// A version entry: never read past its size, control characters as '?'.
std::string versionText(const char (&entry)[6]) {
    char shown[7];
    harmlessText(entry, (int)sizeof entry, shown, sizeof shown);
    return shown;
}

// Looks a file up by exact path. If the path is not in files, the operation's file keeps its
// defaults: size -1 and an empty SHA-256.
const FirmwareFile *fileNamed(const std::vector<FirmwareFile> &files, const std::string &path) {
    for (const FirmwareFile &file : files)
        if (file.path == path) return &file;
    return nullptr;
}

// Without --resume there is no log, and nothing counts as done. With it, the match includes the
// file's SHA-256, so the same MAC done earlier with other firmware runs again.
bool doneInLog(const DeviceRun &device, Operation op, const BatchAsk &ask) {
    return ask.log != nullptr &&
           doneBefore(*ask.log, device.listed.mac, operationName(op), device.ops[op].file.sha256);
}

} // namespace

const char *operationName(Operation op) { return OPERATION_NAMES[op]; }

// Every DeviceResult has a case here; "?" is reached only for a value outside the enum.
const char *resultName(DeviceResult result) {
    switch (result) {
    case PLANNED: return "planned";
    case UPDATED: return "updated";
    case FAILED: return "failed";
    case VANISHED: return "vanished";
    case SKIPPED: return "skipped";
    case NOT_FOUND: return "not found";
    case NOT_STARTED: return "not started";
    }
    return "?";
}

// count is capped at MAX_INTERFACES so the arrays are never read past their end. A negative count
// (a failed detection) gives an empty list.
std::vector<SeenInterface> seenInterfaces(const DetectionArrays &found, int count) {
    std::vector<SeenInterface> seen;
    if (count > MAX_INTERFACES) count = MAX_INTERFACES;
    for (int i = 0; i < count; i++) {
        SeenInterface it;
        it.mac = macText(found.macs[i]);
        it.ip = addressText(found.ips[i]);
        it.port = std::to_string(found.ports[i]);
        it.version = versionText(found.firmwareVersions[i]);
        seen.push_back(it);
    }
    return seen;
}

// An exact string match: a listed MAC matches only if it is written as macText writes it.
const SeenInterface *findSeen(const std::vector<SeenInterface> &seen, const std::string &mac) {
    for (const SeenInterface &it : seen)
        if (it.mac == mac) return &it;
    return nullptr;
}

// A row's own file wins. For example, a row with firmware "a.bin" uses it, while a row without one
// gets --firmware. Set-mac always falls through to ask.files, and planDevice never looks that path
// up.
std::string firmwareOf(const ListedDevice &device, Operation op, const BatchAsk &ask) {
    if (op == OP_UPDATE_INTERFACE && !device.firmware.empty()) return device.firmware;
    if (op == OP_UPDATE_HF && !device.hfFirmware.empty()) return device.hfFirmware;
    return ask.files[op].path;
}

// The order of the checks matters. The log comes first, so a device done before is skipped even
// when the detection lacks it. A device that is not found is never compared against
// --skip-version. A device left PLANNED is one to run.
DeviceRun planDevice(const ListedDevice &listed, const std::vector<SeenInterface> &seen,
                     const BatchAsk &ask, const std::vector<FirmwareFile> &files) {
    DeviceRun device;
    device.listed = listed;
    int needed = 0;
    for (int i = 0; i < OPERATION_COUNT; i++) {
        Operation op = (Operation)i;
        if (!ask.ops[op]) continue;
        if (op != OP_SET_MAC) {
            const FirmwareFile *file = fileNamed(files, firmwareOf(listed, op, ask));
            if (file != nullptr) device.ops[op].file = *file;
        }
        device.ops[op].wanted = !doneInLog(device, op, ask);
        needed += device.ops[op].wanted ? 1 : 0;
    }
    const SeenInterface *it = findSeen(seen, listed.mac);
    device.found = it != nullptr;
    if (it != nullptr) device.seen = *it;
    if (needed == 0) {
        device.result = SKIPPED;
        device.detail = "done before (the log)";
    } else if (it == nullptr) {
        device.result = NOT_FOUND;
        device.detail = "not in the detection";
    } else if (!ask.skipVersion.empty() && it->version == ask.skipVersion) {
        device.result = SKIPPED;
        device.detail = "already at " + ask.skipVersion;
    }
    // Clearing wanted keeps runDevice away from skipped and not-found devices. It also keeps their
    // operations out of the plan text and the JSON.
    if (device.result == SKIPPED || device.result == NOT_FOUND)
        for (OperationRun &op : device.ops) op.wanted = false;
    return device;
}

// Starts from UPDATED and takes the first wanted operation that is not ok. For example, an
// interface update the library accepted but whose device vanished gives VANISHED with
// "update-interface: it did not come back..." and no code. If the detection after it failed
// instead, the result is FAILED with "update-interface: 0 the detection after it failed...".
void settleDevice(DeviceRun &device) {
    device.result = UPDATED;
    device.detail.clear();
    for (int i = 0; i < OPERATION_COUNT; i++) {
        const OperationRun &op = device.ops[i];
        if (!op.wanted || op.ok) continue;
        device.result = device.vanished ? VANISHED : FAILED;
        device.detail = std::string(operationName((Operation)i)) + ": ";
        if (op.ran && !device.vanished) device.detail += std::to_string(op.result) + " ";
        device.detail += op.text;
        return;
    }
}

// Each DeviceResult lands in exactly one counter, so the counts add up to the number of devices.
BatchCounts countResults(const std::vector<DeviceRun> &devices) {
    BatchCounts counts;
    for (const DeviceRun &device : devices) {
        switch (device.result) {
        case PLANNED: counts.planned++; break;
        case UPDATED: counts.updated++; break;
        case FAILED:
        case VANISHED: counts.failed++; break;
        case SKIPPED: counts.skipped++; break;
        case NOT_FOUND: counts.notFound++; break;
        case NOT_STARTED: counts.notStarted++; break;
        }
    }
    return counts;
}
