// Turning the bytes a terminal sends into key codes, and typed lines into a
// caller's fixed buffer. No platform code: the byte source is handed in.
#ifndef LANFLASH_KEYS_H
#define LANFLASH_KEYS_H

#include <cstdio>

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
    // (a negative timeout waits without limit); BYTE_END at end of input.
    int (*nextByte)(void *context, int timeoutMs);
    void *context;
    unsigned char held[KEY_SEQ_MAX]; // bytes taken but not yet decoded
    int heldLen;
    bool draining; // inside an overlong sequence, dropping it up to its final byte
};

KeyReader keyReaderOn(int (*nextByte)(void *context, int timeoutMs), void *context);

// Reads bytes until they make a key. Returns its first code and stores the
// second code (or -1) in *second; -1 at end of input.
int readKeyFrom(KeyReader &reader, int *second);

// True when bytes are held back that the next readKeyFrom will use.
bool keyBytesHeld(const KeyReader &reader);

// The longest line the console lets the operator type.
const int LINE_MAX_CHARS = 255;

// Line editing on a terminal in key mode: echoes what it takes, Backspace
// edits, Enter ends the line, Ctrl+D ends input, cursor keys are ignored.
// The whole typed line belongs to the console; its first size - 3 characters
// and, if the whole line fitted, its line end go into buf. Returns the count
// as readInput does; sets *ended when input has ended.
int editLine(KeyReader &keys, void (*echo)(const char *text, int len), char *buf, int size,
             bool *ended);

// Line input from a file or pipe: takes at most size - 3 characters and stops
// after a line end; the rest of the line stays in the stream.
int streamLine(FILE *in, char *buf, int size, bool *ended);

// readInput's steps around the line itself: no mode but 1, no size below 3,
// the prompt, and end of input being final. Reads from the terminal through
// keys when it is given, else from the stream.
int readInputFrom(int mode, char *buf, int size, bool *ended, KeyReader *keys,
                  void (*echo)(const char *text, int len), FILE *stream);

#endif
