// The file checks of the client layer: the program's own file against what /proc/self/exe names,
// and who else could change a file.
#include "runtime_file.h"

#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The device and inode of the file mapped at addr, from /proc/self/maps.
static bool mapped_file(const void* addr, dev_t& dev, ino_t& ino)
{
    FILE* maps = fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    bool found = false;
    char* line = nullptr;
    size_t cap = 0;
    while (!found && getline(&line, &cap, maps) > 0) {
        unsigned long start, end, inode;
        unsigned int major, minor;
        if (sscanf(line, "%lx-%lx %*s %*s %x:%x %lu", &start, &end, &major, &minor, &inode) == 5 &&
            (uintptr_t)addr >= start && (uintptr_t)addr < end) {
            dev = makedev(major, minor);
            ino = (ino_t)inode;
            found = inode != 0;
        }
    }
    free(line);
    fclose(maps);
    return found;
}

// The dynamic loader lists the program first, whoever started it.
static int first_object(struct dl_phdr_info* info, size_t, void* data)
{
    *(const void**)data = info->dlpi_phdr;
    return 1;
}

std::string own_program_path(std::string& why)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        why = "the program's own file is unknown";
        return "";
    }
    exe[n] = 0;
    const void* program_headers = nullptr;
    dl_iterate_phdr(first_object, &program_headers);
    struct stat named;
    dev_t dev;
    ino_t ino;
    if (exe[0] != '/' || stat(exe, &named) != 0) {
        why = "the program's own file is in no folder (started from memory, or deleted)";
        return "";
    }
    if (!program_headers || !mapped_file(program_headers, dev, ino)) {
        why = "the program's own file is unknown";
        return "";
    }
    if (named.st_dev != dev || named.st_ino != ino) {
        why = std::string("the program was started through another program, ") + exe +
              " (the dynamic loader, run by hand?)";
        return "";
    }
    return exe;
}

std::string folder_from(const std::string& folder, const std::string& relative)
{
    std::string out = folder;
    for (size_t at = 0; at <= relative.size();) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos)
            end = relative.size();
        std::string name = relative.substr(at, end - at);
        if (name == "..") {
            size_t slash = out.rfind('/');
            out.erase(slash == 0 ? 1 : slash);
        } else if (!name.empty() && name != ".") {
            out += (out.back() == '/' ? "" : "/") + name;
        }
        at = end + 1;
    }
    return out;
}

static bool others_can_change(const struct stat& st)
{
    bool owned = st.st_uid == 0 || st.st_uid == geteuid();
    bool open_to_all = (st.st_mode & S_IWOTH) && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX));
    return !owned || open_to_all;
}

std::string changeable_by_others(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string real = resolved;
    free(resolved);
    struct stat st;
    for (size_t end = real.find('/', 1);; end = real.find('/', end + 1)) {
        std::string part = end == std::string::npos ? real : real.substr(0, end);
        if (stat(part.c_str(), &st) != 0 || others_can_change(st))
            return part;
        if (end == std::string::npos)
            return "";
    }
}
