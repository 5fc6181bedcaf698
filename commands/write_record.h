// What a command that writes into a device records: one audit entry, which
// goes to the log (--log) as one line at the operation's end and is the
// command's JSON document (--json).
#ifndef LANFLASH_WRITE_RECORD_H
#define LANFLASH_WRITE_RECORD_H

#include "audit_log.h"
#include "command.h"

struct WriteRecord {
    AuditEntry entry;
    bool logging = false;
    long long startMs = 0;
};

// Opens the log if one is asked for, then asks the library for its version.
// Returns EXIT_DONE when the write may go ahead, else the exit status after
// the failure has been replied (no log: EXIT_USAGE; no library:
// EXIT_NO_LIBRARY).
int startRecord(WriteRecord &record, const CommonOptions &common, Reply &reply, const char *command,
                const char *operation);

// The firmware file's path, size and SHA-256.
void recordFirmware(WriteRecord &record, const std::string &path);

// At the operation's end, still inside its protected write: the duration,
// the log's line, and the document's fields. When an interrupt is pending
// the process ends by it after the write: the reply goes out now.
void endRecord(WriteRecord &record, Reply &reply);

#endif
