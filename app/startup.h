// app/: the menu's front end, start-up and the main menu. It may include
// actions/, operations/, common/, platform/ and terminal/.
//
// Start-up: the library's version, the command line, then the menu.
#ifndef LANFLASH_STARTUP_H
#define LANFLASH_STARTUP_H

// Everything main does; returns its exit status.
int runLanflash(int argc, char *argv[]);

#endif
