// The interface detection's result arrays and the report printed from them.
#ifndef LANFLASH_DETECTION_REPORT_H
#define LANFLASH_DETECTION_REPORT_H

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

// Prints what the detection's result says: the error, the too-many line, or
// the screen with the heading and a block per interface.
void printDetectionReport(const DetectionArrays &found, int count);

#endif
