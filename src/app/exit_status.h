// The program's exit statuses besides 0 (a normal end) and 255 (SDL2 cannot start, a display that
// cannot be reached included), so that a script or a service manager can tell each end by its status.
#ifndef VIREO_APP_EXIT_STATUS_H
#define VIREO_APP_EXIT_STATUS_H

enum {
    exit_no_opengl = 1,        // no OpenGL window or context could be made
    exit_display_lost = 2,     // the window or the connection to the X display went away while running
    exit_output_failed = 3,    // the run ended normally but standard output could not be written
    exit_no_hmd = 4,           // no usable HMD runtime, so not even the virtual HMD
    exit_bitmap_unusable = 5,  // tex.bmp missing or unusable
    exit_runtime_hung = 6,     // a termination signal while the HMD runtime did not return from a call
};

#endif
