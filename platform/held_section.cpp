// A run of device writes held as one protected section, on any platform.
#include "interrupts.h"
#include "stops.h"

void holdProtected(const char *notice) {
    beginProtected(notice);
    holdSection();
}

bool releaseProtected(void) {
    releaseHold();
    return leaveProtected();
}
