// Typed lines into a caller's fixed buffer: edited on a terminal in key
// mode, or taken from a file or pipe; and readInput's steps around the line.
// The prompt is the console's: it shows it between promptShows and
// readLineAfterPrompt.
#ifndef LANFLASH_LINE_EDITOR_H
#define LANFLASH_LINE_EDITOR_H

#include "key_reader.h"

#include <cstdio>

// The longest line the console lets the operator type.
const int LINE_MAX_CHARS = 255;

// Line editing on a terminal in key mode: echoes what it takes, Backspace
// edits, Enter ends the line, Ctrl+D ends input, cursor keys are ignored.
// The whole typed line belongs to the console; its first size - 3 characters
// and, if the whole line fitted, its line end go into buf. Returns the count
// as readInput does; sets *ended when input has ended.
int editLine(KeySource keys, void (*echo)(const char *text, int len), char *buf, int size,
             bool *ended);

// Line input from a file or pipe: takes at most size - 3 characters and stops
// after a line end; the rest of the line stays in the stream. A CR right
// before the line end is dropped, as a text-mode stream drops it: a CR LF
// line counts as its LF form.
int streamLine(FILE *in, char *buf, int size, bool *ended);

// readInput's first steps: the number its prompt shows for a buffer of size
// bytes (size - 2); 0 when no line is read at all, for a mode other than 1
// or a size below 3: readInput then returns -1 without a prompt.
int promptShows(int mode, int size);

// readInput's steps after the prompt: end of input is final; else one line
// from the terminal through keys when they are given, or from the stream.
int readLineAfterPrompt(char *buf, int size, bool *ended, KeySource *keys,
                        void (*echo)(const char *text, int len), FILE *stream);

#endif
