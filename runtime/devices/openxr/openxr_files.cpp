// Checking the OpenXR loader, the runtime manifest and the runtime library before the loader runs.
#include "openxr_files.h"

#include <ctype.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/outside_call.h"
#include "core/say.h"
#include "library_file.h"
#include "openxr_api.h"
#include "regular_file.h"

static bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> openxr_manifest_candidates()
{
    const char* named = getenv("XR_RUNTIME_JSON");
    if (named && *named)
        return {named};
    const std::string relative = "/openxr/1/active_runtime.json";
    std::vector<std::string> folders;
    const char* config_home = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    if (config_home && *config_home)
        folders.push_back(config_home);
    else if (home && *home)
        folders.push_back(std::string(home) + "/.config");
    const char* config_dirs = getenv("XDG_CONFIG_DIRS");
    std::string dirs = config_dirs && *config_dirs ? config_dirs : "/etc/xdg";
    for (size_t at = 0; at <= dirs.size();) {
        size_t colon = dirs.find(':', at);
        std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!dir.empty())
            folders.push_back(dir);
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    folders.push_back("/etc");
    std::vector<std::string> candidates;
    for (const std::string& folder : folders)
        candidates.push_back(folder + relative);
    return candidates;
}

std::string openxr_manifest_path()
{
    for (const std::string& candidate : openxr_manifest_candidates())
        if (exists(candidate))
            return candidate;
    return "";
}

std::string openxr_manifest_library(const std::string& manifest, const std::string& library_path)
{
    if (library_path.find('/') == std::string::npos)
        return "";
    if (library_path[0] == '/')
        return library_path;
    // Relative to the manifest's real folder: an active_runtime.json is usually a link.
    char* real = realpath(manifest.c_str(), nullptr);
    std::string base = real ? real : manifest;
    free(real);
    return base.substr(0, base.rfind('/') + 1) + library_path;
}

// --- The manifest as the loader reads it -------------------------------------------------------

// jsoncpp's report of the first fault ("* Line 1, Column 9\n  Syntax error: ...\n") on one line:
// "line 1, column 9: syntax error: ...".
static std::string first_json_error(const std::string& errors)
{
    int line, column;
    size_t text = errors.find("\n  ");
    if (sscanf(errors.c_str(), "* Line %d, Column %d", &line, &column) != 2 || text == std::string::npos)
        return errors.substr(0, errors.find('\n'));
    std::string what = errors.substr(text + 3, errors.find('\n', text + 3) - (text + 3));
    if (!what.empty() && what.back() == '.')
        what.pop_back();
    if (!what.empty())
        what[0] = (char)tolower((unsigned char)what[0]);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

// The loader takes only file format 1.0.0, read with sscanf's "%u.%u.%u", so "1.0.0" may be
// followed by anything.
static bool loader_takes_version(const Json::Value& root)
{
    const Json::Value& version = root["file_format_version"];
    unsigned major, minor, patch;
    return version.isString() && sscanf(version.asCString(), "%u.%u.%u", &major, &minor, &patch) == 3 &&
           major == 1 && minor == 0 && patch == 0;
}

// The loader reads the name and version of each instance extension the runtime's object lists:
// asked of a value that is no object, jsoncpp throws, and the loader then takes no runtime.
static void read_extensions_as_loader_does(const Json::Value& runtime)
{
    const Json::Value& extensions = runtime["instance_extensions"];
    if (extensions.isArray())
        for (const Json::Value& e : extensions) {
            (void)e["name"];
            (void)e["extension_version"];
        }
}

// The checks of the loader, in its order.
static bool loader_takes(const Json::Value& root, std::string& library_path, std::string& why)
{
    if (!root.isObject()) {
        why = "is no JSON object";
        return false;
    }
    if (!loader_takes_version(root)) {
        why = "has no file_format_version \"1.0.0\", the only one the OpenXR loader takes";
        return false;
    }
    const Json::Value& runtime = root["runtime"];
    if (runtime.isNull() || !runtime["library_path"].isString()) {
        why = "names no runtime library (runtime.library_path)";
        return false;
    }
    library_path = runtime["library_path"].asString();
    read_extensions_as_loader_does(runtime);
    return true;
}

bool openxr_manifest_read(const std::string& text, std::string& library_path, std::string& why)
{
    library_path.clear();
    why.clear();
    // The loader's reader: jsoncpp with its default settings (comments and trailing commas taken,
    // text after the root ignored, a byte order mark skipped, nesting of at most 1000).
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            why = "is no JSON the OpenXR loader reads (" + first_json_error(errors) + ")";
            return false;
        }
        return loader_takes(root, library_path, why);
    } catch (const Json::Exception& e) {
        library_path.clear();
        why = std::string("is a manifest the OpenXR loader fails on (") + e.what() + ")";
        return false;
    }
}

// --- The files -----------------------------------------------------------------------------------

// The manifest's text; false with the reason when it cannot be opened (`missing` when it is not
// there), is no regular file or is too large, also when it grows while it is read.
static bool read_manifest(const std::string& path, std::string& text, std::string& why, bool& missing)
{
    int open_error;
    int fd = open_regular_file(path.c_str(), open_error);
    if (fd < 0) {
        missing = open_error == ENOENT || open_error == ENOTDIR;
        why = open_error ? std::string("cannot be opened (") + strerror(open_error) + ")" : "is not a regular file";
        return false;
    }
    const std::string too_large = "is larger than " + std::to_string(OPENXR_MAX_MANIFEST_BYTES) + " bytes";
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > OPENXR_MAX_MANIFEST_BYTES)
        why = too_large;
    char buf[65536];
    while (why.empty()) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why = std::string("cannot be read (") + strerror(errno) + ")";
        if (n <= 0)
            break;
        if (text.size() + (size_t)n > (size_t)OPENXR_MAX_MANIFEST_BYTES)
            why = too_large;
        else
            text.append(buf, (size_t)n);
    }
    close(fd);
    return why.empty();
}

// Why the library at `path` cannot be mapped whole; empty when it can or is not there.
static std::string library_fault(const std::string& path)
{
    int open_error;
    std::string fault = library_file_fault(path.c_str(), open_error);
    if (open_error == ENOENT || open_error == ENOTDIR)
        return "";
    return open_error ? "cannot be opened (" + fault + ")" : fault;
}

// The runtime library the manifest names as the loader would load it: a path, or a bare name the
// dynamic loader looks up. False with the reason (`missing` when the manifest is not there).
static bool manifest_runtime(const std::string& manifest, std::string& library, std::string& why, bool& missing)
{
    std::string text, library_path;
    missing = false;
    if (!read_manifest(manifest, text, why, missing) || !openxr_manifest_read(text, library_path, why))
        return false;
    library = openxr_manifest_library(manifest, library_path);
    if (library.empty())
        library = library_path;
    return true;
}

std::string openxr_manifest_runtime(const std::string& manifest, std::string& why)
{
    std::string library;
    bool missing;
    return manifest_runtime(manifest, library, why, missing) ? library : "";
}

std::string openxr_files_fault(const char* loader)
{
    std::string fault = loader && strchr(loader, '/') ? library_fault(loader) : "";
    if (!fault.empty())
        return "the OpenXR loader " + std::string(loader) + " " + fault;
    std::string manifest = openxr_manifest_path(), why, library;
    bool missing = false;
    if (manifest.empty())
        return "";
    if (!manifest_runtime(manifest, library, why, missing))
        return missing ? "" : "the runtime manifest " + manifest + " " + why;
    fault = library.find('/') == std::string::npos ? "" : library_fault(library);
    if (!fault.empty())
        return "the runtime library " + library + " (of the manifest " + manifest + ") " + fault;
    return "";
}

void openxr_runtime_keep_loaded()
{
    // Process-wide, as the libraries kept are the process's: each is marked loaded once, for good.
    static std::vector<std::string> kept;
    std::string manifest = openxr_manifest_path(), why;
    std::string library = manifest.empty() ? "" : openxr_manifest_runtime(manifest, why);
    if (library.empty() || std::find(kept.begin(), kept.end(), library) != kept.end())
        return;
    outside_library_loading();
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        outside_library_unloaded();
        return;
    }
    dlclose(handle);
    kept.push_back(library);
}

// --- What they are, for vireo-info ----------------------------------------------------------------

static std::string manifest_fact(const std::string& manifest)
{
    const char* named = getenv("XR_RUNTIME_JSON");
    if (!manifest.empty())
        return say_escaped(manifest) + (named && *named ? ", from XR_RUNTIME_JSON" : "");
    std::string looked;
    for (const std::string& candidate : openxr_manifest_candidates())
        looked += (looked.empty() ? "" : ", ") + say_escaped(candidate);
    return "none: no " + looked + (named && *named ? " (XR_RUNTIME_JSON)" : "");
}

std::vector<kind_fact> openxr_files_facts(const char* loader, const char* loader_setting)
{
    std::vector<kind_fact> facts = {
        {"loader", outside_library_fact(loader ? loader : OPENXR_LOADER_FILE, loader ? loader_setting : nullptr)}};
    std::string manifest = openxr_manifest_path(), why;
    facts.push_back({"manifest", manifest_fact(manifest)});
    if (manifest.empty())
        return facts;
    std::string library = openxr_manifest_runtime(manifest, why);
    // A runtime named alone is left to the loader to find: loaded by hand, it could start things.
    if (library.empty())
        facts.push_back({"runtime library", "none: the manifest " + say_escaped(why)});
    else if (library.find('/') == std::string::npos)
        facts.push_back({"runtime library", say_escaped(library) + ", which the dynamic loader looks up"});
    else
        facts.push_back({"runtime library", outside_library_fact(library, nullptr)});
    return facts;
}
