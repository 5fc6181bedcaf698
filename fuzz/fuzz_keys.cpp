// Key decoding of arbitrary byte streams. The byte 0xF5 stands for a pause
// in the stream, so that lone ESC and cut sequences are reached too.
#include "../terminal/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

const int PAUSE_BYTE = 0xF5;

struct Stream {
    const uint8_t *data;
    size_t size;
    size_t next;
};

int nextByte(void *context, int timeoutMs) {
    Stream &s = *static_cast<Stream *>(context);
    while (s.next < s.size && s.data[s.next] == PAUSE_BYTE) {
        if (timeoutMs == 0) return BYTE_TIMEOUT;
        s.next++;
        if (timeoutMs > 0) return BYTE_TIMEOUT;
    }
    if (s.next >= s.size) return BYTE_END;
    return s.data[s.next++];
}

bool g_waited = false;

// A wait lets the time of a pause in the stream pass, at once.
void noWait(void *context, int) {
    g_waited = true;
    Stream &s = *static_cast<Stream *>(context);
    if (s.next < s.size && s.data[s.next] == PAUSE_BYTE) s.next++;
}

void check(bool ok) {
    if (!ok) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The decoder alone, on every prefix, complete or not.
    for (size_t len = 0; len <= size && len <= 2 * KEY_SEQ_MAX; len++) {
        for (bool complete : {false, true}) {
            KeyDecode d = decodeKey(data, (int)len, complete);
            check(d.consumed >= 0 && d.consumed <= (int)len);
            if (complete && len > 0) check(d.consumed >= 1);
            check(d.first >= -1 && d.first <= 255);
            check(d.second >= -1 && d.second <= 255);
            if (d.second >= 0) check(d.first == 0);
        }
    }
    // The reader over the whole stream.
    Stream stream{data, size, 0};
    KeyReader reader = keyReaderOn(nextByte, &stream);
    for (size_t keys = 0;; keys++) {
        check(keys <= size);
        int second;
        int code = readKeyFrom(reader, &second);
        if (code < 0) break;
        check(code <= 255);
        check(second >= -1 && second <= 255);
        if (second >= 0) check(code == 0);
        check(reader.heldLen >= 0 && reader.heldLen <= KEY_SEQ_MAX);
    }
    // The keyboard that threads share, asked, read and emptied in turns: an
    // answer of "available" is always followed by a read that needs no wait.
    Stream live{data, size, 0};
    Keyboard keyboard;
    keyboardOn(keyboard, nextByte, noWait, &live, nullptr);
    for (size_t turn = 0; turn <= size; turn++) {
        switch (turn % 4) {
        case 0:
        case 1:
            if (keyboardAvailable(keyboard)) {
                g_waited = false;
                int code = keyboardRead(keyboard);
                check(!g_waited);
                check(code >= -1 && code <= 255);
            }
            break;
        case 2: keyboardDiscard(keyboard); break;
        default: {
            int second;
            int code = keyboardReadWhole(keyboard, &second);
            check(code >= -1 && code <= 255 && second >= -1 && second <= 255);
            if (code < 0) return 0;
        }
        }
    }
    return 0;
}
