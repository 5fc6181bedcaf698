// The command mode: a second front end beside the menu, for scripts and
// fleets. It runs the same device operations, takes its values from the
// command line and a device list, checks their form before any library call,
// writes data on standard output (text, JSON or CSV) and everything else on
// standard error, and ends with an exit status that means something.
// Commands include actions/ (the detection report), operations/, common/
// and the platform's rooms; nothing includes commands/ but app/main.
//
// This file: the forms of the values a command takes.
#ifndef LANFLASH_COMMAND_VALUES_H
#define LANFLASH_COMMAND_VALUES_H

#include <string>

// Exit statuses of the command mode.
enum ExitStatus {
    EXIT_DONE = 0,          // everything succeeded (or needed nothing)
    EXIT_DEVICE_FAILED = 1, // a device operation failed
    EXIT_USAGE = 2,         // a usage or input error; nothing was written
    EXIT_NO_LIBRARY = 3,    // the client library is missing or gives no version
};

// Each check returns an empty string when the value is good, else one line
// (no line end) that says what is wrong, for standard error.

// An IPv4 address in dotted decimal: four numbers 0..255, no leading zeros
// beyond a lone 0, nothing else.
std::string checkIpv4(const std::string &text);

// A MAC address: six pairs of hex digits joined by '-' or ':' (one kind
// throughout). *canonical receives the form the library takes: upper-case
// pairs joined by '-', "0A-0B-AA-2C-D5-96".
std::string checkMac(const std::string &text, std::string *canonical);

// A port, 1 to 65535, in decimal.
std::string checkPort(const std::string &text);

// A serial number of exactly six printable ASCII characters, none of them a
// blank.
std::string checkSerial(const std::string &text);

// A firmware file that exists, is a regular file, is readable and fits the
// path buffer the library is handed (at most 127 bytes).
std::string checkFirmwareFile(const std::string &path);

#endif
