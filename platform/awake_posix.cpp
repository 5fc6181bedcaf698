// POSIX systems. On Linux the hold is a logind inhibitor lock on the system
// bus: one that blocks sleep, shutdown and idle until its descriptor is
// closed. It is asked for through sd-bus, from libsystemd loaded when the
// first section starts, so that the tool runs where there is none. Without
// libsystemd, a system bus or logind (a container, another init system), or
// when logind refuses, the section runs unheld and nothing is said: the
// operator could not change it, and the write's messages stay as they are.
// Elsewhere (macOS, where an IOKit power assertion would do it) there is no
// hold yet.
#include "awake.h"

#if defined(__linux__)

#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

const char *const LOCK_WHAT = "sleep:shutdown:idle";
const char *const LOCK_WHO = "lanflash";
const char *const LOCK_WHY = "Writing into a LAN interface";
const char *const LOCK_MODE = "block";

// The longest a section's start waits for the lock. logind answers in a few
// milliseconds; a bus that hangs costs this much once per section, never
// sd-bus's own 25 s.
const long long LOCK_WAIT_US = 500000;

// sd-bus as libsystemd.so.0 exports it (sd-bus.h, not needed to build).
struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;
struct sd_bus_error {
    const char *name;
    const char *message;
    int needFree;
};
typedef int (*sd_bus_message_handler_t)(sd_bus_message *, void *, sd_bus_error *);

struct SdBus {
    int (*openSystem)(sd_bus **);
    int (*callMethodAsync)(sd_bus *, sd_bus_slot **, const char *, const char *, const char *,
                           const char *, sd_bus_message_handler_t, void *, const char *, ...);
    int (*process)(sd_bus *, sd_bus_message **);
    int (*wait)(sd_bus *, uint64_t);
    int (*isMethodError)(sd_bus_message *, const char *);
    int (*read)(sd_bus_message *, const char *, ...);
    void (*close)(sd_bus *);
    sd_bus *(*unref)(sd_bus *);
};

SdBus g_sd;
int g_loaded = 0; // 0 not tried yet, 1 loaded, -1 not there
int g_lockFd = -1;

template <typename F> bool symbol(void *lib, const char *name, F &function) {
    function = reinterpret_cast<F>(dlsym(lib, name));
    return function != nullptr;
}

bool loadSdBus() {
    if (g_loaded != 0) return g_loaded > 0;
    g_loaded = -1;
    void *lib = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    if (!symbol(lib, "sd_bus_open_system", g_sd.openSystem) ||
        !symbol(lib, "sd_bus_call_method_async", g_sd.callMethodAsync) ||
        !symbol(lib, "sd_bus_process", g_sd.process) || !symbol(lib, "sd_bus_wait", g_sd.wait) ||
        !symbol(lib, "sd_bus_message_is_method_error", g_sd.isMethodError) ||
        !symbol(lib, "sd_bus_message_read", g_sd.read) || !symbol(lib, "sd_bus_close", g_sd.close) ||
        !symbol(lib, "sd_bus_unref", g_sd.unref)) {
        dlclose(lib);
        return false;
    }
    g_loaded = 1;
    return true;
}

long long nowUs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

struct InhibitCall {
    bool answered;
    int fd; // the lock, ours and close-on-exec; -1 when none was given
};

int onInhibitReply(sd_bus_message *reply, void *userdata, sd_bus_error *) {
    InhibitCall &call = *static_cast<InhibitCall *>(userdata);
    call.answered = true;
    int lent = -1; // the message's own, closed with it
    if (g_sd.isMethodError(reply, nullptr) == 0 && g_sd.read(reply, "h", &lent) > 0 && lent >= 0)
        call.fd = fcntl(lent, F_DUPFD_CLOEXEC, 3);
    return 0;
}

void takeInhibitorLock() {
    if (g_lockFd >= 0 || !loadSdBus()) return;
    sd_bus *bus = nullptr;
    // Connects without waiting; the greeting and the call are waited for
    // below, within LOCK_WAIT_US.
    if (g_sd.openSystem(&bus) < 0 || bus == nullptr) return;
    InhibitCall call = {false, -1};
    long long deadline = nowUs() + LOCK_WAIT_US;
    if (g_sd.callMethodAsync(bus, nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
                             "org.freedesktop.login1.Manager", "Inhibit", onInhibitReply, &call,
                             "ssss", LOCK_WHAT, LOCK_WHO, LOCK_WHY, LOCK_MODE) >= 0) {
        while (!call.answered) {
            long long left = deadline - nowUs();
            if (left <= 0) break;
            int r = g_sd.process(bus, nullptr);
            if (r < 0) break;
            if (r > 0) continue;
            r = g_sd.wait(bus, (uint64_t)left);
            if (r < 0 && r != -EINTR) break;
        }
    }
    // No flush: an unanswered call is dropped with the connection, and the
    // lock logind may still make for it goes with its reply.
    g_sd.close(bus);
    g_sd.unref(bus);
    g_lockFd = call.fd;
}

void releaseInhibitorLock() {
    if (g_lockFd < 0) return;
    close(g_lockFd);
    g_lockFd = -1;
}

} // namespace

const AwakeHold PLATFORM_AWAKE_HOLD = {takeInhibitorLock, releaseInhibitorLock};

#else

namespace {

void noHold() {}

} // namespace

const AwakeHold PLATFORM_AWAKE_HOLD = {noHold, noHold};

#endif
