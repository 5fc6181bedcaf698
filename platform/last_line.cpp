/*
 * Copies the pieces' bytes into one 512-byte stack buffer, dropping whatever comes past its end,
 * then writes them with one call.
 */
#include "last_line.h"

void writeLastLine(std::initializer_list<const char *> pieces) {
    char line[512];
    size_t used = 0;
    for (const char *piece : pieces)
        for (const char *p = piece; *p != '\0' && used < sizeof line; p++) line[used++] = *p;
    writeErrorBytes(line, used);
}
