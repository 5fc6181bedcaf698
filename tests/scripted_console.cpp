/*
 * Implements the platform console functions over an in-memory script for tests. readKey and
 * keyAvailable take codes from a queue that pressKeys fills, readInput reads lines from bytes
 * given to type through a key reader and line editor, and every print, clear, pause and ending is
 * appended to one transcript string. One mutex guards the transcript, queues and counters, because
 * prints and key reads can come from threads other than the test's; sleep totals, clocks and the
 * hold flag are atomics instead. reset must run on the test's own thread before each test, since
 * it records that thread for sleepMs and rebuilds the line key reader. Protected sections and
 * interrupts go through the section, stop and awake functions, and their endings become marks in
 * the transcript.
 */
#include "scripted_console.h"

#include "../platform/awake.h"
#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/crashes.h"
#include "../platform/interrupts.h"
#include "../platform/line_prompt.h"
#include "../platform/stops.h"
#include "../terminal/key_reader.h"
#include "../terminal/line_editor.h"
#include "key_bytes.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>
#include <mutex>
#include <thread>

namespace {

// Guards every non-atomic global below, and is taken by each function that reads or changes them.
std::mutex g_lock;
std::string g_screen;
std::string g_typing;
// Index of the next byte in g_typing that typedByte hands out.
size_t g_typed = 0;
std::deque<int> g_keys;
int g_keysRead = 0;
int g_keysDiscarded = 0;
// Number of keys queued when the last pause began; -1 until the first pause.
int g_keysAtPause = -1;
int g_idlePolls = 0;
bool g_inputEnded = false;
// g_mainSlept adds only the requested sleeps, while g_mainClock also adds the overshoot, so after
// two 10 ms sleeps with an overshoot of 5 they read 20 and 30.
std::atomic<long> g_mainSlept{0};
std::atomic<long long> g_mainClock{0};
std::atomic<int> g_overshoot{0};
// Set by reset; only sleeps on this thread move the counters.
std::thread::id g_mainThread;
KeyReader g_lineKeys;
// Printed when a stop is recorded inside a section; beginProtected sets it, and a chooser may
// replace it at interrupt time.
const char *g_notice = nullptr;
std::atomic<const char *(*)(void)> g_chooseNotice{nullptr};
// A one-shot interrupt code fired by the next pause, then reset to 0.
int g_interruptAtPause = 0;
std::atomic<unsigned> g_stopClock{0};
// Thread-local, so each thread reports only the library call it is in.
thread_local const char *t_libraryCall = nullptr;
// For each print: the screen's length after it, and what the main thread
// had slept by then.
std::vector<std::pair<size_t, long>> g_shown;

std::vector<std::string> g_awakeSteps;
// Atomic so that awakeHeld can be read without g_lock, even from inside a callback.
std::atomic<bool> g_awakeHeld{false};

void takeAwake() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_awakeSteps.push_back("take");
    g_awakeHeld = true;
}

void releaseAwake() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_awakeSteps.push_back("release");
    g_awakeHeld = false;
}

const AwakeHold RECORDED_HOLD = {takeAwake, releaseAwake};

// Polls of an empty key script before the menu is sent ESC, so that a test
// that forgot its ESC ends instead of hanging.
const int IDLE_POLL_LIMIT = 2000;

// Returns BYTE_END once the script is used up, which the line editor takes as end of input; the
// cast keeps bytes above 0x7F from becoming negative.
int typedByte(void *, int) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_typed >= g_typing.size()) return BYTE_END;
    return (unsigned char)g_typing[g_typed++];
}

void echo(const char *text, int len) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_screen.append(text, (size_t)len);
}

} // namespace

namespace scripted {

// The section is left and the hold released before g_lock is taken, because releaseAwake locks
// g_lock itself; the steps that release records are then cleared with the rest.
void reset() {
    leaveSection();
    awakeAtLeave(RECORDED_HOLD);
    std::lock_guard<std::mutex> hold(g_lock);
    g_awakeSteps.clear();
    g_screen.clear();
    g_typing.clear();
    g_typed = 0;
    g_keys.clear();
    g_keysRead = 0;
    g_keysDiscarded = 0;
    g_keysAtPause = -1;
    g_idlePolls = 0;
    g_inputEnded = false;
    g_mainSlept = 0;
    g_mainClock = 0;
    g_overshoot = 0;
    g_stopClock = 0;
    g_mainThread = std::this_thread::get_id();
    g_interruptAtPause = 0;
    g_shown.clear();
    // A fresh reader over typedByte, so no decoder state carries over from an earlier test.
    g_lineKeys = keyReaderOn(typedByte, nullptr);
}

void type(const std::string &bytes) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_typing += bytes;
}

void pressKeys(const std::vector<int> &codes) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_keys.insert(g_keys.end(), codes.begin(), codes.end());
}

void pressTerminalKeys(const std::string &bytes) { pressKeys(keybytes::codesOf(bytes)); }

std::string screen() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_screen;
}

long mainSleptMs() { return g_mainSlept.load(); }

void overshootSleeps(int extraMs) { g_overshoot = extraMs; }

long long mainClockMs() { return g_mainClock.load(); }

// Counts 1 ms polls, not elapsed time, so the timeout is approximate.
bool waitForScreen(const std::string &text, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited++) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int keysRead() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_keysRead;
}

int keysDiscarded() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_keysDiscarded;
}

int keysAtPause() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_keysAtPause;
}

std::vector<int> keysLeft() {
    std::lock_guard<std::mutex> hold(g_lock);
    return std::vector<int>(g_keys.begin(), g_keys.end());
}

void interruptAtPause(int code) { g_interruptAtPause = code; }

// Finds the first print after which the screen covered the whole first occurrence of text. With
// text at 10 of length 5 and records (12, 0) and (20, 300), the answer is 300.
long sleptWhenShown(const std::string &text) {
    std::lock_guard<std::mutex> hold(g_lock);
    size_t at = g_screen.find(text);
    if (at == std::string::npos) return -1;
    for (const auto &shown : g_shown)
        if (shown.first >= at + text.size()) return shown.second;
    return -1;
}

std::vector<std::string> awakeSteps() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_awakeSteps;
}

bool awakeHeld() { return g_awakeHeld.load(); }

void interrupt(int code) {
    // The notice is chosen as it is shown, and is out before anyone who
    // sees the stop prints.
    const char *(*choose)(void) = g_chooseNotice.load();
    // A notice is chosen only inside a section with no stop recorded yet, so only the first stop
    // picks it; the chooser runs before g_lock is taken.
    const char *chosen = choose != nullptr && inSection() && recordedStop() == 0 ? choose() : nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    if (chosen != nullptr) g_notice = chosen;
    // onStop decides from the code and the stop clock; each of its three actions leaves a
    // different mark in the transcript.
    InterruptAction action = onStop(code, g_stopClock.load());
    if (action == END_NOW) g_screen += "[ended by " + std::to_string(code) + "]";
    if (action == END_CUT) g_screen += "[cut by " + std::to_string(code) + "]";
    if (action == STOP_RECORDED) g_screen += std::string("\n") + g_notice + "\n";
}

const char *libraryCall() { return t_libraryCall; }

void setStopClock(unsigned ms) { g_stopClock.store(ms); }

} // namespace scripted

int readInput(int mode, char *buf, int size) {
    // When promptForLine refuses, -1 is returned without any key being read.
    if (!promptForLine(mode, size)) return -1;
    KeySource keys = keysOf(g_lineKeys);
    // g_inputEnded is shared by every call and cleared only by reset.
    return readLineAfterPrompt(buf, size, &g_inputEnded, &keys, echo, nullptr);
}

void clearScreen(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_screen += "[cls]";
}

void pauseForKey(const char *command) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_keysAtPause = (int)g_keys.size();
        g_screen += "[";
        g_screen += command;
        g_screen += "]";
    }
    // The interrupt fires after the lock is released, because scripted::interrupt takes g_lock and
    // std::mutex does not allow locking it twice.
    int code = g_interruptAtPause;
    g_interruptAtPause = 0;
    if (code != 0) scripted::interrupt(code);
}

bool keyAvailable(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_keys.empty()) return true;
    // g_idlePolls adds up over the whole test, and only reset sets it back to 0. After 2000 empty
    // polls in total, ESC (27) is queued so that a waiting menu ends.
    if (++g_idlePolls < IDLE_POLL_LIMIT) return false;
    g_screen += "[keys exhausted]";
    g_keys.push_back(27);
    return true;
}

int readKey(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    // -1 means the queue is empty.
    if (g_keys.empty()) return -1;
    int code = g_keys.front();
    g_keys.pop_front();
    g_keysRead++;
    return code;
}

bool discardKeys(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    bool esc = false;
    // Tells the caller whether an ESC was among the dropped keys.
    for (int code : g_keys) esc = esc || code == 27;
    g_keysDiscarded += (int)g_keys.size();
    g_keys.clear();
    return esc;
}

void conPrintf(const char *format, ...) {
    char text[8192];
    va_list args;
    va_start(args, format);
    // Output beyond the 8191 bytes that fit is cut by vsnprintf.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(g_lock);
    g_screen += text;
    // Each print records the screen length and the main-thread sleep total, which sleptWhenShown
    // relies on.
    g_shown.emplace_back(g_screen.size(), g_mainSlept.load());
}

// Scripted time, moved only by main-thread sleeps, never real time.
long long monotonicMs(void) { return g_mainClock.load(); }

// Time runs ten times faster here.
void sleepMs(int milliseconds) {
    if (std::this_thread::get_id() == g_mainThread) {
        g_mainSlept += milliseconds;
        g_mainClock += milliseconds + g_overshoot;
    }
    // 100 µs of real time per requested millisecond, so start-up's 2000 ms takes 0.2 s.
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 100));
}

void beginProtected(const char *notice) {
    // Clearing the chooser first keeps one set for an earlier section from picking this section's
    // notice.
    g_chooseNotice.store(nullptr);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_notice = notice;
    }
    // The hold is taken before the section is entered and released only after it is left.
    awakeAtBegin(RECORDED_HOLD);
    enterSection();
}

void chooseStopNotice(const char *(*choose)(void)) { g_chooseNotice.store(choose); }

bool stopRequested(void) { return recordedStop() != 0; }

bool leaveProtected(void) {
    SectionEnd end = leaveSection();
    // Released before g_lock is taken, because releaseAwake locks g_lock itself.
    awakeAtLeave(RECORDED_HOLD);
    std::lock_guard<std::mutex> hold(g_lock);
    // A stop recorded during the section ends the tool: it is marked and true is returned.
    if (end.stop != 0) {
        g_screen += "[ended by " + std::to_string(end.stop) + "]";
        return true;
    }
    return false;
}

void beginFineTiming(void) {}

void endFineTiming(void) {}

void enterLibrary(const char *call) { t_libraryCall = call; }

void leaveLibrary(void) { t_libraryCall = nullptr; }

// Copies at most size - 1 characters and always terminates when size is positive; a null text
// gives an empty string. With size 4, "2.11" becomes "2.1" and the result is 3.
int readLibraryText(const char *text, char *out, int size) {
    if (size <= 0) return 0;
    int n = 0;
    while (text != nullptr && n < size - 1 && text[n] != '\0') {
        out[n] = text[n];
        n++;
    }
    out[n] = '\0';
    return n;
}
