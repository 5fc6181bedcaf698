// A file that only grows, on Windows: FILE_APPEND_DATA alone, so that every
// WriteFile lands at the end, then FlushFileBuffers.
#include "append_file.h"

#include <cstdio>
#include <windows.h>

namespace {

// Fills why with the system's text for error, trimmed of its trailing line ends and full stop, or
// with the error's number when the system gives no text.
void tell(char *why, int whySize, DWORD error) {
    if (whySize <= 0) return;
    why[0] = '\0';
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, why, (DWORD)whySize, nullptr);
    // The system's text ends in a line end.
    while (n > 0 && (why[n - 1] == '\n' || why[n - 1] == '\r' || why[n - 1] == '.'))
        why[--n] = '\0';
    if (n == 0) snprintf(why, (size_t)whySize, "error %lu", (unsigned long)error);
}

} // namespace

bool openAppendFile(const char *path, AppendFile *file, char *why, int whySize) {
    // OPEN_ALWAYS creates a missing file, and the share flags let other processes read, write or
    // delete it while it stays open here.
    HANDLE handle = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        tell(why, whySize, GetLastError());
        return false;
    }
    file->handle = (intptr_t)handle;
    return true;
}

bool appendWhole(AppendFile *file, const char *data, size_t size, char *why, int whySize) {
    HANDLE handle = (HANDLE)file->handle;
    DWORD written = 0;
    if (!WriteFile(handle, data, (DWORD)size, &written, nullptr)) {
        tell(why, whySize, GetLastError());
        return false;
    }
    // A short write is reported as a full disk, matching the POSIX side's ENOSPC.
    if (written != size) {
        tell(why, whySize, ERROR_DISK_FULL);
        return false;
    }
    // The bytes reach the disk before success is returned, so a killed process keeps every whole
    // piece.
    if (!FlushFileBuffers(handle)) {
        tell(why, whySize, GetLastError());
        return false;
    }
    return true;
}

void closeAppendFile(AppendFile *file) {
    // Setting -1 marks the file closed, so a second close does nothing.
    if (file->handle != -1) CloseHandle((HANDLE)file->handle);
    file->handle = -1;
}
