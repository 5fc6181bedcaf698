/*
 * promptShows gives the character count to offer; zero means readInput reads no line, so nothing
 * is printed.
 */
#include "line_prompt.h"

#include "../terminal/line_editor.h"
#include "console.h"

bool promptForLine(int mode, int size) {
    int shown = promptShows(mode, size);
    if (shown == 0) return false;
    conPrintf("Enter max. %i Characters and press return:\n", shown);
    return true;
}
