// The last line of a crashed process: which client library call was running
// on the thread that crashed, by what, and whether a device write was under
// way. Built without formatted output, so that a signal handler may call it.
#ifndef LANFLASH_CRASH_LINE_H
#define LANFLASH_CRASH_LINE_H

// What ended the process: a signal number, or a Windows exception code.
enum CrashKind { CRASH_SIGNAL, CRASH_EXCEPTION };

// Writes the line, framed by line ends, into out (size bytes, NUL-terminated,
// cut to fit) and returns its length without the NUL. call is the library
// function that was running, nullptr when the tool's own code crashed;
// writing says that a device write was under way.
int crashLine(char *out, int size, const char *call, CrashKind kind, unsigned long code,
              bool writing);

#endif
