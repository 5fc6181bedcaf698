// The temporary IP that an interface gets during its firmware update: the
// dialogue that asks for it, used by the menu and by the update itself.
#ifndef LANFLASH_TEMP_IP_DIALOGUE_H
#define LANFLASH_TEMP_IP_DIALOGUE_H

// Asks for the temporary IP into tempIp; true when the entry is long enough.
// Leaves tempIpSet to the caller.
bool askTempIp(void);

#endif
