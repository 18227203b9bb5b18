// The check of a library's file against its ELF headers and who could change it, before the
// dynamic loader maps it.
#include "library_file.h"

#include <errno.h>
#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

#include "regular_file.h"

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

// A number of up to 2^65 in decimal: the end of what a header claims may lie past 2^64.
static std::string decimal(unsigned __int128 v)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), (char)('0' + (int)(v % 10)));
        v /= 10;
    } while (v > 0);
    return digits;
}

static std::string cut_short(const char* part, uint64_t offset, uint64_t len, uint64_t size)
{
    return std::string("is cut short: ") + part + " reaches byte " + decimal((unsigned __int128)offset + len) +
           " of a file of " + std::to_string(size) + " bytes";
}

static const unsigned char native_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
static const unsigned char native_data = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// The ELF header of the file this code is in, which the linker places at the start of its first
// segment: its e_machine is this machine's.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));
static unsigned native_machine() { return __ehdr_start.e_machine; }

// The machines a library found on a Linux system is most likely built for.
static std::string machine_name(unsigned machine)
{
    static const struct {
        unsigned number;
        const char* name;
    } names[] = {{EM_386, "i386"},       {EM_X86_64, "x86-64"},   {EM_AARCH64, "aarch64"}, {EM_ARM, "arm"},
                 {EM_RISCV, "riscv"},    {EM_PPC, "powerpc"},     {EM_PPC64, "powerpc64"}, {EM_S390, "s390"},
                 {EM_MIPS, "mips"},      {EM_SPARC, "sparc"},     {EM_SPARCV9, "sparc64"}, {EM_IA_64, "ia64"},
                 {EM_LOONGARCH, "loongarch"}, {EM_68K, "m68k"},   {EM_PARISC, "hppa"},     {EM_SH, "sh"},
                 {EM_ALPHA, "alpha"}};
    for (const auto& n : names)
        if (n.number == machine)
            return n.name;
    return "machine " + std::to_string(machine);
}

static std::string machine_text(unsigned machine, unsigned char elf_class, unsigned char data)
{
    return machine_name(machine) + " (" + (elf_class == ELFCLASS64 ? "64" : "32") + "-bit" +
           (data == ELFDATA2MSB ? ", big-endian" : "") + ")";
}

// e_machine sits at the same place in either class, in the file's own byte order.
static unsigned file_machine(const unsigned char* header)
{
    const unsigned char* m = header + offsetof(ElfW(Ehdr), e_machine);
    return header[EI_DATA] == ELFDATA2LSB ? m[0] | m[1] << 8 : m[0] << 8 | m[1];
}

static std::string header_fault(const ElfW(Ehdr)& eh)
{
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
        return "is not an ELF file";
    unsigned char elf_class = eh.e_ident[EI_CLASS], data = eh.e_ident[EI_DATA];
    if (elf_class != ELFCLASS32 && elf_class != ELFCLASS64)
        return "is an ELF file of no known class";
    if (data != ELFDATA2LSB && data != ELFDATA2MSB)
        return "is an ELF file of no known byte order";
    unsigned machine = file_machine((const unsigned char*)&eh);
    if (elf_class != native_class || data != native_data || machine != native_machine())
        return "is built for " + machine_text(machine, elf_class, data) + "; this program is for " +
               machine_text(native_machine(), native_class, native_data);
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
    uint64_t size = (uint64_t)st.st_size;
    ElfW(Ehdr) eh;
    if (size < sizeof eh || !read_at(fd, &eh, sizeof eh, 0))
        return "is not an ELF file";
    std::string fault = header_fault(eh);
    if (!fault.empty())
        return fault;

    uint64_t ph_bytes = (uint64_t)eh.e_phnum * sizeof(ElfW(Phdr));
    if (!within(eh.e_phoff, ph_bytes, size))
        return cut_short("its program header table", eh.e_phoff, ph_bytes, size);
    std::vector<ElfW(Phdr)> ph(eh.e_phnum);
    if (!read_at(fd, ph.data(), ph_bytes, eh.e_phoff))
        return "cannot be read";
    for (const ElfW(Phdr)& p : ph)
        if (p.p_type == PT_LOAD && !within(p.p_offset, p.p_filesz, size))
            return cut_short("a segment", p.p_offset, p.p_filesz, size);

    // With more sections than the header can count, e_shnum is 0 and the first entry holds the
    // count: that first entry must be there at least.
    uint64_t sh_bytes = (uint64_t)(eh.e_shnum ? eh.e_shnum : 1) * sizeof(ElfW(Shdr));
    if (eh.e_shoff != 0 && !within(eh.e_shoff, sh_bytes, size))
        return cut_short("its section header table", eh.e_shoff, sh_bytes, size);
    return "";
}

// --- Who else could change the file -------------------------------------------------------------

// Root, this process's user and whoever owns the program's own file: a program runs its owner's
// code already.
static bool trusted_owner(uid_t uid)
{
    struct stat program;
    return uid == 0 || uid == geteuid() || (stat("/proc/self/exe", &program) == 0 && program.st_uid == uid);
}

static std::string user_name(uid_t uid)
{
    struct passwd* pw = getpwuid(uid);
    return pw ? std::string(pw->pw_name) : std::to_string(uid);
}

static std::string group_name(gid_t gid)
{
    struct group* gr = getgrgid(gid);
    return gr ? std::string(gr->gr_name) : std::to_string(gid);
}

// Whether `group` is the owner's private one: the owner belongs to it, by the user database or its
// member list, and no one else does.
static bool owners_private_group(uid_t owner, gid_t group)
{
    struct passwd* pw = getpwuid(owner);
    if (!pw)
        return false;
    std::string owner_name = pw->pw_name;
    bool member = pw->pw_gid == group;
    struct group* gr = getgrgid(group);
    if (!gr)
        return false;
    for (char** name = gr->gr_mem; *name; name++) {
        if (owner_name != *name)
            return false;
        member = true;
    }
    bool alone = true;
    setpwent();
    while (struct passwd* other = getpwent())
        alone = alone && (other->pw_gid != group || other->pw_uid == owner);
    endpwent();
    return member && alone;
}

// An access list beyond the mode bits: the group bits of the mode are then its mask, and named
// users or groups may write as far as the mask lets them.
static bool has_access_list(const std::string& path)
{
    return getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

// Why another user could change the file or folder at `path`, as stat describes it, naming it as
// `named`; empty when no one else can. A folder with the sticky bit lets others only add and remove
// names of their own.
static std::string others_can_change(const std::string& path, const std::string& named, const struct stat& st)
{
    if (!trusted_owner(st.st_uid))
        return named + " belongs to user " + user_name(st.st_uid);
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        return "";
    if (st.st_mode & S_IWOTH)
        return named + " is writable by all users";
    if (!(st.st_mode & S_IWGRP))
        return "";
    if (has_access_list(path))
        return named + " has an access list that may let other users write to it";
    if (!owners_private_group(st.st_uid, st.st_gid))
        return named + " is writable by group " + group_name(st.st_gid);
    return "";
}

std::string changeable_by_others(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path + " cannot be followed to its file (" + strerror(errno) + ")";
    std::string real = resolved;
    free(resolved);
    struct stat st;
    for (size_t end = real.find('/', 1);; end = real.find('/', end + 1)) {
        std::string part = end == std::string::npos ? real : real.substr(0, end);
        if (stat(part.c_str(), &st) != 0)
            return part + " cannot be looked at (" + strerror(errno) + ")";
        std::string why = others_can_change(part, end == std::string::npos ? "it" : part, st);
        if (!why.empty())
            return why;
        if (end == std::string::npos)
            return "";
    }
}

std::string library_file_fault(const char* path, int& open_error)
{
    int fd = open_regular_file(path, open_error);
    if (fd < 0)
        return open_error ? strerror(open_error) : "is not a regular file";
    std::string fault = elf_fault(fd);
    close(fd);
    if (fault.empty()) {
        std::string why = changeable_by_others(path);
        if (!why.empty())
            fault = "can be changed by other users (" + why +
                    "); a library is loaded only when root, you or the program's owner own it and the folders "
                    "above it, and no one else can write to them";
    }
    return fault;
}
