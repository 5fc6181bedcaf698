// actions/: the device actions' dialogues, one file each. They may include
// operations/, common/, platform/ and terminal/; the library only through
// common/library_calls.h.
//
// The four device actions the menu starts. Each runs to its end on the
// calling thread and talks only to the console and the client library.
#ifndef LANFLASH_ACTIONS_H
#define LANFLASH_ACTIONS_H

void updateInterfaceFirmware(void);
void updateHfFirmware(void);
void detectInterfaces(void);
void setMacAndSno(void);

#endif
