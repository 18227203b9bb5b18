// Opening a file named from outside (a setting, a manifest, the program's data) for reading without
// waiting on it: a FIFO or a device in the file's place would hold a blocking open, or the reads
// after it, for good.
#ifndef VIREO_REGULAR_FILE_H
#define VIREO_REGULAR_FILE_H

#include <stdio.h>

// The regular file at `path`, opened for reading (close-on-exec, never as a controlling terminal)
// and judged by what was opened, not by its name. -1 when it cannot be opened (`open_error` is then
// the errno) or is not a regular file (`open_error` is 0).
int open_regular_file(const char* path, int& open_error);

// The same as a stream, for readers that take one; null as open_regular_file gives -1, and also
// when no stream can be made of it (`open_error` is then the errno).
FILE* open_regular_stream(const char* path, int& open_error);

#endif
