// Service mode: the dialogue that asks for the current MAC, the new MAC and
// the new serial number, around the write.
#include "actions.h"

#include "../platform/console.h"
#include "../operations/mac_and_serial.h"

namespace {

void showResult(void *, int result) { conPrintf("Config-Erg: %i\n", result); }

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
    MacSerialOutcome outcome =
        runMacAndSerialWrite(currentMac, newMac, serialNumber, showResult, nullptr);
    if (outcome.stopPending) return;
    pauseForKey("pause");
}
