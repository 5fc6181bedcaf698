// The clock: sleeping, a clock that only moves forward, and fine timing for
// the interface update's 10 ms progress cycle.
#ifndef LANFLASH_CLOCK_H
#define LANFLASH_CLOCK_H

// Sleeps the calling thread.
void sleepMs(int milliseconds);

// A clock in milliseconds that only moves forward.
long long monotonicMs(void);

// Between these, sleeps of a few milliseconds last what they ask for: the
// Windows timer ticks every 15.6 ms unless asked for more, which would
// stretch the interface update's 10 ms progress cycle.
void beginFineTiming(void);
void endFineTiming(void);

#endif
