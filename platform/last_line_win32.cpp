// Windows: straight to the console's error handle.
#include "last_line.h"

#include <windows.h>

void writeErrorBytes(const char *text, size_t length) {
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)length, &written, nullptr);
}
