// The audit log: one JSON line per device operation, appended at its end
// with one write and flushed to the disk, so that a kill at any moment
// leaves whole lines only and an existing log is never rewritten.
#ifndef LANFLASH_AUDIT_LOG_H
#define LANFLASH_AUDIT_LOG_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct AuditEntry {
    std::string time; // UTC, ISO 8601 ("2026-12-13T03:19:49Z"); filled in by appendAudit when empty
    std::string toolVersion;
    std::string libraryVersion;
    std::string command;   // "update", "hf", "set-mac", "batch"
    std::string operation; // "update-interface", "update-hf", "set-mac"
    std::string mac;       // canonical form
    std::string ip;
    std::string port;         // hf: the interface's port
    std::string newMac;       // set-mac: the MAC written, canonical form
    std::string serialNumber; // set-mac: the serial number written
    std::string firmwarePath;
    long long firmwareSize = -1; // -1: none
    std::string firmwareSha256;  // lower-case hex, empty: none
    std::string versionBefore;
    std::string versionAfter;
    int result = 0; // the library's result code
    std::string resultText;
    bool ok = false;
    long long durationMs = 0;
};

// The entry as the log's line holds it (and a write command's --json
// document): texts as well-formed UTF-8, nothing known as null.
nlohmann::ordered_json auditJson(const AuditEntry &entry);

// The time now, UTC, as the log writes it ("2026-12-13T03:19:49Z").
std::string utcNow();

// Opens path for appending (created 0644 if missing). Empty string when it
// worked, else one line for standard error.
std::string openAudit(const std::string &path);

// Appends one entry as one line with one write, then flushes it to the
// disk. Empty string when it worked.
std::string appendAudit(AuditEntry entry);

void closeAudit();

// The entries of an existing log, in order; lines that do not parse (a
// line cut by a kill) are passed over. Empty when the file does not exist.
std::vector<AuditEntry> readAudit(const std::string &path);

// True when the latest entry in log for mac and operation with this
// firmware SHA-256 succeeded: --resume skips that device.
bool doneBefore(const std::vector<AuditEntry> &log, const std::string &mac,
                const std::string &operation, const std::string &firmwareSha256);

#endif
