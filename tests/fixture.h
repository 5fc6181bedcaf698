// A clean run for each test: scripted console, fake library, shared state
// as at start-up.
#ifndef LANFLASH_TESTS_FIXTURE_H
#define LANFLASH_TESTS_FIXTURE_H

#include "../common/shared_state.h"
#include "fake_client.h"
#include "scripted_console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// What the terminal is given for a lone byte 0x80 to 0x9F from the library
// or a device: '?' on POSIX, where it may act as a C1 control; the byte
// itself on Windows, whose code pages use it for a letter.
inline std::string loneC1Shown(char byte) {
#ifdef _WIN32
    return std::string(1, byte);
#else
    (void)byte;
    return "?";
#endif
}

class LanflashTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted::reset();
        fake::reset();
        strcpy(interfaceFirmwarePath, "fw/interface.bin");
        strcpy(hfFirmwarePath, "fw/hf chip.bin");
        memset(tempIp, 0, sizeof tempIp);
        tempIpSet = false;
        serviceMode = 0;
    }

    void TearDown() override {
        EXPECT_EQ(fake::unrecordedCalls(), std::vector<std::string>())
            << "library calls that a crash could not name";
    }

    static void storeTempIp(const char *ip) {
        memset(tempIp, 0, sizeof tempIp);
        strcpy(tempIp, ip);
        tempIpSet = true;
    }

    static int countOf(const std::string &text, const std::string &part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
        return n;
    }
};

#endif
