// The call log (VEXA_SIM_LOG): one line per call, milliseconds since the
// library was loaded, the function and its arguments as received.
#include "sim.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

std::mutex g_logLock;
FILE *g_log = nullptr;
// Set by startClock; every logged time is measured from it.
std::chrono::steady_clock::time_point g_start;

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start)
        .count();
}

// Appends text as a quoted, escaped string.
void quote(char *out, size_t size, size_t *used, const char *text) {
    // Appends s only when it fits whole with room for the terminator; a piece that does not fit is
    // dropped, though later shorter pieces may still go in.
    auto put = [&](const char *s) {
        size_t n = strlen(s);
        if (*used + n >= size) return;
        memcpy(out + *used, s, n);
        *used += n;
        out[*used] = '\0';
    };
    if (text == nullptr) {
        put(" (null)");
        return;
    }
    put(" \"");
    // Quote and backslash get a backslash before them, and bytes outside printable ASCII become
    // \xHH, so a tab (9) is written as \x09.
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        char one[8];
        if (*p == '"' || *p == '\\') snprintf(one, sizeof one, "\\%c", *p);
        else if (*p < 32 || *p >= 127) snprintf(one, sizeof one, "\\x%02X", *p);
        else snprintf(one, sizeof one, "%c", *p);
        put(one);
    }
    put("\"");
}

void logLine(const char *line) {
    // With no log file open, every log call returns here.
    if (g_log == nullptr) return;
    std::lock_guard<std::mutex> hold(g_logLock);
    fprintf(g_log, "%.3f %s\n", nowMs(), line);
    // Flushed after each line, so the file holds every call up to the last one even if the process
    // then ends or hangs.
    fflush(g_log);
}

} // namespace

void startClock() { g_start = std::chrono::steady_clock::now(); }

// Appends to an existing log; if fopen fails, g_log stays null and nothing is logged.
void openLog(const char *path) { g_log = fopen(path, "a"); }

void logCall(const char *function, const char *format, ...) {
    if (g_log == nullptr) return;
    char line[1024];
    int n = snprintf(line, sizeof line, "%s", function);
    // format's text goes straight after the function name, so a format starts with its own space,
    // as in " %d"; this is skipped when the name alone filled the buffer.
    if (format != nullptr && n >= 0 && (size_t)n < sizeof line) {
        va_list args;
        va_start(args, format);
        vsnprintf(line + n, sizeof line - (size_t)n, format, args);
        va_end(args);
    }
    logLine(line);
}

int logReturn(const char *function, int result) {
    // Logs "return <function> <result>" and hands result back unchanged, so a caller can wrap its
    // return expression in it.
    logCall("return", " %s %d", function, result);
    return result;
}

void logTexts(const char *function, const char *a, const char *b, const char *c) {
    if (g_log == nullptr) return;
    char line[1024];
    size_t used = (size_t)snprintf(line, sizeof line, "%s", function);
    quote(line, sizeof line, &used, a);
    // b is quoted whenever c is set, even if b is null, so the third argument keeps its place and
    // b shows as (null).
    if (b != nullptr || c != nullptr) quote(line, sizeof line, &used, b);
    if (c != nullptr) quote(line, sizeof line, &used, c);
    logLine(line);
}

} // namespace sim
