// Service mode: a new MAC address and serial number for one interface.
#include "mac_and_serial.h"

#include "../common/library_calls.h"
#include "../platform/stops.h"

namespace {

const char *const STOP_NOTICE =
    "Interrupted: lanflash ends when the new MAC and SNO are written.";

} // namespace

MacSerialOutcome runMacAndSerialWrite(const char *currentMac, const char *newMac,
                                      const char *serialNumber,
                                      void (*written)(void *context, int result), void *context) {
    // An interrupt cannot cut the write; the tool ends after its result.
    beginProtected(STOP_NOTICE);
    MacSerialOutcome outcome;
    outcome.result = library::s_setSNOMAC(currentMac, newMac, serialNumber);
    if (written) written(context, outcome.result);
    outcome.stopPending = leaveProtected();
    return outcome;
}
