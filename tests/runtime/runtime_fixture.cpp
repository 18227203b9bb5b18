// The shared set-up of the runtime tests: the runtime loaded once, an OpenGL window, the clock hook.
#include "runtime_fixture.h"

#include "support/gl_environment.h"

#include <GL/glew.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "runtime_hooks.h"

#define RUNTIME_PATH VIREO_BIN_DIR "/libvireo_runtime.so"

// The runtime's rows of its settings table; the client's (VIREO_RUNTIME) stays as the environment set it.
#define RUNTIME_ROW_hmd_creation(name) name,
#define RUNTIME_ROW_client(name)
#define SETTING(id, name, type, what, lo, hi, values, fallback, when) RUNTIME_ROW_##when(name)
const char* const runtime_settings[] = {
#include "core/settings_table.h"
    nullptr};
#undef SETTING

scoped_settings::scoped_settings(std::initializer_list<std::pair<const char*, const char*>> values)
{
    for (auto& v : values)
        setenv(v.first, v.second, 1);
}

scoped_settings::~scoped_settings()
{
    for (int i = 0; runtime_settings[i]; i++)
        unsetenv(runtime_settings[i]);
}

created_hmd create_hmd(std::initializer_list<std::pair<const char*, const char*>> values)
{
    scoped_settings s(values);
    testing::internal::CaptureStderr();
    ovrHmd hmd = ovrHmd_CreateDebug(ovrHmd_PositionTracked);
    return created_hmd{hmd, testing::internal::GetCapturedStderr()};
}

ovrHmd configured_hmd(std::initializer_list<std::pair<const char*, const char*>> values, int w, int h)
{
    ovrHmd hmd = create_hmd(values).hmd;
    if (!hmd)
        return nullptr;
    ovrGLConfig config = gl_config(w, h);
    const ovrFovPort fov[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
    ovrEyeRenderDesc desc[2];
    if (!ovrHmd_ConfigureRendering(hmd, &config.Config, ovrDistortionCap_TimeWarp, fov, desc)) {
        ovrHmd_Destroy(hmd);
        return nullptr;
    }
    return hmd;
}

void step_clock(double dt)
{
    void* lib = dlopen(RUNTIME_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << "the runtime is not loaded";
    auto step = (void (*)(double))dlsym(lib, VIREO_RUNTIME_CLOCK_STEP);
    ASSERT_NE(step, nullptr) << "the runtime has no clock hook";
    step(dt);
    dlclose(lib);
}

ovrGLConfig gl_config(int w, int h)
{
    ovrGLConfig c;
    memset(&c, 0, sizeof c);
    c.OGL.Header.API = ovrRenderAPI_OpenGL;
    c.OGL.Header.BackBufferSize = ovrSizei{w, h};
    c.OGL.Header.Multisample = 1;
    return c;
}

unsigned int make_texture(int size)
{
    std::vector<unsigned char> pixels((size_t)size * size * 4, 200);
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return t;
}

void eye_textures(unsigned int name, int size, ovrGLTexture tex[2])
{
    memset(tex, 0, 2 * sizeof *tex);
    for (int eye = 0; eye < 2; eye++) {
        tex[eye].OGL.Header.API = ovrRenderAPI_OpenGL;
        tex[eye].OGL.Header.TextureSize = ovrSizei{size, size};
        tex[eye].OGL.Header.RenderViewport = ovrRecti{{eye * size / 2, 0}, {size / 2, size}};
        tex[eye].OGL.TexId = name;
    }
}

// The runtime loaded by the client layer from the build's run folder, on a stepped clock so no frame
// end sleeps, with a window whose OpenGL context stays current for the whole run: hidden under SDL's
// offscreen driver, shown on an X display, where the asynchronous frame end presents (it presents
// only into a shown window). The window is large enough for the frame-timing overlay's text; most
// tests present into its lower-left 64 by 64 pixels.
static Uint32 window_flags()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    return driver && strcmp(driver, "offscreen") == 0 ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
}

class runtime_environment : public gl_environment {
public:
    runtime_environment() : gl_environment(960, 540, window_flags(), "runtime test") {}
    void SetUp() override
    {
        for (int i = 0; runtime_settings[i]; i++)
            unsetenv(runtime_settings[i]);
        setenv("VIREO_RUNTIME", RUNTIME_PATH, 1);
        gl_environment::SetUp();
        ASSERT_NE(window(), nullptr);
        ASSERT_TRUE(ovr_Initialize(nullptr));
        // Held for the whole run, so that a test's shutdown and fresh start keep the stepped clock.
        ASSERT_NE(dlopen(RUNTIME_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
        step_clock(0);
    }
    void TearDown() override
    {
        ovr_Shutdown();
        gl_environment::TearDown();
    }
};

static testing::Environment* const env = testing::AddGlobalTestEnvironment(new runtime_environment);
