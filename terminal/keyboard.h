// The keyboard as the console shares it between threads: one reader of the
// key stream, the second code of a two-part key, and a lock around both.
// Nobody waits while holding the lock: a wait for bytes happens outside it,
// through waitForInput, so that a thread that only asks whether a key is
// there never waits for one that waits for a key.
#ifndef LANFLASH_KEYBOARD_H
#define LANFLASH_KEYBOARD_H

#include "key_reader.h"

#include <mutex>

struct Keyboard {
    std::mutex lock;
    KeyReader reader;
    int pendingSecond = -1;
    // Returns once a byte may be there, input has ended, or timeoutMs (-1:
    // no limit) have passed. Taking the byte is left to the reader.
    void (*waitForInput)(void *context, int timeoutMs) = nullptr;
};

void keyboardOn(Keyboard &keyboard, int (*nextByte)(void *context, int timeoutMs),
                void (*waitForInput)(void *context, int timeoutMs), void *context,
                long long (*clockMs)(void));

// True when keyboardRead will return without waiting: a second code is
// pending, a key is decoded, or input has ended. Never waits.
bool keyboardAvailable(Keyboard &keyboard);

// One code: a pending second code first, else the next key's first code,
// its second code left pending. Waits for a key; -1 at end of input.
int keyboardRead(Keyboard &keyboard);

// A whole key for a typed line or a wait for a key press: the pending
// second code is left alone. -1 at end of input.
int keyboardReadWhole(Keyboard &keyboard, int *second);

// A wait for one key press: a pending second code goes (the rest of a key
// read before is no new key press), then one whole key is taken. -1 at end
// of input.
int keyboardPause(Keyboard &keyboard);

// Drops every key typed so far: the pending second code, a begun sequence
// (a lone ESC at the end counts as ESC) and what waits in the input.
// True when ESC was among them.
bool keyboardDiscard(Keyboard &keyboard);

// Whole keys for a typed line, as keyboardReadWhole takes them.
KeySource keysOf(Keyboard &keyboard);

#endif
