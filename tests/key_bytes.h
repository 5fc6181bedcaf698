// Bytes as a terminal sends them, handed to the terminal room's key reader
// from a script, and the key codes they give.
#ifndef LANFLASH_TESTS_KEY_BYTES_H
#define LANFLASH_TESTS_KEY_BYTES_H

#include "../terminal/key_reader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace keybytes {

const int PAUSE = -100; // in a byte script: the next byte comes late

struct ByteScript {
    std::vector<int> bytes;
    size_t next = 0;
};

// A reader of the script's bytes. At a pause a look without waiting finds
// nothing, a timed wait ends without a byte, and a wait without limit gets
// the byte after it.
KeyReader readerFor(ByteScript &script);

std::vector<int> bytesOf(const std::string &text);

// The codes readKey delivers until the reader's bytes end, two-part keys
// as two codes.
std::vector<int> codesFrom(KeyReader &reader);
// The same for a byte script, and for the bytes a terminal sends.
std::vector<int> codesFor(const std::vector<int> &bytes);
std::vector<int> codesOf(const std::string &bytes);

} // namespace keybytes

#endif
