// POSIX systems: write(2) until all is out; safe in a signal handler.
#include "last_line.h"

#include <cerrno>
#include <unistd.h>

void writeErrorBytes(const char *text, size_t length) {
    while (length > 0) {
        ssize_t n = write(STDERR_FILENO, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= (size_t)n;
    }
}
