// The check of a library's file against its ELF headers, before the dynamic loader maps it.
#include "library_file.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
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

static std::string elf_fault(int fd)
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

std::string library_file_fault(const char* path, int& open_error)
{
    open_error = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        open_error = errno;
        return strerror(open_error);
    }
    std::string fault = elf_fault(fd);
    close(fd);
    return fault;
}
