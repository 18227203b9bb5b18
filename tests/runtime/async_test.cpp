// The asynchronous frame end (VIREO_ASYNC=on) on an X display, through the client layer: it shows
// the frames the synchronous end shows, time warp included; its thread ends with the HMD, and with
// it every OpenGL object the frame end made; it lets go of a window SDL hides and comes back when
// the window shows again; and a program that deletes its context or destroys its window before
// its HMD ends without an X error.
#include <GL/glew.h>
#include <SDL.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "support/gl_census.h"
#include "support/gl_environment.h"
#include "support/image.h"

// After GoogleTest, whose names X11's macros would take.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

const int back_w = 320, back_h = 180;  // the back buffer presented, at the window's lower left
const int tex_size = 256;

// The threads of this process.
int thread_count()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// An eye texture with a pattern in every channel, so that a sample taken elsewhere shows.
GLuint make_pattern_texture()
{
    std::vector<unsigned char> px((size_t)tex_size * tex_size * 4);
    for (int y = 0; y < tex_size; y++)
        for (int x = 0; x < tex_size; x++) {
            unsigned char* p = &px[((size_t)y * tex_size + x) * 4];
            p[0] = (unsigned char)(x * 7 + y), p[1] = (unsigned char)(y * 5), p[2] = (unsigned char)((x ^ y) * 3);
            p[3] = 255;
        }
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex_size, tex_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return t;
}

// An HMD with the frame end asked for, rendering configured for the back buffer.
ovrHmd hmd_with(const char* async) { return configured_hmd({{"VIREO_ASYNC", async}}, back_w, back_h); }

// Frames of the eye texture, each rendered with the head turned a little more than it is now, so
// that time warp turns every frame back, on the stepped clock.
void present_frames(ovrHmd hmd, GLuint texture, int frames)
{
    ovrGLTexture tex[2];
    eye_textures(texture, tex_size, tex);
    for (int i = 0; i < frames; i++) {
        ovrHmd_BeginFrame(hmd, 0);
        float a = 0.004f * (float)(i + 1);
        ovrPosef pose[2] = {{{0, sinf(a), 0, cosf(a)}, {0, 0, 0}}, {{sinf(a / 2), 0, 0, cosf(a / 2)}, {0, 0, 0}}};
        ovrHmd_EndFrame(hmd, pose, &tex[0].Texture);
        step_clock(1.0 / 75);
    }
}

image back_buffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return read_gl_pixels(0, 0, back_w, back_h);
}

// The last of a few frames as each frame end leaves it in the window's back buffer (Mesa's
// software swap keeps it): the asynchronous one once its HMD is gone, as its thread then has
// swapped.
image last_frame(const char* async)
{
    GLuint texture = make_pattern_texture();
    ovrHmd hmd = hmd_with(async);
    EXPECT_NE(hmd, nullptr);
    if (!hmd)
        return image();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    present_frames(hmd, texture, 4);
    ovrHmd_Destroy(hmd);
    image shown = back_buffer();
    glDeleteTextures(1, &texture);
    return shown;
}

TEST(AsyncFrameEnd, ShowsTheFramesTheSynchronousEndShows)
{
    image sync = last_frame("off"), async = last_frame("on");
    ASSERT_EQ(sync.w, back_w);
    ASSERT_EQ(async.w, back_w);
    long differ = 0;
    for (size_t i = 0; i < sync.rgb.size(); i++)
        differ += sync.rgb[i] != async.rgb[i];
    EXPECT_EQ(differ, 0) << "channels of the back buffer that differ";
    // Not a blank frame either way: the eye image shows through the lens.
    long lit = 0;
    for (size_t i = 0; i < sync.rgb.size(); i++)
        lit += sync.rgb[i] > 0 && sync.rgb[i] != 128;
    EXPECT_GT(lit, (long)sync.rgb.size() / 2);
}

TEST(AsyncFrameEnd, ItsThreadAndObjectsEndWithTheHmdOrTheRuntime)
{
    GLuint texture = make_pattern_texture();
    gl_census before = gl_census_take();
    int threads = thread_count();

    ovrHmd hmd = hmd_with("on");
    ASSERT_NE(hmd, nullptr);
    present_frames(hmd, texture, 3);
    EXPECT_EQ(thread_count(), threads + 1) << "the frame end's thread runs";
    EXPECT_NE(gl_census_take(), before) << "the frame end made its objects";
    // Configured again, it starts anew and still leaves nothing of the first configuration.
    ovrGLConfig config = gl_config(back_w, back_h);
    const ovrFovPort fov[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
    ovrEyeRenderDesc desc[2];
    ASSERT_TRUE(ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, fov, desc));
    EXPECT_EQ(thread_count(), threads);
    present_frames(hmd, texture, 2);
    ovrHmd_Destroy(hmd);
    EXPECT_EQ(thread_count(), threads);
    EXPECT_EQ(gl_census_take(), before);

    hmd = hmd_with("on");
    ASSERT_NE(hmd, nullptr);
    present_frames(hmd, texture, 2);
    ovr_Shutdown();
    EXPECT_EQ(thread_count(), threads);
    EXPECT_EQ(gl_census_take(), before);
    ASSERT_TRUE(ovr_Initialize(nullptr));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glDeleteTextures(1, &texture);
}

// Between the thread and the program's thread, the renderer's objects move with it: the frames
// after the window shows again are the synchronous end's.
TEST(AsyncFrameEnd, LetsGoOfAHiddenWindowAndComesBackWhenItShows)
{
    image sync = last_frame("off");
    SDL_Window* win = gl_environment::window();
    GLuint texture = make_pattern_texture();
    int threads = thread_count();
    ovrHmd hmd = hmd_with("on");
    ASSERT_NE(hmd, nullptr);
    present_frames(hmd, texture, 2);
    EXPECT_EQ(thread_count(), threads + 1);
    SDL_HideWindow(win);
    EXPECT_EQ(thread_count(), threads) << "hiding the window ends the thread";
    present_frames(hmd, texture, 2);
    EXPECT_EQ(thread_count(), threads) << "a hidden window's frames end synchronously";
    SDL_ShowWindow(win);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    present_frames(hmd, texture, 4);
    EXPECT_EQ(thread_count(), threads + 1);
    ovrHmd_Destroy(hmd);
    EXPECT_EQ(thread_count(), threads);
    EXPECT_TRUE(back_buffer().rgb == sync.rgb) << "the frame after the window showed again";
    glDeleteTextures(1, &texture);
}

// X errors of the test's display while a case runs.
int x_errors;
int count_x_error(Display*, XErrorEvent*)
{
    x_errors++;
    return 0;
}

Display* display_of(SDL_Window* win)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.display : nullptr;
}

// The program's own window and context going before its HMD, in each order a program may take,
// right after a frame end, while the thread may still draw that frame.
TEST(AsyncFrameEnd, AProgramsContextOrWindowMayGoFirst)
{
    enum step { delete_context, destroy_window, destroy_hmd };
    struct {
        const char* order;
        std::vector<step> steps;
    } cases[] = {
        {"context, window, HMD (the program's own order)", {delete_context, destroy_window, destroy_hmd}},
        {"window, context, HMD", {destroy_window, delete_context, destroy_hmd}},
        {"context, HMD, window", {delete_context, destroy_hmd, destroy_window}},
    };
    SDL_Window* env_win = gl_environment::window();
    SDL_GLContext env_ctx = SDL_GL_GetCurrentContext();
    Display* display = display_of(env_win);
    ASSERT_NE(display, nullptr) << "the test runs on an X display";
    int threads = thread_count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        SDL_Window* win = SDL_CreateWindow("program window", 0, 0, back_w, back_h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        ASSERT_NE(win, nullptr) << SDL_GetError();
        SDL_GLContext ctx = SDL_GL_CreateContext(win);
        ASSERT_NE(ctx, nullptr) << SDL_GetError();
        GLuint texture = make_pattern_texture();
        ovrHmd hmd = hmd_with("on");
        ASSERT_NE(hmd, nullptr);
        present_frames(hmd, texture, 3);
        EXPECT_EQ(thread_count(), threads + 1);
        XSync(display, False);
        x_errors = 0;
        XErrorHandler earlier = XSetErrorHandler(count_x_error);
        for (step s : c.steps) {
            if (s == delete_context)
                SDL_GL_DeleteContext(ctx);
            else if (s == destroy_window)
                SDL_DestroyWindow(win);
            else
                ovrHmd_Destroy(hmd);
        }
        XSync(display, False);
        XSetErrorHandler(earlier);
        EXPECT_EQ(x_errors, 0);
        EXPECT_EQ(thread_count(), threads);
        SDL_GL_MakeCurrent(env_win, env_ctx);
    }
}

}  // namespace
