// Firmware files, read as a careful library reads what it will send to a
// device: only a regular file, of bounded size, and without ever waiting on
// a device, a pipe or a FIFO that a path may name.
#include "sim.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sim {

long firmwareFileSize(const char *path) {
    if (path == nullptr || path[0] == '\0') return -1;
    char chunk[4096];
    long total = 0;
#ifdef _WIN32
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return -1;
    struct _stat64 info;
    bool regular = _fstat64(_fileno(f), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG &&
                   info.st_size <= FIRMWARE_MAX;
    bool failed = !regular;
    size_t n;
    while (!failed && (n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        total += (long)n;
        failed = total > FIRMWARE_MAX;
    }
    failed = failed || ferror(f) != 0;
    fclose(f);
#else
    // Non-blocking, so that opening a FIFO with no writer does not wait.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    bool failed = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > FIRMWARE_MAX;
    while (!failed) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        else total += (long)n;
        failed = failed || total > FIRMWARE_MAX;
    }
    close(fd);
#endif
    return failed ? -1 : total;
}

} // namespace sim
