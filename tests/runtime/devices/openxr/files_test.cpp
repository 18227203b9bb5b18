// The files the OpenXR loader is given, as the runtime finds and judges them before the loader
// runs: the manifest the loader would read (XR_RUNTIME_JSON, else the active runtime's in the
// configuration folders), judged as the system's loader judges it (a table both judge), the library
// it names (resolved from the manifest's real folder), and the cases that stay quiet because the
// loader then simply finds no runtime.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "devices/openxr/openxr_files.h"
#include "support/openxr_files.h"
#include "support/process.h"

namespace {

// Sets (or with a null value unsets) environment variables for its lifetime, and puts back what
// was there.
struct scoped_env {
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> unset_after;
    scoped_env(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& v : values) {
            const char* old = getenv(v.first);
            if (old)
                saved.emplace_back(v.first, old);
            else
                unset_after.push_back(v.first);
            if (v.second)
                setenv(v.first, v.second, 1);
            else
                unsetenv(v.first);
        }
    }
    ~scoped_env()
    {
        for (const auto& v : saved)
            setenv(v.first.c_str(), v.second.c_str(), 1);
        for (const std::string& name : unset_after)
            unsetenv(name.c_str());
    }
};

// The folder `below` and those above it, within the test's folder `base`.
bool make_folders(const std::string& base, const std::string& below)
{
    for (size_t at = 1; at <= below.size(); at++)
        if (at == below.size() || below[at] == '/')
            if (mkdir((base + below.substr(0, at)).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
    return true;
}

TEST(OpenXRFiles, ReadsTheManifestAsTheLoaderDoes)
{
    for (const manifest_case& c : manifest_cases()) {
        std::string library = "unchanged", why;
        EXPECT_EQ(openxr_manifest_read(with_standin(c.text), library, why), c.taken) << c.name << ": " << why;
        if (c.taken) {
            EXPECT_EQ(library, with_standin(c.library)) << c.name;
            EXPECT_EQ(why, "") << c.name;
        } else {
            EXPECT_NE(why, "") << c.name;
        }
    }
}

// The same manifests, each in a file, judged by the runtime's check and by the system's loader,
// which says whether it took a runtime of it: the two must agree.
TEST(OpenXRFiles, TheLoaderTakesWhatTheCheckTakes)
{
    std::string dir = make_temp_dir();
    int n = 0;
    for (const manifest_case& c : manifest_cases()) {
        std::string path = dir + "/manifest" + std::to_string(n++) + ".json";
        ASSERT_TRUE(put_file(path, with_standin(c.text)));
        child_setup probe;
        probe.argv = {VIREO_TEST_BIN "/openxr/openxr_manifest_probe"};
        probe.env = {"XR_RUNTIME_JSON=" + path, "XR_LOADER_DEBUG", "XR_ENABLE_API_LAYERS"};
        run_result loader = run_child(probe, 20);
        ASSERT_EQ(loader.code, 0) << loader.out << loader.err;
        scoped_env env({{"XR_RUNTIME_JSON", path.c_str()}});
        std::string fault = openxr_files_fault(nullptr);
        EXPECT_EQ(loader.out == "taken\n", fault.empty()) << c.name << ": the loader says " << loader.out
                                                         << "the check says \"" << fault << "\"";
        EXPECT_EQ(loader.out == "taken\n", c.taken) << c.name << ": " << loader.out << loader.err;
    }
    remove_tree(dir);
}

// A relative library path is taken from the folder of the manifest's real file, as the loader
// does: an active_runtime.json is usually a link to the runtime's own manifest.
TEST(OpenXRFiles, ResolvesTheLibraryFromTheManifestsRealFolder)
{
    std::string dir = make_temp_dir();
    ASSERT_TRUE(make_folders(dir, "/share") && make_folders(dir, "/config"));
    ASSERT_TRUE(put_file(dir + "/share/runtime.json", "{}"));
    const std::string link = dir + "/config/active_runtime.json";
    ASSERT_EQ(symlink((dir + "/share/runtime.json").c_str(), link.c_str()), 0);
    EXPECT_EQ(openxr_manifest_library(link, "../lib/libr.so"), dir + "/share/../lib/libr.so");
    EXPECT_EQ(openxr_manifest_library(link, "/opt/libr.so"), "/opt/libr.so");
    EXPECT_EQ(openxr_manifest_library(link, "libr.so"), "")
        << "a bare name is the dynamic loader's to find";
    remove_tree(dir);
}

// The manifest the loader reads: XR_RUNTIME_JSON's alone when set, else the first active runtime
// in the user's configuration folder, then the system's.
TEST(OpenXRFiles, FindsTheManifestTheLoaderReads)
{
    std::string dir = make_temp_dir();
    const std::string relative = "/openxr/1/active_runtime.json";
    for (const char* folder : {"/home/.config", "/config_home", "/dirs1", "/dirs2"}) {
        ASSERT_TRUE(make_folders(dir, folder + std::string("/openxr/1")));
        ASSERT_TRUE(put_file(dir + folder + relative, "{}"));
    }
    const std::string home = dir + "/home", config_home = dir + "/config_home";
    const std::string dirs = dir + "/nonexistent:" + dir + "/dirs1:" + dir + "/dirs2";
    {
        scoped_env env({{"XR_RUNTIME_JSON", "/nonexistent/runtime.json"}, {"HOME", home.c_str()}});
        EXPECT_EQ(openxr_manifest_path(), "") << "the variable's file alone, even when it is not there";
    }
    {
        scoped_env env(
            {{"XR_RUNTIME_JSON", nullptr}, {"HOME", home.c_str()}, {"XDG_CONFIG_HOME", config_home.c_str()}});
        EXPECT_EQ(openxr_manifest_path(), config_home + relative);
    }
    {
        scoped_env env({{"XR_RUNTIME_JSON", nullptr}, {"HOME", home.c_str()}, {"XDG_CONFIG_HOME", nullptr}});
        EXPECT_EQ(openxr_manifest_path(), home + "/.config" + relative);
    }
    {
        scoped_env env({{"XR_RUNTIME_JSON", nullptr}, {"HOME", "/nonexistent"}, {"XDG_CONFIG_HOME", nullptr},
                        {"XDG_CONFIG_DIRS", dirs.c_str()}});
        EXPECT_EQ(openxr_manifest_path(), dir + "/dirs1" + relative);
    }
    remove_tree(dir);
}

// Files that are not there, or a library given by its bare name, are left to the loader: it finds
// no runtime and says so only when asked. What is there and unusable gets its line.
TEST(OpenXRFiles, WhatIsNotThereIsLeftToTheLoader)
{
    std::string dir = make_temp_dir();
    auto manifest = [&](const std::string& name, const std::string& runtime_members) {
        EXPECT_TRUE(put_file(dir + "/" + name, manifest_with(runtime_members)));
        return dir + "/" + name;
    };
    ASSERT_TRUE(make_fifo(dir + "/fifo.so"));
    const std::string some_library = R"("library_path": "libnone.so")";
    const struct {
        const char* name;
        const char* loader;
        std::string manifest;
        std::string fault;
    } cases[] = {
        {"no loader there", "/nonexistent/libopenxr_loader.so.1", manifest("a.json", some_library), ""},
        {"the loader by name", "libopenxr_loader.so.1", manifest("b.json", some_library), ""},
        {"no manifest there", nullptr, dir + "/nonexistent.json", ""},
        {"no library there", nullptr, manifest("d.json", R"("library_path": "./none.so")"), ""},
        {"a library by name", nullptr, manifest("e.json", some_library), ""},
        {"a folder for the loader", "/", manifest("f.json", some_library), "the OpenXR loader / is not a regular file"},
        {"a folder for the library", nullptr, manifest("g.json", R"("library_path": "/")"),
         "the runtime library / (of the manifest " + dir + "/g.json) is not a regular file"},
        // The loader would open the FIFO, the name up to the NUL: the line names it all.
        {"a NUL in the library's name", nullptr, manifest("h.json", R"("library_path": "./fifo.so\u0000.so")"),
         "the runtime library " + dir + "/./fifo.so" + std::string(1, '\0') + ".so (of the manifest " + dir +
             "/h.json) is not a regular file"},
        {"no library named", nullptr, manifest("c.json", ""),
         "the runtime manifest " + dir + "/c.json names no runtime library (runtime.library_path)"},
        {"no JSON", nullptr, dir + "/i.json",
         "the runtime manifest " + dir + "/i.json is no JSON the OpenXR loader reads (line 1, column 1: syntax error: "
         "value, object or array expected)"},
    };
    ASSERT_TRUE(put_file(dir + "/i.json", "runtime = libx.so"));
    for (const auto& c : cases) {
        scoped_env env({{"XR_RUNTIME_JSON", c.manifest.c_str()}});
        EXPECT_EQ(openxr_files_fault(c.loader), c.fault) << c.name;
    }
    remove_tree(dir);
}

}  // namespace
