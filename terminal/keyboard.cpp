/*
 * Shares one KeyReader between threads behind keyboard.lock: every poll and decode runs under the
 * lock, while waits for bytes run through waitForInput with the lock released. keyboardRead hands
 * out a two-code key one code at a time, parking the second in pendingSecond. keyboardReadWhole
 * and keysOf hand out both codes and leave pendingSecond alone, and keyboardPause and
 * keyboardDiscard drop it first. keyboardOn must come before any other call, since waitForInput
 * starts null.
 */
#include "keyboard.h"

void keyboardOn(Keyboard &keyboard, int (*nextByte)(void *context, int timeoutMs),
                void (*waitForInput)(void *context, int timeoutMs), void *context,
                long long (*clockMs)(void)) {
    std::lock_guard<std::mutex> hold(keyboard.lock);
    keyboard.reader = keyReaderOn(nextByte, context, clockMs);
    keyboard.pendingSecond = -1;
    keyboard.waitForInput = waitForInput;
}

bool keyboardAvailable(Keyboard &keyboard) {
    std::lock_guard<std::mutex> hold(keyboard.lock);
    if (keyboard.pendingSecond >= 0) return true;
    int waitMs;
    // The poll may also take and decode bytes already there, so this call advances the reader even
    // though it never waits.
    return pollKeyFrom(keyboard.reader, &waitMs) != KEY_WAIT;
}

namespace {

// The next whole key; with keepSecond, a pending second code comes first and
// a new one is left pending. The lock is held only while bytes are decoded.
int keyboardNext(Keyboard &keyboard, bool keepSecond, int *second) {
    *second = -1;
    for (;;) {
        int waitMs;
        {
            std::lock_guard<std::mutex> hold(keyboard.lock);
            if (keepSecond && keyboard.pendingSecond >= 0) {
                int code = keyboard.pendingSecond;
                keyboard.pendingSecond = -1;
                return code;
            }
            KeyPoll poll = pollKeyFrom(keyboard.reader, &waitMs);
            if (poll == KEY_ENDED) return -1;
            if (poll == KEY_READY) {
                int first = takeReadyKey(keyboard.reader, second);
                // Example: a key decoded as 0 then 72 makes keyboardRead return 0 now and 72 on
                // the next call.
                if (keepSecond && *second >= 0) {
                    keyboard.pendingSecond = *second;
                    *second = -1;
                }
                return first;
            }
        }
        // waitMs is -1 for no limit or the rest of the ESC wait; waitForInput only returns, and
        // the next poll takes the byte under the lock.
        keyboard.waitForInput(keyboard.reader.context, waitMs);
    }
}

} // namespace

int keyboardRead(Keyboard &keyboard) {
    int second;
    return keyboardNext(keyboard, true, &second);
}

int keyboardReadWhole(Keyboard &keyboard, int *second) {
    return keyboardNext(keyboard, false, second);
}

int keyboardPause(Keyboard &keyboard) {
    {
        std::lock_guard<std::mutex> hold(keyboard.lock);
        keyboard.pendingSecond = -1;
    }
    int second;
    return keyboardNext(keyboard, false, &second);
}

bool keyboardDiscard(Keyboard &keyboard) {
    std::lock_guard<std::mutex> hold(keyboard.lock);
    keyboard.pendingSecond = -1;
    bool esc = false;
    int waitMs;
    // flush decodes a held lone ESC at once; the loop stops at the first KEY_WAIT or KEY_ENDED.
    while (pollKeyFrom(keyboard.reader, &waitMs, true) == KEY_READY) {
        int second;
        // takeReadyKey is written first so it runs for every key even after ESC was seen.
        esc = takeReadyKey(keyboard.reader, &second) == 27 || esc;
    }
    return esc;
}

namespace {

int nextFromKeyboard(void *context, int *second) {
    return keyboardReadWhole(*static_cast<Keyboard *>(context), second);
}

} // namespace

// The KeySource points at keyboard itself, so keyboard must outlive it.
KeySource keysOf(Keyboard &keyboard) { return KeySource{nextFromKeyboard, &keyboard}; }
