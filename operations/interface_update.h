// The device operations: the four library sequences, each with its
// protection against interrupts and its hold on staying awake, apart from
// any dialogue. No operation prints or waits for a key: what a front end
// shows or asks goes through the callbacks it hands in, and the outcome
// comes back as data. Operations include common/ and the platform's rooms
// below it, never a front end or a dialogue.
//
// This file: the interface firmware update, with the monitor thread that
// polls its progress and carries the abort request to the library.
#ifndef LANFLASH_INTERFACE_UPDATE_H
#define LANFLASH_INTERFACE_UPDATE_H

struct UpdateOutcome;

// What a front end shows and asks while an update runs; any of them may be
// null. The monitor's callbacks run on the monitor thread, one at a time,
// and never once the monitor has been given up as stuck.
struct UpdateWatch {
    void *context;
    // The monitor is running, before its first cycle.
    void (*monitorStarted)(void *context);
    // Once a cycle, before the progress query: true asks the library to
    // abort the update. A stop (an interrupt) asks for it too, unless
    // finishOnStop.
    bool (*abortWanted)(void *context);
    // Each progress value as the library gave it, once a cycle.
    void (*progress)(void *context, int percent);
    // The monitor has seen the end (or the abort) and stops.
    void (*monitorEnded)(void *context);
    // On the calling thread, before the library call: no monitor could be
    // started, so there is no progress and no abort.
    void (*noMonitor)(void *context);
    // On the calling thread, the moment the library call has returned,
    // while the monitor may still run.
    void (*returned)(void *context, int result);
    // On the calling thread, once the monitor has ended or been given up,
    // still inside the protected write: an interrupt that came during the
    // update ends the process only after this.
    void (*ended)(void *context, const UpdateOutcome &outcome);
    // A stop lets the update finish instead of asking for its abort: a run
    // of devices ends after the one under way.
    bool finishOnStop;
};

struct UpdateOutcome {
    int result;            // s_updInterface's result: 0 success, else the library's code
    bool hadMonitor;       // a monitor thread ran
    bool monitorStuck;     // it was still in the library after the end wait
    bool abortAsked;       // the front end or an interrupt asked for the abort
    bool abortSent;        // the abort request came back from the library
    bool mayBeHalfWritten; // the device may hold part of the firmware
    bool stopPending;      // an interrupt came and the process could not end
                           // by it: the caller returns without further waits
};

// Updates the interface with MAC to the firmware at firmwarePath, giving it
// ip during the update. The library gets copies of mac and ip.
UpdateOutcome runInterfaceUpdate(const char *mac, const char *ip, const char *firmwarePath,
                                 const UpdateWatch &watch);

// The line of the library's result table for a failed update, without its
// line end: what the result code means.
const char *updateResultText(int result);

#endif
