// Interface detection: every LAN interface on the network, with its
// settings and versions, in the library's ten parallel arrays.
#ifndef LANFLASH_DETECTION_H
#define LANFLASH_DETECTION_H

#include "../common/shared_state.h"

// Entry i of each array describes the i-th interface found.
struct DetectionArrays {
    unsigned char macs[MAX_INTERFACES][6];
    unsigned char ips[MAX_INTERFACES][4];
    unsigned char netmasks[MAX_INTERFACES][4];
    unsigned char gateways[MAX_INTERFACES][4];
    unsigned char dnsServers[MAX_INTERFACES][4];
    char networkNames[MAX_INTERFACES][16];
    int ports[MAX_INTERFACES];
    char dhcpFlags[MAX_INTERFACES];
    char serverVersions[MAX_INTERFACES][6];
    char firmwareVersions[MAX_INTERFACES][6];
};

// One detection into found, cleared first: entries that the library does
// not fill hold zeros. Returns the library's result: the number of
// interfaces found, or a negative error code. A count above MAX_INTERFACES
// says more were found than the arrays hold.
int runDetection(DetectionArrays &found);

#endif
