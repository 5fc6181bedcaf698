// Windows: the power request that keeps the system awake, as the system
// answered for it. Private to platform/; the tests read it.
#ifndef LANFLASH_AWAKE_WIN32_H
#define LANFLASH_AWAKE_WIN32_H

// True once PowerCreateRequest has given a request: the system makes them.
bool powerRequestMade(void);

// True from a PowerSetRequest that succeeded to the next PowerClearRequest
// that succeeded.
bool powerRequestSet(void);

#endif
