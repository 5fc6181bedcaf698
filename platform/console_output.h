// Where the console's messages go on this platform, below conPrintf.
// Private to platform/.
#ifndef LANFLASH_CONSOLE_OUTPUT_H
#define LANFLASH_CONSOLE_OUTPUT_H

#include <cstdarg>

// Writes one formatted message so that it reaches the screen at once.
// conPrintf holds the output lock around it.
void writeMessage(const char *format, va_list args);

#endif
