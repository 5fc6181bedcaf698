// One device of a batch, written: its operations in order through the
// device operations, the detection after an interface update that reads
// the new version back, one audit log entry per operation, and messages
// and progress on standard error.
#ifndef LANFLASH_BATCH_DEVICE_H
#define LANFLASH_BATCH_DEVICE_H

#include "batch_plan.h"
#include "reply.h"

#include <string>

struct BatchRunContext {
    Reply *reply = nullptr; // for messages
    std::string tempIp;
    std::string toolVersion;
    std::string libraryVersion;
    bool logging = false;   // an audit log is open
    bool quiet = false;     // no messages, no progress
    bool terminal = false;  // standard error is a terminal: progress drawn in place
    std::string logProblem; // the first entry that could not be written
    int position = 0;       // the device's place in the list, from 1
    int total = 0;
    const char *notice = nullptr; // the held run's notice; null: no run is held
};

// Runs the operations device still needs, in order: a failed one ends the
// device, and so does an interrupt before the next one. Then settles the
// device's result; a device that an interrupt came before is not started.
void runDevice(DeviceRun &device, BatchRunContext &context);

#endif
