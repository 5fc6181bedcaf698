/*
 * Defines the shared globals, with the default firmware file names.
 */
#include "shared_state.h"

char interfaceFirmwarePath[PATH_SIZE] = "firmware.bin";
char hfFirmwarePath[PATH_SIZE] = "dongle.bin";
char tempIp[TEMP_IP_SIZE];
bool tempIpSet = false;
unsigned char serviceMode = 0;
