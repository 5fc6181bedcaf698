// Windows: a section asks for the system to stay awake, and gives the
// request back after it. A call without ES_CONTINUOUS changes no lasting
// state and answers with the state as it was.
#include "../platform/awake.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

EXECUTION_STATE stateNow() { return SetThreadExecutionState(0); }

TEST(KeepAwakeOnWindows, TheSectionHoldsTheSystemAwakeUntilItIsLeft) {
    awakeAtBegin(PLATFORM_AWAKE_HOLD);
    EXPECT_EQ(stateNow(), (EXECUTION_STATE)(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
    awakeAtBegin(PLATFORM_AWAKE_HOLD); // the notice changes
    EXPECT_EQ(stateNow(), (EXECUTION_STATE)(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
    awakeAtLeave(PLATFORM_AWAKE_HOLD);
    EXPECT_EQ(stateNow(), (EXECUTION_STATE)ES_CONTINUOUS);
}

} // namespace
