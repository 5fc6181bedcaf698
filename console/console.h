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

// A protected section: a device write that an interrupt must not cut.
// Between beginProtected and leaveProtected, Ctrl+C, a terminate or hang-up
// signal or a closing console only records a stop request, and the first one
// shows notice to the operator on a line of its own; Ctrl+Z waits for the
// section's end. Calling beginProtected inside the section changes the
// notice. Outside a section an interrupt ends the process at once.
void beginProtected(const char *notice);

// True when a stop was requested inside the current section. A wait for a
// key (pauseForKey) ends at a stop request.
bool stopRequested(void);

// Leaves the section. If a stop was requested inside it, the process ends
// here as that interrupt would have ended it (terminal restored), and the
// call does not return; a console that cannot end the process returns true
// instead, and the caller returns. A held-back Ctrl+Z suspends now.
bool leaveProtected(void);

// A run of device writes held as one protected section (a batch of
// devices): from holdProtected to releaseProtected, a stop is recorded
// whenever it comes; each device write's own beginProtected only changes
// the notice, and its leaveProtected neither ends the process nor leaves the
// section, so the run can finish the write under way, start no further one
// and end by the stop at releaseProtected, which leaves as leaveProtected
// does. holdProtected inside the hold changes the notice back.
void holdProtected(const char *notice);
bool releaseProtected(void);

// The client library call that the calling thread is in, from enterLibrary
// to leaveLibrary, so that a crash can name it. A crash (a fault, an abort,
// an unhandled exception) restores the terminal and leaves one line that
// names the call, then ends the process as the crash would have.
void enterLibrary(const char *call);
void leaveLibrary(void);

// Copies a NUL-terminated text that the library owns into out (size bytes):
// at most size - 1 bytes, up to its NUL or to the first byte that cannot be
// read, whichever comes first, then a NUL. Returns the bytes copied. Reads
// nothing where text is nullptr.
int readLibraryText(const char *text, char *out, int size);

// Between these, sleeps of a few milliseconds last what they ask for: the
// Windows timer ticks every 15.6 ms unless asked for more, which would
// stretch the interface update's 10 ms progress cycle.
void beginFineTiming(void);
void endFineTiming(void);

// Sleeps the calling thread.
void sleepMs(int milliseconds);

// A clock in milliseconds that only moves forward.
long long monotonicMs(void);

#endif
