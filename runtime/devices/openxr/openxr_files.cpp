// Checking the OpenXR loader, the runtime manifest and the runtime library before the loader runs.
#include "openxr_files.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library_file.h"
#include "regular_file.h"

static bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string openxr_manifest_path()
{
    const char* named = getenv("XR_RUNTIME_JSON");
    if (named && *named)
        return exists(named) ? named : "";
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
    for (const std::string& folder : folders)
        if (exists(folder + relative))
            return folder + relative;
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

// --- Just enough JSON to find the runtime's library -----------------------------------------

// Deeper than any manifest: the reader recurses once a level.
static const int max_depth = 64;

struct json_scan {
    const char* p;
    const char* end;
    int depth;
};

// Blanks, and the comments the loader's JSON reader takes.
static void skip_blank(json_scan& j)
{
    while (j.p < j.end) {
        if (*j.p == ' ' || *j.p == '\t' || *j.p == '\n' || *j.p == '\r') {
            j.p++;
        } else if (j.end - j.p >= 2 && j.p[0] == '/' && j.p[1] == '/') {
            while (j.p < j.end && *j.p != '\n')
                j.p++;
        } else if (j.end - j.p >= 2 && j.p[0] == '/' && j.p[1] == '*') {
            const char* close = (const char*)memmem(j.p + 2, j.end - j.p - 2, "*/", 2);
            j.p = close ? close + 2 : j.end;
        } else {
            return;
        }
    }
}

static bool take(json_scan& j, char c)
{
    skip_blank(j);
    if (j.p < j.end && *j.p == c) {
        j.p++;
        return true;
    }
    return false;
}

static void put_utf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xc0 | c >> 6);
        out += (char)(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += (char)(0xe0 | c >> 12);
        out += (char)(0x80 | (c >> 6 & 0x3f));
        out += (char)(0x80 | (c & 0x3f));
    } else {
        out += (char)(0xf0 | c >> 18);
        out += (char)(0x80 | (c >> 12 & 0x3f));
        out += (char)(0x80 | (c >> 6 & 0x3f));
        out += (char)(0x80 | (c & 0x3f));
    }
}

static bool hex4(json_scan& j, uint32_t& c)
{
    if (j.end - j.p < 4)
        return false;
    static const char hex[] = "0123456789abcdef";
    c = 0;
    for (int i = 0; i < 4; i++) {
        const char* digit = strchr(hex, tolower((unsigned char)*j.p++));
        if (!digit || !*digit)
            return false;
        c = c << 4 | (uint32_t)(digit - hex);
    }
    return true;
}

// A \u escape, a surrogate pair as one character.
static bool unicode_escape(json_scan& j, std::string& out)
{
    uint32_t c, low;
    if (!hex4(j, c))
        return false;
    if (c >= 0xd800 && c < 0xdc00 && j.end - j.p >= 2 && j.p[0] == '\\' && j.p[1] == 'u') {
        j.p += 2;
        if (!hex4(j, low) || low < 0xdc00 || low >= 0xe000)
            return false;
        c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
    }
    put_utf8(out, c);
    return true;
}

// A string, the opening quote next.
static bool json_string(json_scan& j, std::string& out)
{
    if (!take(j, '"'))
        return false;
    static const char escaped[] = "\"\\/bfnrt", meant[] = "\"\\/\b\f\n\r\t";
    while (j.p < j.end && *j.p != '"') {
        char c = *j.p++;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (j.p == j.end)
            return false;
        char e = *j.p++;
        const char* known = e ? strchr(escaped, e) : nullptr;
        if (known)
            out += meant[known - escaped];
        else if (e != 'u' || !unicode_escape(j, out))
            return false;
    }
    return take(j, '"');
}

// A value; where `keys` still names keys to follow, the string at their end goes into `found`.
static bool json_value(json_scan& j, const char* const* keys, std::string* found);

static bool json_object(json_scan& j, const char* const* keys, std::string* found)
{
    if (take(j, '}'))
        return true;
    do {
        std::string key;
        if (!json_string(j, key) || !take(j, ':'))
            return false;
        bool wanted = keys && *keys && key == *keys;
        if (!json_value(j, wanted ? keys + 1 : nullptr, wanted ? found : nullptr))
            return false;
    } while (take(j, ','));
    return take(j, '}');
}

static bool json_array(json_scan& j)
{
    if (take(j, ']'))
        return true;
    do {
        if (!json_value(j, nullptr, nullptr))
            return false;
    } while (take(j, ','));
    return take(j, ']');
}

// true, false, null, or a number, whose digits are the loader's to judge.
static bool json_word(json_scan& j)
{
    for (const char* word : {"true", "false", "null"}) {
        size_t n = strlen(word);
        if ((size_t)(j.end - j.p) >= n && memcmp(j.p, word, n) == 0) {
            j.p += n;
            return true;
        }
    }
    const char* start = j.p;
    while (j.p < j.end && *j.p && strchr("+-.0123456789eE", *j.p))
        j.p++;
    return j.p > start;
}

static bool json_value(json_scan& j, const char* const* keys, std::string* found)
{
    skip_blank(j);
    if (j.p == j.end || j.depth == max_depth)
        return false;
    j.depth++;
    bool ok;
    if (take(j, '{')) {
        ok = json_object(j, keys, found);
    } else if (take(j, '[')) {
        ok = json_array(j);
    } else if (*j.p == '"') {
        std::string s;
        ok = json_string(j, s);
        if (ok && keys && !*keys)
            *found = s;
    } else {
        ok = json_word(j);
    }
    j.depth--;
    return ok;
}

bool openxr_manifest_read(const std::string& text, std::string& library_path)
{
    static const char* const keys[] = {"runtime", "library_path", nullptr};
    json_scan j = {text.data(), text.data() + text.size(), 0};
    if (text.compare(0, 3, "\xef\xbb\xbf") == 0)
        j.p += 3;  // a byte order mark
    library_path.clear();
    if (!json_value(j, keys, &library_path))
        return false;
    skip_blank(j);
    return j.p == j.end;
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

std::string openxr_files_fault(const char* loader)
{
    std::string fault = loader && strchr(loader, '/') ? library_fault(loader) : "";
    if (!fault.empty())
        return "the OpenXR loader " + std::string(loader) + " " + fault;
    std::string manifest = openxr_manifest_path(), text, why, library_path;
    bool missing = false;
    if (manifest.empty())
        return "";
    if (!read_manifest(manifest, text, why, missing))
        return missing ? "" : "the runtime manifest " + manifest + " " + why;
    if (!openxr_manifest_read(text, library_path))
        return "the runtime manifest " + manifest + " is not JSON the program can read";
    std::string library = openxr_manifest_library(manifest, library_path);
    fault = library.empty() ? "" : library_fault(library);
    if (!fault.empty())
        return "the runtime library " + library + " (of the manifest " + manifest + ") " + fault;
    return "";
}
