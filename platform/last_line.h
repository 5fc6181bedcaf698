// A last line on standard error, written at once: no formatted output, no
// lock and no buffer of the C runtime, which a thread stuck in the library
// may hold. Signal handlers, console control handlers and crash handlers
// write with these. Private to platform/.
#ifndef LANFLASH_LAST_LINE_H
#define LANFLASH_LAST_LINE_H

#include <cstddef>
#include <initializer_list>

// The bytes as they are, all of them.
void writeErrorBytes(const char *text, size_t length);

// The pieces joined into one line (at most 511 bytes), written in one piece.
void writeLastLine(std::initializer_list<const char *> pieces);

#endif
