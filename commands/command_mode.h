// The command mode's entry: which command line is for it, and its run.
#ifndef LANFLASH_COMMAND_MODE_H
#define LANFLASH_COMMAND_MODE_H

// True when the first argument is a command word (detect, update, hf,
// set-mac, batch) or an option (it starts with '-'); any other command line
// is the menu's.
bool isCommandLine(int argc, char *argv[]);

// Parses the command line, runs the one command it names and returns the
// exit status (values.h); --help and --version answer at once.
int runCommandMode(int argc, char *argv[]);

#endif
