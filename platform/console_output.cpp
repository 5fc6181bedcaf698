// Formatted output that two threads may use at once: each message whole.
#include "console.h"
#include "console_output.h"

#include <mutex>

namespace {

std::mutex g_outputLock;

} // namespace

void conPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    {
        std::lock_guard<std::mutex> hold(g_outputLock);
        writeMessage(format, args);
    }
    va_end(args);
}
