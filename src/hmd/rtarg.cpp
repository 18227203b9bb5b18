// Creates the eye render target with power-of-two storage and reports its sizes.
#include "hmd/rtarg.h"

#include <GL/glew.h>
#include <stdio.h>

// Keeps one framebuffer with a colour texture and a depth buffer, made on the first call and given
// fresh storage on every call, both sides rounded up to powers of two.
unsigned int fbo;
unsigned int fb_tex;
unsigned int fb_depth;
int fb_tex_width, fb_tex_height;

uint32_t next_pow2(uint32_t v)
{
    // Stepping down first keeps exact powers unchanged: 1024 becomes 1023, whose bits are already
    // full, and returns 1024. For 1200, 1199 fills to 2047 and returns 2048.
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

static void create_objects()
{
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &fb_tex);
    glGenRenderbuffers(1, &fb_depth);
    glBindTexture(GL_TEXTURE_2D, fb_tex);
    // Only level 0 is ever defined, so the default mipmapping filter would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void update_rtarg(int width, int height)
{
    if (!fbo)
        create_objects();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);

    fb_tex_width = (int)next_pow2((uint32_t)width);
    fb_tex_height = (int)next_pow2((uint32_t)height);

    glBindTexture(GL_TEXTURE_2D, fb_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, fb_tex_width, fb_tex_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb_tex, 0);

    glBindRenderbuffer(GL_RENDERBUFFER, fb_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, fb_tex_width, fb_tex_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fb_depth);

    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fputs("incomplete framebuffer!\n", stderr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    printf("created render target: %dx%d (texture size: %dx%d)\n", width, height, fb_tex_width, fb_tex_height);
}
