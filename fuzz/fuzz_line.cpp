// Typed-line reading of arbitrary input, from a terminal and from a stream,
// into buffers of every size from 0 to 32, each allocated to its exact size.
#include "../terminal/line_editor.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned char UNTOUCHED = 0xA5;

struct Stream {
    const uint8_t *data;
    size_t size;
    size_t next;
};

int nextByte(void *context, int) {
    Stream &s = *static_cast<Stream *>(context);
    return s.next < s.size ? s.data[s.next++] : BYTE_END;
}

void noEcho(const char *, int) {}

// readInput's steps without its prompt.
int readLine(char *buf, int size, bool *ended, KeySource *keys, FILE *stream) {
    if (promptShows(1, size) == 0) return -1;
    return readLineAfterPrompt(buf, size, ended, keys, noEcho, stream);
}

void check(bool ok) {
    if (!ok) abort();
}

// A count and the buffer agree. A terminal line never holds a NUL of its
// own, so there nothing past the stored text may change either.
void checkLine(int count, const unsigned char *buf, int size, bool terminal) {
    check(count >= -1);
    check(count <= size - 3 || count == -1);
    if (count < 0) return;
    const char *text = reinterpret_cast<const char *>(buf);
    int length = (int)strnlen(text, (size_t)size);
    check(length < size);
    check(length <= count);
    if (!terminal) return;
    check(length == count || (length == count - 1 && buf[length + 1] == '\0'));
    // Past the text: the NUL that replaced a line end, the NUL after it, and
    // nothing else written.
    for (int i = count + 1; i < size; i++) check(buf[i] == UNTOUCHED);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (int bufSize = 0; bufSize <= 32; bufSize++) {
        unsigned char *buf = static_cast<unsigned char *>(malloc((size_t)bufSize));
        // From a terminal: reads follow each other until input ends.
        Stream stream{data, size, 0};
        KeyReader reader = keyReaderOn(nextByte, &stream);
        KeySource keys = keysOf(reader);
        bool ended = false;
        for (int reads = 0; reads < 64 && !ended; reads++) {
            if (bufSize > 0) memset(buf, UNTOUCHED, (size_t)bufSize);
            int count = readLine(reinterpret_cast<char *>(buf), bufSize, &ended, &keys, nullptr);
            checkLine(count, buf, bufSize, true);
            if (bufSize < 3) break;
        }
        // From a file or pipe.
        FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
        if (in != nullptr) {
            ended = false;
            for (int reads = 0; reads < 64 && !ended; reads++) {
                if (bufSize > 0) memset(buf, UNTOUCHED, (size_t)bufSize);
                int count = readLine(reinterpret_cast<char *>(buf), bufSize, &ended, nullptr, in);
                checkLine(count, buf, bufSize, false);
                if (bufSize < 3) break;
            }
            fclose(in);
        }
        free(buf);
    }
    return 0;
}
