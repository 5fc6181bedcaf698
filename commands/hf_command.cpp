// lanflash hf IP PORT: the HF chip's firmware over a connection to its
// interface: connect, write, reset, close, without any wait.
#include "command.h"
#include "values.h"
#include "write_record.h"

#include "../operations/hf_chip_update.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace {

// One run's state, shared with the operation's callbacks.
struct HfRun {
    // Points at the caller's reply; the whole HfRun lives on run's stack and is handed to
    // runHfChipUpdate as the callbacks' context, so it must stay alive for that call.
    Reply *reply;
    // Taken from --quiet: it silences only note's progress lines, while failures still reach
    // standard error through Reply::fail.
    bool quiet;
    WriteRecord record;
};

// Progress lines only; with --quiet nothing is written, so standard error then carries just a
// failure message.
void note(const HfRun &run, const std::string &line) {
    if (!run.quiet) run.reply->message(line);
}

// The operation's last step, inside its protected write: after a failed
// connect, or once the connection is closed.
void ended(HfRun &run, int result, const std::string &text, bool ok) {
    // Fills the audit entry's outcome fields and hands the record to endRecord; reached from
    // connected on a failed connect and from closed.
    run.record.entry.result = result;
    run.record.entry.resultText = text;
    run.record.entry.ok = ok;
    endRecord(run.record, *run.reply);
}

// A nonzero result means no connection, so the record is ended here with the code in its text: a
// result of -3 gives "e_connectClient ERROR: -3" with ok false.
void connected(void *context, int result) {
    HfRun &run = *static_cast<HfRun *>(context);
    if (result != 0)
        ended(run, result, "e_connectClient ERROR: " + std::to_string(result), false);
    else
        note(run, "connected to " + run.record.entry.ip + " port " + run.record.entry.port);
}

// Only a progress note; the record is untouched until flashed reports.
void flashing(void *context) {
    HfRun &run = *static_cast<HfRun *>(context);
    note(run, "flashing the HF chip with " + run.record.entry.firmwarePath);
}

// Stores the write's outcome without ending the record; closed ends it after the shutdown, so a
// failed flash leaves ok false and the "Wrong File?" text for closed to pass on.
void flashed(void *context, int result, bool failed) {
    HfRun &run = *static_cast<HfRun *>(context);
    run.record.entry.result = result;
    run.record.entry.resultText =
        failed ? "Flashing HF-Chip failed, Wrong File?" : "Flashing HF-Chip OK";
    run.record.entry.ok = !failed;
}

void closed(void *context, int result) {
    HfRun &run = *static_cast<HfRun *>(context);
    note(run, "e_shutdownClient: " + std::to_string(result));
    // Read through a reference so that the values flashed stored are passed back to ended
    // unchanged.
    AuditEntry &entry = run.record.entry;
    if (entry.resultText.empty()) {
        // Stopped by an interrupt before the write began.
        ended(run, 0, "no flash started: interrupted", false);
        return;
    }
    ended(run, entry.result, entry.resultText, entry.ok);
}

class Hf : public Command {
  public:
    // IP and PORT are required positionals; the firmware stays "dongle.bin" unless --hf-firmware
    // names another file.
    CLI::App *declare(CLI::App &app, CommonOptions &common) override {
        CLI::App *sub = app.add_subcommand("hf", "Update the HF chip of an interface");
        sub->add_option("IP", ip_, "The interface's IP address")->type_name("")->required();
        sub->add_option("PORT", port_, "The interface's port (usually 6767)")
            ->type_name("")
            ->required();
        sub->add_option("--hf-firmware", firmware_, "The HF chip's firmware file (dongle.bin)")
            ->type_name("FILE");
        declareLog(sub, common);
        declareJson(sub, common);
        declareQuiet(sub, common);
        return sub;
    }

    int run(const CommonOptions &common, Reply &reply) override {
        // All three checks run as the list is built, but only the first nonempty message is
        // reported; it exits with EXIT_USAGE before any record is started or connection tried.
        for (const std::string &refused :
             {checkIpv4(ip_), checkPort(port_), checkFirmwareFile(firmware_)})
            if (!refused.empty()) return reply.finish(reply.fail(EXIT_USAGE, "hf: " + refused));
        HfRun run{&reply, common.quiet, WriteRecord()};
        run.record.entry.ip = ip_;
        run.record.entry.port = port_;
        // Any status other than EXIT_DONE is returned unchanged, and no connection is made.
        int status = startRecord(run.record, common, reply, "hf", "update-hf");
        if (status != EXIT_DONE) return status;
        recordFirmware(run.record, firmware_);
        // The callbacks in order are connected, flashing, flashed, a null fourth one, then closed,
        // all sharing &run as context.
        const HfWatch watch = {&run, connected, flashing, flashed, nullptr, closed};
        HfOutcome outcome = runHfChipUpdate(ip_.c_str(), port_.c_str(), firmware_.c_str(), watch);
        const AuditEntry &entry = run.record.entry;
        // Checked before entry.ok because a failed connect also leaves ok false; this way it gets
        // its own message, with the connect code as the error code.
        if (outcome.connectResult != 0)
            return reply.finish(reply.failWithCode(EXIT_DEVICE_FAILED,
                                                   "cannot connect to " + ip_ + " port " + port_ +
                                                       ": e_connectClient gave " +
                                                       std::to_string(outcome.connectResult),
                                                   outcome.connectResult));
        // ok false also covers the interrupt path in closed, where result is 0, so an interrupted
        // run fails here with code 0.
        if (!entry.ok)
            return reply.finish(
                reply.failWithCode(EXIT_DEVICE_FAILED,
                                   "flashing the HF chip at " + ip_ + " failed with code " +
                                       std::to_string(entry.result) + " (wrong file?)",
                                   entry.result));
        // Written only without --json, since Reply::text drops text then.
        reply.text(ip_ + " port " + port_ + ": Flashing HF-Chip OK (" + firmware_ + ")\n");
        return reply.finish(EXIT_DONE);
    }

  private:
    std::string ip_;
    std::string port_;
    std::string firmware_ = "dongle.bin";
};

} // namespace

std::unique_ptr<Command> hfCommand() { return std::unique_ptr<Command>(new Hf); }
