// A census of OpenGL objects: how many names of each kind are alive in the current context, found
// by asking glIsTexture and its siblings about every name up to a limit. Taken before and after
// some code, it shows whether the code left objects behind or deleted some that were not its own.
#ifndef VIREO_TEST_GL_CENSUS_H
#define VIREO_TEST_GL_CENSUS_H

#include <ostream>

struct gl_census {
    int textures, buffers, framebuffers, renderbuffers, programs, shaders, samplers, vertex_arrays;
};

// Counts the live names from 1 to `last_name` of each kind in the current context. A kind whose
// query the context lacks (samplers, vertex arrays on an old OpenGL) counts 0.
gl_census gl_census_take(unsigned int last_name = 4096);

bool operator==(const gl_census& a, const gl_census& b);
inline bool operator!=(const gl_census& a, const gl_census& b) { return !(a == b); }

// "textures 2, buffers 0, ...", so that a failed comparison says which kind differs.
std::ostream& operator<<(std::ostream& out, const gl_census& c);

#endif
