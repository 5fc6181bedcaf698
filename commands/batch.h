// lanflash batch: the same operations for every interface of a device
// list, one device at a time in the list's order, after one detection.
// Everything is checked before anything is written; a failed device does
// not stop the others (unless stopOnError); the end is a table of every
// device, or one JSON document, on standard output.
#ifndef LANFLASH_BATCH_H
#define LANFLASH_BATCH_H

#include "command.h"

#include <string>

struct BatchOptions {
    std::string list;                      // the device list's path
    bool updateInterface = false;          // --update-interface
    bool updateHf = false;                 // --update-hf
    bool setMac = false;                   // --set-mac
    bool service = false;                  // --service: allows --set-mac
    std::string tempIp;                    // --temp-ip
    std::string firmware = "firmware.bin"; // --firmware
    std::string hfFirmware = "dongle.bin"; // --hf-firmware
    std::string skipVersion;               // --skip-version; empty: none
    bool stopOnError = false;
    bool dryRun = false;
    bool resume = false; // --resume, with the log of --log
};

// Runs the batch with the shared options (--json, --quiet, --log); replies
// and returns its exit status (an ExitStatus), unless an interrupt ends the
// process once the results are out.
int runBatchCommand(const BatchOptions &options, const CommonOptions &common, Reply &reply);

#endif
