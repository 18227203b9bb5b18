// The runtime's settings table as the user meets it: every refused value is one line of one form,
// with the value's control bytes escaped and a long one cut; VIREO_DISTORTION reaching the frame end; and
// ovrHmd_Create, which finds no headset without a word and reports a VIREO_DEVICES word it does
// not know.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "runtime_fixture.h"
#include "support/image.h"
#include "support/setting_cases.h"

TEST(Settings, ARefusedValueIsOneLineNamingItAndTheDefaultIsKept)
{
    for (const setting_case& k : setting_cases()) {
        std::string what = k.setting + "=" + k.value;
        created_hmd c = create_hmd({{k.setting.c_str(), k.value.c_str()}});
        ASSERT_NE(c.hmd, nullptr) << what;
        if (!k.line.empty()) {
            EXPECT_EQ(c.err.rfind(k.line, 0), 0u) << what << ": " << c.err;
            EXPECT_EQ(c.err.find("; keeping the default\n"), c.err.size() - strlen("; keeping the default\n"))
                << what << ": " << c.err;
            EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1) << what << ": " << c.err;
        } else {
            EXPECT_EQ(c.err, "") << what;
        }
        ovrHmd_Destroy(c.hmd);
    }
}

// Numbers are plain decimals, for every setting that takes one: a plus in front is refused, and so
// are digits so small that they would be read as 0, while the same number written plainly is taken.
TEST(Settings, EveryNumberIsAPlainDecimal)
{
    struct number_row {
        const char* name;
        const char* type;
        double hi;
    };
    const number_row rows[] = {
#define SETTING(id, name, type, what, lo, hi, values, fallback, when) {name, #type, hi},
#include "core/settings_table.h"
#undef SETTING
    };
    int numbers = 0;
    for (const number_row& r : rows) {
        if (strcmp(r.type, "number") != 0)
            continue;
        numbers++;
        char plain[32], plus[33];
        snprintf(plain, sizeof plain, "%g", r.hi);
        snprintf(plus, sizeof plus, "+%s", plain);
        for (const char* value : {(const char*)plus, "1e-400", "-1e-400", "0.5e-99999", (const char*)plain}) {
            std::string what = std::string(r.name) + "=" + value;
            created_hmd c = create_hmd({{r.name, value}});
            ASSERT_NE(c.hmd, nullptr) << what;
            std::string refusal = std::string(r.name) + ": \"" + value + "\" is not ";
            if (value == plain)
                EXPECT_EQ(c.err, "") << what;
            else
                EXPECT_EQ(c.err.rfind(refusal, 0), 0u) << what << ": " << c.err;
            ovrHmd_Destroy(c.hmd);
        }
    }
    EXPECT_GE(numbers, 5);
}

// Through the lens the panel's corners lie beyond the eye's image and stay black; undistorted, the
// image fills its half to the corner. (Mesa's software swap copies the back buffer to the window
// and keeps it, so the frame end's picture is read back after the frame end.)
TEST(Settings, DistortionOffShowsTheEyeImagesUndistorted)
{
    struct {
        const char* value;  // null: unset
        bool undistorted;
    } cases[] = {{nullptr, false}, {"on", false}, {"off", true}, {"Off", false}, {"no", false}};
    GLuint tex_name = make_texture(64);
    for (auto& k : cases) {
        std::string what = std::string("VIREO_DISTORTION=") + (k.value ? k.value : "(unset)");
        created_hmd c = k.value ? create_hmd({{"VIREO_DISTORTION", k.value}}) : create_hmd();
        ASSERT_NE(c.hmd, nullptr) << what;
        ovrHmd_DismissHSWDisplay(c.hmd);
        ovrGLConfig config = gl_config(64, 64);
        const ovrFovPort fov[2] = {c.hmd->DefaultEyeFov[0], c.hmd->DefaultEyeFov[1]};
        ovrEyeRenderDesc desc[2];
        ASSERT_TRUE(ovrHmd_ConfigureRendering(c.hmd, &config.Config, 0, fov, desc)) << what;
        ovrGLTexture tex[2];
        eye_textures(tex_name, 64, tex);
        ovrHmd_BeginFrame(c.hmd, 0);
        ovrHmd_EndFrame(c.hmd, nullptr, &tex[0].Texture);
        glReadBuffer(GL_BACK);
        image corner = read_gl_pixels(0, 0, 1, 1), middle = read_gl_pixels(15, 32, 1, 1);
        EXPECT_EQ(middle.at(0, 0)[1], 200) << what;
        EXPECT_EQ(corner.at(0, 0)[1], k.undistorted ? 200 : 0) << what;
        ovrHmd_Destroy(c.hmd);
    }
    glDeleteTextures(1, &tex_name);
}

// The settings are read again for the virtual HMD the program falls back to, so ovrHmd_Create
// refuses nothing of theirs; only a VIREO_DEVICES word that names no kind gets its line there.
TEST(Devices, CreateFindsNoHeadsetAndSaysOnlyWhatItCannotUse)
{
    struct {
        std::initializer_list<std::pair<const char*, const char*>> settings;
        const char* line;  // the start of the one line expected, or null
    } cases[] = {
        {{}, nullptr},
        {{{"VIREO_IPD", "64"}, {"VIREO_HEAD", "spinning"}}, nullptr},
        {{{"VIREO_DEVICES", "nosuchkind"}}, "VIREO_DEVICES: \"nosuchkind\" is not a device kind ("},
        {{{"VIREO_DEVICES", "\x1b]0;title\x07"}}, "VIREO_DEVICES: \"\\x1b]0;title\\x07\" is not a device kind ("},
    };
    for (int index : {0, 1, -1})
        for (auto& k : cases) {
            scoped_settings s(k.settings);
            testing::internal::CaptureStderr();
            EXPECT_EQ(ovrHmd_Create(index), nullptr) << index;
            std::string err = testing::internal::GetCapturedStderr();
            if (k.line && index >= 0) {
                EXPECT_EQ(err.rfind(k.line, 0), 0u) << err;
                EXPECT_NE(err.find("); keeping the default\n"), std::string::npos) << err;
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            } else {
                EXPECT_EQ(err, "") << index;
            }
        }
}
