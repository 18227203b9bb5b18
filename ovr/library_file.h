// The check of a shared library's file made before the dynamic loader is given it, for every
// library the program and its runtime load by a path (beside the program, installed with it, from a
// setting, from a manifest): the loader trusts what a file says about itself, so a file cut short
// makes it map pages past the end, which kill the process with SIGBUS when touched, and a FIFO
// makes it wait for good; and it runs the code of whoever could change the file.
#ifndef VIREO_LIBRARY_FILE_H
#define VIREO_LIBRARY_FILE_H

#include <string>

// Why the file at `path` is no shared library of this machine's kind that the dynamic loader can
// map whole, or is one that another user could have changed: it cannot be opened (then
// `open_error` is the errno, else 0), or it is not a regular file, not ELF, for another machine,
// not a shared object, a program header, segment or the section header table lies past its end,
// or changeable_by_others names a reason. Empty when it is sound. The file is opened without
// blocking, so that a FIFO or a device is refused at once instead of waited on; the text follows
// the path in a line ("is cut short: ...", or the error's own text).
std::string library_file_fault(const char* path, int& open_error);

// Why another user could change the existing file at `path`, or a folder on the way to it from the
// root down: "/opt/v belongs to user ann", "/opt/v is writable by group staff", "... by all users",
// or that an access list may let others write, with "it" for the file itself. Trusted are root,
// this process's user and the owner of the program's own file; write for the group counts unless
// the group is the owner's own with no other member (a private group, so a build tree made with
// umask 002 is the owner's alone). A folder with the sticky bit, such as /tmp, only lets others add
// names of their own, which are then caught as another's. Empty when there is none; a reason too
// when the path cannot be followed to its file.
std::string changeable_by_others(const std::string& path);

#endif
