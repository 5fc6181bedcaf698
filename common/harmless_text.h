// Texts from the library and the devices, made harmless before they reach
// the terminal: they never carry control sequences to it.
#ifndef LANFLASH_HARMLESS_TEXT_H
#define LANFLASH_HARMLESS_TEXT_H

// What a terminal makes of a lone byte 0x80 to 0x9F, one that is no part
// of a valid UTF-8 sequence.
enum RawC1 {
    RAW_C1_IS_CONTROL, // a C1 control: a POSIX terminal set to 8-bit controls takes 0x9B as CSI
    RAW_C1_IS_LETTER,  // a letter of the code page: the Windows console
};

// A control character becomes '?': C0 controls (below 32), DEL, and the C1
// controls U+0080 to U+009F sent as UTF-8 (0xC2 0x80 to 0xC2 0x9F, one '?'
// for both bytes). A 0xC2 that ends the text, or whose second byte does
// not fit into out, is shown as '?' too, so that nothing printed after it
// can complete it. Where rawC1 says RAW_C1_IS_CONTROL, a byte 0x80 to 0x9F
// becomes '?' unless it continues a valid UTF-8 sequence that fits into
// out whole ("é", "€" and the like stay). Other bytes, 8-bit text
// included, stay as they are.
//
// Reads in up to its NUL or inLength bytes, whichever comes first; writes
// at most outSize - 1 bytes and a NUL into out; returns the bytes written.
int harmlessTextFor(RawC1 rawC1, const char *in, int inLength, char *out, int outSize);

// The same, as this platform's terminal takes lone bytes 0x80 to 0x9F.
int harmlessText(const char *in, int inLength, char *out, int outSize);

// One character on its own, as this platform's terminal takes it: '?' for
// a C0 control or DEL, and on POSIX for a byte 0x80 to 0x9F.
char harmlessChar(char c);

#endif
