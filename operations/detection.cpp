// Interface detection: one s_identify into cleared arrays.
#include "detection.h"

#include "../common/library_calls.h"

#include <cstring>

int runDetection(DetectionArrays &found) {
    // Entries that the library does not fill show zeros, never old contents.
    memset(&found, 0, sizeof found);
    return library::s_identify(5, found.macs, found.ips, found.netmasks, found.gateways,
                               found.dnsServers, found.networkNames, found.ports, found.dhcpFlags,
                               found.serverVersions, found.firmwareVersions);
}
