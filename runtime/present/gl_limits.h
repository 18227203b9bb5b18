// What the program's OpenGL context can render into, for sizing what the runtime recommends.
#ifndef VIREO_RUNTIME_GL_LIMITS_H
#define VIREO_RUNTIME_GL_LIMITS_H

// The largest power of two that a render target's side can be on the current OpenGL context: within
// its largest texture, renderbuffer and viewport. 0 when no context is current.
int gl_largest_target_side();

#endif
