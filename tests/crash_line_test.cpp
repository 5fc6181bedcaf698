// The last line of a crash: built without formatted output, as a signal
// handler must, and never past its buffer.
#include "../platform/crash_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// call is null for a crash outside the library; kind picks a decimal signal number or a
// hexadecimal exception code; writing adds the half-written warning.
struct LineCase {
    const char *name;
    const char *call;
    CrashKind kind;
    unsigned long code;
    bool writing;
    std::string line;
};

TEST(CrashLine, NamesTheCallWhatEndedItAndAWriteUnderWay) {
    const std::vector<LineCase> cases = {
        {"a fault in a write", "e_writeDongleUserFlash", CRASH_SIGNAL, 11, true,
         "\nlanflash: the client library crashed in e_writeDongleUserFlash (signal 11); the device "
         "may be half-written\n"},
        {"an abort in a detection", "s_identify", CRASH_SIGNAL, 6, false,
         "\nlanflash: the client library crashed in s_identify (signal 6)\n"},
        {"the tool's own code", nullptr, CRASH_SIGNAL, 7, false,
         "\nlanflash: crashed outside the client library (signal 7)\n"},
        {"the tool's own code in a write", nullptr, CRASH_SIGNAL, 8, true,
         "\nlanflash: crashed outside the client library (signal 8); the device may be "
         "half-written\n"},
        {"a Windows exception", "s_updState", CRASH_EXCEPTION, 0xC0000005ul, true,
         "\nlanflash: the client library crashed in s_updState (exception 0xC0000005); the device "
         "may be half-written\n"},
        {"a stack overflow", "e_connectClient", CRASH_EXCEPTION, 0xC00000FDul, false,
         "\nlanflash: the client library crashed in e_connectClient (exception 0xC00000FD)\n"},
    };
    // 256 bytes holds each expected line whole, and the return value is the length without the
    // NUL.
    for (const LineCase &c : cases) {
        char out[256];
        int n = crashLine(out, sizeof out, c.call, c.kind, c.code, c.writing);
        EXPECT_EQ(std::string(out), c.line) << c.name;
        EXPECT_EQ(n, (int)c.line.size()) << c.name;
    }
}

// Each size cuts the line to size - 1 characters plus a NUL and leaves out[size] as it was; size 1
// gives an empty string and 0.
TEST(CrashLine, IsCutToItsBuffer) {
    for (int size : {1, 2, 10, 40}) {
        char out[64];
        memset(out, 'X', sizeof out);
        int n = crashLine(out, size, "e_writeDongleUserFlash", CRASH_SIGNAL, 11, true);
        EXPECT_EQ(n, size - 1) << size;
        EXPECT_EQ(out[size - 1], '\0') << size;
        EXPECT_EQ(out[size], 'X') << size;
    }
    // With a size of 0 nothing is written, not even a NUL, and 0 is returned.
    char untouched = 'X';
    EXPECT_EQ(crashLine(&untouched, 0, nullptr, CRASH_SIGNAL, 11, false), 0);
    EXPECT_EQ(untouched, 'X');
}

} // namespace
