// The keyboard that the main thread and the progress monitor share.
#include "../terminal/keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bytes as a terminal hands them over: those typed so far, and nothing more
// until more are typed. Time moves only when the keyboard waits.
struct LiveBytes {
    std::mutex lock;
    std::condition_variable typed;
    std::string bytes;
    size_t next = 0;
    bool threads = false; // waits block for real bytes from another thread
};
long long g_liveClock = 0;
long long liveClock() { return g_liveClock; }

int liveByte(void *context, int) {
    LiveBytes &l = *static_cast<LiveBytes *>(context);
    std::lock_guard<std::mutex> hold(l.lock);
    if (l.next >= l.bytes.size()) return BYTE_TIMEOUT;
    return (unsigned char)l.bytes[l.next++];
}

void liveWait(void *context, int timeoutMs) {
    LiveBytes &l = *static_cast<LiveBytes *>(context);
    std::unique_lock<std::mutex> hold(l.lock);
    if (l.threads) {
        l.typed.wait_for(hold, std::chrono::milliseconds(timeoutMs < 0 ? 50 : timeoutMs),
                         [&] { return l.next < l.bytes.size(); });
    } else if (timeoutMs > 0) {
        g_liveClock += timeoutMs;
    }
}

void typeLive(LiveBytes &l, const std::string &bytes) {
    {
        std::lock_guard<std::mutex> hold(l.lock);
        l.bytes += bytes;
    }
    l.typed.notify_all();
}

class SharedKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        g_liveClock = 0;
        keyboardOn(keyboard, liveByte, liveWait, &live, liveClock);
    }
    LiveBytes live;
    Keyboard keyboard;
};

TEST_F(SharedKeyboard, AvailableOnlyWhenAKeyIsThereAndSequencesOfNoKeyGoAsItLooks) {
    struct Case {
        const char *name;
        std::string bytes;
        bool available;
    };
    const std::vector<Case> cases = {
        {"nothing typed", "", false},
        {"focus in", "\x1b[I", false},
        {"focus out", "\x1b[O", false},
        {"paste markers", "\x1b[200~\x1b[201~", false},
        {"alt+minus", "\x1b-", false},
        {"alt+enter", "\x1b\r", false},
        {"a mouse report", "\x1b[<0;3;4M", false},
        {"keypad 5", "\x1b[E", true},
        {"a letter", "u", true},
        {"a focus report, then a letter", "\x1b[Iu", true},
        {"a begun sequence", "\x1b[1;5", false},
    };
    for (const Case &c : cases) {
        SetUp();
        typeLive(live, c.bytes);
        EXPECT_EQ(keyboardAvailable(keyboard), c.available) << c.name;
        if (c.available) {
            EXPECT_NE(keyboardRead(keyboard), -1) << c.name;
        }
        EXPECT_EQ(g_liveClock, 0) << c.name << ": asking waited";
    }
}

TEST_F(SharedKeyboard, LoneEscIsAKeyOnceItsWaitIsOverWithoutAnyoneWaiting) {
    typeLive(live, "\x1b");
    EXPECT_FALSE(keyboardAvailable(keyboard));
    g_liveClock += ESC_WAIT_MS - 1;
    EXPECT_FALSE(keyboardAvailable(keyboard));
    g_liveClock += 1;
    EXPECT_TRUE(keyboardAvailable(keyboard));
    EXPECT_EQ(keyboardRead(keyboard), 27);
    // A sequence's rest that comes in time makes one key.
    typeLive(live, "\x1b");
    EXPECT_FALSE(keyboardAvailable(keyboard));
    g_liveClock += ESC_WAIT_MS / 2;
    typeLive(live, "[A");
    EXPECT_TRUE(keyboardAvailable(keyboard));
    EXPECT_EQ(keyboardRead(keyboard), 0);
    EXPECT_EQ(keyboardRead(keyboard), 0x48);
    // A read that waits for a lone ESC waits no longer than its time.
    typeLive(live, "\x1b");
    long long before = g_liveClock;
    EXPECT_EQ(keyboardRead(keyboard), 27);
    EXPECT_EQ(g_liveClock - before, ESC_WAIT_MS);
}

TEST_F(SharedKeyboard, SecondCodeIsPendingUntilTheNextReadButNotAcrossAPause) {
    typeLive(live, "\x1b[5~x");
    EXPECT_EQ(keyboardRead(keyboard), 0);
    EXPECT_TRUE(keyboardAvailable(keyboard));
    EXPECT_EQ(keyboardRead(keyboard), 0x49);
    // A line takes whole keys and leaves a pending second code alone.
    typeLive(live, "\x1bOPy");
    EXPECT_EQ(keyboardRead(keyboard), 'x');
    EXPECT_EQ(keyboardRead(keyboard), 0);
    int second;
    EXPECT_EQ(keyboardReadWhole(keyboard, &second), 'y');
    EXPECT_EQ(keyboardRead(keyboard), 0x3B);
    // A pause waits for a new key press: the rest of the key before is no
    // key press of its own and goes.
    typeLive(live, "\x1b[Az");
    EXPECT_EQ(keyboardRead(keyboard), 0);
    EXPECT_EQ(keyboardPause(keyboard), 'z');
    EXPECT_FALSE(keyboardAvailable(keyboard));
}

TEST_F(SharedKeyboard, DiscardDropsEverythingTypedAndTellsWhetherEscWasAmongIt) {
    struct Case {
        const char *name;
        std::string bytes;
        bool esc;
    };
    const std::vector<Case> cases = {
        {"nothing", "", false},
        {"letters and keys", "udci\x1bOP\x1b[5~", false},
        {"an ESC among them", "ud\x1b\x1b" "ci", true},
        {"a lone ESC at the end", std::string(600, 'u') + "\x1b", true},
        {"alt+letter is no ESC", "\x1bu", false},
        {"a begun sequence", "u\x1b[1;", false},
    };
    for (const Case &c : cases) {
        SetUp();
        typeLive(live, "\x1b[6~");
        EXPECT_EQ(keyboardRead(keyboard), 0); // its second code is pending
        typeLive(live, c.bytes);
        EXPECT_EQ(keyboardDiscard(keyboard), c.esc) << c.name;
        EXPECT_FALSE(keyboardAvailable(keyboard)) << c.name;
        typeLive(live, "x");
        EXPECT_EQ(keyboardRead(keyboard), 'x') << c.name;
        EXPECT_EQ(g_liveClock, 0) << c.name << ": discarding waited";
    }
}

// A thread that waits for a key never holds up one that only asks whether
// a key is there, and a key goes to exactly one of them.
TEST_F(SharedKeyboard, AskingNeverWaitsWhileAnotherThreadWaitsForAKey) {
    live.threads = true;
    std::atomic<int> got{-2};
    std::thread reader([&] { got = keyboardRead(keyboard); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto start = std::chrono::steady_clock::now();
    int asked = 0;
    for (; asked < 200; asked++) EXPECT_FALSE(keyboardAvailable(keyboard));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    typeLive(live, "\x1b[I"); // no key: the waiting reader goes on waiting
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(got, -2);
    typeLive(live, "q");
    reader.join();
    EXPECT_EQ(got, 'q');
    EXPECT_FALSE(keyboardAvailable(keyboard));
}

} // namespace
