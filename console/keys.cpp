/*
 * Turns terminal bytes into PC console key codes. A plain byte is its own code, a known escape
 * sequence becomes 0 followed by a BIOS second code, and an unknown one is dropped. readKeyFrom
 * pulls bytes through the KeyReader's callback into its held buffer and asks decodeKey how many of
 * them form the next key. When a sequence is unfinished it waits at most ESC_WAIT_MS for more, and
 * an overlong sequence sets draining so that its tail is thrown away. editLine builds a typed line
 * from these keys with its own echo, streamLine reads a line from a file, and readInputFrom prints
 * the prompt and picks one of the two.
 */
#include "keys.h"

#include "console.h"

#include <cstring>

namespace {

// PC BIOS second codes.
const int K_F1 = 0x3B;
const int K_HOME = 0x47;
const int K_UP = 0x48;
const int K_PGUP = 0x49;
const int K_LEFT = 0x4B;
const int K_RIGHT = 0x4D;
const int K_END = 0x4F;
const int K_DOWN = 0x50;
const int K_PGDN = 0x51;
const int K_INS = 0x52;
const int K_DEL = 0x53;
const int K_F11 = 0x85;
const int K_F12 = 0x86;
const int K_SHIFT_TAB = 0x0F;

KeyDecode key(int consumed, int code) { return KeyDecode{consumed, code, -1, false}; }
KeyDecode special(int consumed, int second) { return KeyDecode{consumed, 0, second, false}; }
// A first of -1 makes readKeyFrom discard the consumed bytes and decode again.
KeyDecode passOver(int consumed) { return KeyDecode{consumed, -1, -1, false}; }
// Consuming nothing tells readKeyFrom to fetch another byte before deciding.
KeyDecode needMore() { return KeyDecode{0, -1, -1, false}; }

// Scan codes of the letter keys, a to z, as Alt+letter reports them.
const unsigned char LETTER_SCAN[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Maps the final byte of an ESC [ or ESC O sequence to a second code; P to S give F1 to F4, 0x3B
// to 0x3E.
int finalKey(int final) {
    switch (final) {
    case 'A': return K_UP;
    case 'B': return K_DOWN;
    case 'C': return K_RIGHT;
    case 'D': return K_LEFT;
    case 'H': return K_HOME;
    case 'F': return K_END;
    case 'P': return K_F1;
    case 'Q': return K_F1 + 1;
    case 'R': return K_F1 + 2;
    case 'S': return K_F1 + 3;
    case 'Z': return K_SHIFT_TAB;
    default: return -1;
    }
}

// Maps n in ESC [ n ~ to a second code; 16 and 22 give none. E.g. 17 gives K_F1 + 5 + 0 = 0x40,
// F6.
int tildeKey(int number) {
    switch (number) {
    case 1: case 7: return K_HOME;
    case 2: return K_INS;
    case 3: return K_DEL;
    case 4: case 8: return K_END;
    case 5: return K_PGUP;
    case 6: return K_PGDN;
    case 11: case 12: case 13: case 14: case 15: return K_F1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return K_F1 + 5 + (number - 17);
    case 23: return K_F11;
    case 24: return K_F12;
    default: return -1;
    }
}

// ESC [ parameters intermediates final
KeyDecode decodeCsi(const unsigned char *bytes, int len, bool complete) {
    // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
    if (len >= 3 && bytes[2] == '[') {
        // ESC [ [ alone is still unfinished; once it is complete, it is dropped as it stands.
        if (len < 4) return complete ? passOver(len) : needMore();
        if (bytes[3] >= 'A' && bytes[3] <= 'E') return special(4, K_F1 + (bytes[3] - 'A'));
        return passOver(4);
    }
    int number = 0;
    bool inFirstNumber = true;
    // The bytes follow the ECMA-48 control-sequence layout: parameters 0x30 to 0x3F, intermediates
    // 0x20 to 0x2F, a final byte 0x40 to 0x7E.
    for (int i = 2; i < len; i++) {
        unsigned char b = bytes[i];
        if (b >= 0x30 && b <= 0x3F) {
            if (b >= '0' && b <= '9' && inFirstNumber) {
                // The cap keeps number below 10000 on a long run of digits; such numbers map to no
                // key.
                if (number < 1000) number = number * 10 + (b - '0');
            } else {
                inFirstNumber = false; // modifiers after ';' are not told apart
            }
        } else if (b >= 0x20 && b <= 0x2F) {
            inFirstNumber = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            // Modifiers are ignored, so ESC [ 1 ; 5 A is K_UP. E.g. ESC [ 3 ~: number 3, final
            // '~', tildeKey gives K_DEL, 4 bytes consumed.
            int code = b == '~' ? tildeKey(number) : finalKey(b);
            return code < 0 ? passOver(i + 1) : special(i + 1, code);
        } else {
            // Not part of a sequence: drop what came before it.
            return passOver(i);
        }
    }
    // At KEY_SEQ_MAX the whole buffer is dropped, and cut tells the reader to discard the rest of
    // the sequence as it arrives.
    if (!complete && len < KEY_SEQ_MAX) return needMore();
    KeyDecode cut = passOver(len);
    cut.cut = len >= KEY_SEQ_MAX;
    return cut;
}

} // namespace

KeyDecode decodeKey(const unsigned char *bytes, int len, bool complete) {
    if (len <= 0) return needMore();
    unsigned char b = bytes[0];
    // DEL is reported as backspace, code 8, which is what editLine erases on.
    if (b == 0x7F) return key(1, 8);
    if (b == 0) return special(1, 3); // Ctrl+@, as the PC console reports Ctrl+2
    // Any other byte, UTF-8 lead and continuation bytes included, is its own key code.
    if (b != 27) return key(1, b);

    // If this is just an ESC, we time out here.
    if (len == 1) return complete ? key(1, 27) : needMore();
    unsigned char c = bytes[1];
    if (c == '[') return decodeCsi(bytes, len, complete);
    if (c == 'O') {
        // ESC O alone, once it is complete, is taken as Alt+O.
        if (len == 2) return complete ? special(2, LETTER_SCAN['o' - 'a']) : needMore();
        int code = finalKey(bytes[2]);
        // ESC O Z is dropped rather than read as Shift+Tab; other finals decode as in ESC [, e.g.
        // ESC O P is F1.
        return code < 0 || bytes[2] == 'Z' ? passOver(3) : special(3, code);
    }
    // ESC then a letter is Alt+letter, either case: 0 followed by the letter's scan code.
    if (c >= 'a' && c <= 'z') return special(2, LETTER_SCAN[c - 'a']);
    if (c >= 'A' && c <= 'Z') return special(2, LETTER_SCAN[c - 'A']);
    // Alt+1 to Alt+9 give 0x78 to 0x80, and Alt+0 gives 0x81.
    if (c >= '1' && c <= '9') return special(2, 0x78 + (c - '1'));
    if (c == '0') return special(2, 0x81);
    // Only the first ESC is consumed; the second stays held and starts the next key.
    if (c == 27) return key(1, 27); // a second ESC starts the next key
    return passOver(2);
}

KeyReader keyReaderOn(int (*nextByte)(void *context, int timeoutMs), void *context) {
    KeyReader reader;
    reader.nextByte = nextByte;
    reader.context = context;
    reader.heldLen = 0;
    reader.draining = false;
    return reader;
}

int readKeyFrom(KeyReader &reader, int *second) {
    *second = -1;
    for (;;) {
        // A new byte is read only when nothing is held, so keys that arrived together come out one
        // per call.
        if (reader.heldLen == 0) {
            // While draining, the wait is bounded, so a cut sequence with no more bytes does not
            // block; a timeout ends draining.
            int b = reader.nextByte(reader.context, reader.draining ? ESC_WAIT_MS : -1);
            if (b == BYTE_END) return -1;
            if (b < 0) {
                reader.draining = false;
                continue;
            }
            if (reader.draining) {
                // Parameter bytes go on; a final byte ends the sequence.
                if (b >= 0x20 && b <= 0x3F) continue;
                // A final byte ends the cut sequence and is dropped with it; any other byte is
                // kept as the start of a new key.
                reader.draining = false;
                if (b >= 0x40 && b <= 0x7E) continue;
            }
            reader.held[reader.heldLen++] = (unsigned char)b;
        }
        // When the buffer is full, decodeKey is told the sequence is complete, so it cannot ask
        // for more than held can take.
        KeyDecode d = decodeKey(reader.held, reader.heldLen, reader.heldLen == KEY_SEQ_MAX);
        if (d.consumed == 0) {
            // An unfinished sequence waits one bounded time per byte; when none comes, even at end
            // of input, it is decoded as complete. That is how a lone ESC key press comes out
            // after ESC_WAIT_MS.
            int b = reader.nextByte(reader.context, ESC_WAIT_MS);
            if (b >= 0) {
                reader.held[reader.heldLen++] = (unsigned char)b;
                continue;
            }
            d = decodeKey(reader.held, reader.heldLen, true);
        }
        // Only the consumed bytes are removed; the rest stays held for the next call.
        memmove(reader.held, reader.held + d.consumed, reader.heldLen - d.consumed);
        reader.heldLen -= d.consumed;
        reader.draining = d.cut;
        // A passOver result has first -1, so the loop goes round again.
        if (d.first >= 0) {
            *second = d.second;
            return d.first;
        }
    }
}

bool keyBytesHeld(const KeyReader &reader) { return reader.heldLen > 0; }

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
    // Three bytes are kept back, so that a line end and the NUL always fit. E.g. size 10: room 7,
    // "abcde" plus Enter stores "abcde\n", and finishLine turns the line end into the NUL and
    // returns 6.
    int room = size - 3;
    int n = length < room ? length : room;
    memcpy(buf, line, n);
    if (withLineEnd && length < room) buf[n++] = '\n';
    buf[n] = '\0';
    return finishLine(buf);
}

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

int editLine(KeyReader &keys, void (*echo)(const char *text, int len), char *buf, int size,
             bool *ended) {
    // Below size 3 there is no room for a character; -1 reads as no input.
    if (size < 3) return -1;
    char line[LINE_MAX_CHARS];
    int length = 0;
    for (;;) {
        int second;
        int code = readKeyFrom(keys, &second);
        // Characters typed before the end are still returned, without a line end, and ended makes
        // readInputFrom refuse every later read.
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
        // This also drops the 0 of special keys; their second code stays in second and never
        // reaches the line.
        if (code < 32 || code == 27) continue; // control keys and key sequences
        // Characters past LINE_MAX_CHARS are neither stored nor echoed.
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
            // A read error clears the stream's flags and returns -1 without setting ended, so a
            // later call may read again.
            if (ferror(in)) {
                clearerr(in);
                return -1;
            }
            *ended = true;
            if (n == 0) return -1;
            break;
        }
        buf[n++] = (char)c;
        // A line longer than room is split: its rest is left in the stream for the next call.
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return finishLine(buf);
}

int readInputFrom(int mode, char *buf, int size, bool *ended, KeyReader *keys,
                  void (*echo)(const char *text, int len), FILE *stream) {
    if (mode != 1) return -1;
    int shown = size - 2;
    if (shown < 1) return -1;
    conPrintf("Enter max. %i Characters and press return:\n", shown);
    // Once input has ended, the prompt is still printed, but nothing more is read.
    if (*ended) return -1;
    if (keys != nullptr) return editLine(*keys, echo, buf, size, ended);
    return streamLine(stream, buf, size, ended);
}
