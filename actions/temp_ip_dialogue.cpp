/*
 * Asks the operator for the temporary update IP into the shared tempIp, cleared first, and accepts
 * an entry of seven or more characters.
 */
#include "temp_ip_dialogue.h"

#include "../common/shared_state.h"
#include "../platform/console.h"

#include <cstring>

bool askTempIp(void) {
    conPrintf("Type free IP for temp. usage during update\nExample: 192.168.1.123\n");
    memset(tempIp, 0, sizeof tempIp);
    return readInput(1, tempIp, sizeof tempIp) >= 7;
}
