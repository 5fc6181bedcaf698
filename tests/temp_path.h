// A scratch file of the running test's own: ctest runs tests side by side
// in processes of their own, so no two may share a name.
#ifndef LANFLASH_TESTS_TEMP_PATH_H
#define LANFLASH_TESTS_TEMP_PATH_H

#include <gtest/gtest.h>

#include <string>

inline std::string testTempPath(const std::string &suffix) {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test == nullptr ? std::string("lanflash")
                                       : std::string(test->test_suite_name()) + "." + test->name();
    for (char &c : name)
        if (c == '/') c = '_';
    return ::testing::TempDir() + name + "-" + suffix;
}

#endif
