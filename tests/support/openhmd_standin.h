// The tests' stand-ins for libopenhmd.so.0 (tests/runtime/devices/openhmd): where they are built, and the log of
// the calls a stand-in was made, kept in a temporary file for the log's lifetime.
#ifndef VIREO_TESTS_SUPPORT_OPENHMD_STANDIN_H
#define VIREO_TESTS_SUPPORT_OPENHMD_STANDIN_H

#include <stdlib.h>

#include <string>

#include "support/process.h"

#define OPENHMD_STANDIN VIREO_TEST_BIN "/openhmd_standin/libopenhmd.so.0"
#define OPENHMD_REFUSING VIREO_TEST_BIN "/openhmd_refusing/libopenhmd.so.0"

// Sets VIREO_STANDIN_OPENHMD_LOG for its lifetime (for a stand-in loaded in the test's process, or
// handed to a child with `setting()`).
struct standin_log {
    std::string dir = make_temp_dir(), path = dir + "/calls";
    standin_log() { setenv("VIREO_STANDIN_OPENHMD_LOG", path.c_str(), 1); }
    ~standin_log()
    {
        unsetenv("VIREO_STANDIN_OPENHMD_LOG");
        remove_tree(dir);
    }
    std::string setting() const { return "VIREO_STANDIN_OPENHMD_LOG=" + path; }
    std::string calls() const { return read_file(path); }
    // How many lines of the log are `call`.
    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& line : split_lines(calls()))
            n += line == call;
        return n;
    }
};

#endif
