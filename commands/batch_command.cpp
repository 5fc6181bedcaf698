// lanflash batch LIST: the subcommand, its options and its help.
#include "batch.h"

#include <CLI/CLI.hpp>

namespace {

// The help's footer, shown below the option list. It restates the order the operations run in (the
// order of the Operation enum, which runDevice walks) and the exit statuses, so a change to either
// has to be made here as well.
const char *const FOOTER =
    R"(LIST is a CSV file whose header names a "mac" column, or one MAC address a
line. The columns firmware, hf_firmware, new_mac and serial give a device its
own values; --set-mac needs new_mac and serial for every device. Lines that
start with # are passed over.

Each device listed is looked for in one detection first; one that is not
found gets no write. The devices then go one at a time in the list's order,
each through the operations named, in this order: --update-interface (then a
detection reads the new version back), --update-hf, --set-mac. Standard
output gets a table of every device and a summary line, or with --json one
JSON document. Ctrl+C lets the device under way finish (no abort is asked
for), starts no further one, and shows the table before lanflash ends;
--log FILE --resume then goes on where the batch stopped.

Exit status: 0 every device updated or skipped, 1 any other result,
2 a wrong list or option (nothing written), 3 no client library.)";

// declare binds every option straight into o_, and run hands that same o_ on, so the options are
// only read after the command line has been parsed.
class Batch : public Command {
  public:
    // The flags here only set their bool. Rules such as --set-mac needing --service, or
    // --update-interface needing --temp-ip, are not enforced here; they are only named in the help
    // texts.
    CLI::App *declare(CLI::App &app, CommonOptions &common) override {
        CLI::App *sub = app.add_subcommand("batch", "Update or write every interface of a list");
        // An empty type_name keeps CLI11 from printing a type after LIST in the usage. required()
        // makes a missing LIST a parse error before run is ever reached.
        sub->add_option("LIST", o_.list, "The device list: a CSV file, or one MAC a line")
            ->type_name("")
            ->required();
        sub->add_flag("--update-interface", o_.updateInterface,
                      "Update each interface's firmware (needs --temp-ip)");
        sub->add_flag("--update-hf", o_.updateHf, "Update each interface's HF chip");
        sub->add_flag("--set-mac", o_.setMac,
                      "Write the list's new_mac and serial (needs --service)");
        sub->add_flag("--service", o_.service, "Service mode: allows --set-mac");
        sub->add_option("--temp-ip", o_.tempIp,
                        "A free IP address each interface takes during its update")
            ->type_name("IP");
        sub->add_option("--firmware", o_.firmware, "The interface firmware (firmware.bin)")
            ->type_name("FILE");
        sub->add_option("--hf-firmware", o_.hfFirmware, "The HF chip firmware (dongle.bin)")
            ->type_name("FILE");
        sub->add_option("--skip-version", o_.skipVersion,
                        "Skip a device whose firmware version is already V")
            ->type_name("V");
        sub->add_flag("--stop-on-error", o_.stopOnError,
                      "After a failed device start no further one");
        sub->add_flag("--dry-run", o_.dryRun,
                      "Detect and show what would be written; write nothing");
        // The shared --log, --json and --quiet are stored in common rather than o_. --resume
        // relies on the file that --log names.
        declareLog(sub, common);
        sub->add_flag("--resume", o_.resume,
                      "Skip what --log says was done with the same firmware");
        declareJson(sub, common);
        declareQuiet(sub, common);
        sub->footer(FOOTER);
        return sub;
    }

    int run(const CommonOptions &common, Reply &reply) override {
        // The returned int becomes the exit status described in the footer.
        return runBatchCommand(o_, common, reply);
    }

  private:
    BatchOptions o_;
};

} // namespace

// Hands a new Batch to the caller, which owns it through the unique_ptr.
std::unique_ptr<Command> batchCommand() { return std::unique_ptr<Command>(new Batch); }
