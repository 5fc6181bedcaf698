#include "startup.h"

#include "../commands/command_mode.h"
#include "../commands/script_console.h"
#include "../commands/values.h"

#include <cstdio>

// A first argument that is a command word or an option starts the command
// mode; any other command line is the menu's, which needs a terminal to
// read keys from: without one (cron, CI, a service) it would wait for ever.
int main(int argc, char *argv[]) {
    if (isCommandLine(argc, argv)) return runCommandMode(argc, argv);
    if (!menuHasKeys()) {
        fprintf(stderr, "lanflash: the menu needs a terminal to read keys from; for scripts see "
                        "lanflash --help\n");
        return EXIT_USAGE;
    }
    return runLanflash(argc, argv);
}
