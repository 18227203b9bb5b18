// Finding the program's files: its own file against what /proc/self/exe names, and folders from it.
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
        // The two skipped fields are the permissions and the file offset. The device numbers are
        // read as hexadecimal and the inode as decimal, as the kernel prints them.
        if (sscanf(line, "%lx-%lx %*s %*s %x:%x %lu", &start, &end, &major, &minor, &inode) == 5 &&
            (uintptr_t)addr >= start && (uintptr_t)addr < end) {
            dev = makedev(major, minor);
            ino = (ino_t)inode;
            // Inode 0 marks a mapping with no file behind it, so an address there counts as not
            // found.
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
    // A nonzero result ends dl_iterate_phdr, so data keeps the first object's headers and no later
    // library overwrites them.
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
    // readlink writes no terminator; the byte held back from its size leaves room for this one.
    exe[n] = 0;
    const void* program_headers = nullptr;
    dl_iterate_phdr(first_object, &program_headers);
    struct stat named;
    dev_t dev;
    ino_t ino;
    // For a deleted file the kernel adds " (deleted)" to the link's text, so stat normally finds
    // nothing by that name.
    if (exe[0] != '/' || stat(exe, &named) != 0) {
        why = "the program's own file is in no folder (started from memory, or deleted)";
        return "";
    }
    if (!program_headers || !mapped_file(program_headers, dev, ino)) {
        why = "the program's own file is unknown";
        return "";
    }
    // Device and inode together identify a file whatever path leads to it, so this compares the
    // file the link names with the one the program's headers are mapped from.
    if (named.st_dev != dev || named.st_ino != ino) {
        why = std::string("the program was started through another program, ") + exe +
              " (the dynamic loader, run by hand?)";
        return "";
    }
    return exe;
}

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    // The root is its own parent, so repeated ".." in folder_from stops at "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string file_in(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string folder_from(const std::string& folder, const std::string& relative)
{
    std::string out = folder.empty() ? "/" : folder;
    // With "../lib/vireo" from /usr/bin, `at` takes 0, 3 and 7 while `out` becomes /usr, /usr/lib
    // and /usr/lib/vireo; then 13 exceeds the size of 12 and the loop ends.
    for (size_t at = 0; at <= relative.size();) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos)
            end = relative.size();
        std::string name = relative.substr(at, end - at);
        if (name == "..")
            out = folder_of(out);
        else if (!name.empty() && name != ".")
            out = file_in(out, name);
        at = end + 1;
    }
    return out;
}
