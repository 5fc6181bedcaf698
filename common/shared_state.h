// common/: what the menu and the actions share: the shared globals, the
// temporary-IP dialogue, the library calls as the tool makes them and
// harmless library texts. It may include platform/, terminal/ and client/.
//
// State shared by the menu and the device actions for the whole run.
#ifndef LANFLASH_SHARED_STATE_H
#define LANFLASH_SHARED_STATE_H

const int PATH_SIZE = 128;
const int TEMP_IP_SIZE = 18;

// Capacity of the interface detection result arrays.
const int MAX_INTERFACES = 100;

extern char interfaceFirmwarePath[PATH_SIZE];
extern char hfFirmwarePath[PATH_SIZE];
extern char tempIp[TEMP_IP_SIZE]; // temporary IP for the interface update, as typed
extern bool tempIpSet;
extern unsigned char serviceMode; // 1: the MAC and serial number line and key are on

#endif
