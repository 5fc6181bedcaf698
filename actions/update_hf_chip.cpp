// HF chip firmware update over a connection to the interface.
#include "actions.h"

#include "../common/library_calls.h"
#include "../common/shared_state.h"
#include "../platform/clock.h"
#include "../platform/console.h"
#include "../platform/stops.h"

#include <cstring>

namespace {

const char *const CONNECT_NOTICE =
    "Interrupted: no flash will start; lanflash ends when the connect has finished.";
const char *const WRITE_NOTICE =
    "Interrupted: lanflash ends when the HF chip is flashed and the connection closed.";
const char *const CLOSE_NOTICE = "Interrupted: lanflash closes the connection and ends.";

} // namespace

void updateHfFirmware(void) {
    char host[18];
    char port[7];
    // Writable areas of the connection; they outlive it.
    unsigned char connection[152];
    unsigned char connectionShort[8];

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
    // From the connect to the shutdown an interrupt cannot cut the flash:
    // nothing new starts after it, the connection is closed, then the tool ends.
    beginProtected(CONNECT_NOTICE);
    int connected = library::e_connectClient(host, port, connection, connectionShort);
    if (connected != 0) {
        conPrintf("e_connectClient ERROR: %i\n", connected);
        if (leaveProtected()) return;
        pauseForKey("Pause");
        return;
    }

    if (!stopRequested()) {
        beginProtected(WRITE_NOTICE);
        conPrintf("Flashing ...\n");
        if (library::e_writeDongleUserFlash(hfFirmwarePath) == -1) {
            conPrintf("Flashing HF-Chip failed, Wrong File?\n");
            conPrintf("e_shutdownClient: %i\n", library::e_shutdownClient());
            if (leaveProtected()) return;
            // Without this wait the menu would wipe the failure at once.
            pauseForKey("Pause");
            return;
        }
        library::e_resetDongle(0);
        sleepMs(100);
        conPrintf("Flashing HF-Chip OK\n");
        beginProtected(CLOSE_NOTICE);
        // The connection is still open: an interrupt ends this wait.
        if (!stopRequested()) pauseForKey("Pause");
    }
    conPrintf("e_shutdownClient: %i\n", library::e_shutdownClient());
    leaveProtected();
}
