// platform/: the only code that touches terminals, consoles, signals,
// console events and the memory of the client library. One header a
// subject: the console (this one), stops.h, crashes.h, awake.h and clock.h;
// each has a _posix.cpp and a _win32.cpp file, and CMake chooses. The rules
// beneath them are free of platform code: interrupts.h, awake.h's rule and
// crash_line.h. It includes only itself and terminal/ (keys and typed lines
// from bytes).
//
// The text console: typed lines, single keys, the screen, and formatted
// output that two threads may use at once.
#ifndef LANFLASH_CONSOLE_H
#define LANFLASH_CONSOLE_H

#if defined(__GNUC__) || defined(__clang__)
#define LANFLASH_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define LANFLASH_PRINTF_FORMAT(fmt, args)
#endif

// What the console serves.
enum ConsoleUse {
    // The menu: the controlling terminal in key mode for single keys, typed
    // lines echoed and edited, messages on standard output.
    CONSOLE_MENU,
    // A script (the command mode): no key mode and no single keys, the
    // terminal's settings never touched, lines from standard input as a
    // stream; conPrintf and every notice of a stop on standard error.
    CONSOLE_SCRIPT,
};

// Starts the console for its use: main calls it first thing, once. Both uses
// handle stops and crashes alike (stops.h, crashes.h), and standard output
// reaches its file or terminal at once.
void startConsole(ConsoleUse use);

// True when standard error shows on a terminal or console, where progress
// may be drawn in place.
bool errorsOnTerminal(void);

// True when single keys can be read: the menu on a terminal (POSIX) or a
// Windows console.
bool consoleHasKeys(void);

// Reads one typed line into buf (size bytes). Stores at most size - 3
// characters and a NUL. Returns the number of characters stored, the line
// end included when it was read (it is then replaced by the NUL), or -1
// when there was no input. mode 1 is the only mode.
int readInput(int mode, char *buf, int size);

// Clears the screen and puts the cursor top left.
void clearScreen(void);

// Shows a prompt where the cursor stands and waits for one key press.
// command is "Pause" or "pause".
void pauseForKey(const char *command);

// True when readKey will deliver a code without waiting.
bool keyAvailable(void);

// Waits for one key press, unechoed. Keys without a character arrive as 0,
// then a second code (PC BIOS extended code) from the next call. -1 when the
// console cannot be read.
int readKey(void);

// Drops every key typed so far and not yet read, a half-read key included,
// so that nothing typed before acts on what comes next. True when ESC was
// among them.
bool discardKeys(void);

// Formatted output that reaches the screen at once; each call comes out
// whole, also when two threads print.
void conPrintf(const char *format, ...) LANFLASH_PRINTF_FORMAT(1, 2);

#endif
