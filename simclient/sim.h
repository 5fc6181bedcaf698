// The simulated client library's parts, shared between its files: the
// network it simulates, the scenario that changes it, the call log, and the
// ways a scenario makes a call misbehave. Everything lives in namespace sim;
// only the nine functions are exported.
#ifndef LANFLASH_SIM_H
#define LANFLASH_SIM_H

#include <atomic>
#include <cstddef>
#include <mutex>

namespace sim {

const int SIM_MAX = 100; // the most interfaces a simulated network has
const int MAX_PROGRESS_STEPS = 64;
const int NO_FORCE = 0x7fffffff;

struct Interface {
    unsigned char mac[6];
    unsigned char ip[4], netmask[4], gateway[4], dns[4];
    char name[16]; // filled to the last byte means no NUL
    int port;
    char dhcp;
    char serverVersion[6];
    char firmwareVersion[6];
    char serial[7];
};

// The nine functions, for the misbehaviours a scenario sets per function.
enum Function {
    F_GETDLLVERSION,
    F_CONNECTCLIENT,
    F_WRITEDONGLEUSERFLASH,
    F_RESETDONGLE,
    F_SHUTDOWNCLIENT,
    F_UPDINTERFACE,
    F_UPDSTATE,
    F_IDENTIFY,
    F_SETSNOMAC,
    FUNCTION_COUNT
};

// How a call misbehaves instead of doing its work.
enum Misbehaviour {
    BEHAVE,   // it works
    CRASH,    // a write through a bad pointer: SIGSEGV, an access violation
    ABORT,    // abort()
    OVERFLOW, // endless recursion until the stack is used up
    HANG,     // it never returns
};

struct Misbehaving {
    Misbehaviour way;
    int after; // calls of the function that work before it misbehaves
};

const int MAX_RULES = 128; // addresses that a scenario sets something for

// What a scenario sets for one address, a MAC or an IP: what the calls for
// it return and how they misbehave, and for a MAC its firmware version and
// whether the interface vanishes after its update.
struct AddressRule {
    bool ip;
    unsigned char address[6]; // an IP in the first four bytes
    int result[FUNCTION_COUNT];       // NO_FORCE, or what a call for it returns
    Misbehaviour way[FUNCTION_COUNT]; // how every call for it misbehaves
    bool vanishAfterUpdate;
    bool setsFirmware;
    char firmware[6];
};

struct Scenario {
    char version[64];
    bool versionNull;
    int versionNoNul; // >0: the version text is that many bytes with no NUL before an unreadable page
    int connectResult, writeResult, resetResult, shutdownResult;
    int updateResult, setResult, identifyResult;
    int updateMs;
    int identifyDelayMs;
    int connectMs, writeMs, setMs; // how long these calls take
    int progress[MAX_PROGRESS_STEPS];
    int progressCount;
    bool stateHang;      // s_updState never returns once an update has ended
    int stateHangAfter;  // >=0: progress queries that are answered before one hangs; -1: never
    bool identifyNoNul;  // text entries filled to their full size, no NUL
    Misbehaving misbehaving[FUNCTION_COUNT];
    AddressRule rules[MAX_RULES];
    int ruleCount;
};

enum Phase { IDLE, RUNNING, ENDED };

// The state of the simulation; g_lock guards all of it but the scenario,
// which is only written while the library loads.
extern std::mutex g_lock;
extern Scenario g_scenario;
extern Interface g_net[SIM_MAX];
extern int g_netCount;
extern int g_connected; // index of the interface of the HF connection
extern Phase g_phase;
extern int g_progress;
extern int g_endValue;
extern bool g_abort;
extern int g_progressIndex;

// network.cpp: the simulated network and the text forms of its addresses.
void copyText(char *out, size_t size, const char *text);
void setBytes(unsigned char *out, int a, int b, int c, int d);
void embeddedNetwork();
void generateNetwork(int count);
bool parseMac(const char *text, unsigned char out[6]);
bool parseIp(const char *text, unsigned char out[4]);
int findMac(const unsigned char mac[6]);
void bumpVersion(char version[6]);
// Takes interface index out of the network, as a device that never comes back.
void removeInterface(int index);

// firmware_file.cpp: the size of a firmware file that a device would be
// sent; -1 when it is not a readable regular file of at most
// FIRMWARE_MAX bytes. Never waits on a device, a pipe or a FIFO.
const long FIRMWARE_MAX = 64L * 1024 * 1024;
long firmwareFileSize(const char *path);

// scenario.cpp: loads the scenario and opens the log, once.
void ensureLoaded();
bool forced(int value);
// The rule for a MAC or an IP, nullptr when the scenario sets none.
const AddressRule *ruleForMac(const unsigned char mac[6]);
const AddressRule *ruleForIp(const unsigned char ip[4]);
// What a call of f for rule's address returns when forced: the rule's
// result, else the one for every address (NO_FORCE: not forced).
int forcedResult(Function f, const AddressRule *rule, int forAll);
// Name of a function, and the function of a name (FUNCTION_COUNT when none).
const char *functionName(Function f);
Function functionNamed(const char *name);

// call_log.cpp
void startClock();
void openLog(const char *path);
void logCall(const char *function, const char *format = nullptr, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void logTexts(const char *function, const char *a, const char *b, const char *c);
int logReturn(const char *function, int result); // the result of a call the tool waits on

// misbehave.cpp
// Counts a call of f and, when the scenario says so, crashes, aborts,
// overflows the stack or hangs in it.
void misbehaveIn(Function f);
// Misbehaves as rule says for a call of f for its address (none: works).
void misbehaveFor(Function f, const AddressRule *rule);
void takes(int milliseconds);
[[noreturn]] void hangForever();
// The version text with no NUL: count bytes that end where an unreadable
// page begins. nullptr when such memory cannot be had.
const char *versionWithoutNul(const char *text, int count);

} // namespace sim

#endif
