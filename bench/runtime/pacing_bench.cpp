// Measures the frame period that the virtual HMD's frame end paces a light loop to, paced and
// unpaced (VIREO_UNPACED=1), on the real clock: run it under a display, e.g.
// tests/with_display build/bench/runtime_pacing_bench [frames].
#include <GL/glew.h>
#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "ovr.h"

struct figures {
    double mean_ms, worst_ms, hz;
};

// The frame ends of `frames` frames with a small eye texture, as a program's loop that draws little.
static figures run(int frames, bool unpaced, GLuint tex_name)
{
    if (unpaced)
        setenv("VIREO_UNPACED", "1", 1);
    else
        unsetenv("VIREO_UNPACED");
    ovrHmd hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
    if (!hmd) {
        fprintf(stderr, "no virtual HMD\n");
        exit(1);
    }
    ovrGLConfig cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.OGL.Header.API = ovrRenderAPI_OpenGL;
    cfg.OGL.Header.BackBufferSize = ovrSizei{256, 144};
    ovrFovPort fov[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
    ovrEyeRenderDesc desc[2];
    ovrHmd_ConfigureRendering(hmd, &cfg.Config, ovrDistortionCap_TimeWarp, fov, desc);
    ovrHmd_DismissHSWDisplay(hmd);
    ovrGLTexture tex[2];
    memset(tex, 0, sizeof tex);
    for (int eye = 0; eye < 2; eye++) {
        tex[eye].OGL.Header.API = ovrRenderAPI_OpenGL;
        tex[eye].OGL.Header.TextureSize = ovrSizei{64, 64};
        tex[eye].OGL.Header.RenderViewport = ovrRecti{{eye * 32, 0}, {32, 64}};
        tex[eye].OGL.TexId = tex_name;
    }
    ovrPosef pose[2] = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0}}};
    std::vector<double> periods;
    double freq = (double)SDL_GetPerformanceFrequency();
    Uint64 last = 0;
    for (int i = 0; i < frames; i++) {
        ovrHmd_BeginFrame(hmd, 0);
        pose[0] = ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Left);
        pose[1] = ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Right);
        ovrHmd_EndFrame(hmd, pose, &tex[0].Texture);
        Uint64 now = SDL_GetPerformanceCounter();
        if (i > 0)
            periods.push_back((now - last) / freq * 1000);
        last = now;
    }
    ovrHmd_Destroy(hmd);
    double sum = 0;
    for (double p : periods)
        sum += p;
    double mean = sum / periods.size();
    return figures{mean, *std::max_element(periods.begin(), periods.end()), 1000 / mean};
}

int main(int argc, char** argv)
{
    int frames = argc > 1 ? atoi(argv[1]) : 300;
    if (frames < 2)
        frames = 2;
    setenv("VIREO_RUNTIME", VIREO_BIN_DIR "/libvireo_runtime.so", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("pacing", 0, 0, 256, 144, SDL_WINDOW_OPENGL);
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    if (!ctx) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    glewExperimental = GL_TRUE;
    glewInit();
    if (!ovr_Initialize(nullptr))
        return 1;
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (bool unpaced : {false, true}) {
        figures f = run(frames, unpaced, t);
        printf("%-8s %d frames: mean period %.3f ms (%.1f Hz), worst %.3f ms\n", unpaced ? "unpaced" : "paced", frames,
               f.mean_ms, f.hz, f.worst_ms);
    }
    ovr_Shutdown();
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
