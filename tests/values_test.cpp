// The forms of the command mode's values: a table of good and bad forms for
// each, and the firmware file's cases on a real folder.
#include "../commands/values.h"
#include "temp_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Form {
    std::string text;
    bool good;
};

// Each checker returns an empty string when it accepts the text and a message when it refuses it,
// so the test requires emptiness to match the form's goodness and any message to fit on one line.
void checkForms(const char *what, std::string (*check)(const std::string &),
                const std::vector<Form> &forms) {
    for (const Form &form : forms) {
        std::string message = check(form.text);
        EXPECT_EQ(message.empty(), form.good) << what << " \"" << form.text << "\": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line only";
    }
}

// Exactly four dot-separated parts, each 0 to 255 with no leading zero ("01", "004", "001" fail),
// and no sign, space, newline, suffix or IPv6 form.
TEST(Values, Ipv4Forms) {
    checkForms("IP", checkIpv4,
               {{"192.168.1.50", true},
                {"0.0.0.0", true},
                {"255.255.255.255", true},
                {"10.1.0.1", true},
                {"256.1.1.1", false},
                {"1.2.3", false},
                {"1.2.3.4.5", false},
                {"1.2.3.4.", false},
                {".1.2.3.4", false},
                {"01.2.3.4", false},
                {"1.2.3.004", false},
                {"1..2.3", false},
                {"1.2.3.-4", false},
                {"1.2.3.+4", false},
                {" 1.2.3.4", false},
                {"1.2.3.4 ", false},
                {"1.2.3.4\n", false},
                {"a.b.c.d", false},
                {"", false},
                {"1234.1.1.1", false},
                {"192.168.001.1", false},
                {"1.2.3.4/24", false},
                {"::1", false},
                {"999.999.999.999", false}});
}

// Accepted range is 1 to 65535 with no sign or leading zero; the twenty-digit form requires a
// value too large for any integer type to be refused rather than wrapped.
TEST(Values, PortForms) {
    checkForms("port", checkPort,
               {{"1", true},
                {"6767", true},
                {"65535", true},
                {"0", false},
                {"65536", false},
                {"06767", false},
                {"-1", false},
                {"+80", false},
                {"", false},
                {"80a", false},
                {" 80", false},
                {"999999", false},
                {"99999999999999999999", false}});
}

TEST(Values, SerialForms) {
    // A serial is exactly six bytes, and a space, tab, NUL, DEL or a lone non-ASCII byte refuses
    // it; the NUL form is split into two literals so that "022" is not read as part of an octal
    // escape.
    checkForms("serial", checkSerial,
               {{"B10022", true},
                {"abc-12", true},
                {"B1002", false},
                {"B100222", false},
                {"B10 22", false},
                {"B1002\t", false},
                {"", false},
                {std::string("B1\0" "022", 6), false},
                {"B1002\x7f", false},
                {"B1002\xc3", false}});
}

struct MacForm {
    std::string text;
    std::string canonical; // empty: refused
};

// Refused forms show that the separator must be one kind throughout, the six pairs must each be
// exactly two hex digits, and dotted or unseparated forms are refused; accepted forms come back in
// uppercase with dashes.
TEST(Values, MacFormsAndTheFormTheLibraryGets) {
    const std::vector<MacForm> forms = {
        {"0A-0B-AA-2C-D5-96", "0A-0B-AA-2C-D5-96"},
        {"0a-0b-aa-2c-d5-96", "0A-0B-AA-2C-D5-96"},
        {"0a:0b:aa:2c:d5:96", "0A-0B-AA-2C-D5-96"},
        {"00:0A:1b:2C:3d:4E", "00-0A-1B-2C-3D-4E"},
        {"0A-0B-AA-2C-D5:96", ""},
        {"0A:0B-AA-2C-D5-96", ""},
        {"0A-0B-AA-2C-D5", ""},
        {"0A-0B-AA-2C-D5-96-11", ""},
        {"0A-0B-AA-2C-D5-9G", ""},
        {"0A0B.AA2C.D596", ""},
        {"0A0BAA2CD596", ""},
        {"0A-0B-AA-2C-D5-9", ""},
        {"0A-0B-AA-2C-D5-961", ""},
        {" 0A-0B-AA-2C-D5-9", ""},
        {"0A_0B_AA_2C_D5_96", ""},
        {"", ""},
    };
    for (const MacForm &form : forms) {
        // Seeding with "untouched" checks that checkMac writes the canonical form only when it
        // accepts the text.
        std::string canonical = "untouched";
        std::string message = checkMac(form.text, &canonical);
        EXPECT_EQ(message.empty(), !form.canonical.empty()) << form.text << ": " << message;
        EXPECT_EQ(canonical, form.canonical.empty() ? "untouched" : form.canonical) << form.text;
    }
}

// The escape byte must not reach the message but appear as '?' right after the opening quote, and
// a 104-byte value must still give a message under 160 bytes.
TEST(Values, AMessageShowsTheValueHarmlessAndCut) {
    std::string message = checkIpv4("\x1b[2J" + std::string(100, '9'));
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    EXPECT_NE(message.find("\"?[2J"), std::string::npos) << message;
    EXPECT_LT(message.size(), 160u) << message;
}

// Each test gets a small regular file at a temporary path, written before it and removed after it.
class FirmwareFile : public ::testing::Test {
  protected:
    void SetUp() override {
        path = testTempPath("firmware.bin");
        std::ofstream(path) << "FIRMWARE\n";
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

TEST_F(FirmwareFile, ARegularReadableFileIsTaken) { EXPECT_EQ(checkFirmwareFile(path), ""); }

TEST_F(FirmwareFile, MissingFoldersEmptyAndTooLongPathsAreRefused) {
    // Refused are a missing file, a folder, an empty path, a 128-byte name, and the real file's
    // path followed by a NUL and "x", which a C string would cut back to the real file.
    const std::vector<std::string> refused = {
        path + ".missing", ::testing::TempDir(), "", std::string(128, 'f'),
        std::string(path.c_str(), path.size()) + std::string(1, '\0') + "x"};
    for (const std::string &bad : refused) {
        std::string message = checkFirmwareFile(bad);
        EXPECT_NE(message, "") << bad;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST_F(FirmwareFile, APathOf127BytesFitsTheLibrarysBuffer) {
    std::string dir = ::testing::TempDir();
    // Pads the temp folder with 'l' up to 127 bytes, so a five-byte folder gives 122 'l's; the
    // 128-byte sibling exists too, so only its length can refuse it.
    std::string longPath = dir + std::string(127 - dir.size(), 'l');
    std::ofstream(longPath) << "x";
    std::ofstream(longPath + "l") << "x";
    EXPECT_EQ(checkFirmwareFile(longPath), "");
    EXPECT_NE(checkFirmwareFile(longPath + "l").find("longer than 127 bytes"), std::string::npos);
    std::remove(longPath.c_str());
    std::remove((longPath + "l").c_str());
}

} // namespace
