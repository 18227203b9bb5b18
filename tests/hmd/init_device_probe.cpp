// Runs init_device once, as main does, against the recording stand-in, then writes what it set up
// to a report file: usage `init_device_probe REPORT [setting=value ...]`. Settings: eyeres=WxH,WxH
// resolution=WxH caps=N configure_ok=0|1 real_hmd=0|1 debug_hmd=0|1. The stand-in's calls go to
// VIREO_RECORDER_LOG; the program's own console lines stay on this process's streams.
#include <GL/glew.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/app.h"
#include "hmd/hmd.h"
#include "hmd/rtarg.h"
#include "program_start.h"
#include "recorder.h"

static FILE* report;
static SDL_Window* window;

static void apply(recorder_settings* s, const char* arg)
{
    int a, b, c, d;
    if (sscanf(arg, "eyeres=%dx%d,%dx%d", &a, &b, &c, &d) == 4) {
        s->eyeres[0] = {a, b};
        s->eyeres[1] = {c, d};
    } else if (sscanf(arg, "resolution=%dx%d", &a, &b) == 2) {
        s->resolution = {a, b};
    } else if (sscanf(arg, "caps=%i", &a) == 1) {
        s->hmd_caps = (unsigned)a;
    } else if (sscanf(arg, "configure_ok=%d", &a) == 1) {
        s->configure_ok = a != 0;
    } else if (sscanf(arg, "real_hmd=%d", &a) == 1) {
        s->real_hmd = a != 0;
    } else if (sscanf(arg, "debug_hmd=%d", &a) == 1) {
        s->debug_hmd = a != 0;
    } else {
        fprintf(stderr, "init_device_probe: unknown setting %s\n", arg);
        exit(2);
    }
}

static std::string enabled_caps()
{
    static const struct {
        GLenum cap;
        const char* name;
    } caps[] = {{GL_DEPTH_TEST, "depth"},   {GL_CULL_FACE, "cull"},   {GL_LIGHTING, "lighting"},
                {GL_LIGHT0, "light0"},      {GL_LIGHT1, "light1"},    {GL_NORMALIZE, "normalize"}};
    std::string on;
    for (const auto& c : caps)
        if (glIsEnabled(c.cap))
            on += std::string(on.empty() ? "" : ",") + c.name;
    return on.empty() ? "none" : on;
}

static std::string clear_colour()
{
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    char buf[64];
    snprintf(buf, sizeof buf, "%g,%g,%g,%g", c[0], c[1], c[2], c[3]);
    return buf;
}

// What had happened by the time set-up reached a runtime call.
static void on_call(const char* line, void*)
{
    static const char* watched[] = {"ovrHmd_GetFovTextureSize 1", "ovrHmd_SetEnabledCaps", "ovrHmd_ConfigureRendering"};
    for (const char* w : watched) {
        if (strncmp(line, w, strlen(w)) == 0) {
            int ww, wh;
            SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);  // the program's, being set up
            fprintf(report, "at %s: target=%s window=%dx%d enabled=%s clear=%s\n", w, fbo ? "yes" : "no", ww, wh,
                    enabled_caps().c_str(), clear_colour().c_str());
        }
    }
}

static bool all_zero(const void* p, size_t from, size_t to)
{
    for (size_t i = from; i < to; i++)
        if (((const unsigned char*)p)[i])
            return false;
    return true;
}

static void write_report()
{
    fprintf(report, "eyeres %dx%d,%dx%d\n", eyeres[0].w, eyeres[0].h, eyeres[1].w, eyeres[1].h);
    fprintf(report, "fb %dx%d\n", fb_width, fb_height);
    for (int eye = 0; eye < 2; eye++) {
        const ovrGLTextureData& t = fb_ovr_tex[eye].OGL;
        const ovrRecti& v = t.Header.RenderViewport;
        fprintf(report, "tex%d api=%d size=%dx%d viewport=%d,%d,%d,%d name=%s rest=%s\n", eye, (int)t.Header.API,
                t.Header.TextureSize.w, t.Header.TextureSize.h, v.Pos.x, v.Pos.y, v.Size.w, v.Size.h,
                t.TexId == fb_tex && glIsTexture(t.TexId) ? "fb_tex" : "other",
                all_zero(&fb_ovr_tex[eye], offsetof(ovrGLTextureData, TexId) + 4, sizeof(ovrGLTexture)) ? "zero"
                                                                                                    : "set");
    }
    const ovrRenderAPIConfigHeader& g = glcfg.OGL.Header;
    fprintf(report, "glcfg api=%d size=%dx%d ms=%d rest=%s\n", (int)g.API, g.BackBufferSize.w, g.BackBufferSize.h,
            g.Multisample, all_zero(&glcfg, sizeof(ovrRenderAPIConfigHeader), sizeof glcfg) ? "zero" : "set");
    fprintf(report, "caps hmd=0x%x distort=0x%x\n", hmd_caps, distort_caps);
    fprintf(report, "offsets %g,%g\n", eye_rdesc[0].HmdToEyeViewOffset.x, eye_rdesc[1].HmdToEyeViewOffset.x);
    int x, y, w, h;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &x, &y);
    fprintf(report, "win vars=%dx%d window=%dx%d at=%d,%d\n", win_width, win_height, w, h, x, y);
    fprintf(report, "gl enabled=%s clear=%s framebuffer=%d\n", enabled_caps().c_str(), clear_colour().c_str(),
            [] { GLint fb; glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb); return fb; }());
}

int main(int argc, char** argv)
{
    if (argc < 2 || !(report = fopen(argv[1], "w"))) {
        fprintf(stderr, "usage: init_device_probe REPORT [setting=value ...]\n");
        return 2;
    }
    setvbuf(report, nullptr, _IOLBF, 0);
    recorder_settings* s = recorder_settings_get();
    // Distinct fields of view, to tell which eye's reaches which call.
    s->fov[0] = {1.5f, 1.25f, 1.125f, 1.0f};
    s->fov[1] = {1.5f, 1.25f, 1.0f, 1.125f};
    s->on_call = on_call;
    for (int i = 2; i < argc; i++)
        apply(s, argv[i]);
    // The client loads the library this probe links, so both share the settings above. The set-up
    // is init_device's alone: the room's bitmap plays no part in it.
    program_start_options o;
    o.runtime = VIREO_TEST_BIN "/libvireo_recorder.so";
    o.room = false;
    o.window_flags = SDL_WINDOW_HIDDEN;
    std::string why;
    if (!(window = program_start(o, why))) {
        fprintf(stderr, "init_device_probe: %s\n", why.c_str());
        return 3;
    }
    write_report();
    fclose(report);
    return 0;
}
