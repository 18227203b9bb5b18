// Console stream capture through a temporary file.
#include "support/capture.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "support/process.h"

// Swaps a console descriptor for a file and back, with the stream_capture carrying the saved
// descriptor and the path from capture_begin to capture_end. Flushing before each swap keeps
// buffered text on the side where it was written.
static void flush_stream(int fd) { fflush(fd == 1 ? stdout : stderr); }

void capture_begin(stream_capture& c, int fd)
{
    flush_stream(fd);
    c.fd = fd;
    c.path = make_temp_dir() + "/capture";
    int f = open(c.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    c.saved = dup(fd);
    dup2(f, fd);
    close(f);
}

std::string capture_end(stream_capture& c)
{
    if (c.fd < 0)
        return "";
    flush_stream(c.fd);
    dup2(c.saved, c.fd);
    close(c.saved);
    std::string text = read_file(c.path);
    // The file's folder was made for this capture alone, so it goes as well.
    remove_tree(c.path.substr(0, c.path.rfind('/')));
    c = stream_capture();
    return text;
}
