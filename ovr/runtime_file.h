// Where the runtime is, and whether it can be trusted: the program's own file, as the dynamic loader
// mapped it, the folders an installed program finds its files in, and whether another user could
// have changed such a file.
#ifndef VIREO_RUNTIME_FILE_H
#define VIREO_RUNTIME_FILE_H

#include <string>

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
