// Redirection of the test process's own standard output or error into a file, so that an
// in-process test can read the console lines the code under test writes.
#ifndef VIREO_TEST_CAPTURE_H
#define VIREO_TEST_CAPTURE_H

#include <string>

struct stream_capture {
    int fd = -1;     // 1 or 2
    int saved = -1;  // the stream's original descriptor
    std::string path;
};

// Flushes the stdio stream and points fd (1 or 2) at a fresh file.
void capture_begin(stream_capture& c, int fd);

// Flushes, puts the stream back and gives everything written to it in between.
std::string capture_end(stream_capture& c);

#endif
