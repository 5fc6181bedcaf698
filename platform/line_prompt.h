// readInput's prompt, the same on every console.
#ifndef LANFLASH_LINE_PROMPT_H
#define LANFLASH_LINE_PROMPT_H

// Shows the prompt for a line into size bytes and returns true; returns
// false without a prompt when readInput reads no line (a mode other than 1,
// a size below 3) and returns -1 at once.
bool promptForLine(int mode, int size);

#endif
