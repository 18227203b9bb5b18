// Fixtures of the files the OpenXR loader is given, shared by the runtime's tests of them and by
// vireo-info's: runtime manifests as the loader judges them, and files it must never be handed.
#ifndef VIREO_TESTS_SUPPORT_OPENXR_FILES_H
#define VIREO_TESTS_SUPPORT_OPENXR_FILES_H

#include <string>
#include <vector>

// The stand-in OpenXR runtime (tests/runtime/devices/openxr/standin).
#define OPENXR_STANDIN VIREO_TEST_BIN "/openxr/libstandin_openxr.so"

// The text with "@LIB@" standing for the stand-in runtime's path, and "@ESCAPED@" for the same
// path written with JSON's escapes for its slashes.
std::string with_standin(std::string text);

// A manifest of file format 1.0.0 whose runtime object holds these members.
std::string manifest_with(const std::string& runtime_members);

struct manifest_case {
    const char* name;
    std::string text;     // with_standin is applied
    bool taken;           // the loader goes on to the library
    std::string library;  // what its library_path reads, when taken
};

// Manifests as the loader judges them, each the stand-in's when taken. The reader is jsoncpp with
// its default settings, which take comments and trailing commas and ignore what follows the root.
std::vector<manifest_case> manifest_cases();

struct hostile_file_case {
    const char* name;
    std::vector<std::string> env;  // the settings that hand the file over
    std::string line;              // the refusal, after "OpenXR: " and before "; the headset is not used",
                                   // with the figures of a library cut short as N (without_cut_figures)
};

// Files the loader must not be given, in a folder of their own for the fixture's lifetime: a
// manifest that is a device or a FIFO (the loader would read /dev/zero until the memory ran out,
// and wait on the FIFO for good) or too large, a loader or a runtime library cut short (SIGBUS once
// mapped) or a FIFO, also one named with a NUL in its name.
struct hostile_files {
    std::string dir;
    bool made = false;  // every file could be made
    std::vector<hostile_file_case> cases;
    hostile_files();
    ~hostile_files();
    hostile_files(const hostile_files&) = delete;
    hostile_files& operator=(const hostile_files&) = delete;
};

#endif
