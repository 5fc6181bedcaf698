// The main menu: one key, one action, then the menu again.
#ifndef LANFLASH_MENU_H
#define LANFLASH_MENU_H

void showMenu(void);
void menuLoop(void);
void enterTempIp(void);

// Runs what a key code (lower-cased, 8-bit) stands for. Returns false for
// ESC, which leaves the menu.
bool dispatchKey(int code);

#endif
