// A file that only grows: opened for appending, each piece written whole at
// its end and on the disk before the write returns, so that a process
// killed at any moment leaves every piece it wrote before whole.
#ifndef LANFLASH_APPEND_FILE_H
#define LANFLASH_APPEND_FILE_H

#include <cstddef>
#include <cstdint>

struct AppendFile {
    intptr_t handle = -1; // the platform's descriptor or handle; -1: closed
};

// Opens path for appending; a missing file is created (0644 on POSIX). On
// failure false, and why holds the system's reason (whySize bytes at most).
bool openAppendFile(const char *path, AppendFile *file, char *why, int whySize);

// Appends size bytes with one write at the file's end, then flushes them to
// the disk (fsync, FlushFileBuffers). False, with the reason, when either
// failed.
bool appendWhole(AppendFile *file, const char *data, size_t size, char *why, int whySize);

void closeAppendFile(AppendFile *file);

#endif
