// The audit log in JSON Lines: one object per device operation.
#include "audit_log.h"
#include "json_text.h"

#include "../platform/append_file.h"

#include <ctime>
#include <fstream>

namespace {

using json = nlohmann::ordered_json;

// The one open log, shared by openAudit, appendAudit and closeAudit; a handle of -1 means none is
// open, and appendAudit refuses to write then.
AppendFile g_log;
// The log's last line was cut (a full disk, a kill in the middle of a
// write): the next entry starts on a line of its own.
bool g_cutLineAtEnd = false;

// Reads only the file's last byte. A missing or empty file counts as ending cleanly, and any last
// byte other than a newline marks a cut line.
bool endsInCutLine(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) return false;
    in.seekg(-1, std::ios::end);
    char last = '\n';
    in.get(last);
    return last != '\n';
}

// An empty text is written as null: nothing known.
json textOrNull(const std::string &text) {
    return text.empty() ? json(nullptr) : json(utf8Text(text.data(), text.size()));
}

} // namespace

// ordered_json keeps the keys in this order. A negative firmware_size becomes null, while command,
// operation, result, ok and duration_ms are always written as they stand.
json auditJson(const AuditEntry &entry) {
    return json{
        {"time", textOrNull(entry.time)},
        {"tool_version", textOrNull(entry.toolVersion)},
        {"library_version", textOrNull(entry.libraryVersion)},
        {"command", entry.command},
        {"operation", entry.operation},
        {"mac", textOrNull(entry.mac)},
        {"ip", textOrNull(entry.ip)},
        {"port", textOrNull(entry.port)},
        {"new_mac", textOrNull(entry.newMac)},
        {"serial_number", textOrNull(entry.serialNumber)},
        {"firmware_path", textOrNull(entry.firmwarePath)},
        {"firmware_size", entry.firmwareSize < 0 ? json(nullptr) : json(entry.firmwareSize)},
        {"firmware_sha256", textOrNull(entry.firmwareSha256)},
        {"version_before", textOrNull(entry.versionBefore)},
        {"version_after", textOrNull(entry.versionAfter)},
        {"result", entry.result},
        {"result_text", textOrNull(entry.resultText)},
        {"ok", entry.ok},
        {"duration_ms", entry.durationMs},
    };
}

namespace {

std::string textOf(const json &object, const char *key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

long long numberOf(const json &object, const char *key, long long otherwise) {
    auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<long long>()
                                                               : otherwise;
}

// The reverse of auditJson, tolerant of missing or wrongly typed fields: texts fall back to empty,
// firmware_size to -1, result and duration_ms to 0, and ok to false. A null written for an empty
// text reads back as empty.
AuditEntry fromJson(const json &object) {
    AuditEntry entry;
    entry.time = textOf(object, "time");
    entry.toolVersion = textOf(object, "tool_version");
    entry.libraryVersion = textOf(object, "library_version");
    entry.command = textOf(object, "command");
    entry.operation = textOf(object, "operation");
    entry.mac = textOf(object, "mac");
    entry.ip = textOf(object, "ip");
    entry.port = textOf(object, "port");
    entry.newMac = textOf(object, "new_mac");
    entry.serialNumber = textOf(object, "serial_number");
    entry.firmwarePath = textOf(object, "firmware_path");
    entry.firmwareSize = numberOf(object, "firmware_size", -1);
    entry.firmwareSha256 = textOf(object, "firmware_sha256");
    entry.versionBefore = textOf(object, "version_before");
    entry.versionAfter = textOf(object, "version_after");
    entry.result = (int)numberOf(object, "result", 0);
    entry.resultText = textOf(object, "result_text");
    auto ok = object.find("ok");
    entry.ok = ok != object.end() && ok->is_boolean() && ok->get<bool>();
    entry.durationMs = numberOf(object, "duration_ms", 0);
    return entry;
}

} // namespace

std::string utcNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    // The formatted time is 20 characters, so the 32-byte buffer always holds it.
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Closes any earlier log first, so that only one is ever open. The cut-line check looks at the
// file as it stood when it was opened.
std::string openAudit(const std::string &path) {
    closeAudit();
    char why[256];
    if (!openAppendFile(path.c_str(), &g_log, why, sizeof why))
        return "the log " + path + " cannot be opened: " + why;
    g_cutLineAtEnd = endsInCutLine(path);
    return "";
}

std::string appendAudit(AuditEntry entry) {
    if (g_log.handle == -1) return "no log is open";
    if (entry.time.empty()) entry.time = utcNow();
    // After a cut line, the new entry is prefixed with a newline. For example, a kill that leaves
    // '{"time"' makes the next entry start on a line of its own instead of joining that fragment.
    const std::string line = (g_cutLineAtEnd ? "\n" : "") + jsonLine(auditJson(entry)) + "\n";
    char why[256];
    // A failed write may have left part of the line.
    g_cutLineAtEnd = !appendWhole(&g_log, line.data(), line.size(), why, sizeof why);
    if (g_cutLineAtEnd) return std::string("the log cannot be written: ") + why;
    return "";
}

void closeAudit() { closeAppendFile(&g_log); }

// Each line is parsed without exceptions, and anything that is not a JSON object is dropped, blank
// lines included. A missing file yields no lines.
std::vector<AuditEntry> readAudit(const std::string &path) {
    std::vector<AuditEntry> entries;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        json object = json::parse(line, nullptr, false);
        if (object.is_object()) entries.push_back(fromJson(object));
    }
    return entries;
}

bool doneBefore(const std::vector<AuditEntry> &log, const std::string &mac,
                const std::string &operation, const std::string &firmwareSha256) {
    // Walks from the newest entry back, so only the latest matching attempt counts: a success
    // followed by a failure gives false. The match is exact, so an empty SHA-256 matches only
    // entries that recorded none.
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry)
        if (entry->mac == mac && entry->operation == operation &&
            entry->firmwareSha256 == firmwareSha256)
            return entry->ok;
    return false;
}
