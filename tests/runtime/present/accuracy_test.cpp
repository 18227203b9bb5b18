// The lens on Mesa is exact, for every model of the virtual HMD: every pixel of the panel, in each
// colour channel, samples the eye image within a quarter of an eye-image pixel of where the lens
// mapping on the processor (distortion_map.h) puts it, time warp included, and is black where the
// mapping says so.
//
// Where a channel sampled is read back from patterns along one axis of the image at a time: a
// coarse ramp across the whole viewport (which also keeps every shown pixel above black) tells the
// position to a few texels, and a fine saw-tooth, 10 levels a texel with a period of 25 texels,
// tells it to a few hundredths within its tooth. Bilinear filtering interpolates a ramp exactly,
// so the value read back is the ramp at the sampled point. Two phases of the saw-tooth cover the
// texels next to a tooth's edge.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "devices/virtual/virtual_hmd.h"
#include "lens_fixture.h"
#include "present/distortion.h"
#include "present/distortion_map.h"
#include "present/hsw.h"
#include "support/gl_environment.h"
#include "support/image.h"

namespace {

const float tolerance = 0.25f;     // eye-image pixels
const int tooth = 25, slope = 10;  // the fine pattern: 10 levels a texel, 25 texels a tooth

// The model under test: its panel is the back buffer, drawn into the lower left of the window.
lens_model lens;
int win_w, win_h;
int tex_w, tex_h;  // the program's power-of-two eye target for the viewports
GLuint eye_tex;
distortion_state renderer;
ovrFovPort fov[2];
int vp_w, vp_h;  // each eye's viewport, as the runtime would recommend for the fields of view

// The field of view out to the middle of each panel edge in green, the way the virtual HMD gives
// its default, and one image pixel per panel pixel at the lens centre.
void choose_fov_and_viewport()
{
    const lens_model& m = lens;
    for (int eye = 0; eye < 2; eye++) {
        float cx = m.center_px[eye][0], cy = m.center_px[eye][1];
        fov[eye] = {lens_tangent(m, eye, cx, (float)m.eye_px[1], 1).y, -lens_tangent(m, eye, cx, 0, 1).y,
                    -lens_tangent(m, eye, 0, cy, 1).x, lens_tangent(m, eye, (float)m.eye_px[0], cy, 1).x};
    }
    float px_per_tan = m.unit_px / (m.k[0] * m.tan_per_unit);
    vp_w = (int)ceilf((fov[0].LeftTan + fov[0].RightTan) * px_per_tan);
    vp_h = (int)ceilf((fov[0].UpTan + fov[0].DownTan) * px_per_tan);
}

int power_of_two_above(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// One window for every model, as large as the largest panel.
int largest_side(int axis)
{
    int most = 0;
    for (int i = 0; i < virtual_model_count; i++)
        most = virtual_models[i].resolution[axis] > most ? virtual_models[i].resolution[axis] : most;
    return most;
}

class Window : public gl_environment {
  public:
    Window() : gl_environment(largest_side(0), largest_side(1)) {}
    void SetUp() override
    {
        gl_environment::SetUp();
        ASSERT_NE(window(), nullptr);
        glGenTextures(1, &eye_tex);
    }
    void TearDown() override
    {
        distortion_shutdown(renderer);
        gl_environment::TearDown();
    }
};
testing::Environment* const env = testing::AddGlobalTestEnvironment(new Window);

// Configures the renderer for one model's panel and lens, with an eye texture to match.
class LensAccuracy : public testing::TestWithParam<int> {
  protected:
    void SetUp() override
    {
        const virtual_model& m = virtual_models[GetParam()];
        lens = virtual_model_lens(m);
        win_w = m.resolution[0];
        win_h = m.resolution[1];
        choose_fov_and_viewport();
        tex_w = power_of_two_above(2 * vp_w);
        tex_h = power_of_two_above(vp_h);
        glBindTexture(GL_TEXTURE_2D, eye_tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, tex_w, tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        distortion_config cfg = {{win_w, win_h}, ovrDistortionCap_TimeWarp, {fov[0], fov[1]}, &lens, false};
        ASSERT_TRUE(distortion_configure(renderer, cfg));
    }
};

// Patterns: a level per texel index along one axis of each viewport, the same in every channel.
enum pattern_kind { coarse, fine_phase_0, fine_phase_half };

int coarse_level(int i, int n) { return 16 + i * 239 / (n - 1); }

int level(pattern_kind p, int i, int n)
{
    if (p == coarse)
        return coarse_level(i, n);
    return slope * ((i + (p == fine_phase_half ? tooth / 2 : 0)) % tooth);
}

void paint(pattern_kind p, int axis)
{
    std::vector<unsigned char> px((size_t)tex_w * tex_h * 3, 0);
    for (int eye = 0; eye < 2; eye++)
        for (int y = 0; y < vp_h; y++)
            for (int x = 0; x < vp_w; x++) {
                int v = axis == 0 ? level(p, x, vp_w) : level(p, y, vp_h);
                unsigned char* q = &px[((size_t)y * tex_w + eye * vp_w + x) * 3];
                q[0] = q[1] = q[2] = (unsigned char)v;
            }
    glBindTexture(GL_TEXTURE_2D, eye_tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex_w, tex_h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
}

image present(const ovrQuatf* warp, bool show_warning = false)
{
    ovrTexture tex[2];
    side_by_side_eye_records(eye_tex, tex_w, tex_h, vp_w, vp_h, tex);
    distortion_present(renderer, tex, warp, show_warning);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return read_gl_pixels(0, 0, win_w, win_h);
}

// Where the mapping puts one channel of one pixel: in texels of its viewport (texel i's centre at
// i) along both axes, kept within the texel centres at the edges as the pass clamps there; and how
// near it lies to the edge of the image, in texels, positive inside.
struct expected {
    float s[2];
    float inside;
    bool shown;
};

std::vector<expected> expected_map(const ovrQuatf* warp)
{
    std::vector<expected> e((size_t)win_w * win_h * 3);
    for (int y = 0; y < win_h; y++)
        for (int x = 0; x < win_w; x++) {
            int eye = x < win_w / 2 ? 0 : 1;
            float m[9];
            if (warp)
                quat_to_mat3(warp[eye], m);
            else
                mat3_identity(m);
            for (int ch = 0; ch < 3; ch++) {
                ovrVector2f uv = {-1, -1};
                expected& out = e[((size_t)y * win_w + x) * 3 + ch];
                out.shown = distortion_uv(lens, fov_to_uv(fov[eye]), m, eye, x + 0.5f - eye * win_w / 2,
                                          y + 0.5f, ch, &uv);
                float tx = uv.x * vp_w, ty = uv.y * vp_h;
                out.inside = fminf(fminf(tx, vp_w - tx), fminf(ty, vp_h - ty));
                out.s[0] = fminf(fmaxf(tx - 0.5f, 0), (float)(vp_w - 1));
                out.s[1] = fminf(fmaxf(ty - 0.5f, 0), (float)(vp_h - 1));
            }
        }
    return e;
}

// The coarse ramp between texel centres, as bilinear filtering gives it.
float coarse_at(float s, int n)
{
    int i = (int)floorf(s);
    if (i >= n - 1)
        return (float)coarse_level(n - 1, n);
    float w = s - (float)i;
    return (float)coarse_level(i, n) * (1 - w) + (float)coarse_level(i + 1, n) * w;
}

struct tally {
    long checked = 0, faults = 0;
    float worst = 0;
    std::string first;
    void fault(const char* what, int x, int y, int ch, float by)
    {
        if (faults++ == 0)
            first = std::string(what) + " at pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                    std::to_string(ch) + ": off by " + std::to_string(by);
    }
};

// Checks one render of one pattern along one axis against the mapping.
void check(pattern_kind p, int axis, const image& got, const std::vector<expected>& want,
           tally& t)
{
    int n = axis == 0 ? vp_w : vp_h;
    for (int y = 0; y < win_h; y++)
        for (int x = 0; x < win_w; x++)
            for (int ch = 0; ch < 3; ch++) {
                size_t i = ((size_t)y * win_w + x) * 3 + ch;
                const expected& e = want[i];
                int v = got.rgb[i];
                // Within the tolerance of the image's edge either answer is right.
                if (fabsf(e.inside) < tolerance)
                    continue;
                if (!e.shown) {
                    if (p == coarse && v != 0)
                        t.fault("not black outside the image", x, y, ch, (float)v);
                    continue;
                }
                if (p == coarse) {
                    // Two levels are 10 or more texels: only a gross fault shows here.
                    if (fabsf((float)v - coarse_at(e.s[axis], n)) > 2)
                        t.fault("coarse position", x, y, ch, (float)v - coarse_at(e.s[axis], n));
                    continue;
                }
                // The saw-tooth position the mapping gives, and whether the sample stays in its tooth.
                float phase = p == fine_phase_half ? (float)(tooth / 2) : 0;
                float in_tooth = fmodf(e.s[axis] + phase, (float)tooth);
                bool clamped = e.s[axis] <= 0 || e.s[axis] >= (float)(n - 1);
                if (in_tooth < tolerance + 0.05f || in_tooth > tooth - 1 - tolerance - 0.05f || clamped)
                    continue;
                float off = (float)v / slope - in_tooth;
                t.checked++;
                t.worst = fmaxf(t.worst, fabsf(off));
                if (fabsf(off) > tolerance)
                    t.fault("sampled position", x, y, ch, off);
            }
}

void check_all(const ovrQuatf* warp, const char* what)
{
    std::vector<expected> want = expected_map(warp);
    tally t;
    for (int axis = 0; axis < 2; axis++)
        for (pattern_kind p : {coarse, fine_phase_0, fine_phase_half}) {
            paint(p, axis);
            check(p, axis, present(warp), want, t);
        }
    printf("%s: %ld samples, the farthest %.3f eye-image pixels from the mapping\n", what, t.checked, t.worst);
    // Every pixel, each channel, each axis, in at least one phase of the saw-tooth.
    EXPECT_GT(t.checked, (long)win_w * win_h * 3 * 2 * 7 / 10) << what;
    EXPECT_EQ(t.faults, 0) << what << ": " << t.first;
}

TEST_P(LensAccuracy, EveryPixelSamplesWhereTheMappingSays)
{
    check_all(nullptr, "no time warp");
}

TEST_P(LensAccuracy, EveryPixelSamplesWhereTheMappingSaysWithTimeWarp)
{
    // Each eye turned its own way, yaw, pitch and roll together, so that a swapped eye, a transposed
    // rotation or a lost component shows: by a few degrees, and by the fraction of a degree a
    // frame's time warp usually turns, where most of each half takes the build without edge tests.
    const float deg = (float)M_PI / 180;
    struct {
        const char* what;
        float scale;
    } turns[] = {{"time warp", 1.0f}, {"small time warp", 0.1f}};
    for (const auto& turn : turns) {
        float a = turn.scale * deg;
        ovrQuatf warp[2] = {{sinf(2 * a), sinf(3 * a), sinf(1 * a), 0}, {-sinf(1 * a), sinf(-4 * a), 0, 0}};
        for (ovrQuatf& q : warp)
            q.w = sqrtf(1 - q.x * q.x - q.y * q.y - q.z * q.z);
        check_all(warp, turn.what);
    }
}

// The warning panel's image as the runtime makes it, read bilinearly like a texture with clamped
// edges: channel ch at (u, v), v from the top, both 0 to 1.
struct panel_image {
    SDL_Surface* s = hsw_render(HSW_FONT_PATH);
    ~panel_image() { SDL_FreeSurface(s); }
    int texel(int x, int y, int ch) const
    {
        x = x < 0 ? 0 : x >= s->w ? s->w - 1 : x;
        y = y < 0 ? 0 : y >= s->h ? s->h - 1 : y;
        Uint32 p = ((const Uint32*)((const Uint8*)s->pixels + y * s->pitch))[x];
        return (int)(p >> (16 - 8 * ch)) & 255;
    }
    float at(float u, float v, int ch) const
    {
        float x = u * (float)s->w - 0.5f, y = v * (float)s->h - 0.5f;
        int x0 = (int)floorf(x), y0 = (int)floorf(y);
        float a = x - (float)x0, b = y - (float)y0;
        return (1 - b) * ((1 - a) * (float)texel(x0, y0, ch) + a * (float)texel(x0 + 1, y0, ch)) +
               b * ((1 - a) * (float)texel(x0, y0 + 1, ch) + a * (float)texel(x0 + 1, y0 + 1, ch));
    }
};

TEST_P(LensAccuracy, WarningPanelShowsWhereTheLensPutsItAndTheImageEverywhereElse)
{
    panel_image panel;
    ASSERT_NE(panel.s, nullptr);
    paint(coarse, 0);
    image plain = present(nullptr), warned = present(nullptr, true);
    std::vector<expected> image = expected_map(nullptr);
    // Straight ahead, half a tangent to either side, as tall as the image asks.
    float half_w = 0.5f, half_h = 0.5f * (float)panel.s->h / (float)panel.s->w;
    float quarter_texel = tolerance / (float)panel.s->w;
    long on = 0, off = 0, faults = 0;
    std::string first;
    for (int y = 0; y < win_h; y++)
        for (int x = 0; x < win_w; x++)
            for (int ch = 0; ch < 3; ch++) {
                int eye = x < win_w / 2 ? 0 : 1;
                ovrVector2f t = lens_tangent(lens, eye, x + 0.5f - eye * win_w / 2, y + 0.5f, ch);
                float u = (t.x + half_w) / (2 * half_w), v = 1 - (t.y + half_h) / (2 * half_h);
                float edge = fminf(fminf(u, 1 - u), fminf(v, 1 - v) * (float)panel.s->h / (float)panel.s->w);
                size_t i = ((size_t)y * win_w + x) * 3 + ch;
                if (fabsf(edge) < quarter_texel || (edge < 0 && fabsf(image[i].inside) < tolerance))
                    continue;
                int got = warned.rgb[i];
                bool ok;
                if (edge < 0) {
                    off++;
                    ok = abs(got - plain.rgb[i]) <= 1;
                } else {
                    // Any value the panel takes within a quarter texel of the point, give or take the
                    // rounding of filtering.
                    on++;
                    float lo = 255, hi = 0;
                    for (float du : {-1.0f, 0.0f, 1.0f})
                        for (float dv : {-1.0f, 0.0f, 1.0f}) {
                            float p = panel.at(u + du * quarter_texel, v + dv * quarter_texel * panel.s->w / panel.s->h, ch);
                            lo = fminf(lo, p), hi = fmaxf(hi, p);
                        }
                    ok = (float)got >= lo - 2 && (float)got <= hi + 2;
                }
                if (!ok && faults++ == 0)
                    first = std::string(edge < 0 ? "image" : "panel") + " wrong at pixel " + std::to_string(x) + "," +
                            std::to_string(y) + " channel " + std::to_string(ch) + ": " + std::to_string(got);
            }
    // As on the 1920 by 1080 panel, in proportion to the panel's pixels.
    double share = (double)win_w * win_h / (1920.0 * 1080);
    EXPECT_GT(on, 2 * 200000 * share) << "the panel should cover a good part of both eyes";
    EXPECT_GT(off, 2 * 600000 * share);
    EXPECT_EQ(faults, 0) << first;
}

// Each model by its name, as gtest allows ("1920x1080-75hz": "1920x1080_75hz").
std::string model_name(const testing::TestParamInfo<int>& i)
{
    std::string name = virtual_models[i.param].name;
    for (char& c : name)
        c = isalnum((unsigned char)c) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Models, LensAccuracy, testing::Range(0, virtual_model_count), model_name);

}  // namespace
