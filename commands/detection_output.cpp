// A detection's result as text, JSON or CSV.
#include "detection_output.h"
#include "json_text.h"

#include "../actions/detection_report.h"
#include "../common/harmless_text.h"

#include <cstdio>

using json = nlohmann::ordered_json;

// The order here is the order of the ten values in detectionJson and in each CSV row; a field
// added or moved must change all three places alike.
const char *const DETECTION_FIELDS[10] = {
    "mac",          "ip",   "netmask", "gateway",        "dns",
    "network_name", "port", "dhcp",    "server_version", "firmware_version",
};

namespace {

// Clamps count to 0 to MAX_INTERFACES, so a negative count lists nothing.
int bounded(int count) { return count < 0 ? 0 : count > MAX_INTERFACES ? MAX_INTERFACES : count; }

// A device text for CSV: well-formed UTF-8, then harmless like the report.
std::string csvText(const char *entry, size_t entrySize) {
    std::string text = entryText(entry, entrySize);
    // out has one byte more than the text; harmlessText returns the length it wrote, and out is
    // cut to that.
    std::string out(text.size() + 1, '\0');
    int length = harmlessText(text.data(), (int)text.size(), &out[0], (int)out.size());
    out.resize((size_t)length);
    return out;
}

// A field quoted where RFC 4180 asks for it, its quotes doubled.
std::string csvField(const std::string &text) {
    // Quoting is needed only for a comma, quote, CR or LF, since detectionCsv always separates
    // with commas; a"b becomes "a""b", and a semicolon stays bare.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

std::string macText(const unsigned char mac[6]) {
    // 17 characters and the terminating NUL; each byte is two upper-case hex digits.
    char text[18];
    snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
    return text;
}

std::string addressText(const unsigned char address[4]) {
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return text;
}

json detectionJson(const DetectionArrays &found, int count) {
    json interfaces = json::array();
    for (int i = 0; i < bounded(count); i++) {
        const char *const *field = DETECTION_FIELDS;
        // Device texts go through entryText only, not harmlessText as in CSV; the port stays a
        // number, and the DHCP flag is its one byte as text.
        interfaces.push_back(json{
            {field[0], macText(found.macs[i])},
            {field[1], addressText(found.ips[i])},
            {field[2], addressText(found.netmasks[i])},
            {field[3], addressText(found.gateways[i])},
            {field[4], addressText(found.dnsServers[i])},
            {field[5], entryText(found.networkNames[i], sizeof found.networkNames[i])},
            {field[6], found.ports[i]},
            {field[7], entryText(&found.dhcpFlags[i], 1)},
            {field[8], entryText(found.serverVersions[i], sizeof found.serverVersions[i])},
            {field[9], entryText(found.firmwareVersions[i], sizeof found.firmwareVersions[i])},
        });
    }
    return interfaces;
}

std::string detectionCsv(const DetectionArrays &found, int count) {
    std::string out;
    for (int k = 0; k < 10; k++) out += std::string(k ? "," : "") + DETECTION_FIELDS[k];
    out += "\r\n";
    for (int i = 0; i < bounded(count); i++) {
        const std::string row[10] = {
            macText(found.macs[i]),
            addressText(found.ips[i]),
            addressText(found.netmasks[i]),
            addressText(found.gateways[i]),
            addressText(found.dnsServers[i]),
            csvText(found.networkNames[i], sizeof found.networkNames[i]),
            std::to_string(found.ports[i]),
            csvText(&found.dhcpFlags[i], 1),
            csvText(found.serverVersions[i], sizeof found.serverVersions[i]),
            csvText(found.firmwareVersions[i], sizeof found.firmwareVersions[i]),
        };
        for (int k = 0; k < 10; k++) out += (k ? "," : "") + csvField(row[k]);
        out += "\r\n";
    }
    return out;
}

std::string detectionText(const DetectionArrays &found, int count) {
    std::string out = "---\nDetected " + std::to_string(bounded(count)) + " LAN-Interfaces\n---\n";
    for (int i = 0; i < bounded(count); i++) {
        // formatDetectionBlock fills one interface's block of the report into this buffer.
        char block[DETECTION_BLOCK_SIZE];
        formatDetectionBlock(found, i, block);
        out += block;
    }
    return out;
}

std::string firmwareVersionOf(const DetectionArrays &found, int count, const std::string &mac) {
    // mac must match macText's form exactly, upper-case and with hyphens; the first interface with
    // that address wins.
    for (int i = 0; i < bounded(count); i++)
        if (macText(found.macs[i]) == mac)
            return entryText(found.firmwareVersions[i], sizeof found.firmwareVersions[i]);
    return "";
}
