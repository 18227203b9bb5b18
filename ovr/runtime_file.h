// Where the runtime beside the program is: the program's own file, as the dynamic loader mapped it.
#ifndef VIREO_RUNTIME_FILE_H
#define VIREO_RUNTIME_FILE_H

#include <string>

// The path of the program's own file, or empty with the reason in why when /proc/self/exe does
// not name it: started through the dynamic loader by hand it names the loader, started from
// memory (fexecve of a memory file) or deleted it names no file in a folder.
std::string own_program_path(std::string& why);

#endif
