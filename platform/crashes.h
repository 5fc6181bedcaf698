// Crashes and the faulty library: which client library call each thread is
// in, so that a crash can name it, and texts that the library owns, read
// without faulting on memory that cannot be read.
#ifndef LANFLASH_CRASHES_H
#define LANFLASH_CRASHES_H

// The client library call that the calling thread is in, from enterLibrary
// to leaveLibrary, so that a crash can name it. A crash (a fault, an abort,
// an unhandled exception) restores the terminal and leaves one line that
// names the call, then ends the process as the crash would have. A call on
// the main thread is also timed, so that one that hangs inside a protected
// section cannot keep the machine awake for ever (stops.h).
void enterLibrary(const char *call);
void leaveLibrary(void);

// Copies a NUL-terminated text that the library owns into out (size bytes):
// at most size - 1 bytes, up to its NUL or to the first byte that cannot be
// read, whichever comes first, then a NUL. Returns the bytes copied. Reads
// nothing where text is nullptr.
int readLibraryText(const char *text, char *out, int size);

#endif
