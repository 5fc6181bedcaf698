// The dialogues: the four device actions the menu starts, and the question
// for the temporary IP. Each asks on the console, hands the answers to its
// device operation, tells the outcome and waits where the tool waits.
// actions/ may include operations/, common/, platform/ and terminal/, never
// a front end; the library only through common/library_calls.h.
#ifndef LANFLASH_ACTIONS_H
#define LANFLASH_ACTIONS_H

void updateInterfaceFirmware(void);
void updateHfFirmware(void);
void detectInterfaces(void);
void setMacAndSno(void);

#endif
