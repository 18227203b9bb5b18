// Where the program's files are: the program's own file, as the dynamic loader mapped it, and the
// folders an installed program finds its files in.
#ifndef VIREO_RUNTIME_FILE_H
#define VIREO_RUNTIME_FILE_H

#include <string>

// The path of the program's own file, or empty with the reason in why when /proc/self/exe does
// not name it: started through the dynamic loader by hand it names the loader, started from
// memory (fexecve of a memory file) or deleted it names no file in a folder.
std::string own_program_path(std::string& why);

// The folder of the file at the absolute `path`: /usr/bin for /usr/bin/vireo, / for /vireo.
std::string folder_of(const std::string& path);

// The file `name` in `folder`, with one slash between them, the root folder included.
std::string file_in(const std::string& folder, const std::string& name);

// The folder that `relative` names from `folder`, each ".." taking one name off the end
// ("../lib/vireo" from /usr/bin is /usr/lib/vireo, from / it is /lib/vireo); folder must be
// absolute.
std::string folder_from(const std::string& folder, const std::string& relative);

#endif
