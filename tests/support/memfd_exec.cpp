// Starts a program from an in-memory copy of its file, as a launcher that never writes it to a
// folder does: memfd_exec PROGRAM [ARGS...]. The started program's /proc/self/exe then names the
// memory file, which lies in no folder.
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 2) {
        fputs("usage: memfd_exec PROGRAM [ARGS...]\n", stderr);
        return 127;
    }
    int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    int mem = memfd_create("vireo", MFD_CLOEXEC);
    if (in < 0 || mem < 0) {
        perror("memfd_exec");
        return 127;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0)
        if (write(mem, buf, (size_t)n) != n) {
            perror("memfd_exec");
            return 127;
        }
    close(in);
    fexecve(mem, argv + 1, environ);
    perror("memfd_exec");
    return 127;
}
