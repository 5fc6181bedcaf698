// lanflash set-mac MAC NEW-MAC SERIAL --service: a new MAC address and serial
// number written into an interface; only with the service switch.
#include "command.h"
#include "values.h"
#include "write_record.h"

#include "../operations/mac_and_serial.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace {

// The context for written; it lives on run's stack during runMacAndSerialWrite.
struct SetMacRun {
    Reply *reply;
    WriteRecord record;
};

// Inside the protected write, with the library's result.
void written(void *context, int result) {
    // ok only for result 0; any result shows as "Config-Erg: N" in the record.
    SetMacRun &run = *static_cast<SetMacRun *>(context);
    run.record.entry.result = result;
    run.record.entry.resultText = "Config-Erg: " + std::to_string(result);
    run.record.entry.ok = result == 0;
    endRecord(run.record, *run.reply);
}

class SetMac : public Command {
  public:
    CLI::App *declare(CLI::App &app, CommonOptions &common) override {
        CLI::App *sub =
            app.add_subcommand("set-mac", "Write a new MAC address and serial number (service)");
        sub->add_option("MAC", mac_, "The interface's MAC address now")->type_name("")->required();
        sub->add_option("NEW-MAC", newMac_, "Its new MAC address")->type_name("")->required();
        sub->add_option("SERIAL", serial_, "Its new serial number, six characters")
            ->type_name("")
            ->required();
        sub->add_flag("--service", service_, "Required: this is a service write");
        declareLog(sub, common);
        declareJson(sub, common);
        return sub;
    }

    int run(const CommonOptions &common, Reply &reply) override {
        // Refused before any value is checked, so no record is started and the library is never
        // called.
        if (!service_)
            return reply.finish(reply.fail(
                EXIT_USAGE, "set-mac: writes a new MAC address and serial number; it runs only "
                            "with --service"));
        std::string mac, newMac;
        // Both addresses come back in canonical form: "0a:0b:aa:2c:d5:96" becomes
        // "0A-0B-AA-2C-D5-96", and that form goes into the record, the library call and every
        // message.
        for (const std::string &refused :
             {checkMac(mac_, &mac), checkMac(newMac_, &newMac), checkSerial(serial_)})
            if (!refused.empty())
                return reply.finish(reply.fail(EXIT_USAGE, "set-mac: " + refused));
        SetMacRun run{&reply, WriteRecord()};
        run.record.entry.mac = mac;
        run.record.entry.newMac = newMac;
        run.record.entry.serialNumber = serial_;
        // A status other than EXIT_DONE is returned as is, before the library call.
        int status = startRecord(run.record, common, reply, "set-mac", "set-mac");
        if (status != EXIT_DONE) return status;
        MacSerialOutcome outcome =
            runMacAndSerialWrite(mac.c_str(), newMac.c_str(), serial_.c_str(), written, &run);
        // Failure is judged by the outcome's result, not by the entry that written filled in; the
        // library's result also becomes the error's code.
        if (outcome.result != 0)
            return reply.finish(reply.failWithCode(
                EXIT_DEVICE_FAILED,
                "writing MAC " + newMac + " and serial number " + serial_ + " into " + mac +
                    " failed: the library's result " + std::to_string(outcome.result),
                outcome.result));
        // Reaches standard output only without --json.
        reply.text(mac + ": new MAC " + newMac + ", serial number " + serial_ +
                   " (Config-Erg: 0)\n");
        return reply.finish(EXIT_DONE);
    }

  private:
    std::string mac_;
    std::string newMac_;
    std::string serial_;
    bool service_ = false;
};

} // namespace

std::unique_ptr<Command> setMacCommand() { return std::unique_ptr<Command>(new SetMac); }
