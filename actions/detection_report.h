// The interface detection's result arrays and the report printed from them.
#ifndef LANFLASH_DETECTION_REPORT_H
#define LANFLASH_DETECTION_REPORT_H

#include "../operations/detection.h"

// The room one interface's block takes at most, its NUL included.
const int DETECTION_BLOCK_SIZE = 512;

// The block of entry i as the report shows it: number, MAC, addresses,
// texts made harmless, each text bounded by its entry.
void formatDetectionBlock(const DetectionArrays &found, int i, char block[DETECTION_BLOCK_SIZE]);

// Prints what the detection's result says: the error, the too-many line, or
// the screen with the heading and a block per interface.
void printDetectionReport(const DetectionArrays &found, int count);

#endif
