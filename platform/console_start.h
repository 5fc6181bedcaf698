// What the console's start sets up of the room's other subjects, in the
// order startConsole calls them. Private to platform/: nobody else calls
// these.
#ifndef LANFLASH_CONSOLE_START_H
#define LANFLASH_CONSOLE_START_H

// The crash handlers, and on POSIX the main thread's crash stack; the
// calling thread is the main thread (library_call.h).
void startCrashHandlers(void);

// Stops: from here on an interrupt is recorded inside a protected section
// and ends the process outside one.
void startStops(void);

// POSIX: Ctrl+Z is held back inside a protected section, and the SIGCONT
// after a suspend brings key mode back.
void startSuspendHandling(void);

#endif
