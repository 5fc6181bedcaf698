#include "menu.h"

void showMenu(void) {}

// The menu lands with the device actions; until then start-up ends here.
void menuLoop(void) {}

void enterTempIp(void) {}

bool dispatchKey(int code) { return code != 27; }
