// The versions a command reports: the tool's own and the client library's.
#ifndef LANFLASH_VERSIONS_H
#define LANFLASH_VERSIONS_H

#include <string>

// The tool's version as the build set it ("1.0.0+git20261212202607.dc827f9").
const char *toolVersion(void);

struct LibraryVersion {
    bool present = false; // false: e_getDLLversion gave a null pointer
    std::string text;     // its text as well-formed UTF-8, at most 255 bytes read
    std::string shown;    // the same bytes for a terminal: controls as '?'
};

// Asks the library for its version (one e_getDLLversion).
LibraryVersion readLibraryVersion(void);

#endif
