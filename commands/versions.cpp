// The versions a command reports.
#include "versions.h"
#include "json_text.h"

#include "../common/harmless_text.h"
#include "../common/library_calls.h"
#include "../console/console.h"

#include <tool_version.h>

namespace {

// The most of the library's version text that is read.
const int VERSION_READ = 255;

} // namespace

const char *toolVersion(void) { return LANFLASH_VERSION_TEXT; }

LibraryVersion readLibraryVersion(void) {
    LibraryVersion version;
    const char *text = library::e_getDLLversion();
    version.present = text != nullptr;
    if (!version.present) return version;
    // The library's text may lack its NUL or carry control sequences.
    char copied[VERSION_READ + 1];
    char shown[VERSION_READ + 1];
    int length = readLibraryText(text, copied, sizeof copied);
    harmlessText(copied, length, shown, sizeof shown);
    version.text = utf8Text(copied, (size_t)length);
    version.shown = shown;
    return version;
}
