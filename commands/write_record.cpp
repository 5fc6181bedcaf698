// What a command that writes into a device records.
#include "write_record.h"
#include "values.h"
#include "versions.h"

#include "../console/console.h"
#include "../platform/file_digest.h"

// Sets the entry's command, operation and tool version and builds the reply's document before
// either check, so that a failure reply already carries those three fields.
int startRecord(WriteRecord &record, const CommonOptions &common, Reply &reply, const char *command,
                const char *operation) {
    record.entry.command = command;
    record.entry.operation = operation;
    record.entry.toolVersion = toolVersion();
    reply.document() = auditJson(record.entry);
    if (!common.logPath.empty()) {
        // The log is opened before the library is asked for its version; when it fails, the
        // library is never called.
        std::string failed = openAudit(common.logPath);
        if (!failed.empty()) return reply.finish(reply.fail(EXIT_USAGE, failed));
        record.logging = true;
    }
    LibraryVersion library = readLibraryVersion();
    if (!library.present)
        return reply.finish(reply.fail(EXIT_NO_LIBRARY,
                                       "the client library gives no version (is vexa_client "
                                       "installed?); nothing was written"));
    record.entry.libraryVersion = library.text;
    // The clock starts only once both checks have passed; endRecord subtracts this from
    // monotonicMs to get durationMs.
    record.startMs = monotonicMs();
    return EXIT_DONE;
}

void recordFirmware(WriteRecord &record, const std::string &path) {
    record.entry.firmwarePath = path;
    char hex[65];
    long long size = -1;
    // When fileSha256 fails, the entry keeps only the path, and its hash and size fields stay as
    // they were.
    if (fileSha256(path.c_str(), hex, &size)) {
        record.entry.firmwareSha256 = hex;
        record.entry.firmwareSize = size;
    }
}

void endRecord(WriteRecord &record, Reply &reply) {
    record.entry.durationMs = monotonicMs() - record.startMs;
    record.entry.time = utcNow();
    if (record.logging) {
        std::string failed = appendAudit(record.entry);
        // A failed log append is only reported through reply.message.
        if (!failed.empty()) reply.message(failed);
    }
    // The document is rebuilt after the duration and time are set, so it carries the same fields
    // as the log line.
    reply.document() = auditJson(record.entry);
    if (stopRequested()) reply.finishInterrupted();
}
