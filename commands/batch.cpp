// lanflash batch: checks everything first, then one detection, then each
// device in the list's order, all inside one held protected section, and
// the results at the end.
#include "batch.h"

#include "batch_device.h"
#include "batch_report.h"
#include "values.h"
#include "versions.h"

#include "../platform/console.h"
#include "../platform/stops.h"
#include "../platform/file_digest.h"

namespace {

// Handed both to holdProtected and to the run context, so the operator sees the same promise
// wherever an interrupt is reported.
const char *const BATCH_NOTICE =
    "Interrupted: lanflash finishes the device being written, starts no further one, shows the "
    "results and ends.";
// The longest firmware version an interface reports.
const size_t VERSION_MAX = 5;

// All that one batch carries. options, common and reply refer to runBatchCommand's arguments and
// must not outlive them. prepare fills ask from the options, and planning reads it. files holds
// each distinct firmware path once, with its size and hash.
struct Batch {
    const BatchOptions &options;
    const CommonOptions &common;
    Reply &reply;
    BatchAsk ask;
    DeviceList list;
    std::vector<FirmwareFile> files; // every file a device is written with
    std::vector<AuditEntry> log;     // --resume: the earlier runs
    std::vector<DeviceRun> devices;
    BatchReport report;
};

// Checks the options on their own, before any file is read. The first broken rule is returned as
// one message, and an empty string means all hold.
std::string checkOptions(const BatchOptions &o, const CommonOptions &common) {
    if (!o.updateInterface && !o.updateHf && !o.setMac)
        return "no operation named: give --update-interface, --update-hf or --set-mac";
    if (o.updateInterface && o.tempIp.empty())
        return "--update-interface needs --temp-ip IP: a free address that each interface is "
               "given during its update";
    if (!o.tempIp.empty()) {
        std::string wrong = checkIpv4(o.tempIp);
        if (!wrong.empty()) return "--temp-ip: " + wrong;
    }
    if (o.setMac && !o.service) return "--set-mac writes MAC addresses: it needs --service too";
    if (o.resume && common.logPath.empty())
        return "--resume needs --log FILE: the log of the earlier runs";
    // A longer --skip-version could never equal a version an interface reports.
    if (o.skipVersion.size() > VERSION_MAX)
        return "--skip-version: an interface reports at most 5 characters of its version";
    return "";
}

// Every row of a MAC write names its new MAC and serial number.
std::string checkMacRows(const Batch &batch) {
    // Stops at the first incomplete row and names it by list file and line number.
    for (const ListedDevice &device : batch.list.devices)
        if (device.newMac.empty() || device.serial.empty())
            return batch.options.list + ":" + std::to_string(device.line) +
                   ": --set-mac needs the columns new_mac and serial filled in for every device";
    return "";
}

// A file that devices are written with: checked and hashed once.
std::string addFile(Batch &batch, const std::string &path, const std::string &where) {
    // A path already in files returns at once, so a file shared by many devices is checked and
    // hashed only once. The comparison is on the path text.
    for (const FirmwareFile &file : batch.files)
        if (file.path == path) return "";
    std::string wrong = checkFirmwareFile(path);
    if (!wrong.empty()) return where + wrong;
    FirmwareFile file;
    file.path = path;
    char hex[65];
    // Fills hex with 64 digits and its NUL, and sets file.size; a read that stops early refuses
    // the whole batch.
    if (!fileSha256(path.c_str(), hex, &file.size))
        return where + "the firmware file \"" + path + "\" cannot be read to its end";
    file.sha256 = hex;
    batch.files.push_back(file);
    return "";
}

std::string checkFiles(Batch &batch) {
    const char *const OPTION[2] = {"--firmware: ", "--hf-firmware: "};
    for (const ListedDevice &device : batch.list.devices) {
        // Only the two update operations take a file, and OPTION[op] gives each its option name. A
        // MAC write is not looked at here.
        for (int op = OP_UPDATE_INTERFACE; op <= OP_UPDATE_HF; op++) {
            if (!batch.ask.ops[op]) continue;
            std::string path = firmwareOf(device, (Operation)op, batch.ask);
            // A row that names its own file is blamed by its list line; a device on the shared
            // default file is blamed by its option.
            bool ownFile = path != batch.ask.files[op].path;
            std::string where = ownFile
                                    ? batch.options.list + ":" + std::to_string(device.line) + ": "
                                    : OPTION[op];
            std::string wrong = addFile(batch, path, where);
            if (!wrong.empty()) return wrong;
        }
    }
    return "";
}

// Everything a batch takes from outside, checked before anything is written.
std::string prepare(Batch &batch) {
    const BatchOptions &o = batch.options;
    std::string wrong = checkOptions(o, batch.common);
    if (!wrong.empty()) return wrong;
    batch.ask.ops[OP_UPDATE_INTERFACE] = o.updateInterface;
    batch.ask.ops[OP_UPDATE_HF] = o.updateHf;
    batch.ask.ops[OP_SET_MAC] = o.setMac;
    batch.ask.files[OP_UPDATE_INTERFACE].path = o.firmware;
    batch.ask.files[OP_UPDATE_HF].path = o.hfFirmware;
    batch.ask.skipVersion = o.skipVersion;
    wrong = readDeviceList(o.list, &batch.list);
    if (!wrong.empty()) return wrong;
    for (const std::string &warning : batch.list.warnings) batch.reply.message("batch: " + warning);
    if (o.setMac && !(wrong = checkMacRows(batch)).empty()) return wrong;
    if (!(wrong = checkFiles(batch)).empty()) return wrong;
    const std::string &log = batch.common.logPath;
    if (o.resume) {
        // A log that does not exist yet reads as empty, so the first --resume run skips nothing.
        batch.log = readAudit(log);
        batch.ask.log = &batch.log;
    }
    // A dry run writes nothing, not even to the log.
    if (!log.empty() && !o.dryRun) return openAudit(log);
    return "";
}

// One detection, and each device's plan from it. False when it failed.
bool detectAndPlan(Batch &batch) {
    DetectionArrays found;
    // The one detection of the batch: every device is planned against this same snapshot of the
    // network.
    int count = runDetection(found);
    if (count > MAX_INTERFACES)
        batch.reply.message("batch: the detection reports " + std::to_string(count) +
                            " interfaces; the first " + std::to_string(MAX_INTERFACES) +
                            " are used");
    std::vector<SeenInterface> seen = seenInterfaces(found, count);
    for (const ListedDevice &listed : batch.list.devices) {
        batch.devices.push_back(planDevice(listed, seen, batch.ask, batch.files));
        DeviceRun &device = batch.devices.back();
        // After a failed detection, rows planned as SKIPPED keep that result, and every other row
        // becomes NOT_STARTED, so the report still lists each row.
        if (count < 0 && device.result != SKIPPED) {
            device.result = NOT_STARTED;
            device.detail = "the detection failed";
        }
    }
    if (count < 0)
        batch.reply.failWithCode(EXIT_DEVICE_FAILED,
                                 "batch: the detection failed with code " + std::to_string(count) +
                                     "; nothing was written",
                                 count);
    // False only for a negative count, the detection's error code.
    return count >= 0;
}

// NOT_STARTED and SKIPPED are not failures, so --stop-on-error never trips on rows that were never
// tried.
bool failed(const DeviceRun &device) {
    return device.result == FAILED || device.result == VANISHED || device.result == NOT_FOUND;
}

// position counts every row, planned or not, so progress reads as n of all rows. Rows settled by
// planning are passed over, but a failed one still trips --stop-on-error. Once stoppedBy is set,
// each remaining planned row becomes NOT_STARTED with that reason. Because the interrupt is
// checked only between devices, the device being written always finishes.
void runDevices(Batch &batch, BatchRunContext &context) {
    context.total = (int)batch.devices.size();
    const char *stoppedBy = nullptr;
    for (DeviceRun &device : batch.devices) {
        context.position++;
        if (device.result != PLANNED) {
            if (batch.options.stopOnError && failed(device) && stoppedBy == nullptr)
                stoppedBy = "stopped after a failure (--stop-on-error)";
            continue;
        }
        if (stoppedBy == nullptr && stopRequested()) stoppedBy = "interrupted";
        if (stoppedBy != nullptr) {
            device.result = NOT_STARTED;
            device.detail = stoppedBy;
            continue;
        }
        runDevice(device, context);
        if (batch.options.stopOnError && failed(device))
            stoppedBy = "stopped after a failure (--stop-on-error)";
    }
}

// A log that could not be written fails the run even when every device succeeded. PLANNED counts
// as success, so a dry run, whose rows stay PLANNED, can end with EXIT_DONE.
int exitStatusOf(const Batch &batch, const std::string &logProblem) {
    if (!logProblem.empty()) return EXIT_DEVICE_FAILED;
    for (const DeviceRun &device : batch.devices)
        if (device.result != UPDATED && device.result != SKIPPED && device.result != PLANNED)
            return EXIT_DEVICE_FAILED;
    return EXIT_DONE;
}

// The results on standard output, and the reply's end.
int finish(Batch &batch, int status) {
    // The document is filled a second time, now with the device rows. The earlier fill in
    // runBatchCommand had none.
    fillBatchDocument(batch.reply.document(), batch.report, batch.devices, batch.files);
    batch.reply.text(batch.options.dryRun ? planText(batch.devices, batch.files)
                                          : resultTable(batch.devices));
    if (stopRequested()) {
        // The process ends by the interrupt once the held run is left.
        batch.reply.finishInterrupted();
        return status;
    }
    return batch.reply.finish(status);
}

} // namespace

int runBatchCommand(const BatchOptions &options, const CommonOptions &common, Reply &reply) {
    // The braces follow the member order of Batch; the six empty ones start ask, list, files, log,
    // devices and report empty.
    Batch batch{options, common, reply, {}, {}, {}, {}, {}, {}};
    batch.report.list = options.list;
    batch.report.dryRun = options.dryRun;
    std::string wrong = prepare(batch);
    // Copied whatever prepare's outcome, so even a refused batch reports the operations prepare
    // had recorded.
    for (int op = 0; op < OPERATION_COUNT; op++) batch.report.ops[op] = batch.ask.ops[op];
    // Filled before the checks' verdict, so a refused batch still reports its list, options and
    // files.
    fillBatchDocument(reply.document(), batch.report, {}, batch.files);
    if (!wrong.empty()) return reply.finish(reply.fail(EXIT_USAGE, "batch: " + wrong));
    LibraryVersion library = readLibraryVersion();
    if (!library.present)
        return reply.finish(reply.fail(EXIT_NO_LIBRARY,
                                       "batch: the client library gives no version (is "
                                       "vexa_client installed?); nothing was written"));
    // From here an interrupt lets the device being written finish, starts
    // no further one, and ends lanflash once the results are out.
    if (!options.dryRun) holdProtected(BATCH_NOTICE);
    BatchRunContext context;
    // A dry run still detects and plans, so its plan reflects the network as it is, but no device
    // is run.
    if (detectAndPlan(batch) && !options.dryRun) {
        context.reply = &reply;
        context.tempIp = options.tempIp;
        context.toolVersion = toolVersion();
        context.libraryVersion = library.text;
        context.logging = !common.logPath.empty();
        context.quiet = common.quiet;
        context.terminal = errorsOnTerminal();
        context.notice = BATCH_NOTICE;
        runDevices(batch, context);
    }
    int status = finish(batch, exitStatusOf(batch, context.logProblem));
    closeAudit();
    if (!options.dryRun) releaseProtected();
    return status;
}
