// The command mode: one parser for every command, the one place where its
// errors are caught, and the run of the command chosen.
#include "command_mode.h"
#include "command.h"
#include "../platform/console.h"
#include "values.h"
#include "versions.h"

#include <CLI/CLI.hpp>

#include <cstring>

namespace {

const char *const COMMAND_WORDS[] = {"detect", "update", "hf", "set-mac", "batch"};

const char *const FOOTER = R"(Exit status:
  0  everything succeeded
  1  a device operation failed; the message names the library's code
  2  a usage or input error; nothing was sent to a device
  3  no client library: it gives no version
  An interrupted command ends by its signal (130 for Ctrl+C).

"lanflash COMMAND --help" shows a command's options; man lanflash tells all.)";

// Every command there is, in the order --help lists them. A new command
// (lanflash batch LIST among them) comes in with one line here, after
// set-mac, and its word stands in COMMAND_WORDS.
std::vector<std::unique_ptr<Command>> allCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(detectCommand());
    commands.push_back(updateCommand());
    commands.push_back(hfCommand());
    commands.push_back(setMacCommand());
    commands.push_back(batchCommand());
    return commands;
}

// The top's usage names the menu's form beside the commands'.
class Formatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App *app, std::string name) const override {
        if (app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, name);
        return "Usage: lanflash FW HF [s]          the menu (FW, HF: firmware files;\n"
               "                                   s: service mode); needs a terminal\n"
               "       lanflash COMMAND [OPTIONS]  one command, for scripts\n";
    }
};

std::string versionText() {
    std::string text = std::string("lanflash ") + toolVersion() + "\n";
    LibraryVersion library = readLibraryVersion();
    if (library.present) return text + "client library vexa_client " + library.shown;
    return text + "client library vexa_client: none (it gives no version)";
}

// --json among the arguments (before a "--"): an error in parsing them is
// still answered with a JSON document.
bool jsonAsked(int argc, char *argv[]) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) return false;
        if (strcmp(argv[i], "--json") == 0) return true;
    }
    return false;
}

// What a parse error says, with the command it came in: one line.
std::string usageError(const CLI::App &app, const CLI::Error &error) {
    auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        // An unknown option or word before any command.
        std::vector<std::string> left = app.remaining();
        if (!left.empty())
            return "unknown command or option " + left.front() + "; see lanflash --help";
        return std::string(error.what()) + "; see lanflash --help";
    }
    std::string command = chosen.front()->get_name();
    return command + ": " + error.what() + "; see lanflash " + command + " --help";
}

// Declares every command; the subcommands come back in the commands' order.
std::vector<CLI::App *> declareAll(CLI::App &app, CommonOptions &common,
                                   const std::vector<std::unique_ptr<Command>> &commands) {
    app.formatter(std::make_shared<Formatter>());
    app.get_formatter()->column_width(24);
    app.footer(FOOTER);
    app.set_version_flag("--version", std::function<std::string()>(versionText),
                         "Print the tool's and the library's version and exit");
    app.require_subcommand(1);
    std::vector<CLI::App *> subs;
    for (const std::unique_ptr<Command> &command : commands)
        subs.push_back(command->declare(app, common)->group("Commands"));
    return subs;
}

} // namespace

void declareJson(CLI::App *sub, CommonOptions &common) {
    sub->add_flag("--json", common.json, "Write one JSON document on standard output");
}

void declareLog(CLI::App *sub, CommonOptions &common) {
    sub->add_option("--log", common.logPath, "Append a line of JSON per device write to FILE")
        ->type_name("FILE");
}

void declareQuiet(CLI::App *sub, CommonOptions &common) {
    sub->add_flag("-q,--quiet", common.quiet, "Show no progress");
}

bool isCommandLine(int argc, char *argv[]) {
    if (argc < 2) return false;
    if (argv[1][0] == '-') return true;
    for (const char *word : COMMAND_WORDS)
        if (strcmp(argv[1], word) == 0) return true;
    return false;
}

int runCommandMode(int argc, char *argv[]) {
    // Messages, progress and every notice of a stop go to standard error;
    // standard output holds the data alone.
    startConsole(CONSOLE_SCRIPT);
    FILE *data = stdout;
    Reply reply(data, jsonAsked(argc, argv));
    CommonOptions common;
    std::vector<std::unique_ptr<Command>> commands = allCommands();
    std::vector<CLI::App *> subs;
    CLI::App app("Flashes LAN interfaces and their HF chips.", "lanflash");
    try {
        subs = declareAll(app, common, commands);
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        reply.setJson(false);
        reply.text(app.help());
        return reply.finish(EXIT_DONE);
    } catch (const CLI::CallForVersion &version) {
        reply.setJson(false);
        reply.text(std::string(version.what()) + "\n");
        return reply.finish(EXIT_DONE);
    } catch (const CLI::Error &error) {
        auto chosen = app.get_subcommands();
        reply.document()["command"] = chosen.empty()
                                          ? nlohmann::ordered_json(nullptr)
                                          : nlohmann::ordered_json(chosen.front()->get_name());
        return reply.finish(reply.fail(EXIT_USAGE, usageError(app, error)));
    }
    reply.setJson(common.json);
    for (size_t i = 0; i < subs.size(); i++) {
        if (!subs[i]->parsed()) continue;
        reply.document()["command"] = subs[i]->get_name();
        return commands[i]->run(common, reply);
    }
    return reply.finish(reply.fail(EXIT_USAGE, "no command given; see lanflash --help"));
}
