#include "line_editor.h"

#include <cstring>

namespace {

// The text stored, less a final line end; the count includes it.
int finishLine(char *buf) {
    int count = (int)strlen(buf);
    if (count > 0 && buf[count - 1] == '\n') buf[count - 1] = '\0';
    return count;
}

// Fills buf with the first size - 3 characters of line and, when the whole
// line fits, its line end.
int storeLine(const char *line, int length, bool withLineEnd, char *buf, int size) {
    int room = size - 3;
    int n = length < room ? length : room;
    memcpy(buf, line, n);
    if (withLineEnd && length < room) buf[n++] = '\n';
    buf[n] = '\0';
    return finishLine(buf);
}

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

int editLine(KeySource keys, void (*echo)(const char *text, int len), char *buf, int size,
             bool *ended) {
    if (size < 3) return -1;
    char line[LINE_MAX_CHARS];
    int length = 0;
    for (;;) {
        int second;
        int code = keys.next(keys.context, &second);
        if (code < 0 || code == 4) { // end of input, or Ctrl+D
            *ended = true;
            if (length == 0) return -1;
            echo("\n", 1);
            return storeLine(line, length, false, buf, size);
        }
        if (code == 13 || code == 10) {
            echo("\n", 1);
            return storeLine(line, length, true, buf, size);
        }
        if (code == 8) {
            if (length == 0) continue;
            // A character typed as several UTF-8 bytes goes as a whole.
            while (length > 1 && isContinuationByte((unsigned char)line[length - 1])) length--;
            length--;
            echo("\b \b", 3);
            continue;
        }
        if (code < 32 || code == 27) continue; // control keys and key sequences
        if (length == LINE_MAX_CHARS) continue;
        line[length++] = (char)code;
        echo(&line[length - 1], 1);
    }
}

int streamLine(FILE *in, char *buf, int size, bool *ended) {
    if (size < 3) return -1;
    int room = size - 3;
    int n = 0;
    while (n < room) {
        int c = getc(in);
        if (c == EOF) {
            if (ferror(in)) {
                clearerr(in);
                return -1;
            }
            *ended = true;
            if (n == 0) return -1;
            break;
        }
        if (c == '\r') {
            // CR LF is a line end, as a text-mode stream reads it.
            int next = getc(in);
            if (next == '\n') c = '\n';
            else if (next != EOF) ungetc(next, in);
        }
        buf[n++] = (char)c;
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return finishLine(buf);
}

int promptShows(int mode, int size) {
    if (mode != 1) return 0;
    int shown = size - 2;
    return shown < 1 ? 0 : shown;
}

int readLineAfterPrompt(char *buf, int size, bool *ended, KeySource *keys,
                        void (*echo)(const char *text, int len), FILE *stream) {
    if (*ended) return -1;
    if (keys != nullptr) return editLine(*keys, echo, buf, size, ended);
    return streamLine(stream, buf, size, ended);
}
