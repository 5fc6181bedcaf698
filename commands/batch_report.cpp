// A batch's results and plan, as a table or as JSON.
#include "batch_report.h"

#include "json_text.h"

#include <cstdio>

namespace {

using json = nlohmann::ordered_json;

// Shown in a column that has no value.
const char *const NONE = "-";

// For example, 12345 ms gives "12.3 s".
std::string seconds(long long ms) {
    char text[32];
    snprintf(text, sizeof text, "%.1f s", (double)ms / 1000.0);
    return text;
}

// A device that was not found has no version. After an interface update the column reads, e.g.,
// "V1 -> V2".
std::string versionColumn(const DeviceRun &device) {
    if (!device.found) return NONE;
    if (device.versionAfter.empty()) return device.seen.version;
    return device.seen.version + " -> " + device.versionAfter;
}

// Time is shown, and duration_ms set, only when the library was called at least once. A skipped or
// not-started device gets "-" or null.
bool ranAny(const DeviceRun &device) {
    for (const OperationRun &op : device.ops)
        if (op.ran) return true;
    return false;
}

// A device that is not PLANNED (in a dry run: skipped or not found) shows its result and detail
// instead. Otherwise it lists the wanted operations in run order, e.g. "update-interface fw.bin,
// set-mac <new> serial <s>".
std::string planOf(const DeviceRun &device) {
    if (device.result != PLANNED) {
        std::string why = resultName(device.result);
        return device.detail.empty() ? why : why + ": " + device.detail;
    }
    std::string plan;
    for (int i = 0; i < OPERATION_COUNT; i++) {
        const OperationRun &op = device.ops[i];
        if (!op.wanted) continue;
        if (!plan.empty()) plan += ", ";
        plan += operationName((Operation)i);
        if (i == OP_SET_MAC) plan += " " + device.listed.newMac + " serial " + device.listed.serial;
        else plan += " " + op.file.path;
    }
    return plan;
}

// Empty strings become JSON null rather than ""; other strings are passed through utf8Text first.
json text(const std::string &value) {
    return value.empty() ? json(nullptr) : json(utf8Text(value.data(), value.size()));
}

json operationJson(const DeviceRun &device, Operation which) {
    const OperationRun &op = device.ops[which];
    json out = {{"operation", operationName(which)}, {"ran", op.ran}, {"ok", op.ok}};
    if (which == OP_SET_MAC) {
        out["new_mac"] = text(device.listed.newMac);
        out["serial_number"] = text(device.listed.serial);
    } else {
        out["firmware_path"] = text(op.file.path);
        out["firmware_size"] = op.file.size;
        out["firmware_sha256"] = text(op.file.sha256);
    }
    // Null for an operation the library was not called for, which sets it apart from a code of 0.
    out["result"] = op.ran ? json(op.result) : json(nullptr);
    out["result_text"] = text(op.text);
    out["duration_ms"] = op.ran ? json(op.ms) : json(nullptr);
    return out;
}

json deviceJson(const DeviceRun &device) {
    json ops = json::array();
    for (int i = 0; i < OPERATION_COUNT; i++)
        if (device.ops[i].wanted) ops.push_back(operationJson(device, (Operation)i));
    return json{
        {"line", device.listed.line},
        {"mac", device.listed.mac},
        {"found", device.found},
        {"ip", text(device.seen.ip)},
        {"port", text(device.seen.port)},
        {"version_before", text(device.seen.version)},
        {"version_after", text(device.versionAfter)},
        {"result", resultName(device.result)},
        {"detail", text(device.detail)},
        {"duration_ms", ranAny(device) ? json(device.ms) : json(nullptr)},
        {"operations", ops},
    };
}

} // namespace

// "not started" appears only when at least one device is, e.g. "3 updated, 1 failed, 0 skipped, 0
// not found". Planned devices are not in this line.
std::string summaryLine(const BatchCounts &counts) {
    std::string line = std::to_string(counts.updated) + " updated, " +
                       std::to_string(counts.failed) + " failed, " +
                       std::to_string(counts.skipped) + " skipped, " +
                       std::to_string(counts.notFound) + " not found";
    if (counts.notStarted > 0) line += ", " + std::to_string(counts.notStarted) + " not started";
    return line;
}

// %-Ns pads but does not truncate, so a longer value pushes the later columns right. The detail is
// appended outside the 512-byte buffer, so its length is not bounded by it.
std::string resultTable(const std::vector<DeviceRun> &devices) {
    std::string table;
    char line[512];
    snprintf(line, sizeof line, "%-17s  %-15s  %-14s  %-11s  %8s  %s\n", "MAC", "IP", "VERSION",
             "RESULT", "TIME", "DETAIL");
    table += line;
    for (const DeviceRun &device : devices) {
        snprintf(line, sizeof line, "%-17s  %-15s  %-14s  %-11s  %8s", device.listed.mac.c_str(),
                 device.found ? device.seen.ip.c_str() : NONE, versionColumn(device).c_str(),
                 resultName(device.result), ranAny(device) ? seconds(device.ms).c_str() : NONE);
        table += line + (device.detail.empty() ? "" : "  " + device.detail) + "\n";
    }
    return table + summaryLine(countResults(devices)) + "\n";
}

// Lists each firmware file with its size and SHA-256, then one line per device, then a counts
// line.
std::string planText(const std::vector<DeviceRun> &devices,
                     const std::vector<FirmwareFile> &files) {
    std::string out = "Dry run: nothing is written.\n";
    char line[512];
    for (const FirmwareFile &file : files) {
        snprintf(line, sizeof line, ": %lld bytes, SHA-256 %s\n", file.size, file.sha256.c_str());
        out += "File " + file.path + line;
    }
    snprintf(line, sizeof line, "%-17s  %-15s  %-7s  %s\n", "MAC", "IP", "VERSION", "PLAN");
    out += line;
    for (const DeviceRun &device : devices) {
        snprintf(line, sizeof line, "%-17s  %-15s  %-7s  ", device.listed.mac.c_str(),
                 device.found ? device.seen.ip.c_str() : NONE,
                 device.found ? device.seen.version.c_str() : NONE);
        out += line + planOf(device) + "\n";
    }
    BatchCounts counts = countResults(devices);
    // planDevice gives only planned, skipped or not found, so these three counts cover a dry run's
    // devices.
    snprintf(line, sizeof line, "Dry run: %d to write, %d skipped, %d not found\n", counts.planned,
             counts.skipped, counts.notFound);
    return out + line;
}

// Fills the caller's document with the batch's keys only. "planned" is added to the summary only
// in a dry run. operations lists what was asked for, even when no device needed it.
void fillBatchDocument(nlohmann::ordered_json &document, const BatchReport &report,
                       const std::vector<DeviceRun> &devices,
                       const std::vector<FirmwareFile> &files) {
    json ops = json::array();
    for (int i = 0; i < OPERATION_COUNT; i++)
        if (report.ops[i]) ops.push_back(operationName((Operation)i));
    json fileList = json::array();
    for (const FirmwareFile &file : files)
        fileList.push_back(
            {{"path", text(file.path)}, {"size", file.size}, {"sha256", file.sha256}});
    json deviceList = json::array();
    for (const DeviceRun &device : devices) deviceList.push_back(deviceJson(device));
    BatchCounts counts = countResults(devices);
    json summary = {{"updated", counts.updated},
                    {"failed", counts.failed},
                    {"skipped", counts.skipped},
                    {"not_found", counts.notFound},
                    {"not_started", counts.notStarted}};
    if (report.dryRun) summary["planned"] = counts.planned;
    document["command"] = "batch";
    document["list"] = text(report.list);
    document["dry_run"] = report.dryRun;
    document["operations"] = ops;
    document["files"] = fileList;
    document["devices"] = deviceList;
    document["summary"] = summary;
}
