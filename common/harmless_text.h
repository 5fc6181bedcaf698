// Texts from the library and the devices, made harmless before they reach
// the terminal: they never carry control sequences to it.
#ifndef LANFLASH_HARMLESS_TEXT_H
#define LANFLASH_HARMLESS_TEXT_H

// A control character becomes '?': C0 controls (below 32), DEL, and the C1
// controls U+0080 to U+009F sent as UTF-8 (0xC2 0x80 to 0xC2 0x9F, one '?'
// for both bytes). A 0xC2 that ends the text, or whose second byte does
// not fit into out, is shown as '?' too, so that nothing printed after it
// can complete it. Other bytes, 8-bit text
// included, stay as they are.
//
// Reads in up to its NUL or inLength bytes, whichever comes first; writes
// at most outSize - 1 bytes and a NUL into out; returns the bytes written.
int harmlessText(const char *in, int inLength, char *out, int outSize);

// One character on its own: '?' for a C0 control or DEL.
char harmlessChar(char c);

#endif
