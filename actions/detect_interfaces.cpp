// Interface detection: every LAN interface on the network, with its
// settings and versions.
#include "actions.h"
#include "detection_report.h"

#include "../common/library_calls.h"
#include "../platform/console.h"

#include <cstring>

void detectInterfaces(void) {
    // Entries that the library does not fill show zeros, never old stack contents.
    DetectionArrays found;
    memset(&found, 0, sizeof found);
    clearScreen();
    conPrintf("Detecting interfaces...\n");
    int count = library::s_identify(5, found.macs, found.ips, found.netmasks, found.gateways,
                                    found.dnsServers, found.networkNames, found.ports,
                                    found.dhcpFlags, found.serverVersions, found.firmwareVersions);
    printDetectionReport(found, count);
    conPrintf("\n");
    pauseForKey("pause");
}
