// What the libraries that tests and benchmarks preload into the built program share: each stands
// in front of some of the program's calls into SDL, forwards every one to the next definition (SDL's
// own), and may append lines to a log of the run.
#ifndef VIREO_HARNESS_PRELOAD_H
#define VIREO_HARNESS_PRELOAD_H

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

// The next definition of `name` after the preloaded library's own; the program cannot go on without
// it, so a library (`library`, for the line) that finds none ends it.
template <typename F>
F preload_next(const char* library, const char* name)
{
    static_assert(sizeof(F) == sizeof(void*), "function pointer");
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "%s: no %s to forward to\n", library, name);
        abort();
    }
    return (F)f;
}

// The next definition of the SDL function `function`, of its own type.
#define PRELOAD_NEXT(library, function) preload_next<decltype(&function)>(library, #function)

// Appends the line to the file at `path`, opened for each line so that it holds every line written
// whenever the program ends; nothing for a null path.
inline void preload_log(const char* path, const std::string& line)
{
    if (!path)
        return;
    if (FILE* f = fopen(path, "a")) {
        fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
}

#endif
