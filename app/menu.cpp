/*
 * Draws the main menu, polls the keyboard every 100 ms and runs one action per key through
 * dispatchKey, redrawing the menu after each. ESC returns from menuLoop. The service entry <8> is
 * both shown and honoured only while serviceMode is 1. Re-entering the temporary IP here changes
 * the shared tempIp and tempIpSet that the interface update reads, so a refused entry leaves no
 * address stored.
 */
#include "menu.h"

#include "../actions/actions.h"
#include "../common/shared_state.h"
#include "../actions/temp_ip_dialogue.h"
#include "../platform/clock.h"
#include "../platform/console.h"

namespace {

const int KEY_ESC = 27;
const int MENU_POLL_MS = 100;

// Only A to Z are shifted; every other code, -1 included, passes through unchanged.
int lowerCased(int code) { return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code; }

} // namespace

void showMenu(void) {
    clearScreen();
    conPrintf("----------\n");
    conPrintf("---MENU---\n");
    conPrintf("----------\n\n");
    conPrintf("<esc>:\tClose Program\n");
    conPrintf("<u>:\tUpdate Interface-Firmware\n");
    conPrintf("<c>:\tUpdate HF-Firmware\n");
    conPrintf("<i>:\tReenter temp. IP\n");
    if (serviceMode == 1) conPrintf("<8>:\tSet new MAC and SNO\n");
    conPrintf("<d>:\tDetect LAN-Interfaces\n");
}

void enterTempIp(void) {
    // A stored address is gone, whatever the outcome.
    tempIpSet = false;
    tempIpSet = askTempIp();
    if (!tempIpSet) conPrintf("IP to short\nExit");
}

bool dispatchKey(int code) {
    switch (code) {
    case KEY_ESC: return false;
    case 'u': updateInterfaceFirmware(); break;
    case 'c': updateHfFirmware(); break;
    case 'i': enterTempIp(); break;
    case '8':
        if (serviceMode == 1) setMacAndSno();
        break;
    case 'd': detectInterfaces(); break;
    default: break;
    }
    return true;
}

void menuLoop(void) {
    showMenu();
    for (;;) {
        if (keyAvailable()) {
            // A failed read (-1) becomes 255, which has no action.
            int code = lowerCased(readKey()) & 0xFF;
            if (!dispatchKey(code)) return;
            showMenu();
        }
        // The pause runs whether or not a key came, so at most one key is handled per 100 ms
        // cycle.
        sleepMs(MENU_POLL_MS);
    }
}
