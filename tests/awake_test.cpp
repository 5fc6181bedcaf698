// Keeping the machine awake: the hold is taken at a section's first begin and
// given back once, when the section is left or earlier when a library call
// hangs, and every device write of every action runs under it, also when an
// interrupt ends the tool after the write.
#include "../actions/actions.h"
#include "../platform/awake.h"
#include "../platform/interrupts.h"
#include "fixture.h"

#include <functional>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_steps;

void recordTake() { g_steps.push_back("take"); }

void recordRelease() { g_steps.push_back("release"); }

const AwakeHold HOLD = {recordTake, recordRelease};

struct RuleCase {
    const char *name;
    std::string steps; // b: begin, l: leave, g: give back now
    std::vector<std::string> calls;
};

TEST(KeepAwakeRule, TakenAtASectionsFirstBeginAndGivenBackOnce) {
    const std::vector<RuleCase> cases = {
        {"a section whose notice changes twice", "bbbl", {"take", "release"}},
        {"a leave outside a section", "l", {}},
        {"a second leave", "bll", {"take", "release"}},
        {"two sections", "blbbl", {"take", "release", "take", "release"}},
        {"given back inside the section: its leave gives back nothing more", "bgl",
         {"take", "release"}},
        {"given back twice", "bggl", {"take", "release"}},
        {"a notice change after the give-back takes nothing", "bgbl", {"take", "release"}},
        {"the next section takes it afresh", "bglbl", {"take", "release", "take", "release"}},
        {"given back in the second section only", "blbgbl",
         {"take", "release", "take", "release"}},
        {"a give-back outside a section", "g", {}},
        {"a give-back after the leave", "blg", {"take", "release"}},
    };
    for (const RuleCase &c : cases) {
        g_steps.clear();
        for (char step : c.steps) {
            if (step == 'b') awakeAtBegin(HOLD);
            else if (step == 'g') awakeGiveBack(HOLD);
            else awakeAtLeave(HOLD);
        }
        EXPECT_EQ(g_steps, c.calls) << c.name;
        awakeAtLeave(HOLD); // the next case starts outside a section
    }
}

TEST(KeepAwakeRule, AHeldRunOfWritesStaysAwakeFromItsStartToItsEnd) {
    g_steps.clear();
    holdSection();
    awakeAtBegin(HOLD);
    for (int write = 0; write < 2; write++) {
        enterSection();
        awakeAtBegin(HOLD);
        leaveSection();
        awakeAtLeave(HOLD);
    }
    EXPECT_EQ(g_steps, std::vector<std::string>{"take"});
    releaseHold();
    leaveSection();
    awakeAtLeave(HOLD);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"take", "release"}));
}

// The hang watch gives the hold back on a thread of its own while the
// section's thread may just be leaving: one release for each take, however
// the two cross.
TEST(KeepAwakeRule, AGiveBackFromAnotherThreadAndTheLeaveReleaseOnce) {
    static std::atomic<int> takes{0}, releases{0};
    const AwakeHold COUNTED = {[] { takes++; }, [] { releases++; }};
    const int ROUNDS = 500;
    for (int round = 0; round < ROUNDS; round++) {
        awakeAtBegin(COUNTED);
        std::thread watch([&COUNTED] { awakeGiveBack(COUNTED); });
        awakeAtLeave(COUNTED);
        watch.join();
    }
    EXPECT_EQ(takes.load(), ROUNDS);
    EXPECT_EQ(releases.load(), ROUNDS);
}

class KeepAwakeTest : public LanflashTest {
protected:
    void SetUp() override {
        LanflashTest::SetUp();
        {
            std::lock_guard<std::mutex> hold(lock);
            heldDuring.clear();
        }
        interruptIn.clear();
        fake::library().during = [this](const std::string &call) {
            std::string function = call.substr(0, call.find('('));
            {
                std::lock_guard<std::mutex> hold(lock);
                std::string &seen = heldDuring[function];
                const char *now = scripted::awakeHeld() ? "held" : "not held";
                seen = seen.empty() || seen == now ? now : "both";
            }
            if (!interruptIn.empty() && function == interruptIn) scripted::interrupt(2);
        };
    }

    std::map<std::string, std::string> held() {
        std::lock_guard<std::mutex> hold(lock);
        return heldDuring;
    }

    std::mutex lock; // the update's monitor calls the library on a thread of its own
    // For each library function called: "held" when the machine was held
    // awake in every call of it, "not held" in none, else "both".
    std::map<std::string, std::string> heldDuring;
    std::string interruptIn; // the function an interrupt comes in
};

struct ActionCase {
    const char *name;
    std::function<void(fake::Library &)> setUp; // also types the dialogue
    void (*action)(void);
    const char *interruptIn;
    std::map<std::string, std::string> held;
    std::vector<std::string> steps;
};

void typeHf(fake::Library &) { scripted::type("192.168.1.10\r6767\r"); }

void typeUpdate(fake::Library &lib) {
    strcpy(tempIp, "1.2.3.4");
    tempIpSet = true;
    scripted::type("0A-0B-AA-2C-D5-96\r");
    // The monitor polls at least once before the update returns.
    lib.update = [](const char *, const char *, const char *) {
        EXPECT_TRUE(scripted::waitForScreen("%\r"));
        return 0;
    };
}

void typeMacAndSerial(fake::Library &) {
    scripted::type("0A-0B-AA-2C-D5-96\r0A-0B-AA-2C-D5-97\rB10022\r");
}

TEST_F(KeepAwakeTest, EveryDeviceWriteRunsHeldAwakeAndTheHoldEndsWithTheSection) {
    const std::vector<std::string> ONCE = {"take", "release"};
    const std::string HELD = "held";
    const std::map<std::string, std::string> HF_ALL = {{"e_connectClient", HELD},
                                                       {"e_writeDongleUserFlash", HELD},
                                                       {"e_resetDongle", HELD},
                                                       {"e_shutdownClient", HELD}};
    const std::vector<ActionCase> cases = {
        {"HF chip flashed", typeHf, updateHfFirmware, "", HF_ALL, ONCE},
        {"HF chip, connect refused",
         [](fake::Library &lib) {
             typeHf(lib);
             lib.connectResult = -3;
         }, updateHfFirmware, "",
         {{"e_connectClient", HELD}}, ONCE},
        {"HF chip, write failed",
         [](fake::Library &lib) {
             typeHf(lib);
             lib.writeResult = -1;
         }, updateHfFirmware, "",
         {{"e_connectClient", HELD}, {"e_writeDongleUserFlash", HELD}, {"e_shutdownClient", HELD}},
         ONCE},
        {"HF chip, interrupted in the write", typeHf, updateHfFirmware, "e_writeDongleUserFlash",
         HF_ALL, ONCE},
        {"HF chip, host too short", [](fake::Library &) { scripted::type("1.2\r"); },
         updateHfFirmware, "", {}, {}},
        {"interface updated", typeUpdate, updateInterfaceFirmware, "",
         {{"s_updInterface", HELD}, {"s_updState", HELD}}, ONCE},
        {"interface update, interrupted", typeUpdate, updateInterfaceFirmware, "s_updInterface",
         {{"s_updInterface", HELD}, {"s_updState", HELD}}, ONCE},
        {"interface update, MAC too short",
         [](fake::Library &) {
             strcpy(tempIp, "1.2.3.4");
             tempIpSet = true;
             scripted::type("0A-0B\r");
         },
         updateInterfaceFirmware, "", {}, {}},
        {"MAC and serial number written", typeMacAndSerial, setMacAndSno, "",
         {{"s_setSNOMAC", HELD}}, ONCE},
        {"MAC and serial number, interrupted", typeMacAndSerial, setMacAndSno, "s_setSNOMAC",
         {{"s_setSNOMAC", HELD}}, ONCE},
        {"detection", [](fake::Library &) {}, detectInterfaces, "", {{"s_identify", "not held"}},
         {}},
    };
    for (const ActionCase &c : cases) {
        SetUp();
        c.setUp(fake::library());
        interruptIn = c.interruptIn;
        c.action();
        EXPECT_EQ(held(), c.held) << c.name;
        EXPECT_EQ(scripted::awakeSteps(), c.steps) << c.name;
        EXPECT_FALSE(scripted::awakeHeld()) << c.name;
        bool ended = scripted::screen().find("[ended by 2]") != std::string::npos;
        EXPECT_EQ(ended, !interruptIn.empty()) << c.name;
    }
}

} // namespace
