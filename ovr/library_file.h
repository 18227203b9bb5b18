// The check of a shared library's file made before the dynamic loader is given it, for every
// library the program and its runtime load by a path from outside (a setting, a manifest): the
// loader trusts what a file says about itself, so a file cut short makes it map pages past the end,
// which kill the process with SIGBUS when touched, and a FIFO makes it wait for good.
#ifndef VIREO_LIBRARY_FILE_H
#define VIREO_LIBRARY_FILE_H

#include <string>

// Why the file at `path` is no shared library of this machine's kind that the dynamic loader can
// map whole: it cannot be opened (then `open_error` is the errno, else 0), or it is not a regular
// file, not ELF, of another class or byte order, not a shared object, or a program header, segment
// or the section header table lies past its end. Empty when it is sound. The file is opened
// without blocking, so that a FIFO or a device is refused at once instead of waited on; the text
// follows the path in a line ("is cut short: ...", or the error's own text).
std::string library_file_fault(const char* path, int& open_error);

#endif
