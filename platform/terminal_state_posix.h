// The controlling terminal's settings on a POSIX system: saved when the
// menu takes the terminal into key mode, and given back on every way out.
// The console reads keys from it; the stops and the crash handlers give its
// settings back before the process ends or stops. Private to platform/.
#ifndef LANFLASH_TERMINAL_STATE_POSIX_H
#define LANFLASH_TERMINAL_STATE_POSIX_H

// Opens the controlling terminal and saves its settings, which are given
// back at exit from then on; the terminal is not changed yet. False when
// there is no terminal or its settings cannot be read.
bool openTerminal(void);

// True once the settings are saved: keys can be read in key mode.
bool terminalSaved(void);

// The terminal's descriptor, for keys.
int terminalFd(void);

// Single keys, unechoed, no signal keys taken for flow control. Does
// nothing before openTerminal succeeded. Safe in a signal handler.
void enterKeyMode(void);

// The settings as they were. Does nothing before openTerminal succeeded.
// Safe in a signal handler.
void restoreTerminal(void);

#endif
