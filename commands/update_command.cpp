// lanflash update MAC --temp-ip IP: the interface firmware update, with its
// progress on standard error.
#include "command.h"
#include "detection_output.h"
#include "progress_display.h"
#include "values.h"
#include "write_record.h"

#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/stops.h"
#include "../operations/detection.h"
#include "../operations/interface_update.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

namespace {

// One update's state, shared with the operation's callbacks.
struct UpdateRun {
    // Points at the caller's reply; the whole UpdateRun lives on run's stack and serves as every
    // callback's context.
    Reply *reply;
    WriteRecord record;
    // Created in run only after the record has started, and only without --quiet.
    std::unique_ptr<ProgressDisplay> display; // null: --quiet
};

// Code 0 gives "Update OK"; any other code takes the library's text, or "Unknown Error-Code: 7"
// for a code 7 it has no text for.
std::string resultText(int result) {
    if (result == 0) return "Update OK";
    const char *text = updateResultText(result);
    return text != nullptr ? text : "Unknown Error-Code: " + std::to_string(result);
}

// The firmware version of mac by a detection of its own; empty when it
// failed or did not find the interface.
std::string versionNow(const std::string &mac) {
    // A separate detection run over all interfaces; a negative count means it failed, and the
    // version is then empty.
    std::unique_ptr<DetectionArrays> found(new DetectionArrays);
    int count = runDetection(*found);
    return count < 0 ? "" : firmwareVersionOf(*found, count, mac);
}

// Installed only when a display exists (see runUpdate), so display is never null here.
void showProgress(void *context, int percent) {
    static_cast<UpdateRun *>(context)->display->show(percent);
}

void endProgress(void *context) { static_cast<UpdateRun *>(context)->display->end(); }

// Always installed, also with --quiet, because it warns that an interrupt can no longer abort the
// update.
void noMonitor(void *context) {
    static_cast<UpdateRun *>(context)->reply->message(
        "no progress monitor could be started: no progress shows, and an interrupt cannot "
        "abort this update");
}

// The operation's end, inside its protected write.
void ended(void *context, const UpdateOutcome &outcome) {
    UpdateRun &run = *static_cast<UpdateRun *>(context);
    // Ends the bar's line first, so any message below starts on a fresh line.
    if (run.display) run.display->end();
    // Explains a requested abort that was never sent: the missing monitor is checked first, then a
    // monitor stuck in a library call, else one that ended too early.
    if (outcome.abortAsked && !outcome.abortSent)
        run.reply->message(std::string("the abort could not be sent to the library: ") +
                           (!outcome.hadMonitor ? "no progress monitor ran"
                            : outcome.monitorStuck
                                ? "the progress monitor was stuck in a library call"
                                : "the progress monitor ended before it came to it"));
    AuditEntry &entry = run.record.entry;
    entry.result = outcome.result;
    entry.resultText = resultText(outcome.result);
    entry.ok = outcome.result == 0;
    // versionAfter is left empty without logging or after an interrupt; otherwise a further
    // detection reads it before the record ends.
    if (run.record.logging && !stopRequested()) entry.versionAfter = versionNow(entry.mac);
    endRecord(run.record, *run.reply);
}

class Update : public Command {
  public:
    CLI::App *declare(CLI::App &app, CommonOptions &common) override {
        // MAC and --temp-ip are required; the firmware stays "firmware.bin" unless --firmware
        // names another file.
        CLI::App *sub = app.add_subcommand("update", "Update an interface's firmware");
        sub->add_option("MAC", mac_, "The interface's MAC address, 0A-0B-AA-2C-D5-96")
            ->type_name("")
            ->required();
        sub->add_option("--temp-ip", tempIp_, "A free IP address the interface takes meanwhile")
            ->required()
            ->type_name("IP");
        sub->add_option("--firmware", firmware_, "The firmware file (firmware.bin)")
            ->type_name("FILE");
        declareLog(sub, common);
        declareJson(sub, common);
        declareQuiet(sub, common);
        return sub;
    }

    int run(const CommonOptions &common, Reply &reply) override {
        std::string mac;
        // Every check runs, but only the first refusal is reported, with EXIT_USAGE and before any
        // record or library call.
        for (const std::string &refused :
             {checkMac(mac_, &mac), checkIpv4(tempIp_), checkFirmwareFile(firmware_)})
            if (!refused.empty()) return reply.finish(reply.fail(EXIT_USAGE, "update: " + refused));
        UpdateRun run{&reply, WriteRecord(), nullptr};
        run.record.entry.mac = mac;
        run.record.entry.ip = tempIp_;
        int status = startRecord(run.record, common, reply, "update", "update-interface");
        if (status != EXIT_DONE) return status;
        recordFirmware(run.record, firmware_);
        // The version before the update comes from its own detection, and only when a record is
        // kept.
        if (run.record.logging) run.record.entry.versionBefore = versionNow(mac);
        if (!common.quiet)
            run.display.reset(new ProgressDisplay(mac, errorsOnTerminal(), monotonicMs()));
        return finish(runUpdate(run), run, reply);
    }

  private:
    UpdateOutcome runUpdate(UpdateRun &run) {
        // Built by position: context, four null callbacks, noMonitor, a null one, ended, then
        // false; the progress callbacks are added by name only when there is a display.
        UpdateWatch watch = {&run,      nullptr, nullptr, nullptr, nullptr,
                             noMonitor, nullptr, ended,   false};
        if (run.display) {
            watch.progress = showProgress;
            watch.monitorEnded = endProgress;
        }
        return runInterfaceUpdate(run.record.entry.mac.c_str(), tempIp_.c_str(), firmware_.c_str(),
                                  watch);
    }

    int finish(const UpdateOutcome &outcome, const UpdateRun &run, Reply &reply) {
        const AuditEntry &entry = run.record.entry;
        // The message repeats the text that ended put into the entry, such as the library's text
        // for that code.
        if (outcome.result != 0)
            return reply.finish(reply.failWithCode(EXIT_DEVICE_FAILED,
                                                   "update of " + entry.mac + " failed with code " +
                                                       std::to_string(outcome.result) + ": " +
                                                       entry.resultText,
                                                   outcome.result));
        char took[32];
        // The entry's duration in seconds with one decimal: 83450 ms gives "83.5 s".
        snprintf(took, sizeof took, "%.1f s", (double)entry.durationMs / 1000.0);
        reply.text(entry.mac + ": Update OK (" + firmware_ + ", " + took + ")\n");
        return reply.finish(EXIT_DONE);
    }

    std::string mac_;
    std::string tempIp_;
    std::string firmware_ = "firmware.bin";
};

} // namespace

std::unique_ptr<Command> updateCommand() { return std::unique_ptr<Command>(new Update); }
