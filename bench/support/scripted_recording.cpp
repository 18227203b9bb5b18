// The scripted look around, recorded at 500 Hz.
#include "scripted_recording.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "head/head.h"

std::string write_scripted_recording(double seconds)
{
    // A name of its own, made anew: a name another user could guess in a shared folder such as /tmp
    // could be a link to another file, or a FIFO, waiting there.
    std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/vireo_scripted_head_XXXXXX.txt";
    int fd = mkstemps(&path[0], 4);
    FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        if (fd >= 0) {
            close(fd);
            unlink(path.c_str());
        }
        return "";
    }
    fprintf(f, "# the scripted look around, sampled at 500 Hz\n");
    for (int i = 0; i <= (int)(seconds * 500); i++) {
        double t = i * 0.002;
        ovrPosef p = head_scripted_pose(t);
        fprintf(f, "%.3f %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", t, p.Orientation.x, p.Orientation.y, p.Orientation.z,
                p.Orientation.w, p.Position.x, p.Position.y, p.Position.z);
    }
    if (fclose(f) != 0) {
        unlink(path.c_str());
        return "";
    }
    return path;
}
