// Windows: a section sets a power request that keeps the system awake, and
// clears it when it is left; a thread other than the section's (the hang
// watch) may clear it earlier. Where the system makes no power requests
// (Wine 8's functions are stubs that refuse), the sections run unheld.
#include "../platform/awake.h"
#include "../platform/awake_win32.h"

#include <gtest/gtest.h>

#include <thread>

#include <windows.h>

namespace {

TEST(KeepAwakeOnWindows, APowerRequestIsSetThroughTheSectionAndAnyThreadClearsIt) {
    awakeAtBegin(PLATFORM_AWAKE_HOLD);
    if (!powerRequestMade()) {
        // Nothing is held, and the rule's steps do no harm.
        EXPECT_FALSE(powerRequestSet());
        awakeGiveBack(PLATFORM_AWAKE_HOLD);
        awakeAtLeave(PLATFORM_AWAKE_HOLD);
        EXPECT_FALSE(powerRequestSet());
        GTEST_SKIP() << "this system makes no power requests";
    }
    EXPECT_TRUE(powerRequestSet());
    awakeAtBegin(PLATFORM_AWAKE_HOLD); // the notice changes
    EXPECT_TRUE(powerRequestSet());
    awakeAtLeave(PLATFORM_AWAKE_HOLD);
    EXPECT_FALSE(powerRequestSet());

    // The next section sets it afresh; the hang watch clears it from its own
    // thread while the section's thread is still inside.
    awakeAtBegin(PLATFORM_AWAKE_HOLD);
    EXPECT_TRUE(powerRequestSet());
    std::thread([] { awakeGiveBack(PLATFORM_AWAKE_HOLD); }).join();
    EXPECT_FALSE(powerRequestSet());
    awakeAtLeave(PLATFORM_AWAKE_HOLD);
    EXPECT_FALSE(powerRequestSet());
}

} // namespace
