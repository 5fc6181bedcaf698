// The detection report: one block per interface found.
#include "detection_report.h"

#include "../common/harmless_text.h"
#include "../console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The block's bound, taken from the header, so that append, formatDetectionBlock and the caller's
// buffer all agree on 512 bytes.
const int BLOCK_SIZE = DETECTION_BLOCK_SIZE;

void append(char *out, int *used, const char *format, ...) LANFLASH_PRINTF_FORMAT(3, 4);

// Writes at out plus *used and moves *used on, but never past BLOCK_SIZE - 1, so the block always
// ends in its NUL. vsnprintf returns the untruncated length, so a cut write is clamped: with used
// 500 and n 30, 11 characters fit and used becomes 511. After that, each later call returns at
// once.
void append(char *out, int *used, const char *format, ...) {
    if (*used >= BLOCK_SIZE - 1) return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out + *used, (size_t)(BLOCK_SIZE - *used), format, args);
    va_end(args);
    if (n > 0) *used = *used + n < BLOCK_SIZE - 1 ? *used + n : BLOCK_SIZE - 1;
}

// A text entry up to its size, also when the library left out the NUL.
// Device texts come from the network: they never send control sequences
// to the operator's terminal.
void appendText(char *out, int *used, const char *entry, int entrySize) {
    // Room for the longest entry, a 16-byte network name, plus its NUL.
    char text[17];
    harmlessText(entry, entrySize, text, sizeof text);
    append(out, used, "%s", text);
}

void appendAddress(char *out, int *used, const char *label, const unsigned char bytes[4]) {
    append(out, used, "%s", label);
    for (int k = 0; k < 4; k++) append(out, used, "%d.", bytes[k]);
}

} // namespace

// The block starts empty and every field goes through the bounded append. The caller keeps i
// within 0 to count - 1.
void formatDetectionBlock(const DetectionArrays &found, int i, char block[DETECTION_BLOCK_SIZE]) {
    int used = 0;
    block[0] = '\0';
    append(block, &used, "Device No: #%i------\n\n", i);
    append(block, &used, "MAC: ");
    // Each MAC byte is two upper-case hex digits and a colon, the last one included.
    for (int k = 0; k < 6; k++) append(block, &used, "%02X:", found.macs[i][k]);
    appendAddress(block, &used, "\nIP: ", found.ips[i]);
    appendAddress(block, &used, "\nNetmask: ", found.netmasks[i]);
    appendAddress(block, &used, "\nGateway: ", found.gateways[i]);
    appendAddress(block, &used, "\nDNS: ", found.dnsServers[i]);
    append(block, &used, "\nNetworkname: ");
    appendText(block, &used, found.networkNames[i], 16);
    append(block, &used, "\nPort-No: %d\n", found.ports[i]);
    append(block, &used, "DHCP-Client: %c\n", harmlessChar(found.dhcpFlags[i]));
    append(block, &used, "Server-Version: ");
    appendText(block, &used, found.serverVersions[i], 6);
    append(block, &used, "\nFirmware-Version: ");
    appendText(block, &used, found.firmwareVersions[i], 6);
    append(block, &used, "\n");
}

void printDetectionReport(const DetectionArrays &found, int count) {
    // A negative count is the detection's error code, printed as it is, with no report.
    if (count < 0) {
        conPrintf("Errorcode %i\n", count);
        return;
    }
    // The menu refuses an oversized count outright and lists no interface at all.
    if (count > MAX_INTERFACES) {
        conPrintf("Number of Interfaces on network to high\n");
        return;
    }
    clearScreen();
    conPrintf("---\nDetected %i LAN-Interfaces\n---\n", count);
    for (int i = 0; i < count; i++) {
        char block[DETECTION_BLOCK_SIZE];
        formatDetectionBlock(found, i, block);
        conPrintf("%s", block);
    }
}
