// The file checks of the client layer: a runtime library's ELF headers against its size, the
// program's own file against what /proc/self/exe names, and who else could change a file.
#include "runtime_file.h"

#include <errno.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

static bool read_at(int fd, void* buf, size_t len, uint64_t offset)
{
    char* p = (char*)buf;
    while (len > 0) {
        ssize_t n = pread(fd, p, len, (off_t)offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n, len -= (size_t)n, offset += (uint64_t)n;
    }
    return true;
}

// True when len bytes at offset lie within a file of size bytes, without overflow.
static bool within(uint64_t offset, uint64_t len, uint64_t size) { return offset <= size && len <= size - offset; }

static std::string cut_short(const char* part, uint64_t end, uint64_t size)
{
    char text[160];
    snprintf(text, sizeof text, "is cut short: %s reaches byte %llu of a file of %llu bytes", part,
             (unsigned long long)end, (unsigned long long)size);
    return text;
}

static const unsigned char native_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
static const unsigned char native_data = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

static std::string header_fault(const ElfW(Ehdr)& eh)
{
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
        return "is not an ELF file";
    if (eh.e_ident[EI_CLASS] != native_class)
        return eh.e_ident[EI_CLASS] == ELFCLASS32 || eh.e_ident[EI_CLASS] == ELFCLASS64
                   ? std::string("is a ") + (eh.e_ident[EI_CLASS] == ELFCLASS32 ? "32" : "64") +
                         "-bit library; this program is " + (native_class == ELFCLASS32 ? "32" : "64") + "-bit"
                   : "is an ELF file of no known class";
    if (eh.e_ident[EI_DATA] != native_data)
        return "is an ELF file of the other byte order";
    if (eh.e_type != ET_DYN)
        return "is not a shared library";
    if (eh.e_phnum == 0 || eh.e_phentsize != sizeof(ElfW(Phdr)))
        return "has no program headers the loader can read";
    if (eh.e_shoff != 0 && eh.e_shentsize != sizeof(ElfW(Shdr)))
        return "has section headers of a size the loader does not know";
    return "";
}

std::string elf_fault(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    uint64_t size = (uint64_t)st.st_size;
    ElfW(Ehdr) eh;
    if (size < sizeof eh || !read_at(fd, &eh, sizeof eh, 0))
        return "is not an ELF file";
    std::string fault = header_fault(eh);
    if (!fault.empty())
        return fault;

    uint64_t ph_bytes = (uint64_t)eh.e_phnum * sizeof(ElfW(Phdr));
    if (!within(eh.e_phoff, ph_bytes, size))
        return cut_short("its program header table", eh.e_phoff + ph_bytes, size);
    std::vector<ElfW(Phdr)> ph(eh.e_phnum);
    if (!read_at(fd, ph.data(), ph_bytes, eh.e_phoff))
        return "cannot be read";
    for (const ElfW(Phdr)& p : ph)
        if (p.p_type == PT_LOAD && !within(p.p_offset, p.p_filesz, size))
            return cut_short("a segment", (uint64_t)p.p_offset + p.p_filesz, size);

    // With more sections than the header can count, e_shnum is 0 and the first entry holds the
    // count: that first entry must be there at least.
    uint64_t sh_bytes = (uint64_t)(eh.e_shnum ? eh.e_shnum : 1) * sizeof(ElfW(Shdr));
    if (eh.e_shoff != 0 && !within(eh.e_shoff, sh_bytes, size))
        return cut_short("its section header table", eh.e_shoff + sh_bytes, size);
    return "";
}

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
