// A run of device writes held as one protected section, on any platform.
#include "console.h"
#include "interrupts.h"

void holdProtected(const char *notice) {
    beginProtected(notice);
    holdSection();
}

bool releaseProtected(void) {
    releaseHold();
    return leaveProtected();
}
