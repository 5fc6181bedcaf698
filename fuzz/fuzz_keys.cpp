// Key decoding of arbitrary byte streams. The byte 0xF5 stands for a pause
// in the stream, so that lone ESC and cut sequences are reached too.
#include "../console/keys.h"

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
    return 0;
}
