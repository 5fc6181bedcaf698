// Service mode: a new MAC address and serial number for one interface.
#include "actions.h"

#include "../common/library_calls.h"
#include "../platform/console.h"
#include "../platform/stops.h"

namespace {

const char *const STOP_NOTICE =
    "Interrupted: lanflash ends when the new MAC and SNO are written.";

} // namespace

void setMacAndSno(void) {
    char currentMac[20];
    char newMac[20];
    char serialNumber[9];

    conPrintf("Type **current** MAC\nExample: 0A-0B-AA-2C-D5-96\n");
    if (readInput(1, currentMac, sizeof currentMac) < 17) {
        conPrintf("current MAC to short!\n");
        return;
    }
    conPrintf("Type **new** MAC\nExample: 0A-0B-AA-2C-D5-96\n");
    if (readInput(1, newMac, sizeof newMac) < 17) {
        conPrintf("New MAC to short!\n");
        return;
    }
    conPrintf("Type 6 Digits for **new** SNO \nExample: B10022\n");
    if (readInput(1, serialNumber, sizeof serialNumber) < 6) {
        conPrintf("New SNO to short!\n");
        return;
    }
    // An interrupt cannot cut the write; the tool ends after its result.
    beginProtected(STOP_NOTICE);
    int result = library::s_setSNOMAC(currentMac, newMac, serialNumber);
    conPrintf("Config-Erg: %i\n", result);
    if (leaveProtected()) return;
    pauseForKey("pause");
}
