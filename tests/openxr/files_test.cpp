// The files the OpenXR loader is given, as the runtime finds and judges them before the loader
// runs: the manifest the loader would read (XR_RUNTIME_JSON, else the active runtime's in the
// configuration folders), the library it names (read from JSON with the loader's comments and
// escapes, resolved from the manifest's real folder), and the cases that stay quiet because the
// loader then simply finds no runtime.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "openxr_files.h"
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

TEST(OpenXRFiles, ReadsTheLibraryPathAsTheLoaderDoes)
{
    struct read_case {
        const char* name;
        std::string text;
        bool readable;
        const char* library;
    } cases[] = {
        {"plain", R"({"file_format_version": "1.0.0", "runtime": {"library_path": "./libx.so"}})", true, "./libx.so"},
        {"comments", "// the runtime\n{\"runtime\": /* here */ {\"library_path\": \"/a/b.so\"} // end\n}", true,
         "/a/b.so"},
        {"escapes", R"({"runtime": {"library_path": "\/tmp\u002flib\u00e9\ud83d\ude42.so"}})", true,
         "/tmp/lib\xc3\xa9\xf0\x9f\x99\x82.so"},
        {"byte order mark", "\xef\xbb\xbf{\"runtime\": {\"library_path\": \"l.so\"}}", true, "l.so"},
        {"the last of two keys", R"({"runtime": {"library_path": "a.so", "library_path": "b.so"}})", true, "b.so"},
        {"only the runtime's", R"({"api_layer": {"library_path": "a.so"}, "library_path": "b.so"})", true, ""},
        {"other values around it",
         R"({"runtime": {"name": "x", "n": [1, -2.5e3, true, null, {}], "library_path": "c.so"}})", true, "c.so"},
        {"no runtime", R"({"file_format_version": "1.0.0"})", true, ""},
        {"empty", "", false, ""},
        {"cut off", R"({"runtime": {"library_path": "a.so)", false, ""},
        {"bad escape", R"({"runtime": {"library_path": "\q"}})", false, ""},
        {"nested beyond any manifest", std::string(100000, '['), false, ""},
        {"unended comment", "{\"runtime\": {}} /* ", true, ""},
        {"more after the end", "{} {}", false, ""},
    };
    for (const read_case& c : cases) {
        std::string library = "unchanged";
        EXPECT_EQ(openxr_manifest_read(c.text, library), c.readable) << c.name;
        if (c.readable) {
            EXPECT_EQ(library, c.library) << c.name;
        }
    }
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

// Files that are not there, or a manifest that names no library, are left to the loader: it finds
// no runtime and says so only when asked. A folder where a library should be is refused.
TEST(OpenXRFiles, WhatIsNotThereIsLeftToTheLoader)
{
    std::string dir = make_temp_dir();
    auto manifest = [&](const std::string& name, const std::string& text) {
        EXPECT_TRUE(put_file(dir + "/" + name, text));
        return dir + "/" + name;
    };
    const struct {
        const char* name;
        const char* loader;
        std::string manifest;
        std::string fault;
    } cases[] = {
        {"no loader there", "/nonexistent/libopenxr_loader.so.1", manifest("a.json", "{}"), ""},
        {"the loader by name", "libopenxr_loader.so.1", manifest("b.json", "{}"), ""},
        {"no manifest there", nullptr, dir + "/nonexistent.json", ""},
        {"no library named", nullptr, manifest("c.json", R"({"runtime": {}})"), ""},
        {"no library there", nullptr, manifest("d.json", R"({"runtime": {"library_path": "./none.so"}})"), ""},
        {"a library by name", nullptr, manifest("e.json", R"({"runtime": {"library_path": "libnone.so"}})"), ""},
        {"a folder for the loader", "/", manifest("f.json", "{}"), "the OpenXR loader / is not a regular file"},
        {"a folder for the library", nullptr, manifest("g.json", R"({"runtime": {"library_path": "/"}})"),
         "the runtime library / (of the manifest " + dir + "/g.json) is not a regular file"},
        {"no JSON", nullptr, manifest("h.json", "runtime = libx.so"),
         "the runtime manifest " + dir + "/h.json is not JSON the program can read"},
    };
    for (const auto& c : cases) {
        scoped_env env({{"XR_RUNTIME_JSON", c.manifest.c_str()}});
        EXPECT_EQ(openxr_files_fault(c.loader), c.fault) << c.name;
    }
    remove_tree(dir);
}

}  // namespace
