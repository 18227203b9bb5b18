// The eye render target: one framebuffer holding both eye images side by side.
#ifndef VIREO_RTARG_H
#define VIREO_RTARG_H

#include <stdint.h>

// Written by update_rtarg; read by init_device (eye texture records) and render (binding).
extern unsigned int fbo;              // 0 until the target exists
extern unsigned int fb_tex;           // colour texture, attachment 0
extern unsigned int fb_depth;         // depth renderbuffer
extern int fb_tex_width, fb_tex_height; // power-of-two storage size of both attachments

// Creates the target on first use and (re)defines its storage for a request of width by height.
void update_rtarg(int width, int height);

// Smallest power of two at or above v, wrapping: 0 gives 0, above 2^31 gives 0.
uint32_t next_pow2(uint32_t v);

#endif
