// Interface detection: every LAN interface on the network, with its
// settings and versions.
#include "actions.h"
#include "detection_report.h"

#include "../client/vexa_client.h"
#include "../console/console.h"

#include <cstring>

void detectInterfaces(void) {
    DetectionArrays found;
    memset(found.networkNames, 0, sizeof found.networkNames);
    memset(found.serverVersions, 0, sizeof found.serverVersions);
    memset(found.firmwareVersions, 0, sizeof found.firmwareVersions);
    clearScreen();
    conPrintf("Detecting interfaces...\n");
    int count = s_identify(5, found.macs, found.ips, found.netmasks, found.gateways,
                           found.dnsServers, found.networkNames, found.ports, found.dhcpFlags,
                           found.serverVersions, found.firmwareVersions);
    printDetectionReport(found, count);
    conPrintf("\n");
    pauseForKey("pause");
}
