// One command of the command mode, and what every command shares: the
// options that several take and the reply it gives. The command mode
// declares each command's subcommand on its parser, parses once, and runs
// the command that was chosen.
#ifndef LANFLASH_COMMAND_H
#define LANFLASH_COMMAND_H

#include "reply.h"

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// Options that several commands take; each command declares those it has.
struct CommonOptions {
    bool json = false;   // --json: one JSON document on standard output
    bool quiet = false;  // --quiet: no progress
    std::string logPath; // --log FILE: the audit log
};

class Command {
  public:
    virtual ~Command() = default;
    // Declares the subcommand, its arguments and options on app.
    virtual CLI::App *declare(CLI::App &app, CommonOptions &common) = 0;
    // Runs once a parse chose it; returns the exit status (values.h).
    virtual int run(const CommonOptions &common, Reply &reply) = 0;
};

std::unique_ptr<Command> detectCommand();
std::unique_ptr<Command> updateCommand();
std::unique_ptr<Command> hfCommand();
std::unique_ptr<Command> setMacCommand();
std::unique_ptr<Command> batchCommand();

// The shared options, as the commands declare them.
void declareJson(CLI::App *sub, CommonOptions &common);
void declareLog(CLI::App *sub, CommonOptions &common);
void declareQuiet(CLI::App *sub, CommonOptions &common);

#endif
