// lanflash detect: one detection, written as the report, JSON or CSV.
#include "command.h"
#include "detection_output.h"
#include "values.h"
#include "versions.h"

#include "../operations/detection.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace {

// declare binds --csv to csv_, which the parse sets before run reads it; --csv and --json cannot
// be given together.
class Detect : public Command {
  public:
    CLI::App *declare(CLI::App &app, CommonOptions &common) override {
        CLI::App *sub = app.add_subcommand("detect", "List the interfaces on the network");
        declareJson(sub, common);
        sub->add_flag("--csv", csv_, "Write CSV (RFC 4180) with a header row")
            ->excludes(sub->get_option("--json"));
        return sub;
    }

    int run(const CommonOptions &, Reply &reply) override {
        LibraryVersion library = readLibraryVersion();
        reply.document()["command"] = "detect";
        // Without a library version nothing is detected, and the run ends with the exit status
        // kept for that case.
        if (!library.present)
            return reply.finish(reply.fail(EXIT_NO_LIBRARY, "the client library gives no version "
                                                            "(is vexa_client installed?)"));
        reply.document()["library_version"] = library.text;
        // Heap: the ten arrays take some 5 KiB.
        std::unique_ptr<DetectionArrays> found(new DetectionArrays);
        int count = runDetection(*found);
        // A negative count is the library's error code; it is passed on as the reply's code as
        // well as in the message.
        if (count < 0)
            return reply.finish(reply.failWithCode(
                EXIT_DEVICE_FAILED, "the detection failed with code " + std::to_string(count),
                count));
        // A count above MAX_INTERFACES ends the run before any entry is read.
        if (count > MAX_INTERFACES)
            return reply.finish(reply.failWithCode(EXIT_DEVICE_FAILED,
                                                   "the library reports " + std::to_string(count) +
                                                       " interfaces, more than the 100 it can list",
                                                   count));
        // Both the JSON fields and the text go to reply; runCommandMode set its JSON mode from
        // --json, and csv_ picks CSV over the report.
        reply.document()["count"] = count;
        reply.document()["interfaces"] = detectionJson(*found, count);
        reply.text(csv_ ? detectionCsv(*found, count) : detectionText(*found, count));
        return reply.finish(EXIT_DONE);
    }

  private:
    bool csv_ = false;
};

} // namespace

std::unique_ptr<Command> detectCommand() { return std::unique_ptr<Command>(new Detect); }
