// Checks of a runtime library's file and of the program's own file, made before the dynamic loader
// is given either: the loader trusts what a file says about itself, and a file cut short makes it
// map pages past the end, which kill the process with SIGBUS when touched. Also the folders an
// installed program finds its files in, and whether another user could have changed such a file.
#ifndef VIREO_RUNTIME_FILE_H
#define VIREO_RUNTIME_FILE_H

#include <string>

// Why the open file at fd is no shared library of this machine's kind that the dynamic loader can
// map whole (not a regular file, not ELF, another class or byte order, not a shared object, a
// program header, segment or the section header table past the end of the file); empty when it is.
std::string elf_fault(int fd);

// The path of the program's own file, or empty with the reason in why when /proc/self/exe does
// not name it: started through the dynamic loader by hand it names the loader, started from
// memory (fexecve of a memory file) or deleted it names no file in a folder.
std::string own_program_path(std::string& why);

// The folder that `relative` names from `folder`, each ".." taking one name off the end
// ("../lib/vireo" from /usr/bin is /usr/lib/vireo); folder must be absolute.
std::string folder_from(const std::string& folder, const std::string& relative);

// The first folder on the way to the existing file `path`, from the root down, or the file itself,
// that another user could change: owned by someone other than root and this process's user, or
// writable by all (a folder with the sticky bit, such as /tmp, only lets others add names of their
// own, which are then caught as owned by another). Empty when there is none; the path itself when
// it cannot be resolved.
std::string changeable_by_others(const std::string& path);

#endif
