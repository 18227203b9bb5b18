// The built program on a headset behind the stand-in OpenXR runtime, driven by real key presses:
// its start-up lines, the eye images and poses it submits, the warning layer, and recentring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "present/hsw.h"
#include "render/eye_math.h"
#include "standin_run.h"
#include "support/app_run.h"
#include "support/image.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

const double pi = 3.14159265358979;
const float red_cube[3] = {1, 0.3f, 0.3f};

void expect_views_equal(const xr_view& a, const xr_view& b, const char* what)
{
    SCOPED_TRACE(what);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(a.pose.q[i], b.pose.q[i], 2e-6);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(a.pose.p[i], b.pose.p[i], 2e-6);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(a.fov[i], b.fov[i], 2e-6);
}

const xr_located* located_at(const standin_log& log, long long t, int space, int view)
{
    for (const xr_located& l : log.located)
        if (l.time == t && l.space == space && l.view == view)
            return &l;
    return nullptr;
}

// What the program rendered for an eye, as eye_math.h describes a view: the submitted pose is the
// eye itself (no view offset left to add), raised by the program's eye height.
eye_setup eye_of(const xr_view& v, const image& img)
{
    eye_setup e = {};
    e.fov = ovrFovPort{(float)std::tan(v.fov[2]), (float)std::tan(-v.fov[3]), (float)std::tan(-v.fov[0]),
                       (float)std::tan(v.fov[1])};
    e.pose.Orientation = ovrQuatf{(float)v.pose.q[0], (float)v.pose.q[1], (float)v.pose.q[2], (float)v.pose.q[3]};
    e.pose.Position = ovrVector3f{(float)v.pose.p[0], (float)v.pose.p[1], (float)v.pose.p[2]};
    e.eye_height = 1.65f;
    e.vp_w = img.w;
    e.vp_h = img.h;
    return e;
}

// The red cube's face towards the start position (beside the yellow strip through it), and the
// room's far wall, in an eye's image.
void expect_scene(const image& img, const xr_view& v, const std::string& path)
{
    ASSERT_FALSE(img.empty()) << path;
    eye_setup e = eye_of(v, img);
    const double red_face[3] = {0.12, 0.25, -1.75}, wall[3] = {0, 6, -15};
    double col, row;
    ASSERT_TRUE(world_to_pixel(e, red_face, &col, &row));
    int c = (int)std::lround(col), r = img.h - 1 - (int)std::lround(row);  // the picture is top-down
    ASSERT_TRUE(c >= 0 && c < img.w && r >= 0 && r < img.h) << c << ", " << r;
    EXPECT_TRUE(lit_like(img.at(c, r), red_cube)) << path << " at " << c << ", " << r;
    ASSERT_TRUE(world_to_pixel(e, wall, &col, &row));
    c = (int)std::lround(col);
    r = img.h - 1 - (int)std::lround(row);
    ASSERT_TRUE(c >= 0 && c < img.w && r >= 0 && r < img.h) << c << ", " << r;
    EXPECT_FALSE(is_clear_grey(img.at(c, r))) << path << " at " << c << ", " << r;
}

bool same_colour(const unsigned char* px, SDL_Color c)
{
    return px[0] == c.r && px[1] == c.g && px[2] == c.b;
}

struct ended {
    int code;
    std::string out, err, validation;
    standin_log log;
};

// Runs the program on the stand-in: after `before` frames it presses the keys, after as many
// again Escape, and gives how it went. The run's folder is left in r for its images.
ended run_with_keys(standin_run& r, const std::vector<std::string>& env, const std::vector<std::string>& keys,
                    size_t before = 15)
{
    ended e = {-2000, "", "", "", {}};
    if (!standin_start(r, env)) {
        ADD_FAILURE() << "could not start the program";
        return e;
    }
    EXPECT_TRUE(standin_wait_frames(r, before)) << child_stderr(r.c);
    if (!keys.empty()) {
        focus_and_press(keys);
        EXPECT_TRUE(standin_wait_frames(r, 2 * before)) << child_stderr(r.c);
    }
    focus_and_press({"Escape"});
    child_wait(r.c, 20);
    e = {child_exit_code(r.c), child_stdout(r.c), without_layer_lines(child_stderr(r.c)), standin_validation(r),
         standin_read(r)};
    return e;
}

TEST(OpenXR, ProgramStartsOnTheHeadsetAndSubmitsTheLocatedViewsWithTheScene)
{
    standin_run r;
    ended e = run_with_keys(r, {}, {"w"});
    EXPECT_EQ(e.code, 0);
    EXPECT_NE(e.out.find("initialized HMD: OpenXR vendor 0x1209 - Stand-in Headset\n"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("created render target: 800x440 (texture size: 1024x512)\n"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("running in \"direct-hmd\" mode\n"), std::string::npos) << e.out;
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(e.validation, "");

    // Every frame is submitted for the display time the runtime predicted, with the views it
    // located for that time: the moving head's poses and the asymmetric fields of view.
    size_t submitted = 0;
    for (const xr_frame& f : e.log.frames) {
        ASSERT_NE(std::find(e.log.waits.begin(), e.log.waits.end(), f.time), e.log.waits.end()) << f.time;
        if (f.space < 0)
            continue;
        submitted++;
        for (int eye = 0; eye < 2; eye++) {
            const xr_located* l = located_at(e.log, f.time, f.space, eye);
            ASSERT_NE(l, nullptr) << "frame " << f.time << " eye " << eye;
            expect_views_equal(f.views[eye], l->v, eye == 0 ? "left eye" : "right eye");
        }
    }
    EXPECT_GE(submitted, 30u);
    ASSERT_FALSE(e.log.frames.empty());

    // The images of the last frame show the scene as seen from that frame's views.
    for (int eye = 0; eye < 2; eye++) {
        std::string path = r.dir + (eye == 0 ? "/eye0.ppm" : "/eye1.ppm");
        expect_scene(read_ppm(path), e.log.frames.back().views[eye], path);
    }
    standin_release(r);
}

// The asynchronous frame end is the common renderer's: on a headset whose compositor presents, the
// setting changes nothing but says so, and the frames are submitted as ever.
TEST(OpenXR, AsynchronousFrameEndIsLeftToTheCompositor)
{
    standin_run r;
    ended e = run_with_keys(r, {"VIREO_ASYNC=on"}, {});
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.err, "OpenXR: VIREO_ASYNC does nothing on an OpenXR headset, whose compositor presents the frames\n");
    EXPECT_EQ(e.validation, "");
    size_t submitted = std::count_if(e.log.frames.begin(), e.log.frames.end(), [](const xr_frame& f) {
        return f.space >= 0;
    });
    EXPECT_GE(submitted, 15u);
    standin_release(r);
}

// The left or right half of a picture.
image half_of(const image& im, int eye)
{
    image h;
    h.w = im.w / 2;
    h.h = im.h;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < h.w; x++)
            h.rgb.insert(h.rgb.end(), im.at(eye * h.w + x, y), im.at(eye * h.w + x, y) + 3);
    return h;
}

// The window shows each eye's image in its half as the eye saw it: not bent by a lens, and
// without the warning, which only the headset shows.
TEST(OpenXR, WindowMirrorsBothEyeImagesUndistorted)
{
    standin_run r;
    ASSERT_TRUE(standin_start(r, {"STANDIN_XR_HEAD=0 0 0 0 0"}));
    ASSERT_TRUE(standin_wait_frames(r, 15)) << child_stderr(r.c);
    std::string win = find_window("^Vireo$");
    image shot = screenshot(win);
    focus_and_press({"Escape"});
    child_wait(r.c, 20);
    EXPECT_EQ(child_exit_code(r.c), 0);
    ASSERT_EQ(shot.w, 800);
    ASSERT_EQ(shot.h, 440);
    standin_log log = standin_read(r);
    ASSERT_FALSE(log.frames.empty());
    for (int eye = 0; eye < 2; eye++)
        expect_scene(half_of(shot, eye), log.frames.back().views[eye], eye == 0 ? "window, left" : "window, right");
    standin_release(r);
}

TEST(OpenXR, WarningIsAHeadLockedPanelUntilAKeyPress)
{
    standin_run r;
    ended e = run_with_keys(r, {}, {"w"});
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.validation, "");
    // Shown from the first frame, gone after the key press, and not back.
    size_t shown = 0;
    while (shown < e.log.frames.size() && e.log.frames[shown].quad)
        shown++;
    EXPECT_GE(shown, 15u);
    EXPECT_LT(shown, e.log.frames.size());
    for (size_t i = shown; i < e.log.frames.size(); i++)
        EXPECT_FALSE(e.log.frames[i].quad) << "frame " << i;
    bool head_locked = false;
    for (const std::string& line : e.log.lines)
        head_locked = head_locked || line.find(" quad space 3 0 0 0 1 0 0 -1 ") != std::string::npos;
    EXPECT_TRUE(head_locked) << "the quad hangs 1 m ahead in the view space (the third space made)";

    // The panel as hsw.cpp draws it: border at the edge, background inside, upright (the text
    // sits in the upper part).
    image quad = read_ppm(r.dir + "/quad.ppm");
    ASSERT_FALSE(quad.empty());
    EXPECT_TRUE(same_colour(quad.at(1, 1), hsw_border));
    EXPECT_TRUE(same_colour(quad.at(8, quad.h / 2), hsw_background));
    int title_row = -1;
    for (int y = 0; y < quad.h && title_row < 0; y++)
        for (int x = 8; x < quad.w - 8; x++)
            if (quad.at(x, y)[0] > 240 && quad.at(x, y)[1] > 240 && quad.at(x, y)[2] > 240) {
                title_row = y;
                break;
            }
    EXPECT_GE(title_row, 0);
    EXPECT_LT(title_row, quad.h / 3) << "the white title is near the top";
    standin_release(r);
}

// The head stands turned 30 degrees to the left and looking 10 degrees down, 10 cm right of and
// 20 cm ahead of the origin. Recentring takes the heading and the place, and keeps the pitch.
TEST(OpenXR, RecentringMakesTheHeadsHeadingAndPlaceTheOrigin)
{
    standin_run r;
    ended e = run_with_keys(r, {"STANDIN_XR_HEAD=30 -10 0.1 0 -0.2"}, {"w", "r"});
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.validation, "");
    ASSERT_FALSE(e.log.frames.empty());
    const xr_frame& first = e.log.frames.front();
    EXPECT_NEAR(first.views[0].pose.q[1], std::sin(15 * pi / 180) * std::cos(5 * pi / 180), 1e-5);

    // The new world: the local space turned by the heading and moved to the head.
    int recentred = -1;
    for (const std::string& line : e.log.lines) {
        int n;
        double q[4], p[3];
        if (sscanf(line.c_str(), "space %d local %lf %lf %lf %lf %lf %lf %lf", &n, &q[0], &q[1], &q[2], &q[3], &p[0],
                   &p[1], &p[2]) == 8 && n > 3) {
            recentred = n;
            EXPECT_NEAR(q[0], 0, 1e-5) << line;
            EXPECT_NEAR(q[1], std::sin(15 * pi / 180), 1e-5) << line;
            EXPECT_NEAR(q[3], std::cos(15 * pi / 180), 1e-5) << line;
            EXPECT_NEAR(p[0], 0.1, 1e-5) << line;
            EXPECT_NEAR(p[2], -0.2, 1e-5) << line;
        }
    }
    ASSERT_GT(recentred, 0) << "no recentred space was made";
    const xr_frame& last = e.log.frames.back();
    EXPECT_EQ(last.space, recentred);
    for (int eye = 0; eye < 2; eye++) {
        SCOPED_TRACE(eye);
        EXPECT_NEAR(last.views[eye].pose.q[0], std::sin(-5 * pi / 180), 1e-5);
        EXPECT_NEAR(last.views[eye].pose.q[1], 0, 1e-5);
        EXPECT_NEAR(last.views[eye].pose.q[3], std::cos(5 * pi / 180), 1e-5);
        EXPECT_NEAR(last.views[eye].pose.p[0], eye == 0 ? -0.034 : 0.034, 1e-5);
        EXPECT_NEAR(last.views[eye].pose.p[2], 0, 1e-5);
    }
    standin_release(r);
}

}  // namespace
