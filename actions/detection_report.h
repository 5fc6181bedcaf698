// The interface detection's result arrays and the report printed from them.
#ifndef LANFLASH_DETECTION_REPORT_H
#define LANFLASH_DETECTION_REPORT_H

#include "../operations/detection.h"

// Prints what the detection's result says: the error, the too-many line, or
// the screen with the heading and a block per interface.
void printDetectionReport(const DetectionArrays &found, int count);

#endif
