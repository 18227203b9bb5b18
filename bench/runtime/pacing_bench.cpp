// Measures the frame period that the virtual HMD's frame end paces a light loop to, paced and
// unpaced (VIREO_UNPACED=1), on the real clock; then the processor time that the light loop and the
// program's own frame take, paced, with their window shown and hidden (unmapped by another X
// client, as a window manager iconifies it: nobody sees it, the frame end draws nothing and waits),
// in alternating rounds. Run it under an X display as large as the virtual panel, e.g.
//   tests/with_display build/bench/runtime_pacing_bench [frames] [--rounds R] [--seconds S]
// (default 300 frames; 2 rounds of 3 s for each window state, after a settling second).
#include <GL/glew.h>
#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/app.h"
#include "bench_start.h"
#include "hmd/hmd.h"
#include "ovr.h"
#include "render/render.h"

// After the project's headers, whose names X11's macros would take.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

struct figures {
    double mean_ms, worst_ms, hz;
};

struct light_loop {
    ovrHmd hmd;
    ovrGLTexture tex[2];
};

// The virtual HMD configured for a small back buffer, its warning dismissed, with a small eye texture.
static light_loop open_light_loop(GLuint tex_name)
{
    light_loop l;
    l.hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
    if (!l.hmd) {
        fprintf(stderr, "no virtual HMD\n");
        exit(1);
    }
    ovrGLConfig cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.OGL.Header.API = ovrRenderAPI_OpenGL;
    cfg.OGL.Header.BackBufferSize = ovrSizei{256, 144};
    ovrFovPort fov[2] = {l.hmd->DefaultEyeFov[0], l.hmd->DefaultEyeFov[1]};
    ovrEyeRenderDesc desc[2];
    ovrHmd_ConfigureRendering(l.hmd, &cfg.Config, ovrDistortionCap_TimeWarp, fov, desc);
    ovrHmd_DismissHSWDisplay(l.hmd);
    memset(l.tex, 0, sizeof l.tex);
    for (int eye = 0; eye < 2; eye++) {
        l.tex[eye].OGL.Header.API = ovrRenderAPI_OpenGL;
        l.tex[eye].OGL.Header.TextureSize = ovrSizei{64, 64};
        l.tex[eye].OGL.Header.RenderViewport = ovrRecti{{eye * 32, 0}, {32, 64}};
        l.tex[eye].OGL.TexId = tex_name;
    }
    return l;
}

// One frame of a loop that draws little: the frame's begin and end.
static void light_frame(light_loop& l)
{
    ovrHmd_BeginFrame(l.hmd, 0);
    ovrPosef pose[2] = {ovrHmd_GetHmdPosePerEye(l.hmd, ovrEye_Left), ovrHmd_GetHmdPosePerEye(l.hmd, ovrEye_Right)};
    ovrHmd_EndFrame(l.hmd, pose, &l.tex[0].Texture);
}

// The frame ends of `frames` frames of the light loop.
static figures run_periods(int frames, bool unpaced, GLuint tex_name)
{
    if (unpaced)
        setenv("VIREO_UNPACED", "1", 1);
    else
        unsetenv("VIREO_UNPACED");
    light_loop l = open_light_loop(tex_name);
    std::vector<double> periods;
    double freq = (double)SDL_GetPerformanceFrequency();
    Uint64 last = 0;
    for (int i = 0; i < frames; i++) {
        light_frame(l);
        Uint64 now = SDL_GetPerformanceCounter();
        if (i > 0)
            periods.push_back((now - last) / freq * 1000);
        last = now;
    }
    ovrHmd_Destroy(l.hmd);
    unsetenv("VIREO_UNPACED");
    double sum = 0;
    for (double p : periods)
        sum += p;
    double mean = sum / periods.size();
    return figures{mean, *std::max_element(periods.begin(), periods.end()), 1000 / mean};
}

static double seconds_of(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

// Frames a second and the processor time of the whole process (every thread, llvmpipe's
// included) as a share of one core, over `seconds` of frames after a settling second.
struct usage {
    double fps, core_share;
};

static usage measure(const std::function<void()>& frame, double seconds)
{
    for (double until = seconds_of(CLOCK_MONOTONIC) + 1; seconds_of(CLOCK_MONOTONIC) < until;)
        frame();
    double wall0 = seconds_of(CLOCK_MONOTONIC), cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
    long frames = 0;
    double wall = 0;
    for (; wall < seconds; wall = seconds_of(CLOCK_MONOTONIC) - wall0, frames++)
        frame();
    return usage{frames / wall, (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / wall};
}

// The window mapped or unmapped from a connection of this bench's own, as another client does;
// SDL has seen it once its flags say so (within ten seconds).
static void map_from_outside(SDL_Window* win, bool mapped)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* display = XOpenDisplay(nullptr);
    if (!display || !SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) {
        fprintf(stderr, "the window is not on an X display\n");
        exit(1);
    }
    if (mapped)
        XMapWindow(display, info.info.x11.window);
    else
        XUnmapWindow(display, info.info.x11.window);
    XCloseDisplay(display);
    for (int i = 0; i < 1000 && !(SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED) == !mapped; i++) {
        SDL_Delay(10);
        SDL_PumpEvents();
    }
}

// Rounds of the frame with the current window shown, then hidden, each round's figures printed.
static void shown_and_hidden(const char* name, const std::function<void()>& frame, int rounds, double seconds)
{
    SDL_Window* win = SDL_GL_GetCurrentWindow();
    for (int round = 1; round <= rounds; round++)
        for (bool hidden : {false, true}) {
            map_from_outside(win, !hidden);
            usage u = measure(frame, seconds);
            printf("%-13s round %d, window %-6s %6.1f frames/s, processor %6.1f %% of one core\n", name, round,
                   hidden ? "hidden" : "shown", u.fps, u.core_share * 100);
            fflush(stdout);
        }
    map_from_outside(win, true);
}

// A program's loop takes its events before each frame; so SDL learns that its window was hidden.
static void take_events()
{
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
}

static void program_frame()
{
    take_events();
    render();
}

struct options {
    int frames = 300, rounds = 2;
    double seconds = 3;
};

static options parse(int argc, char** argv)
{
    options o;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rounds") && i + 1 < argc)
            o.rounds = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--seconds") && i + 1 < argc)
            o.seconds = atof(argv[++i]);
        else
            o.frames = atoi(argv[i]);
    }
    o.frames = std::max(o.frames, 2);
    o.rounds = std::max(o.rounds, 1);
    if (!(o.seconds > 0))
        o.seconds = 3;
    return o;
}

// The light loop in a small window of its own.
static int light_loop_figures(const options& o)
{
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
        figures f = run_periods(o.frames, unpaced, t);
        printf("%-8s %d frames: mean period %.3f ms (%.1f Hz), worst %.3f ms\n", unpaced ? "unpaced" : "paced", o.frames,
               f.mean_ms, f.hz, f.worst_ms);
    }
    light_loop l = open_light_loop(t);
    shown_and_hidden("light loop", [&l] { take_events(), light_frame(l); }, o.rounds, o.seconds);
    ovrHmd_Destroy(l.hmd);
    ovr_Shutdown();
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}

// The program's own frame, paced, its warning dismissed, in its window as the program opens it.
static int program_figures(const options& o)
{
    if (!bench_program_start(true)) {
        fprintf(stderr, "the program cannot start here (no display or OpenGL)\n");
        return 1;
    }
    ovrHmd_DismissHSWDisplay(hmd);
    shown_and_hidden("program frame", program_frame, o.rounds, o.seconds);
    clean();
    SDL_Quit();
    return 0;
}

int main(int argc, char** argv)
{
    options o = parse(argc, argv);
    setenv("VIREO_RUNTIME", VIREO_BIN_DIR "/libvireo_runtime.so", 0);
    int status = light_loop_figures(o);
    return status ? status : program_figures(o);
}
