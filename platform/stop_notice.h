// The notice of a protected section, and what the console's waits take
// from the stops. Private to platform/.
#ifndef LANFLASH_STOP_NOTICE_H
#define LANFLASH_STOP_NOTICE_H

// The notice that beginProtected was given; a chooser set before goes.
void setStopNotice(const char *notice);

// The notice of the current section, once, on a line of its own. Whoever
// comes second waits until it is out.
void showStopNotice(void);

// POSIX: a descriptor that becomes readable once a stop is recorded and
// stays so, so that every wait that polls it ends from then on; -1 when
// there is none.
int stopLatchFd(void);

#endif
