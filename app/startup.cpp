#include "startup.h"

#include "../common/harmless_text.h"
#include "../common/library_calls.h"
#include "../common/shared_state.h"
#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/crashes.h"
#include "menu.h"

#include <cstring>

namespace {

// The most of the library's version text that is shown.
const int VERSION_SHOWN = 255;

bool fitsPath(const char *path) { return strlen(path) < (size_t)PATH_SIZE; }

} // namespace

int runLanflash(int argc, char *argv[]) {
    serviceMode = 0;
    const char *version = library::e_getDLLversion();
    conPrintf("***LAN-Interface flash-tool***\nRead manual for help!\n");
    if (version == nullptr) {
        conPrintf("vexa_client.dll not present\nQuit\n");
        pauseForKey("Pause");
        return -1;
    }
    // The library's text may lack its NUL or carry control sequences: a
    // bounded copy, made harmless.
    char copied[VERSION_SHOWN + 1];
    char shown[VERSION_SHOWN + 1];
    int length = readLibraryText(version, copied, sizeof copied);
    harmlessText(copied, length, shown, sizeof shown);
    conPrintf("***Using VEXA_DLL.dll Vers.# %s***\n", shown);

    if (argc < 3 || argc > 4) {
        conPrintf("No path to FW-Files in function-call\n");
        pauseForKey("Pause");
    } else {
        // A cut path could name another file: an over-long one gives way to
        // its default, and the other path stays.
        char *paths[2] = {interfaceFirmwarePath, hfFirmwarePath};
        for (int i = 0; i < 2; i++) {
            if (fitsPath(argv[i + 1])) {
                strcpy(paths[i], argv[i + 1]);
            } else {
                conPrintf("Path to FW-File too long (max. 127 characters)\n");
                pauseForKey("Pause");
            }
        }
    }
    conPrintf("Using FW-Files:\n**%s**\n**%s**\n\n\n", interfaceFirmwarePath, hfFirmwarePath);

    if (argc == 4 && argv[3][0] == 's') {
        serviceMode = 1;
        conPrintf("** MAC Special **\n");
    }
    sleepMs(2000);
    menuLoop();
    pauseForKey("Pause");
    return 0;
}
