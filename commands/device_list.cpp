// The device list: its header, its rows and their values, checked whole
// before a batch writes anything.
#include "device_list.h"

#include "csv_records.h"
#include "values.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// The longest firmware path the library is handed.
const size_t MAX_PATH_TEXT = 127;

// COLUMN_NAMES follows this order, and readOverrides names the path column as FIRMWARE + p, so
// HF_FIRMWARE must stay right after FIRMWARE.
enum Column { MAC, FIRMWARE, HF_FIRMWARE, NEW_MAC, SERIAL, COLUMN_COUNT };
const char *const COLUMN_NAMES[COLUMN_COUNT] = {"mac", "firmware", "hf_firmware", "new_mac",
                                                "serial"};
const char *const KNOWN_COLUMNS = "mac, firmware, hf_firmware, new_mac, serial";

std::string lowered(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return out;
}

// A header's field as a message shows it: control characters as '?'.
std::string shownName(const std::string &name) {
    // Cut to 40 bytes so a long field keeps the warning short.
    std::string out = name.substr(0, 40);
    for (char &c : out)
        if ((unsigned char)c < 0x20 || c == 0x7F) c = '?';
    return out;
}

// A header field names a column whatever the case of its ASCII letters, so "MAC" and "Mac" both
// find mac; any other text gives -1.
int columnNamed(const std::string &name) {
    for (int c = 0; c < COLUMN_COUNT; c++)
        if (lowered(name) == COLUMN_NAMES[c]) return c;
    return -1;
}

// One parse's state: width is the header's field count, or 0 for a list of bare MAC addresses; the
// two maps hold each canonical MAC with the first line that had it, one map per column.
struct Reading {
    const std::string &name;
    DeviceList *list;
    int index[COLUMN_COUNT]; // the field of each column; -1: none
    size_t width;            // fields the header names; 0: no header
    bool firstRow;           // the row read is the list's first record
    std::unordered_map<std::string, int> macLines, newMacLines;

    std::string at(int line, const std::string &what) const {
        return name + ":" + std::to_string(line) + ": " + what;
    }
};

// The first record is a header when any of its fields names a column; a header of unknown names
// only, like address,file, is read as a data row and fails there.
bool namesAColumn(const CsvRecord &first) {
    for (const std::string &field : first.fields)
        if (columnNamed(field) >= 0) return true;
    return false;
}

std::string readHeader(Reading &r, const CsvRecord &header) {
    for (int &i : r.index) i = -1;
    // width counts every header field, unknown ones too, so rows may fill the columns that are not
    // used.
    r.width = header.fields.size();
    for (size_t f = 0; f < header.fields.size(); f++) {
        int c = columnNamed(header.fields[f]);
        // An unknown column only warns; a column named twice stops the parse.
        if (c < 0) {
            r.list->warnings.push_back(
                r.at(header.line, "column \"" + shownName(header.fields[f]) +
                                      "\" is not used (the columns: " + KNOWN_COLUMNS + ")"));
        } else if (r.index[c] >= 0) {
            return r.at(header.line,
                        std::string("column \"") + COLUMN_NAMES[c] + "\" is named twice");
        } else {
            r.index[c] = (int)f;
        }
    }
    if (r.index[MAC] < 0)
        return r.at(header.line, std::string("no \"mac\" column in the header (the columns: ") +
                                     KNOWN_COLUMNS + ")");
    return "";
}

std::string fieldOf(const Reading &r, const CsvRecord &row, Column c) {
    // A row shorter than the header gives empty text for its missing fields.
    int i = r.index[c];
    return i >= 0 && (size_t)i < row.fields.size() ? row.fields[i] : "";
}

bool allEmpty(const CsvRecord &row, size_t from) {
    for (size_t f = from; f < row.fields.size(); f++)
        if (!row.fields[f].empty()) return false;
    return true;
}

std::string checkPathText(const std::string &path) {
    if (path.size() > MAX_PATH_TEXT) return "is longer than 127 characters";
    for (char c : path)
        if ((unsigned char)c < 0x20) return "holds a control character";
    return "";
}

// A MAC that no other row has in the same column, by its canonical form.
std::string uniqueMac(Reading &r, const CsvRecord &row, const std::string &text,
                      std::unordered_map<std::string, int> &seen, const char *column,
                      std::string *canonical) {
    // checkMac yields the canonical form, so two spellings of one address count as the same;
    // emplace keeps the first line, which the message names.
    std::string wrong = checkMac(text, canonical);
    if (!wrong.empty()) return r.at(row.line, std::string(column) + ": " + wrong);
    auto added = seen.emplace(*canonical, row.line);
    if (!added.second)
        return r.at(row.line, std::string(column) + ": " + *canonical +
                                  " is listed twice (also on line " +
                                  std::to_string(added.first->second) + ")");
    return "";
}

std::string readOverrides(Reading &r, const CsvRecord &row, ListedDevice &device) {
    device.firmware = fieldOf(r, row, FIRMWARE);
    device.hfFirmware = fieldOf(r, row, HF_FIRMWARE);
    const std::string *paths[2] = {&device.firmware, &device.hfFirmware};
    for (int p = 0; p < 2; p++) {
        // Both paths are checked, empty ones too, which pass; COLUMN_NAMES[FIRMWARE + p] names the
        // column in the message.
        std::string wrong = checkPathText(*paths[p]);
        if (!wrong.empty())
            return r.at(row.line, std::string(COLUMN_NAMES[FIRMWARE + p]) + ": the path " + wrong);
    }
    std::string newMac = fieldOf(r, row, NEW_MAC);
    // new_mac has its own map, so a new address may equal some row's mac but not another row's
    // new_mac.
    if (!newMac.empty()) {
        std::string wrong = uniqueMac(r, row, newMac, r.newMacLines, "new_mac", &device.newMac);
        if (!wrong.empty()) return wrong;
    }
    device.serial = fieldOf(r, row, SERIAL);
    if (!device.serial.empty()) {
        std::string wrong = checkSerial(device.serial);
        if (!wrong.empty()) return r.at(row.line, "serial: " + wrong);
    }
    return "";
}

std::string readRow(Reading &r, const CsvRecord &row) {
    // A row such as ",,," is passed over, not read as a device.
    if (allEmpty(row, 0)) return ""; // a row of separators only
    // Without a header only the first field may hold text, so "00-0A-1B-2C-3D-4E," passes; with a
    // header, no field past its width may hold text.
    if (r.width == 0 ? !allEmpty(row, 1) : !allEmpty(row, r.width))
        return r.at(row.line, r.width == 0
                                  ? "one MAC address a line (a list with more columns needs a "
                                    "header row that names them, \"mac\" among them)"
                                  : "more fields than the header names");
    ListedDevice device;
    device.line = row.line;
    std::string mac = r.width == 0 ? row.fields[0] : fieldOf(r, row, MAC);
    std::string wrong = uniqueMac(r, row, mac, r.macLines, "mac", &device.mac);
    // A first line that is no MAC address may be a header that lacks its column.
    if (!wrong.empty() && r.firstRow) return wrong + "; a header row needs a \"mac\" column";
    if (!wrong.empty()) return wrong;
    // Overrides are read only in a list with a header.
    if (r.width > 0) {
        wrong = readOverrides(r, row, device);
        if (!wrong.empty()) return wrong;
    }
    r.list->devices.push_back(device);
    return "";
}

} // namespace

std::string parseDeviceList(const std::string &name, const std::string &text, DeviceList *list) {
    // list is cleared first; after an error it keeps the devices and warnings read before that
    // error, so a caller goes by the returned text.
    list->devices.clear();
    list->warnings.clear();
    Reading r{name, list, {-1, -1, -1, -1, -1}, 0, false, {}, {}};
    unsigned char byte = 0;
    if (int line = firstBinaryLine(text, &byte)) {
        char shown[8];
        snprintf(shown, sizeof shown, "0x%02X", byte);
        return r.at(line, std::string("not a text file (it holds the byte ") + shown + ")");
    }
    std::vector<CsvRecord> records;
    int errorLine = 0;
    // The separator is chosen once, for the whole text, from its first record.
    std::string wrong = splitCsv(text, csvSeparator(text), &records, &errorLine);
    if (!wrong.empty()) return r.at(errorLine, wrong);
    size_t first = 0;
    if (!records.empty() && namesAColumn(records[0])) {
        wrong = readHeader(r, records[0]);
        if (!wrong.empty()) return wrong;
        first = 1;
    }
    for (size_t i = first; i < records.size(); i++) {
        // firstRow can be true only when there is no header, since a header makes the loop start
        // at 1.
        r.firstRow = i == 0;
        wrong = readRow(r, records[i]);
        if (!wrong.empty()) return wrong;
    }
    if (list->devices.empty())
        return name + ": no devices in the list (one MAC address a line, or a CSV file with a "
                      "\"mac\" column)";
    return "";
}

std::string readDeviceList(const std::string &path, DeviceList *list) {
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr) return path + ": cannot be read: " + strerror(errno);
    std::string text;
    char chunk[65536];
    size_t got;
    // Reading stops as soon as the text passes MAX_LIST_BYTES, so a huge file is never read whole.
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
        if ((long long)text.size() > MAX_LIST_BYTES) {
            fclose(file);
            return path + ": larger than 16 MiB; no device list is that long";
        }
    }
    bool failed = ferror(file) != 0;
    // errno is taken before fclose, which may change it.
    int error = errno;
    fclose(file);
    if (failed) return path + ": cannot be read: " + strerror(error);
    return parseDeviceList(path, text, list);
}
