// The HF chip firmware update over a connection to its interface: connect,
// write, reset, close. Nothing new starts after an interrupt, and a
// connection that was opened is always closed.
#ifndef LANFLASH_HF_CHIP_UPDATE_H
#define LANFLASH_HF_CHIP_UPDATE_H

// What a front end shows on the way; any may be null. All run on the
// calling thread, inside the protected write.
struct HfWatch {
    void *context;
    // e_connectClient's result; any but 0 ends the operation here.
    void (*connected)(void *context, int result);
    // Just before the write starts.
    void (*flashing)(void *context);
    // The write's result: failed when it was -1; otherwise the chip has
    // been reset already.
    void (*flashed)(void *context, int result, bool failed);
    // After a write that did not fail, with the connection still open: a
    // front end may wait here; an interrupt ends such a wait.
    void (*holdOpen)(void *context);
    // e_shutdownClient's result.
    void (*closed)(void *context, int result);
};

struct HfOutcome {
    int connectResult;  // e_connectClient's result
    bool writeStarted;  // e_writeDongleUserFlash was called
    int writeResult;    // its result, when it was called
    bool flashFailed;   // the write returned -1
    int shutdownResult; // e_shutdownClient's result, when the connect worked
    bool stopPending;   // an interrupt came and the process could not end
                        // by it: the caller returns without further waits
};

HfOutcome runHfChipUpdate(const char *host, const char *port, const char *firmwarePath,
                          const HfWatch &watch);

#endif
