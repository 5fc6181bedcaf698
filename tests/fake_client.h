// A client library for unit tests: results are set per test, and every call
// is recorded with its arguments as received.
#ifndef LANFLASH_TESTS_FAKE_CLIENT_H
#define LANFLASH_TESTS_FAKE_CLIENT_H

#include <functional>
#include <string>
#include <vector>

namespace fake {

struct IdentifyArrays {
    unsigned char (*macs)[6];
    unsigned char (*ips)[4];
    unsigned char (*netmasks)[4];
    unsigned char (*gateways)[4];
    unsigned char (*dnsServers)[4];
    char (*networkNames)[16];
    int *ports;
    char *dhcpFlags;
    char (*serverVersions)[6];
    char (*firmwareVersions)[6];
};

struct Library {
    const char *version = "9.9-fake";
    int connectResult = 0;
    int writeResult = 0;
    int resetResult = 0;
    int shutdownResult = 0;
    int setResult = 0;
    int updateResult = 0;
    // When set, these decide instead of the plain results.
    std::function<int(const char *mac, const char *ip, const char *path)> update;
    std::function<int(int)> state;
    std::function<int(const IdentifyArrays &)> identify;
    // Runs inside every call, after it is recorded: a test's hook for what
    // happens while the library works.
    std::function<void(const std::string &call)> during;
};

// Clears the record and sets every result back to its default.
Library &reset();
Library &library();
// One entry per call, such as: s_updInterface("0A-..", "192.168.1.5", "fw.bin")
std::vector<std::string> calls();
// Only the calls of one function.
std::vector<std::string> callsOf(const std::string &function);
// Calls that came while the console did not have that function recorded as
// the calling thread's library call in progress: a crash there could not
// name it.
std::vector<std::string> unrecordedCalls();

} // namespace fake

#endif
