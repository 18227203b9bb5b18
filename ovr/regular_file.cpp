// Opening a regular file without blocking.
#include "regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_file(const char* path, int& open_error)
{
    open_error = 0;
    // O_NONBLOCK changes nothing for a regular file; it only keeps a FIFO from holding the open.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        open_error = errno;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

FILE* open_regular_stream(const char* path, int& open_error)
{
    int fd = open_regular_file(path, open_error);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        open_error = errno;
        close(fd);
    }
    return f;
}
