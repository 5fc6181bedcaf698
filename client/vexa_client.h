// client/: the only place that names the library; it includes nothing of
// the project.
//
// The device client library: the nine functions that do all traffic with
// LAN interfaces and their HF chips. Bound when the program is loaded.
#ifndef LANFLASH_VEXA_CLIENT_H
#define LANFLASH_VEXA_CLIENT_H

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
