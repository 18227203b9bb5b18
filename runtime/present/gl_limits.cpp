// The current context's limits on a render target's size.
#include "gl_limits.h"

#include <GL/glew.h>
#include <SDL.h>

#include <initializer_list>

// Takes the smallest of the texture, renderbuffer and viewport limits and rounds it down to a
// power of two: 16384, 16384 and 10000 by 10000 give 8192.
int gl_largest_target_side()
{
    if (!SDL_GL_GetCurrentContext())
        return 0;
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    GLint most = texture;
    for (GLint v : {renderbuffer, viewport[0], viewport[1]})
        most = v < most ? v : most;
    int side = 1;
    // Halving the limit keeps the doubling from overflowing.
    while (side <= most / 2)
        side *= 2;
    return most > 0 ? side : 0;
}
