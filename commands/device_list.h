// The device list of a batch: which interfaces, by MAC address, and for
// each the values that take the command line's place. Either a CSV file
// (RFC 4180) whose header row names a "mac" column, or one MAC address a
// line without a header. Line ends CR LF or LF, a UTF-8 byte order mark,
// blank lines and lines that start with '#' are all taken.
#ifndef LANFLASH_DEVICE_LIST_H
#define LANFLASH_DEVICE_LIST_H

#include <string>
#include <vector>

// The largest list file read.
const long long MAX_LIST_BYTES = 16LL * 1024 * 1024;

struct ListedDevice {
    int line = 0;           // the line its row starts on, from 1
    std::string mac;        // canonical: "0A-0B-AA-2C-D5-96"
    std::string firmware;   // the row's interface firmware; empty: the command line's
    std::string hfFirmware; // the row's HF chip firmware; empty: the command line's
    std::string newMac;     // canonical; empty: none given
    std::string serial;     // empty: none given
};

struct DeviceList {
    std::vector<ListedDevice> devices; // in the list's order
    std::vector<std::string> warnings; // one line each, for standard error
};

// Reads a list from text, called name in messages. Empty string when the
// list is good, else one line (no line end): "name:line: what is wrong",
// or "name: what is wrong" for the whole file.
std::string parseDeviceList(const std::string &name, const std::string &text, DeviceList *list);

// Reads the file at path (at most MAX_LIST_BYTES) and parses it; the same
// messages, and one for a file that cannot be read.
std::string readDeviceList(const std::string &path, DeviceList *list);

#endif
