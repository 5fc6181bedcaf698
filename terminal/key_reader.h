// The key reader: bytes taken from a source one at a time, held until they
// make a key, and the wait after an ESC that tells ESC itself from the start
// of a sequence.
#ifndef LANFLASH_KEY_READER_H
#define LANFLASH_KEY_READER_H

#include "key_decoder.h"

// How long to wait after an ESC byte for the rest of an escape sequence.
// If nothing follows within this time, the key was ESC itself.
const int ESC_WAIT_MS = 40;

// Byte source results besides a byte value 0..255.
const int BYTE_TIMEOUT = -2;
const int BYTE_END = -1;

struct KeyReader {
    // Next byte 0..255; BYTE_TIMEOUT when none came within timeoutMs
    // (0 takes only a byte that is already there; a negative timeout waits
    // without limit); BYTE_END at end of input.
    int (*nextByte)(void *context, int timeoutMs);
    void *context;
    unsigned char held[KEY_SEQ_MAX]; // bytes taken but not yet decoded
    int heldLen;
    bool draining;       // inside an overlong sequence, dropping it up to its final byte
    // A clock in milliseconds, or null: then only a timed wait of nextByte
    // that ends without a byte ends the wait for the rest of a sequence.
    long long (*clockMs)(void);
    long long lastByteMs; // when the last byte came, by clockMs
    bool quietOver;      // a wait for the rest of a sequence ended without a byte
    int readyFirst;      // a decoded key not yet taken, or -1
    int readySecond;
};

KeyReader keyReaderOn(int (*nextByte)(void *context, int timeoutMs), void *context,
                      long long (*clockMs)(void) = nullptr);

// What pollKeyFrom found.
enum KeyPoll {
    KEY_READY,  // a key is decoded; takeReadyKey hands it out
    KEY_WAIT,   // none yet: wait at most *waitMs for the next byte (-1: no limit)
    KEY_ENDED,  // end of input
};

// Decodes the bytes that are already there, without waiting, and drops
// sequences that name no key as it goes. An ESC with nothing after it is
// ESC itself once ESC_WAIT_MS have passed without a further byte; with
// flush, at once.
KeyPoll pollKeyFrom(KeyReader &reader, int *waitMs, bool flush = false);

// The key that pollKeyFrom decoded: its first code, and its second code (or
// -1) in *second. Only after KEY_READY.
int takeReadyKey(KeyReader &reader, int *second);

// Reads bytes until they make a key, waiting for them. Returns its first
// code and stores the second code (or -1) in *second; -1 at end of input.
int readKeyFrom(KeyReader &reader, int *second);

// Where a typed line takes its keys: whole keys, waiting for them; -1 at
// end of input.
struct KeySource {
    int (*next)(void *context, int *second);
    void *context;
};

KeySource keysOf(KeyReader &reader);

#endif
