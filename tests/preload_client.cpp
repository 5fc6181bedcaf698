// Another library with the nine functions, to show that whatever library is
// bound at load time answers the tool.
#include "../client/vexa_client.h"

extern "C" {

const char *e_getDLLversion(void) { return "0.0-preloaded"; }
int e_connectClient(const char *, const char *, void *, void *) { return -1; }
int e_writeDongleUserFlash(const char *) { return -1; }
int e_resetDongle(int) { return -1; }
int e_shutdownClient(void) { return -1; }
int s_updInterface(const char *, const char *, const char *) { return -7; }
int s_updState(int) { return -7; }
int s_identify(int, unsigned char[][6], unsigned char[][4], unsigned char[][4], unsigned char[][4],
               unsigned char[][4], char[][16], int[], char[], char[][6], char[][6]) {
    return 0;
}
int s_setSNOMAC(const char *, const char *, const char *) { return -1; }

} // extern "C"
