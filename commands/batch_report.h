// The end of a batch on standard output: a table of every device and a
// summary line, a dry run's plan, or the same as one JSON document.
#ifndef LANFLASH_BATCH_REPORT_H
#define LANFLASH_BATCH_REPORT_H

#include "batch_plan.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// "N updated, N failed, N skipped, N not found", and ", N not started"
// when there are such.
std::string summaryLine(const BatchCounts &counts);

// The table: MAC, IP, old -> new version, result, time, and what went
// wrong; then the summary line.
std::string resultTable(const std::vector<DeviceRun> &devices);

// A dry run: every file with its size and SHA-256, then for each device
// its IP, its version and what would be written.
std::string planText(const std::vector<DeviceRun> &devices, const std::vector<FirmwareFile> &files);

struct BatchReport {
    std::string list; // the list's path
    bool dryRun = false;
    bool ops[OPERATION_COUNT] = {false, false, false};
};

// The whole end as the fields of the command's JSON document.
void fillBatchDocument(nlohmann::ordered_json &document, const BatchReport &report,
                       const std::vector<DeviceRun> &devices,
                       const std::vector<FirmwareFile> &files);

#endif
