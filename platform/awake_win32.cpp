// Windows: a power request that asks for the system to stay awake, set when
// a section starts and cleared when it ends. Any thread may clear it, so the
// hang watch can give it back while the section's thread hangs in the
// library; `powercfg /requests` shows it with its reason. This keeps idle
// sleep away; the waits on a closing console, log-off and shut-down are the
// stops' own. Where the system makes no power requests (Wine's are stubs
// that refuse), the section runs unheld.
#include "awake.h"
#include "awake_win32.h"

#include <atomic>
#include <windows.h>

namespace {

// The reason that `powercfg /requests` shows.
wchar_t g_reason[] = L"Writing into a LAN interface";

// Made once, on the first take, and kept for the run; the awake rule calls
// take and release one at a time.
HANDLE g_request = nullptr;
std::atomic<bool> g_set{false};

bool haveRequest() {
    if (g_request != nullptr) return g_request != INVALID_HANDLE_VALUE;
    REASON_CONTEXT reason;
    reason.Version = POWER_REQUEST_CONTEXT_VERSION;
    reason.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    reason.Reason.SimpleReasonString = g_reason;
    g_request = PowerCreateRequest(&reason);
    if (g_request == nullptr) g_request = INVALID_HANDLE_VALUE;
    return g_request != INVALID_HANDLE_VALUE;
}

void keepSystemAwake() {
    if (haveRequest() && PowerSetRequest(g_request, PowerRequestSystemRequired)) g_set.store(true);
}

void letSystemSleep() {
    if (g_set.load() && PowerClearRequest(g_request, PowerRequestSystemRequired))
        g_set.store(false);
}

} // namespace

const AwakeHold PLATFORM_AWAKE_HOLD = {keepSystemAwake, letSystemSleep};

bool powerRequestMade(void) { return g_request != nullptr && g_request != INVALID_HANDLE_VALUE; }

bool powerRequestSet(void) { return g_set.load(); }
