// Turning the bytes a terminal sends into key codes, and typed lines into a
// caller's fixed buffer. No platform code: the byte source is handed in.
#ifndef LANFLASH_KEYS_H
#define LANFLASH_KEYS_H

#include <cstdio>
#include <mutex>

// How long to wait after an ESC byte for the rest of an escape sequence.
// If nothing follows within this time, the key was ESC itself.
const int ESC_WAIT_MS = 40;

// Longest escape sequence we collect before passing it over.
const int KEY_SEQ_MAX = 16;

// Byte source results besides a byte value 0..255.
const int BYTE_TIMEOUT = -2;
const int BYTE_END = -1;

struct KeyDecode {
    int consumed; // bytes used up; 0 while more bytes are needed
    int first;    // key code 0..255, or -1 when the bytes are passed over
    int second;   // second code after a first code of 0, else -1
    bool cut;     // the sequence goes on past the bytes consumed
};

// Decodes the key at the start of bytes[0..len). complete says that no
// further byte will follow soon; then consumed is at least 1.
KeyDecode decodeKey(const unsigned char *bytes, int len, bool complete);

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

// The keyboard as the console shares it between threads: one reader of the
// key stream, the second code of a two-part key, and a lock around both.
// Nobody waits while holding the lock: a wait for bytes happens outside it,
// through waitForInput, so that a thread that only asks whether a key is
// there never waits for one that waits for a key.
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

// Where a typed line takes its keys: whole keys, waiting for them; -1 at
// end of input.
struct KeySource {
    int (*next)(void *context, int *second);
    void *context;
};

KeySource keysOf(KeyReader &reader);
KeySource keysOf(Keyboard &keyboard);

// The longest line the console lets the operator type.
const int LINE_MAX_CHARS = 255;

// Line editing on a terminal in key mode: echoes what it takes, Backspace
// edits, Enter ends the line, Ctrl+D ends input, cursor keys are ignored.
// The whole typed line belongs to the console; its first size - 3 characters
// and, if the whole line fitted, its line end go into buf. Returns the count
// as readInput does; sets *ended when input has ended.
int editLine(KeySource keys, void (*echo)(const char *text, int len), char *buf, int size,
             bool *ended);

// Line input from a file or pipe: takes at most size - 3 characters and stops
// after a line end; the rest of the line stays in the stream. A CR right
// before the line end is dropped, as a text-mode stream drops it: a CR LF
// line counts as its LF form.
int streamLine(FILE *in, char *buf, int size, bool *ended);

// readInput's steps around the line itself: no mode but 1, no size below 3,
// the prompt, and end of input being final. Reads from the terminal through
// keys when it is given, else from the stream.
int readInputFrom(int mode, char *buf, int size, bool *ended, KeySource *keys,
                  void (*echo)(const char *text, int len), FILE *stream);

#endif
