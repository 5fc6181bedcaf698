// Text for machine-readable output. Library and device texts are bytes of
// any kind: here they become well-formed UTF-8 that JSON and CSV can carry,
// and a JSON document becomes one line of printable ASCII.
#ifndef LANFLASH_JSON_TEXT_H
#define LANFLASH_JSON_TEXT_H

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

// bytes as well-formed UTF-8: every byte that is no part of a well-formed
// sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, beyond U+10FFFF, 0xF8 to 0xFF) becomes U+FFFD on its
// own. Reads exactly length bytes; a NUL among them stays.
std::string utf8Text(const char *bytes, size_t length);

// A text entry of a library array, entrySize bytes: up to its NUL, or all
// of it when the library left the NUL out; as utf8Text.
std::string entryText(const char *entry, size_t entrySize);

// value as one line: every character beyond ASCII as \uXXXX, control
// characters escaped. No line end.
std::string jsonLine(const nlohmann::ordered_json &value);

#endif
