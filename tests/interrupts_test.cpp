// The rules of interrupts: at once outside a protected section, recorded
// inside one, and never lost between the two.
#include "../platform/interrupts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const int SIGINT_CODE = 2;
const int SIGTERM_CODE = 15;

class Interrupts : public ::testing::Test {
protected:
    void SetUp() override {
        releaseHold();
        leaveSection();
    }
    void TearDown() override {
        releaseHold();
        leaveSection();
    }
};

TEST_F(Interrupts, OutsideASectionEveryStopEndsAtOnceAndSuspendsAtOnce) {
    EXPECT_EQ(onStop(SIGINT_CODE, 0), END_NOW);
    EXPECT_EQ(onStop(SIGTERM_CODE, 0), END_NOW);
    EXPECT_EQ(onSuspend(), SUSPEND_NOW);
    EXPECT_FALSE(inSection());
    EXPECT_EQ(recordedStop(), 0);
}

TEST_F(Interrupts, InsideASectionTheFirstStopIsKeptAndLaterOnesChangeNothing) {
    enterSection();
    EXPECT_EQ(onStop(SIGTERM_CODE, 0), STOP_RECORDED);
    EXPECT_EQ(onStop(SIGINT_CODE, 0), STOP_REPEATED);
    EXPECT_EQ(onStop(SIGTERM_CODE, 0), STOP_REPEATED);
    // Entering again (a new notice) keeps what was recorded.
    enterSection();
    EXPECT_EQ(recordedStop(), SIGTERM_CODE);
    SectionEnd end = leaveSection();
    EXPECT_EQ(end.stop, SIGTERM_CODE);
    EXPECT_FALSE(end.suspend);
    // The next section starts clean.
    enterSection();
    EXPECT_EQ(recordedStop(), 0);
    EXPECT_EQ(leaveSection().stop, 0);
}

TEST_F(Interrupts, SuspendIsHeldBackUntilTheSectionEnds) {
    enterSection();
    EXPECT_EQ(onSuspend(), SUSPEND_LATER);
    EXPECT_EQ(onSuspend(), SUSPEND_LATER);
    EXPECT_EQ(recordedStop(), 0);
    SectionEnd end = leaveSection();
    EXPECT_TRUE(end.suspend);
    EXPECT_EQ(end.stop, 0);
    EXPECT_EQ(onSuspend(), SUSPEND_NOW);

    // A stop and a suspend in one section: both are reported; the stop wins
    // where it is acted on.
    enterSection();
    onSuspend();
    onStop(SIGINT_CODE, 0);
    end = leaveSection();
    EXPECT_TRUE(end.suspend);
    EXPECT_EQ(end.stop, SIGINT_CODE);
}

TEST_F(Interrupts, AHeldSectionKeepsItsStopAcrossTheWritesInsideIt) {
    holdSection();
    EXPECT_TRUE(inSection());
    // A write before the stop: its end leaves nothing and keeps the section.
    enterSection();
    SectionEnd end = leaveSection();
    EXPECT_EQ(end.stop, 0);
    EXPECT_TRUE(inSection());
    // A stop between writes is recorded, not acted on at once.
    EXPECT_EQ(onStop(SIGTERM_CODE, 0), STOP_RECORDED);
    EXPECT_EQ(onSuspend(), SUSPEND_LATER);
    // The write under way ends without acting on it; the run sees it.
    enterSection();
    EXPECT_EQ(onStop(SIGINT_CODE, 10), STOP_REPEATED);
    end = leaveSection();
    EXPECT_EQ(end.stop, 0);
    EXPECT_FALSE(end.suspend);
    EXPECT_EQ(recordedStop(), SIGTERM_CODE);
    // Further stops still cut a hung write.
    EXPECT_EQ(onStop(SIGINT_CODE, 20), STOP_REPEATED);
    EXPECT_EQ(onStop(SIGINT_CODE, 30), END_CUT);
    // Released, the run's end reports what was held back, and leaves.
    releaseHold();
    end = leaveSection();
    EXPECT_EQ(end.stop, SIGTERM_CODE);
    EXPECT_TRUE(end.suspend);
    EXPECT_FALSE(inSection());
    EXPECT_EQ(onStop(SIGINT_CODE, 40), END_NOW);
}

// Stops at given times in one section, and what each of them does.
struct CutCase {
    const char *name;
    std::vector<unsigned> at;              // the clock of each stop, the first one included
    std::vector<InterruptAction> actions;  // what each one does
};

TEST_F(Interrupts, ThreeFurtherStopsWithinTwoSecondsCutTheWrite) {
    const InterruptAction REC = STOP_RECORDED, REP = STOP_REPEATED, CUT = END_CUT;
    const unsigned WRAP = 0xFFFFFF00u; // just before the clock wraps
    const std::vector<CutCase> cases = {
        {"three quick ones after the first", {0, 100, 200, 300}, {REC, REP, REP, CUT}},
        {"all four within a second, the first not counted", {0, 10, 20}, {REC, REP, REP}},
        {"first to third further one exactly 2 s", {0, 1000, 2000, 3000}, {REC, REP, REP, CUT}},
        {"first to third further one 2.001 s", {0, 1000, 2000, 3001}, {REC, REP, REP, REP}},
        {"single ones 2.5 s apart never", {0, 2500, 5000, 7500, 10000, 12500},
         {REC, REP, REP, REP, REP, REP}},
        {"two quick, a pause, then the window slides", {0, 100, 200, 2300, 2400, 2500},
         {REC, REP, REP, REP, REP, CUT}},
        {"across the clock's wrap", {WRAP, WRAP + 0x80u, 0x10u, 0x50u}, {REC, REP, REP, CUT}},
    };
    for (const CutCase &c : cases) {
        leaveSection();
        enterSection();
        for (size_t i = 0; i < c.at.size(); i++)
            EXPECT_EQ(onStop(i % 2 ? SIGTERM_CODE : SIGINT_CODE, c.at[i]), c.actions[i])
                << c.name << ", stop " << i;
        // A cut ends the process; what was recorded stays the first stop.
        EXPECT_EQ(recordedStop(), SIGINT_CODE) << c.name;
    }
}

TEST_F(Interrupts, EachSectionCountsItsOwnFurtherStops) {
    enterSection();
    onStop(SIGINT_CODE, 0);
    onStop(SIGINT_CODE, 10);
    onStop(SIGINT_CODE, 20);
    enterSection(); // a new notice inside the same section keeps the count
    EXPECT_EQ(onStop(SIGINT_CODE, 30), END_CUT);
    leaveSection();

    enterSection();
    onStop(SIGINT_CODE, 40);
    onStop(SIGINT_CODE, 50);
    onStop(SIGINT_CODE, 60);
    leaveSection();
    // Outside: at once, whatever came before.
    EXPECT_EQ(onStop(SIGINT_CODE, 70), END_NOW);
    enterSection();
    EXPECT_EQ(onStop(SIGINT_CODE, 80), STOP_RECORDED);
    EXPECT_EQ(onStop(SIGINT_CODE, 90), STOP_REPEATED);
    EXPECT_EQ(onStop(SIGINT_CODE, 100), STOP_REPEATED);
}

TEST_F(Interrupts, CtrlCAndCtrlBreakCutAClosingConsoleWaits) {
    enterSection();
    EXPECT_EQ(onConsoleEvent(EVENT_CTRL_C, 0), EVENT_HANDLED);
    EXPECT_EQ(onConsoleEvent(EVENT_CTRL_C, 100), EVENT_HANDLED);
    EXPECT_EQ(onConsoleEvent(EVENT_CLOSE, 150), EVENT_WAIT);
    EXPECT_EQ(onConsoleEvent(EVENT_CLOSE, 160), EVENT_WAIT);
    EXPECT_EQ(onConsoleEvent(EVENT_CTRL_BREAK, 200), EVENT_HANDLED);
    EXPECT_EQ(onConsoleEvent(EVENT_CTRL_C, 300), EVENT_CUT);
}

struct EventCase {
    const char *name;
    int event;
    bool inside;
    EventReply reply;
    int recorded; // the stop code left in the section, 0 for none
};

TEST_F(Interrupts, ConsoleControlEvents) {
    const std::vector<EventCase> cases = {
        {"Ctrl+C at the menu", EVENT_CTRL_C, false, EVENT_END_NOW, 0},
        {"Ctrl+Break at the menu", EVENT_CTRL_BREAK, false, EVENT_END_NOW, 0},
        {"window closed at the menu", EVENT_CLOSE, false, EVENT_END_NOW, 0},
        {"log-off at the menu", EVENT_LOGOFF, false, EVENT_END_NOW, 0},
        {"shut-down at the menu", EVENT_SHUTDOWN, false, EVENT_END_NOW, 0},
        {"Ctrl+C in a flash", EVENT_CTRL_C, true, EVENT_HANDLED, EVENT_CTRL_C + 1},
        {"Ctrl+Break in a flash", EVENT_CTRL_BREAK, true, EVENT_HANDLED, EVENT_CTRL_BREAK + 1},
        {"window closed in a flash", EVENT_CLOSE, true, EVENT_WAIT, EVENT_CLOSE + 1},
        {"log-off in a flash", EVENT_LOGOFF, true, EVENT_WAIT, EVENT_LOGOFF + 1},
        {"shut-down in a flash", EVENT_SHUTDOWN, true, EVENT_WAIT, EVENT_SHUTDOWN + 1},
        {"an event that is no stop", 3, true, EVENT_PASS_ON, 0},
        {"another one outside", 4, false, EVENT_PASS_ON, 0},
    };
    for (const EventCase &c : cases) {
        leaveSection();
        if (c.inside) enterSection();
        EXPECT_EQ(onConsoleEvent(c.event, 0), c.reply) << c.name;
        EXPECT_EQ(recordedStop(), c.recorded) << c.name;
    }
}

TEST_F(Interrupts, AClosingConsoleAfterCtrlCStillWaitsForTheSection) {
    enterSection();
    EXPECT_EQ(onConsoleEvent(EVENT_CTRL_C, 0), EVENT_HANDLED);
    EXPECT_EQ(onConsoleEvent(EVENT_CTRL_C, 0), EVENT_HANDLED);
    EXPECT_EQ(onConsoleEvent(EVENT_CLOSE, 0), EVENT_WAIT);
    EXPECT_EQ(leaveSection().stop, EVENT_CTRL_C + 1);
}

// A stop that races with the end of a section is either acted on at once or
// reported by the section's end: never both, never neither.
TEST_F(Interrupts, AStopRacingTheSectionsEndIsNeverLost) {
    const int ROUNDS = 20000;
    std::atomic<int> round{0};
    std::atomic<int> fired{-1};
    std::vector<InterruptAction> actions(ROUNDS);
    std::thread stopper([&] {
        for (int r = 0; r < ROUNDS; r++) {
            while (round.load() != r) std::this_thread::yield();
            // Vary where the stop lands against the leave below.
            for (int spin = 0; spin < r % 64; spin++) std::atomic_signal_fence(std::memory_order_seq_cst);
            actions[r] = onStop(SIGINT_CODE, 0);
            fired.store(r);
        }
    });
    int lost = 0, doubled = 0;
    for (int r = 0; r < ROUNDS; r++) {
        enterSection();
        round.store(r);
        for (int spin = 0; spin < (r * 7) % 64; spin++) std::atomic_signal_fence(std::memory_order_seq_cst);
        int reported = leaveSection().stop;
        while (fired.load() != r) std::this_thread::yield();
        // A stop that came after the leave finds no section and acts at once.
        bool actedAtOnce = actions[r] == END_NOW;
        if (reported == 0 && !actedAtOnce) lost++;
        if (reported != 0 && actedAtOnce) doubled++;
    }
    stopper.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
}

} // namespace
