// Interface firmware update: the dialogue around the update operation. The
// progress shows on one line in place, and ESC asks for the abort.
#include "actions.h"
#include "temp_ip_dialogue.h"

#include "../common/shared_state.h"
#include "../platform/console.h"
#include "../operations/interface_update.h"

#include <cstring>

namespace {

const int KEY_ESC = 27;
const char *const NO_MONITOR =
    "No progress display: the progress monitor could not be started, and ESC cannot abort "
    "this update.\n";

void monitorStarted(void *) {
    conPrintf("press <ESC> to cancel flash\n");
    conPrintf("Flash-progress:\n");
}

// At most one key a cycle; any but ESC is dropped. Lower-casing cannot make
// or unmake ESC, so only the low 8 bits are looked at.
bool escPressed(void *) { return keyAvailable() && (readKey() & 0xFF) == KEY_ESC; }

void showProgress(void *, int percent) { conPrintf("%i%%\r", percent); }

void monitorEnded(void *) { conPrintf("\n"); }

void noMonitor(void *) { conPrintf("%s", NO_MONITOR); }

void printOutcome(void *, int result) {
    if (result == 0) {
        conPrintf("Update OK\n");
        return;
    }
    conPrintf("Update failed. Code: %i\n", result);
    const char *text = updateResultText(result);
    if (text != nullptr) conPrintf("%s\n", text);
    else conPrintf("Unknown Error-Code: %i\n", result);
}

// The abort that the operator asked for (ESC, or a stop) reaches the library
// only through the monitor. When it could not, the operator is told so, and
// does not take the outcome for an aborted update.
void reportAbortNotSent(void *, const UpdateOutcome &outcome) {
    // Keys typed during the update were for the monitor: neither the pause
    // nor the menu acts on them. An ESC among them never reached the library.
    bool escLeft = discardKeys();
    if (outcome.abortSent || !(escLeft || outcome.abortAsked)) {
        conPrintf("\n");
        return;
    }
    const char *why = !outcome.hadMonitor   ? "no progress monitor ran"
                      : outcome.monitorStuck ? "the progress monitor was stuck in a library call"
                                             : "the progress monitor ended before it came to it";
    conPrintf("The abort could not be sent to the library: %s.\n", why);
    conPrintf("\n");
}

const UpdateWatch MENU_WATCH = {
    nullptr, monitorStarted, escPressed, showProgress, monitorEnded, noMonitor, printOutcome,
    reportAbortNotSent, false,
};

} // namespace

void updateInterfaceFirmware(void) {
    clearScreen();
    conPrintf("This will update the LAN-Interface with Firmware:\n**%s**\n\n", interfaceFirmwarePath);
    if (tempIpSet) {
        conPrintf("IP %s will be assigned to the Interface during update\n", tempIp);
    } else {
        if (!askTempIp()) {
            conPrintf("IP to short\nExit");
            pauseForKey("Pause");
            return;
        }
        tempIpSet = true;
    }

    char mac[20];
    conPrintf("Type MAC\nExample: 0A-0B-AA-2C-D5-96\n");
    memset(mac, 0, sizeof mac);
    if (readInput(1, mac, sizeof mac) != 17) {
        conPrintf("MAC wrong len!\n");
        pauseForKey("Pause");
        return;
    }

    UpdateOutcome outcome = runInterfaceUpdate(mac, tempIp, interfaceFirmwarePath, MENU_WATCH);
    if (outcome.stopPending) return;
    pauseForKey("pause");
}
