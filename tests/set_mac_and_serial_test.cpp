// Service mode: three questions, their length rules, and the result line.
#include "../actions/actions.h"
#include "fixture.h"

#include <vector>

namespace {

// The three prompts come in this order, and each typed line is echoed after its prompt.
const std::string ASK_CURRENT = "Type **current** MAC\nExample: 0A-0B-AA-2C-D5-96\n"
                                "Enter max. 18 Characters and press return:\n";
const std::string ASK_NEW = "Type **new** MAC\nExample: 0A-0B-AA-2C-D5-96\n"
                            "Enter max. 18 Characters and press return:\n";
const std::string ASK_SNO = "Type 6 Digits for **new** SNO \nExample: B10022\n"
                            "Enter max. 7 Characters and press return:\n";

class SetMacAndSerialTest : public LanflashTest {};

// ending is compared with the tail of the transcript only.
struct Case {
    const char *name;
    std::string typed;
    std::string call; // empty: no library call
    std::string ending;
};

TEST_F(SetMacAndSerialTest, LengthRulesOfTheThreeQuestions) {
    // A and B differ only in their last character.
    const std::string A = "0A-0B-AA-2C-D5-96", B = "0A-0B-AA-2C-D5-97";
    // Accepted lengths: MACs of 16 or 17 characters and serials of 5 or 6; longer entries are cut
    // to 17 and 6, so "B100223" becomes "B10022". A 15-character MAC or a 4-character serial is
    // refused with no library call. With no input left, the first prompt ends in refusal; an empty
    // serial line echoes "\n" before its refusal.
    const std::vector<Case> cases = {
        {"all full", A + "\r" + B + "\rB10022\r",
         "s_setSNOMAC(\"" + A + "\", \"" + B + "\", \"B10022\")", "Config-Erg: 0\n[pause]"},
        {"mac of 16 and serial of 5", A.substr(0, 16) + "\r" + B.substr(0, 16) + "\rB1002\r",
         "s_setSNOMAC(\"" + A.substr(0, 16) + "\", \"" + B.substr(0, 16) + "\", \"B1002\")",
         "Config-Erg: 0\n[pause]"},
        {"long entries are cut; their rest is not the next answer",
         A + "XYZ\r" + B + "-99\rB100223\r",
         "s_setSNOMAC(\"" + A + "\", \"" + B + "\", \"B10022\")", "Config-Erg: 0\n[pause]"},
        {"same mac twice", A + "\r" + A + "\rB10022\r",
         "s_setSNOMAC(\"" + A + "\", \"" + A + "\", \"B10022\")", "Config-Erg: 0\n[pause]"},
        {"current mac of 15", A.substr(0, 15) + "\r", "", "current MAC to short!\n"},
        {"current mac at end of input", "", "", ASK_CURRENT + "current MAC to short!\n"},
        {"new mac of 15", A + "\r" + B.substr(0, 15) + "\r", "", "New MAC to short!\n"},
        {"serial of 4", A + "\r" + B + "\rB100\r", "", "New SNO to short!\n"},
        {"serial empty", A + "\r" + B + "\r\r", "", "\nNew SNO to short!\n"},
    };
    for (const Case &c : cases) {
        SetUp();
        scripted::type(c.typed);
        setMacAndSno();
        std::vector<std::string> expectedCalls;
        if (!c.call.empty()) expectedCalls.push_back(c.call);
        EXPECT_EQ(fake::calls(), expectedCalls) << c.name;
        std::string screen = scripted::screen();
        ASSERT_GE(screen.size(), c.ending.size()) << c.name;
        EXPECT_EQ(screen.substr(screen.size() - c.ending.size()), c.ending) << c.name;
        // This action never clears the screen.
        EXPECT_EQ(screen.find("[cls]"), std::string::npos) << c.name;
    }
}

TEST_F(SetMacAndSerialTest, ShowsTheQuestionsAndAnyResult) {
    // The result is shown as the library returned it, 0, negative or positive.
    for (int result : {0, -3, 17}) {
        SetUp();
        fake::library().setResult = result;
        scripted::type("0A-0B-AA-2C-D5-96\r0A-0B-AA-2C-D5-97\rB10022\r");
        setMacAndSno();
        EXPECT_EQ(scripted::screen(), ASK_CURRENT + "0A-0B-AA-2C-D5-96\n" + ASK_NEW +
                                          "0A-0B-AA-2C-D5-97\n" + ASK_SNO + "B10022\n" +
                                          "Config-Erg: " + std::to_string(result) +
                                          "\n[pause]");
    }
}

} // namespace

namespace {

TEST_F(SetMacAndSerialTest, AnInterruptLetsTheWriteFinishAndEndsTheToolAfterItsResult) {
    fake::library().setResult = -4;
    // Interrupt 15 arrives while the fake is inside s_setSNOMAC.
    fake::library().during = [](const std::string &call) {
        if (call.compare(0, 11, "s_setSNOMAC") == 0) scripted::interrupt(15);
    };
    scripted::type("0A-0B-AA-2C-D5-96\r0A-0B-AA-2C-D5-97\rB10022\r");
    setMacAndSno();
    EXPECT_EQ(fake::callsOf("s_setSNOMAC").size(), 1u);
    std::string screen = scripted::screen();
    // The write finishes and its result is shown after the stop notice; the tool then ends in
    // place of the usual pause.
    const std::string ending =
        "B10022\n\nInterrupted: lanflash ends when the new MAC and SNO are written.\n"
        "Config-Erg: -4\n[ended by 15]";
    ASSERT_GE(screen.size(), ending.size());
    EXPECT_EQ(screen.substr(screen.size() - ending.size()), ending);
}

} // namespace
