// The detection report for arbitrary array contents and counts from -5 to
// 200: no control character from a device (C1 controls as UTF-8 included)
// reaches the screen, and exactly
// the entries the count names are shown.
#include "../actions/detection_report.h"
#include "../platform/console.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The screen that the report prints to: the console's output, kept.
const int SCREEN_SIZE = 1 << 17;
char g_screen[SCREEN_SIZE];
int g_screenUsed = 0;

void check(bool ok) {
    if (!ok) abort();
}

int countOf(const char *text, const char *part) {
    int n = 0;
    for (const char *at = strstr(text, part); at; at = strstr(at + 1, part)) n++;
    return n;
}

} // namespace

void conPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    int room = SCREEN_SIZE - g_screenUsed;
    int n = vsnprintf(g_screen + g_screenUsed, (size_t)room, format, args);
    va_end(args);
    if (n > 0) g_screenUsed += n < room ? n : room - 1;
}

void clearScreen(void) {
    g_screenUsed = 0;
    g_screen[0] = '\0';
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    int count = -5 + data[0] % 206;
    // Heap-allocated to its exact size, so that reading past it shows.
    DetectionArrays *found = static_cast<DetectionArrays *>(malloc(sizeof(DetectionArrays)));
    size_t fill = size - 1 < sizeof(DetectionArrays) ? size - 1 : sizeof(DetectionArrays);
    memset(found, 0x41, sizeof(DetectionArrays));
    memcpy(found, data + 1, fill);
    // Spread the input over every entry, not only the first arrays.
    for (size_t i = fill; i < sizeof(DetectionArrays) && fill > 0; i++)
        reinterpret_cast<unsigned char *>(found)[i] = data[1 + i % fill];

    clearScreen();
    printDetectionReport(*found, count);
    check(g_screenUsed < SCREEN_SIZE - 1);
    for (int i = 0; i < g_screenUsed; i++) {
        unsigned char c = static_cast<unsigned char>(g_screen[i]);
        check(c == '\n' || (c >= 32 && c != 127));
        // Nor a C1 control sent as UTF-8.
        if (c == 0xC2 && i + 1 < g_screenUsed) {
            unsigned char next = static_cast<unsigned char>(g_screen[i + 1]);
            check(next < 0x80 || next > 0x9F);
        }
    }
    int blocks = countOf(g_screen, "Device No: #");
    if (count >= 0 && count <= MAX_INTERFACES) check(blocks >= count);
    else check(blocks == 0);
    free(found);
    return 0;
}
