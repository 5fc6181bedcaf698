// Interface detection: the report of every LAN interface on the network.
#include "actions.h"
#include "detection_report.h"

#include "../platform/console.h"
#include "../operations/detection.h"

void detectInterfaces(void) {
    DetectionArrays found;
    clearScreen();
    conPrintf("Detecting interfaces...\n");
    int count = runDetection(found);
    printDetectionReport(found, count);
    conPrintf("\n");
    pauseForKey("pause");
}
