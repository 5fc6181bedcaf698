// Service mode: a new MAC address and serial number written into one
// interface, named by the MAC address it has now.
#ifndef LANFLASH_MAC_AND_SERIAL_H
#define LANFLASH_MAC_AND_SERIAL_H

struct MacSerialOutcome {
    int result;       // s_setSNOMAC's result, which only the library judges
    bool stopPending; // an interrupt came and the process could not end by it
};

// written, if not null, runs with the result inside the protected write.
MacSerialOutcome runMacAndSerialWrite(const char *currentMac, const char *newMac,
                                      const char *serialNumber,
                                      void (*written)(void *context, int result), void *context);

#endif
