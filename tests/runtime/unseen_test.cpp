// The frame while nobody sees its window, on a real X server: taken off the screen by another
// client the way a window manager minimises it (unmapped, or marked hidden), the window gets no
// frames: the program's drawing into the eye images is discarded and the frame end draws nothing,
// leaving the program's OpenGL state as it was; the first frame after the window is back is drawn
// and presented again. A window the program hides itself is still drawn into.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include "runtime_fixture.h"
#include "support/gl_environment.h"
#include "support/xwin.h"

namespace {

const int back_w = 320, back_h = 180;
const int tex_size = 256;

// The program's side of a frame: an eye texture drawn into through a framebuffer of its own.
struct eye_target {
    GLuint texture = 0, fbo = 0;
    ovrGLTexture tex[2];

    eye_target()
    {
        texture = make_texture(tex_size);
        eye_textures(texture, tex_size, tex);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~eye_target()
    {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
    }
};

// The samples that OpenGL drew while `step` ran: a probe of whether anything was drawn at all.
template <typename F> GLuint samples_drawn(F step)
{
    GLuint query, samples = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    step();
    glEndQuery(GL_SAMPLES_PASSED);
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    glDeleteQueries(1, &query);
    return samples;
}

struct frame_samples {
    GLuint program, frame_end;
};

// One frame as a program makes it: a quad over the eye texture, then the frame end.
frame_samples one_frame(ovrHmd hmd, eye_target& t)
{
    frame_samples s;
    ovrHmd_BeginFrame(hmd, 0);
    s.program = samples_drawn([&t] {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, tex_size, tex_size);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1), glVertex2f(1, -1), glVertex2f(1, 1), glVertex2f(-1, 1);
        glEnd();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    });
    ovrPosef pose[2] = {ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Left), ovrHmd_GetHmdPosePerEye(hmd, ovrEye_Right)};
    s.frame_end = samples_drawn([&] { ovrHmd_EndFrame(hmd, pose, &t.tex[0].Texture); });
    step_clock(1.0 / 75);
    return s;
}

struct off_screen_case {
    const char* name;
    off_screen how;
};

class OffScreen : public testing::TestWithParam<off_screen_case> {};

TEST_P(OffScreen, TheWindowGetsNoFramesUntilItIsBack)
{
    SDL_Window* win = gl_environment::window();
    std::string id = gl_window_x_id(win);
    ASSERT_FALSE(id.empty()) << "the test runs on an X display";
    eye_target target;
    ovrHmd hmd = configured_hmd({}, back_w, back_h);
    ASSERT_NE(hmd, nullptr);

    frame_samples seen = one_frame(hmd, target);
    EXPECT_GT(seen.program, 0u);
    EXPECT_GT(seen.frame_end, 0u);

    ASSERT_TRUE(take_off_screen(id, GetParam().how));
    ASSERT_TRUE(gl_window_wait_minimised(win, true)) << "SDL never said the window was minimised";
    for (int i = 0; i < 3; i++) {
        frame_samples unseen = one_frame(hmd, target);
        EXPECT_EQ(unseen.program, 0u) << "the program's drawing of frame " << i;
        EXPECT_EQ(unseen.frame_end, 0u) << "the frame end of frame " << i;
        EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD)) << "left discarding after frame " << i;
    }

    ASSERT_TRUE(put_back_on_screen(id, GetParam().how));
    ASSERT_TRUE(gl_window_wait_minimised(win, false)) << "SDL never said the window was back";
    frame_samples back = one_frame(hmd, target);
    EXPECT_GT(back.program, 0u);
    EXPECT_GT(back.frame_end, 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ovrHmd_Destroy(hmd);
}

INSTANTIATE_TEST_SUITE_P(ByTheWindowSystem, OffScreen,
                         testing::Values(off_screen_case{"Unmapped", off_screen::unmapped},
                                         off_screen_case{"MarkedHidden", off_screen::marked_hidden}),
                         [](const testing::TestParamInfo<off_screen_case>& p) { return std::string(p.param.name); });

// A program's own rasterizer discard is its own: the frame end leaves it as the frame found it.
TEST(OffScreen, KeepsTheProgramsOwnDiscard)
{
    SDL_Window* win = gl_environment::window();
    std::string id = gl_window_x_id(win);
    ASSERT_FALSE(id.empty());
    eye_target target;
    ovrHmd hmd = configured_hmd({}, back_w, back_h);
    ASSERT_NE(hmd, nullptr);
    ASSERT_TRUE(take_off_screen(id, off_screen::unmapped));
    ASSERT_TRUE(gl_window_wait_minimised(win, true));
    glEnable(GL_RASTERIZER_DISCARD);
    one_frame(hmd, target);
    EXPECT_TRUE(glIsEnabled(GL_RASTERIZER_DISCARD));
    glDisable(GL_RASTERIZER_DISCARD);
    ASSERT_TRUE(put_back_on_screen(id, off_screen::unmapped));
    ASSERT_TRUE(gl_window_wait_minimised(win, false));
    ovrHmd_Destroy(hmd);
}

// Hidden by the program itself, as a window it never showed is, the window is drawn into on
// purpose: an off-screen tool or a test reads what the frame end drew.
TEST(OffScreen, AWindowTheProgramHidItselfIsStillDrawnInto)
{
    SDL_Window* win = gl_environment::window();
    eye_target target;
    ovrHmd hmd = configured_hmd({}, back_w, back_h);
    ASSERT_NE(hmd, nullptr);
    SDL_HideWindow(win);
    frame_samples hidden = one_frame(hmd, target);
    SDL_ShowWindow(win);
    EXPECT_GT(hidden.program, 0u);
    EXPECT_GT(hidden.frame_end, 0u);
    ovrHmd_Destroy(hmd);
}

}  // namespace
