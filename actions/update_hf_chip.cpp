// HF chip firmware update: the dialogue that asks for the interface's IP
// and port, around the operation that connects, flashes, resets and closes.
#include "actions.h"

#include "../common/shared_state.h"
#include "../platform/console.h"
#include "../operations/hf_chip_update.h"

#include <cstring>

namespace {

void connected(void *, int result) {
    if (result != 0) conPrintf("e_connectClient ERROR: %i\n", result);
}

void flashing(void *) { conPrintf("Flashing ...\n"); }

void flashed(void *, int, bool failed) {
    if (failed) conPrintf("Flashing HF-Chip failed, Wrong File?\n");
    else conPrintf("Flashing HF-Chip OK\n");
}

void holdOpen(void *) { pauseForKey("Pause"); }

void closed(void *, int result) { conPrintf("e_shutdownClient: %i\n", result); }

const HfWatch MENU_WATCH = {nullptr, connected, flashing, flashed, holdOpen, closed};

} // namespace

void updateHfFirmware(void) {
    char host[18];
    char port[7];

    clearScreen();
    conPrintf("This will update the HF-Chip on the LAN-Interface with Firmware:\n**%s**\n\n\n",
              hfFirmwarePath);
    conPrintf("Enter IP of the LAN-Interface you want to update\n");
    memset(host, 0, sizeof host);
    if (readInput(1, host, sizeof host) < 7) {
        conPrintf("IP to short\nExit");
        pauseForKey("Pause");
        return;
    }
    conPrintf("Enter PORT (Default: 6767) of the LAN-Interface you want to update\n");
    memset(port, 0, sizeof port);
    if (readInput(1, port, sizeof port) < 2) {
        conPrintf("Port-No to short\nExit");
        pauseForKey("Pause");
        return;
    }

    conPrintf("Connecting to Host: %s\n", host);
    HfOutcome outcome = runHfChipUpdate(host, port, hfFirmwarePath, MENU_WATCH);
    if (outcome.stopPending) return;
    // A failure stays on the screen until a key: the menu would wipe it at once.
    if (outcome.connectResult != 0 || outcome.flashFailed) pauseForKey("Pause");
}
