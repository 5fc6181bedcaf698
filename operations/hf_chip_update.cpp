// The HF chip firmware update over a connection to its interface.
#include "hf_chip_update.h"

#include "../common/library_calls.h"
#include "../platform/clock.h"
#include "../platform/stops.h"

#include <cstring>

namespace {

const int RESET_SETTLE_MS = 100;
const char *const CONNECT_NOTICE =
    "Interrupted: no flash will start; lanflash ends when the connect has finished.";
const char *const WRITE_NOTICE =
    "Interrupted: lanflash ends when the HF chip is flashed and the connection closed.";
const char *const CLOSE_NOTICE = "Interrupted: lanflash closes the connection and ends.";

// The write on an open connection; the chip is reset unless it failed.
void flash(const char *firmwarePath, const HfWatch &watch, HfOutcome &outcome) {
    beginProtected(WRITE_NOTICE);
    if (watch.flashing) watch.flashing(watch.context);
    outcome.writeStarted = true;
    outcome.writeResult = library::e_writeDongleUserFlash(firmwarePath);
    outcome.flashFailed = outcome.writeResult == -1;
    if (outcome.flashFailed) {
        if (watch.flashed) watch.flashed(watch.context, outcome.writeResult, true);
        return;
    }
    library::e_resetDongle(0);
    sleepMs(RESET_SETTLE_MS);
    if (watch.flashed) watch.flashed(watch.context, outcome.writeResult, false);
    beginProtected(CLOSE_NOTICE);
    // The connection is still open: an interrupt ends a wait here.
    if (!stopRequested() && watch.holdOpen) watch.holdOpen(watch.context);
}

} // namespace

HfOutcome runHfChipUpdate(const char *host, const char *port, const char *firmwarePath,
                          const HfWatch &watch) {
    // Writable areas of the connection; they outlive it.
    unsigned char connection[152];
    unsigned char connectionShort[8];
    HfOutcome outcome;
    memset(&outcome, 0, sizeof outcome);

    // From the connect to the shutdown an interrupt cannot cut the flash:
    // nothing new starts after it, the connection is closed, then the tool ends.
    beginProtected(CONNECT_NOTICE);
    outcome.connectResult = library::e_connectClient(host, port, connection, connectionShort);
    if (watch.connected) watch.connected(watch.context, outcome.connectResult);
    if (outcome.connectResult == 0) {
        if (!stopRequested()) flash(firmwarePath, watch, outcome);
        outcome.shutdownResult = library::e_shutdownClient();
        if (watch.closed) watch.closed(watch.context, outcome.shutdownResult);
    }
    outcome.stopPending = leaveProtected();
    return outcome;
}
