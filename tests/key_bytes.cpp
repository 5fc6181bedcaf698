/*
 * Runs scripted bytes through the terminal key reader and lists each key code it delivers:
 * scriptedByte is the reader's byte source, and codesFrom calls readKeyFrom until it gives a
 * negative code, adding a key's second code after its first.
 */
#include "key_bytes.h"

namespace keybytes {

namespace {

int scriptedByte(void *context, int timeoutMs) {
    ByteScript &s = *static_cast<ByteScript *>(context);
    // A zero timeout leaves a PAUSE in place, a positive one uses it up as one timeout, and a
    // negative one skips it and reads on.
    while (s.next < s.bytes.size() && s.bytes[s.next] == PAUSE) {
        if (timeoutMs == 0) return BYTE_TIMEOUT;
        s.next++;
        if (timeoutMs > 0) return BYTE_TIMEOUT;
    }
    if (s.next >= s.bytes.size()) return BYTE_END;
    return s.bytes[s.next++];
}

} // namespace

KeyReader readerFor(ByteScript &script) { return keyReaderOn(scriptedByte, &script); }

std::vector<int> bytesOf(const std::string &text) {
    std::vector<int> bytes;
    for (char c : text) bytes.push_back((unsigned char)c);
    return bytes;
}

std::vector<int> codesFrom(KeyReader &reader) {
    std::vector<int> codes;
    for (;;) {
        int second;
        int code = readKeyFrom(reader, &second);
        if (code < 0) return codes;
        codes.push_back(code);
        if (second >= 0) codes.push_back(second);
    }
}

std::vector<int> codesFor(const std::vector<int> &bytes) {
    ByteScript script{bytes};
    KeyReader reader = readerFor(script);
    return codesFrom(reader);
}

std::vector<int> codesOf(const std::string &bytes) { return codesFor(bytesOf(bytes)); }

} // namespace keybytes
