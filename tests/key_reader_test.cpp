// The key reader: the wait after an ESC, sequences that come in pieces, and
// overlong sequences dropped up to their end.
#include "../terminal/key_reader.h"
#include "key_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keybytes::bytesOf;
using keybytes::codesFor;
using keybytes::PAUSE;

struct KeyCase {
    const char *name;
    std::vector<int> bytes;
    std::vector<int> codes;
};

TEST(KeyReader, TakesASequenceWholeOrItsRestAsKeysAndDropsOverlongOnes) {
    const std::vector<KeyCase> cases = {
        {"ESC then a pause then a letter", {27, PAUSE, 'u'}, {27, 'u'}},
        {"sequence split by a pause", {27, '[', PAUSE, 'A'}, {'A'}},
        {"overlong sequence", bytesOf("\x1b[" + std::string(40, '1') + "A" "c"), {'c'}},
        {"overlong sequence cut by a key", bytesOf("\x1b[" + std::string(20, '1') + "\r"), {13}},
    };
    for (const KeyCase &c : cases) EXPECT_EQ(codesFor(c.bytes), c.codes) << c.name;
}

} // namespace
