// A console for unit tests: typed lines and keys come from a script, and
// everything shown is kept as a transcript. "[cls]" marks a screen clear,
// "[Pause]" / "[pause]" a wait for a key, "[ended by N]" the process ending
// by interrupt N. The keep-awake hold is recorded on its own.
#ifndef LANFLASH_TESTS_SCRIPTED_CONSOLE_H
#define LANFLASH_TESTS_SCRIPTED_CONSOLE_H

#include <string>
#include <vector>

namespace scripted {

void reset();
// Bytes the operator types at line prompts; running out is end of input.
void type(const std::string &bytes);
// Codes that readKey delivers, in order.
void pressKeys(const std::vector<int> &codes);
// Bytes a terminal sends for keys, turned into codes by the key decoder.
void pressTerminalKeys(const std::string &bytes);
// What the screen was shown so far.
std::string screen();
// Milliseconds that sleepMs was asked for on the thread that called reset.
long mainSleptMs();
// That thread's clock moves by what it sleeps; from now on every sleep
// also overshoots by extraMs, as a busy machine's sleeps do.
void overshootSleeps(int extraMs);
long long mainClockMs();
// Waits until the screen shows text; false after timeoutMs of real time.
bool waitForScreen(const std::string &text, int timeoutMs = 5000);
// How many keys readKey has delivered.
int keysRead();
// How many keys discardKeys has dropped, how many waited when the last
// pause began (-1: no pause yet), and the keys still waiting.
int keysDiscarded();
int keysAtPause();
std::vector<int> keysLeft();
// An interrupt (a signal number) as the platform's handler reports it.
void interrupt(int code);
// The next wait for a key is ended by interrupt code instead of a key.
void interruptAtPause(int code);
// What the main thread had slept when text was first shown; -1 if never.
long sleptWhenShown(const std::string &text);
// The hold that keeps the machine awake, as the console's rule took and
// released it (Windows: the execution state asked for): "take", "release".
std::vector<std::string> awakeSteps();
// True while the hold is taken.
bool awakeHeld();
// The library call that the calling thread is in (enterLibrary), or
// nullptr outside one.
const char *libraryCall();
// The clock that stops are stamped with, in milliseconds.
void setStopClock(unsigned ms);

} // namespace scripted

#endif
