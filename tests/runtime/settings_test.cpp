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

TEST(Settings, ARefusedValueIsOneLineNamingItAndTheDefaultIsKept)
{
    // A value of any length shows its first 200 bytes; a path no file can have is refused.
    const std::string huge(120 * 1024, '6'), long_path = "/" + std::string(5000, 'a');
    const std::string huge_line = "VIREO_IPD: \"" + huge.substr(0, 200) + "...\" is not a plausible interpupillary";
    const std::string long_path_line = "VIREO_OPENHMD_LIBRARY: \"" + long_path.substr(0, 200) + "...\" is not an absolute path";
    struct {
        const char* setting;
        const char* value;
        const char* line;  // null: taken without a word
    } cases[] = {
        {"VIREO_HMD_EXTENDED", "yes", "VIREO_HMD_EXTENDED: \"yes\" is not a switch (0 or 1)"},
        {"VIREO_UNPACED", "true", "VIREO_UNPACED: \"true\" is not a switch (0 or 1)"},
        {"VIREO_IPD", "64", "VIREO_IPD: \"64\" is not a plausible interpupillary distance (0.04 to 0.09 metres)"},
        {"VIREO_MOUSE_SPEED", "fast", "VIREO_MOUSE_SPEED: \"fast\" is not a plausible mouse turn (0.01 to 10 degrees per pixel)"},
        {"VIREO_HEAD", "spinning", "VIREO_HEAD: \"spinning\" is not a head source (still, mouse, scripted or replay:FILE)"},
        {"VIREO_DISTORTION", "Off", "VIREO_DISTORTION: \"Off\" is not a distortion setting (on or off)"},
        {"VIREO_DISTORTION", "0", "VIREO_DISTORTION: \"0\" is not a distortion setting (on or off)"},
        {"VIREO_DISTORTION", "no", "VIREO_DISTORTION: \"no\" is not a distortion setting (on or off)"},
        {"VIREO_ASYNC", "1", "VIREO_ASYNC: \"1\" is not a frame end setting (on or off)"},
        {"VIREO_ASYNC", "On", "VIREO_ASYNC: \"On\" is not a frame end setting (on or off)"},
        {"VIREO_CLOCK_STEP", "0", "VIREO_CLOCK_STEP: \"0\" is not a plausible clock step (0.0001 to 1 seconds)"},
        {"VIREO_CLOCK_STEP", "1/75", "VIREO_CLOCK_STEP: \"1/75\" is not a plausible clock step (0.0001 to 1 seconds)"},
        {"VIREO_HSW_SECONDS", "1e-400", "VIREO_HSW_SECONDS: \"1e-400\" is not a plausible warning time (0 to 30 seconds)"},
        {"VIREO_IPD", "+0.064", "VIREO_IPD: \"+0.064\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", " 0.064", "VIREO_IPD: \" 0.064\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", "0.064e", "VIREO_IPD: \"0.064e\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", ".", "VIREO_IPD: \".\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", "6.4e-2", nullptr},
        {"VIREO_IPD", ".064", nullptr},
        {"VIREO_HSW_SECONDS", "0e-400", nullptr},
        // What the value holds is shown, but nothing in it reaches the terminal as a control.
        {"VIREO_IPD", "\x1b[2J64", "VIREO_IPD: \"\\x1b[2J64\" is not a plausible interpupillary distance"},
        {"VIREO_HEAD", "a\tb\x7f\r", "VIREO_HEAD: \"a\\x09b\\x7f\\x0d\" is not a head source"},
        {"VIREO_HEAD", "caf\xc3\xa9", "VIREO_HEAD: \"caf\xc3\xa9\" is not a head source"},
        {"VIREO_HEAD", "\xc2\x9b" "31m\xff", "VIREO_HEAD: \"\\xc2\\x9b31m\\xff\" is not a head source"},
        // Nor can a value pass for an escaped byte it does not hold.
        {"VIREO_HEAD", "a\\x1b", "VIREO_HEAD: \"a\\\\x1b\" is not a head source"},
        // Nor can it make the terminal show it in another order (U+202E, right-to-left override).
        {"VIREO_HEAD", "\xe2\x80\xaemouse", "VIREO_HEAD: \"\\xe2\\x80\\xaemouse\" is not a head source"},
        {"VIREO_IPD", huge.c_str(), huge_line.c_str()},
        {"VIREO_OPENHMD_LIBRARY", long_path.c_str(), long_path_line.c_str()},
        {"VIREO_DISTORTION", "on", nullptr},
        {"VIREO_DISTORTION", "off", nullptr},
        {"VIREO_DISTORTION", "", nullptr},
        {"VIREO_ASYNC", "on", nullptr},
        {"VIREO_ASYNC", "off", nullptr},
        {"VIREO_CLOCK_STEP", "0.0133", nullptr},
    };
    for (auto& k : cases) {
        std::string what = std::string(k.setting) + "=" + k.value;
        created_hmd c = create_hmd({{k.setting, k.value}});
        ASSERT_NE(c.hmd, nullptr) << what;
        if (k.line) {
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
