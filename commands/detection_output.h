// A detection's result as a command writes it: the report as text, one JSON
// document, or CSV. In JSON and CSV addresses are dotted text
// ("192.168.1.10"), MAC addresses take the form the commands take
// ("00-0A-1B-2C-3D-4E"), the port is a number; device texts are read up to
// their NUL or their entry's end and carried as well-formed UTF-8 (each
// byte of no well-formed sequence as U+FFFD).
#ifndef LANFLASH_DETECTION_OUTPUT_H
#define LANFLASH_DETECTION_OUTPUT_H

#include "../operations/detection.h"

#include <nlohmann/json.hpp>

#include <string>

// The names of the ten fields, in the library's order: JSON keys and the
// CSV header.
extern const char *const DETECTION_FIELDS[10];

std::string macText(const unsigned char mac[6]);
std::string addressText(const unsigned char address[4]);

// Each takes the entries 0 to count - 1; count must be 0 to MAX_INTERFACES.

// An array with one object per interface.
nlohmann::ordered_json detectionJson(const DetectionArrays &found, int count);

// RFC 4180: a header row, then one row per interface, each ended by CR LF.
// Control characters in device texts show as '?', as in the report.
std::string detectionCsv(const DetectionArrays &found, int count);

// The report as the menu shows it, without clearing the screen.
std::string detectionText(const DetectionArrays &found, int count);

// The firmware version of the interface with the MAC address mac (the
// commands' form) among the count found; empty when it is not among them.
std::string firmwareVersionOf(const DetectionArrays &found, int count, const std::string &mac);

#endif
