// When the client library call in progress on the main thread began: the
// main thread runs the protected sections, and the hang watch bounds how
// long one of its calls may go unanswered. Calls on other threads (the
// update's progress monitor, which the update itself leaves after a second)
// do not count. The crash handlers' enterLibrary and leaveLibrary note each
// call. Private to platform/.
#ifndef LANFLASH_LIBRARY_CALL_H
#define LANFLASH_LIBRARY_CALL_H

// The calling thread is the main thread: startCrashHandlers says so, which
// the console's start calls on it.
void markMainThread(void);

// enterLibrary and leaveLibrary call these on every thread.
void noteCallEntered(void);
void noteCallLeft(void);

// monotonicMs() when the main thread's call in progress began; -1 when the
// main thread is in no library call.
long long mainThreadCallSinceMs(void);

#endif
