// How long a library call inside a protected section may hang: the bound
// from LANFLASH_HANG_LIMIT_S, and the bound in words on the screen.
#include "../platform/hang_limit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct LimitCase {
    const char *text; // nullptr: no variable
    int seconds;
};

// Only plain decimal digits are taken, leading zeros included ("0030" gives 30), for a value from
// 1 to 86400. A sign, a space, a line end, a fraction, a unit, hex, exponent notation, zero, a
// value above a day, or one too large for any integer all give the default of 900 seconds. A
// missing variable and an empty one do too.
TEST(HangLimit, WholeSecondsFromOneToADayElseTheDefault) {
    const int DEFAULT = 15 * 60;
    const std::vector<LimitCase> cases = {
        {nullptr, DEFAULT},  {"", DEFAULT},       {"2", 2},           {"1", 1},
        {"0", DEFAULT},      {"000", DEFAULT},    {"0030", 30},       {"3600", 3600},
        {"86400", 86400},    {"86401", DEFAULT},  {"-5", DEFAULT},    {"+5", DEFAULT},
        {" 5", DEFAULT},     {"5 ", DEFAULT},     {"5\n", DEFAULT},   {"2.5", DEFAULT},
        {"15m", DEFAULT},    {"0x10", DEFAULT},   {"abc", DEFAULT},   {"1e3", DEFAULT},
        {"99999999999999999999", DEFAULT},
    };
    for (const LimitCase &c : cases)
        EXPECT_EQ(hangLimitSeconds(c.text), c.seconds) << (c.text ? c.text : "(none)");
}

struct WordsCase {
    int seconds;
    std::string words;
};

TEST(HangLimit, TheBoundInWordsByTheLargestUnitThatDividesIt) {
    const std::vector<WordsCase> cases = {
        {1, "1 second"},      {2, "2 seconds"},     {59, "59 seconds"},
        {60, "1 minute"},     {90, "90 seconds"},   {120, "2 minutes"},
        {900, "15 minutes"},  {3599, "3599 seconds"}, {3600, "1 hour"},
        {5400, "90 minutes"}, {7200, "2 hours"},    {86400, "24 hours"},
    };
    for (const WordsCase &c : cases) {
        char out[32];
        int n = boundInWords(out, sizeof out, c.seconds);
        EXPECT_EQ(std::string(out), c.words) << c.seconds;
        // The return value is the number of characters written, without the NUL.
        EXPECT_EQ(n, (int)c.words.size()) << c.seconds;
    }
}

TEST(HangLimit, TheLineSaysTheBoundAndThatTheMachineMaySleep) {
    char out[160];
    hangLine(out, sizeof out, 15 * 60);
    EXPECT_EQ(std::string(out), "The device has not answered for 15 minutes; the machine may sleep "
                                "again. lanflash still waits for it.");
    hangLine(out, sizeof out, 2);
    EXPECT_NE(std::string(out).find(" for 2 seconds; "), std::string::npos) << out;
}

// For a buffer of size n, both writers store n - 1 characters and a NUL, leave out[n] unchanged,
// and return n - 1, the length written rather than the length needed. Size 0 writes nothing and
// returns 0.
TEST(HangLimit, WordsAndLineAreCutToTheirBuffer) {
    // "15 minutes" has 10 letters, the line far more.
    for (int size : {1, 2, 5, 10}) {
        // Both writers share one signature, so one loop checks the cutting rules of both.
        for (int (*write)(char *, int, int) : {boundInWords, hangLine}) {
            char out[64];
            memset(out, 'X', sizeof out);
            EXPECT_EQ(write(out, size, 900), size - 1) << size;
            EXPECT_EQ(out[size - 1], '\0') << size;
            EXPECT_EQ(out[size], 'X') << size;
        }
    }
    char untouched = 'X';
    EXPECT_EQ(boundInWords(&untouched, 0, 900), 0);
    EXPECT_EQ(hangLine(&untouched, 0, 900), 0);
    EXPECT_EQ(untouched, 'X');
}

} // namespace
