// terminal/: what a terminal's bytes mean as keys and typed lines, free of
// any platform. It prints nothing and includes only itself (and the
// standard library): the bytes, the clock, the waits and the echo are handed
// in by whoever owns the terminal (platform/).
//
// The key decoder: the bytes a terminal sends for one key, turned into the
// PC console's key codes.
#ifndef LANFLASH_KEY_DECODER_H
#define LANFLASH_KEY_DECODER_H

// Longest escape sequence we collect before passing it over.
const int KEY_SEQ_MAX = 16;

struct KeyDecode {
    int consumed; // bytes used up; 0 while more bytes are needed
    int first;    // key code 0..255, or -1 when the bytes are passed over
    int second;   // second code after a first code of 0, else -1
    bool cut;     // the sequence goes on past the bytes consumed
};

// Decodes the key at the start of bytes[0..len). complete says that no
// further byte will follow soon; then consumed is at least 1.
KeyDecode decodeKey(const unsigned char *bytes, int len, bool complete);

#endif
