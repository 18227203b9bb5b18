// HMD set-up: the runtime, the HMD, tracking, the eye texture records and distortion rendering.
#ifndef VIREO_HMD_H
#define VIREO_HMD_H

#include "ovr.h"

struct SDL_Window;

// Written once by init_device; read by render every frame and by main at shutdown.
extern ovrHmd hmd;                    // the real HMD, else the virtual debug HMD
extern ovrSizei eyeres[2];            // recommended texture size per eye
extern int fb_width, fb_height;       // both eyes side by side: sum of widths, larger height
extern ovrGLTexture fb_ovr_tex[2];    // each eye's half of the eye render target, for the frame end
extern ovrGLConfig glcfg;             // back-buffer description for the distortion renderer
extern unsigned int hmd_caps;         // 0x280 in direct-HMD mode, 0 in extended-desktop mode
extern unsigned int distort_caps;     // time warp and overdrive
extern ovrEyeRenderDesc eye_rdesc[2]; // filled by the runtime; render reads the view offsets

// Called once by main after GLEW is up; ends the process with exit_no_hmd (4) when no HMD can be had.
void init_device(SDL_Window* win);

// The fixed OpenGL state the scene relies on (depth test, culling, two lights, normalised
// normals); init_device enables it once, with the context current.
void enable_scene_state();

#endif
