// The device list reader for any bytes: it never reads out of bounds, and
// what it gives is either one line that names the list, or devices with
// canonical MAC addresses, each listed once, in the order of their lines.
#include "../commands/device_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) abort();
}

bool canonicalMac(const std::string &mac) {
    if (mac.size() != 17) return false;
    for (size_t i = 0; i < mac.size(); i++) {
        char c = mac[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i % 3 == 2 ? c != '-' : !hex) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    DeviceList list;
    std::string wrong = parseDeviceList("list.csv", text, &list);
    if (!wrong.empty()) {
        check(wrong.compare(0, 9, "list.csv:") == 0);
        check(wrong.find('\n') == std::string::npos);
        return 0;
    }
    check(!list.devices.empty());
    std::set<std::string> macs, newMacs;
    int line = 0;
    for (const ListedDevice &d : list.devices) {
        check(d.line > line);
        line = d.line;
        check(canonicalMac(d.mac) && macs.insert(d.mac).second);
        check(d.newMac.empty() || (canonicalMac(d.newMac) && newMacs.insert(d.newMac).second));
        check(d.serial.empty() || d.serial.size() == 6);
        check(d.firmware.size() <= 127 && d.hfFirmware.size() <= 127);
    }
    for (const std::string &warning : list.warnings) check(warning.find('\n') == std::string::npos);
    return 0;
}
