// A file that only grows, on POSIX: O_APPEND, one write(2), fsync(2).
#include "append_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void tell(char *why, int whySize, int error) {
    if (whySize > 0) snprintf(why, (size_t)whySize, "%s", strerror(error));
}

} // namespace

bool openAppendFile(const char *path, AppendFile *file, char *why, int whySize) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        tell(why, whySize, errno);
        return false;
    }
    file->handle = fd;
    return true;
}

bool appendWhole(AppendFile *file, const char *data, size_t size, char *why, int whySize) {
    const int fd = (int)file->handle;
    ssize_t written;
    do {
        written = write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        tell(why, whySize, errno);
        return false;
    }
    if ((size_t)written != size) {
        // A full disk: what is there is an unfinished last line, which a
        // reader passes over.
        tell(why, whySize, ENOSPC);
        return false;
    }
    int synced;
    do {
        synced = fsync(fd);
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) {
        tell(why, whySize, errno);
        return false;
    }
    return true;
}

void closeAppendFile(AppendFile *file) {
    if (file->handle >= 0) close((int)file->handle);
    file->handle = -1;
}
