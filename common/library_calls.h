// The nine client library functions as the tool calls them: each call is
// recorded as the calling thread's call in progress while it runs, so that
// a crash inside the library can say where it happened. The menu and the
// actions call the library only through these.
#ifndef LANFLASH_LIBRARY_CALLS_H
#define LANFLASH_LIBRARY_CALLS_H

namespace library {

const char *e_getDLLversion(void);
int e_connectClient(const char *host, const char *port, void *area152, void *area8);
int e_writeDongleUserFlash(const char *path);
int e_resetDongle(int mode);
int e_shutdownClient(void);
int s_updInterface(const char *mac, const char *ip, const char *firmwarePath);
int s_updState(int request);
int s_identify(int mode, unsigned char macs[][6], unsigned char ips[][4], unsigned char netmasks[][4],
               unsigned char gateways[][4], unsigned char dnsServers[][4], char networkNames[][16],
               int ports[], char dhcpFlags[], char serverVersions[][6], char firmwareVersions[][6]);
int s_setSNOMAC(const char *currentMac, const char *newMac, const char *serialNumber);

} // namespace library

#endif
