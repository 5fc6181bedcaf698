// How the two front ends meet the console: whether the menu has keys to
// read, and the console as a script's command uses it. The one place that
// chooses the console's use.
#ifndef LANFLASH_SCRIPT_CONSOLE_H
#define LANFLASH_SCRIPT_CONSOLE_H

#include <cstdio>

// True when a key can ever come: a controlling terminal on POSIX (whatever
// standard input is), a console on Windows. Without one the menu would wait
// for ever.
bool menuHasKeys(void);

// Sets the console up for a command and returns the stream for its data
// (standard output). Everything the console itself prints, an interrupt's
// notice included, goes to standard error, so that the data stay alone.
FILE *startScriptConsole(void);

// True when standard error shows on a terminal or console: progress is
// then drawn in place.
bool errorsOnTerminal(void);

#endif
