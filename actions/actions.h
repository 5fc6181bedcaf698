// The dialogues: the four device actions the menu starts, and the question
// for the temporary IP. Each asks on the console, hands the answers to its
// device operation, tells the outcome and waits where the tool waits.
// Dialogues include operations/, common/ and the console, never a front end.
#ifndef LANFLASH_ACTIONS_H
#define LANFLASH_ACTIONS_H

void updateInterfaceFirmware(void);
void updateHfFirmware(void);
void detectInterfaces(void);
void setMacAndSno(void);

#endif
