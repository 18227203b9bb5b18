// ovrHmd_ConfigureRendering: what it refuses, and the eye render descriptors it fills (each eye's
// half of the back buffer, pixels per tangent, view offsets from the interpupillary distance).
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "runtime_fixture.h"

// Exercises ovrHmd_ConfigureRendering from both sides: bad arguments must make it fail with a
// single line on stderr and untouched output, and good ones must fill both eyes' descriptors. Both
// tests first fill the descriptors with a byte pattern, so a stray write shows after a refusal and
// a forgotten field shows after a success. The refusals share one HMD, whereas the successful
// cases create one each, because the interpupillary distance is fixed at creation.
static const unsigned caps = ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive;

// Descriptors filled with a pattern, to see whether a refused call wrote to them.
static void poison(ovrEyeRenderDesc d[2]) { memset(d, 0xA5, 2 * sizeof *d); }

// Compares every byte of both descriptors, padding included, so even a partial write before the
// refusal is noticed.
static bool poisoned(const ovrEyeRenderDesc d[2])
{
    const unsigned char* b = (const unsigned char*)d;
    // The parameter is really a pointer, so the size is built from the element type; sizeof d
    // would cover only the pointer itself.
    for (size_t i = 0; i < 2 * sizeof *d; i++)
        if (b[i] != 0xA5)
            return false;
    return true;
}

TEST(ConfigureRendering, RefusesWhatItCannotRender)
{
    ovrHmd hmd = create_hmd().hmd;
    ASSERT_NE(hmd, nullptr);
    // Valid fields of view taken from the HMD itself, so that each case below has just one thing
    // wrong with it.
    const ovrFovPort good[2] = {hmd->DefaultEyeFov[0], hmd->DefaultEyeFov[1]};
    ovrGLConfig other_api = gl_config(1920, 1080);
    other_api.OGL.Header.API = ovrRenderAPI_None;
    ovrGLConfig api2 = gl_config(1920, 1080);
    const int unknown_api = 2;  // stored as a number: the enum has no such value
    // Copies the bytes of an int, which relies on the enum being at least that wide.
    memcpy(&api2.OGL.Header.API, &unknown_api, sizeof unknown_api);
    ovrGLConfig zero_w = gl_config(0, 1080), zero_h = gl_config(1920, 0), negative = gl_config(-1920, 1080);
    // One column is positive but cannot be shared: the left eye gets 1 / 2 = 0 columns. That is
    // why it has a message of its own, apart from the zero and negative sizes.
    ovrGLConfig one_column = gl_config(1, 1080), fine = gl_config(1920, 1080);
    // The faulty port is the right eye's here and in empty_fov, and the left eye's in nan_fov, so
    // both eyes have to be checked. The tangents -0.5 and 1 still add up to a positive width, so
    // testing the sum alone would miss this one.
    const ovrFovPort negative_fov[2] = {good[0], {1, 1, -0.5f, 1}};
    // NaN compares false with everything, so a plain test for less than zero would let it through.
    const ovrFovPort nan_fov[2] = {{NAN, 1, 1, 1}, good[1]};
    // Zero tangents are finite and not negative, so they need a check separate from the other two.
    const ovrFovPort empty_fov[2] = {good[0], {0, 0, 0, 0}};
    ovrEyeRenderDesc desc[2];
    struct {
        const char* what;
        const ovrGLConfig* config;
        const ovrFovPort* fov;
        ovrEyeRenderDesc* desc;
        const char* message;
    } cases[] = {
        {"no configuration", nullptr, good, desc, "no render configuration"},
        {"no render API", &other_api, good, desc, "not OpenGL"},
        {"another render API", &api2, good, desc, "not OpenGL"},
        {"zero width", &zero_w, good, desc, "back-buffer size"},
        {"zero height", &zero_h, good, desc, "back-buffer size"},
        {"negative width", &negative, good, desc, "back-buffer size"},
        {"one column", &one_column, good, desc, "1x1080 back buffer"},
        {"no fields of view", &fine, nullptr, desc, "no fields of view"},
        {"no descriptors", &fine, good, nullptr, "no eye render descriptors"},
        {"negative tangent", &fine, negative_fov, desc, "negative or non-finite"},
        {"tangent not a number", &fine, nan_fov, desc, "negative or non-finite"},
        {"empty field of view", &fine, empty_fov, desc, "empty"},
    };
    for (auto& k : cases) {
        // Renewed for each case, so that a write by one refused call is not blamed on the next.
        poison(desc);
        testing::internal::CaptureStderr();
        // A null row has to arrive as a null pointer, so the member's address is taken only when
        // there is a configuration.
        const ovrRenderAPIConfig* config = k.config ? &k.config->Config : nullptr;
        EXPECT_FALSE(ovrHmd_ConfigureRendering(hmd, config, caps, k.fov, k.desc)) << k.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("cannot configure rendering"), std::string::npos) << k.what << ": " << err;
        EXPECT_NE(err.find(k.message), std::string::npos) << k.what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << k.what << ": " << err;
        EXPECT_TRUE(poisoned(desc)) << k.what << ": descriptors written";
    }
    ovrHmd_Destroy(hmd);
}

TEST(ConfigureRendering, FillsEachEyesDescriptor)
{
    struct {
        const char* what;
        const char* ipd;  // the setting, or null
        int w, h;
        // Half the interpupillary distance: 0.07 gives 0.035, and the default of 0.064 gives
        // 0.032.
        float offset;     // the left eye's view offset on x
        int right_w;      // width of the right eye's half
    } cases[] = {
        {"default interpupillary distance", nullptr, 1920, 1080, 0.032f, 960},
        {"the user's", "0.07", 1920, 1080, 0.035f, 960},
        {"refused setting keeps the default", "64", 1920, 1080, 0.032f, 960},
        {"odd width: the right half takes the last column", nullptr, 1921, 1080, 0.032f, 961},
        {"smaller window", nullptr, 960, 540, 0.032f, 480},
    };
    for (auto& k : cases) {
        // The refused "64" must end up with the same offsets as no setting at all.
        created_hmd c = k.ipd ? create_hmd({{"VIREO_IPD", k.ipd}}) : create_hmd();
        ASSERT_NE(c.hmd, nullptr) << k.what;
        const ovrFovPort fov[2] = {c.hmd->DefaultEyeFov[0], c.hmd->DefaultEyeFov[1]};
        ovrGLConfig config = gl_config(k.w, k.h);
        ovrEyeRenderDesc desc[2];
        // Without the pattern, a zero expected below, such as Pos.y, could be met by memory that
        // merely happened to hold zero.
        poison(desc);
        ASSERT_TRUE(ovrHmd_ConfigureRendering(c.hmd, &config.Config, caps, fov, desc)) << k.what;
        for (int eye = 0; eye < 2; eye++) {
            const ovrEyeRenderDesc& d = desc[eye];
            SCOPED_TRACE(std::string(k.what) + (eye ? ", right eye" : ", left eye"));
            EXPECT_EQ(d.Eye, (ovrEyeType)eye);
            EXPECT_EQ(memcmp(&d.Fov, &fov[eye], sizeof d.Fov), 0);
            // Integer division places the split: for 1921 columns the right half starts at 960 and
            // is 961 wide, so the halves meet without a gap and end exactly at the last column.
            EXPECT_EQ(d.DistortedViewport.Pos.x, eye ? k.w / 2 : 0);
            EXPECT_EQ(d.DistortedViewport.Pos.y, 0);
            EXPECT_EQ(d.DistortedViewport.Size.w, eye ? k.right_w : k.w / 2);
            EXPECT_EQ(d.DistortedViewport.Size.h, k.h);
            // The panel's 562.4 pixels per tangent at the lens centre, stretched over the back buffer.
            EXPECT_NEAR(d.PixelsPerTanAngleAtCenter.x, 562.43 * k.w / 1920, 0.05);
            // Height scales separately from width: at 540 rows the expected value is about 281.2.
            // The horizontal value uses the full width, not the eye's half, so both eyes agree
            // even when the right half is a column wider.
            EXPECT_NEAR(d.PixelsPerTanAngleAtCenter.y, 562.43 * k.h / 1080, 0.05);
            // The signs are opposite, so the two offsets lie one whole interpupillary distance
            // apart.
            EXPECT_FLOAT_EQ(d.HmdToEyeViewOffset.x, eye ? -k.offset : k.offset);
            EXPECT_EQ(d.HmdToEyeViewOffset.y, 0);
            EXPECT_EQ(d.HmdToEyeViewOffset.z, 0);
        }
        ovrHmd_Destroy(c.hmd);
    }
}
