// The text console: typed lines, single keys, the screen, and formatted
// output that two threads may use at once. One implementation per platform.
#ifndef LANFLASH_CONSOLE_H
#define LANFLASH_CONSOLE_H

#if defined(__GNUC__) || defined(__clang__)
#define LANFLASH_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define LANFLASH_PRINTF_FORMAT(fmt, args)
#endif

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
