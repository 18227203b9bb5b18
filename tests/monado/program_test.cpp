// The built program on a real OpenXR runtime, Monado's simulated headset, driven by real key
// presses and read from Monado's own window: the headset named, frames submitted, the room in both
// eyes with the warning until a key, the room turning with the head and recentred by `r`, and each
// way of ending (Escape, closing the window, SIGTERM) with status 0, no X error and every OpenXR
// handle destroyed, with the core validation layer silent throughout.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "hsw.h"
#include "render/eye_math.h"
#include "support/app_run.h"
#include "support/image.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

struct monado_run {
    std::string dir;  // the validation layer's messages
    child c;
    std::string program_window, monado_window;
    ~monado_run()
    {
        child_release(c);
        if (!dir.empty())
            remove_tree(dir);
    }
};

// Monado lists every OpenXR call it receives on standard error, one name a line.
int calls(const std::string& err, const std::string& name)
{
    int n = 0;
    for (const std::string& line : split_lines(err))
        n += line == name;
    return n;
}

// Waits until the program has ended n more frames than `after`; false on timeout or its end.
bool wait_frames(monado_run& r, int n, int after = 0, double timeout_s = 60)
{
    for (double waited = 0; waited < timeout_s; waited += 0.05) {
        if (calls(child_stderr(r.c), "xrEndFrame") >= after + n)
            return true;
        if (!child_running(r.c))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int frames(const monado_run& r) { return calls(child_stderr(r.c), "xrEndFrame"); }

// Starts the program on Monado and waits for its first frames and both windows; the program's
// mirror window, which covers Monado's at the screen's corner (no window manager), is moved aside.
void start(monado_run& r, const std::vector<std::string>& env)
{
    r.dir = make_temp_dir();
    std::vector<std::string> all = {
        "XR_RUNTIME_JSON=" VIREO_MONADO_MANIFEST,
        "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json",
        "XRT_COMPOSITOR_FORCE_XCB=1",
        "OXR_DEBUG_ENTRYPOINTS=1",
        "XR_ENABLE_API_LAYERS=XR_APILAYER_LUNARG_core_validation",
        "XR_CORE_VALIDATION_FILE_NAME=" + r.dir + "/validation.txt",
        "XR_API_LAYER_PATH",
        "XR_LOADER_DEBUG",
        // Monado writes a warning in pieces, so a call's name from another thread could land in
        // the middle of one; it warns of every late frame. Errors only.
        "XRT_LOG=error",
        "SIMULATED_ROTATE",
    };
    all.insert(all.end(), env.begin(), env.end());
    ASSERT_TRUE(child_start(r.c, vireo_setup(all)));
    ASSERT_TRUE(wait_frames(r, 10)) << child_stderr(r.c);
    r.program_window = find_window("^Vireo$", 30);
    r.monado_window = find_window("^Monado$", 30);
    ASSERT_FALSE(r.program_window.empty());
    ASSERT_FALSE(r.monado_window.empty());
    ASSERT_TRUE(xdotool({"windowmove", "--sync", r.program_window, "700", "400"}));
    // What the program's window covered shows its old pixels until Monado presents again.
    ASSERT_TRUE(wait_frames(r, 5, frames(r)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// The program ended with status 0 and said nothing of an X error, and every OpenXR handle it made
// was destroyed again.
void expect_clean_end(monado_run& r)
{
    ASSERT_TRUE(child_wait(r.c, 60)) << "still running";
    std::string err = child_stderr(r.c);
    EXPECT_EQ(child_exit_code(r.c), 0) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
    EXPECT_EQ(err.find("X Error"), std::string::npos);
    EXPECT_NE(child_stdout(r.c).find("initialized HMD: OpenXR vendor 0x002a - Monado: Simulated HMD\n"),
              std::string::npos)
        << child_stdout(r.c);
    const char* const made[][2] = {{"xrCreateInstance", "xrDestroyInstance"},
                                   {"xrCreateSession", "xrDestroySession"},
                                   {"xrCreateReferenceSpace", "xrDestroySpace"},
                                   {"xrCreateSwapchain", "xrDestroySwapchain"}};
    for (const auto& m : made) {
        EXPECT_GE(calls(err, m[0]), 1) << m[0];
        EXPECT_EQ(calls(err, m[0]), calls(err, m[1])) << m[1];
    }
    EXPECT_EQ(calls(err, "xrCreateSwapchain"), 3) << "two eyes and the warning";
    // Every frame waits for Monado's frame, begins and ends in turn.
    std::string order;
    for (const std::string& line : split_lines(err))
        order += line == "xrWaitFrame" ? "w" : line == "xrBeginFrame" ? "b" : line == "xrEndFrame" ? "e" : "";
    EXPECT_GE(order.size(), 30u);
    for (size_t i = 0; i < order.size(); i++)
        if (order[i] != "wbe"[i % 3]) {
            ADD_FAILURE() << "frame calls out of order at call " << i << ": " << order.substr(i > 6 ? i - 6 : 0, 12);
            break;
        }
    EXPECT_EQ(read_file(r.dir + "/validation.txt"), "");
}

const int eye_w = 320, eye_h = 360;  // Monado's window: 640x360, both eyes side by side

bool near_colour(const unsigned char* px, SDL_Color c, int tolerance)
{
    return std::abs(px[0] - c.r) <= tolerance && std::abs(px[1] - c.g) <= tolerance &&
           std::abs(px[2] - c.b) <= tolerance;
}

// Share of an eye's pixels in the warning panel's background colour.
double panel_share(const image& shot, int eye)
{
    int n = 0;
    for (int y = 0; y < eye_h; y++)
        for (int x = eye * eye_w; x < (eye + 1) * eye_w; x++)
            n += near_colour(shot.at(x, y), hsw_background, 6);
    return (double)n / (eye_w * eye_h);
}

void expect_room_in_both_eyes(const image& shot, bool warning, const char* when)
{
    SCOPED_TRACE(when);
    ASSERT_EQ(shot.w, 2 * eye_w);
    ASSERT_EQ(shot.h, eye_h);
    for (int eye = 0; eye < 2; eye++) {
        EXPECT_GT(lit_share(shot, eye * eye_w, 0, eye_w, eye_h, 2), 0.9) << "eye " << eye;
        if (warning)
            EXPECT_GT(panel_share(shot, eye), 0.02) << "eye " << eye;
        else
            EXPECT_LT(panel_share(shot, eye), 0.003) << "eye " << eye;
    }
}

// The red cube ahead: the largest solid patch of its colour in the eye (the room's texture has
// reds too, but in rings and stripes), as the column of its middle; -1 when none is seen.
double red_cube_column(const image& shot, int eye)
{
    const float red[3] = {1, 0.3f, 0.3f};
    std::vector<int> label((size_t)eye_w * eye_h, 0);
    auto is_red = [&](int x, int y) { return (bool)lit_like(shot.at(eye * eye_w + x, y), red); };
    double best_x = -1;
    int best_area = 0, next = 0;
    for (int y0 = 0; y0 < eye_h; y0++)
        for (int x0 = 0; x0 < eye_w; x0++) {
            if (label[(size_t)y0 * eye_w + x0] || !is_red(x0, y0))
                continue;
            std::vector<std::pair<int, int>> todo = {{x0, y0}};
            label[(size_t)y0 * eye_w + x0] = ++next;
            int area = 0, minx = x0, maxx = x0, miny = y0, maxy = y0;
            double sum_x = 0;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                area++;
                sum_x += x;
                minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
                const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& s : step) {
                    int nx = x + s[0], ny = y + s[1];
                    if (nx < 0 || ny < 0 || nx >= eye_w || ny >= eye_h || label[(size_t)ny * eye_w + nx] ||
                        !is_red(nx, ny))
                        continue;
                    label[(size_t)ny * eye_w + nx] = next;
                    todo.push_back({nx, ny});
                }
            }
            bool solid = area >= 0.5 * (maxx - minx + 1) * (maxy - miny + 1);
            if (solid && area >= 300 && area > best_area) {
                best_area = area;
                best_x = sum_x / area;
            }
        }
    return best_x;
}

TEST(Monado, ProgramShowsTheRoomWithTheWarningUntilAKeyThenEndsOnEscape)
{
    monado_run r;
    start(r, {});
    if (HasFatalFailure())
        return;
    image shown = screenshot(r.monado_window);
    expect_room_in_both_eyes(shown, true, "warning shown");
    int before = frames(r);
    ASSERT_TRUE(focus_and_press({"space"}));
    ASSERT_TRUE(wait_frames(r, 6, before));
    image dismissed = screenshot(r.monado_window);
    expect_room_in_both_eyes(dismissed, false, "warning dismissed");
    ASSERT_TRUE(focus_and_press({"Escape"}));
    expect_clean_end(r);
    if (HasFailure()) {
        write_ppm(shown, VIREO_TEST_BIN "/monado_shown.ppm");
        write_ppm(dismissed, VIREO_TEST_BIN "/monado_dismissed.ppm");
    }
}

// Monado's simulated head turns left a quarter of a radian a second: the room moves right in both
// eyes, about 3 pixels a degree near the middle of Monado's window. `r` makes the heading straight
// ahead again, and the cube moves back left. (How far it gets between two shots depends on how fast
// the frames come, so only the directions and a least distance are checked.)
TEST(Monado, RoomTurnsWithTheHeadAndRecentresOnRThenEndsWhenTheWindowCloses)
{
    monado_run r;
    start(r, {"SIMULATED_ROTATE=1"});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(focus_and_press({"space", "r"}));
    ASSERT_TRUE(wait_frames(r, 4, frames(r)));
    image a = screenshot(r.monado_window);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(wait_frames(r, 4, frames(r)));
    image b = screenshot(r.monado_window);
    ASSERT_TRUE(focus_and_press({"r"}));
    ASSERT_TRUE(wait_frames(r, 4, frames(r)));
    image c = screenshot(r.monado_window);
    ASSERT_TRUE(request_close(r.program_window));
    expect_clean_end(r);

    for (int eye = 0; eye < 2; eye++) {
        SCOPED_TRACE(eye == 0 ? "left eye" : "right eye");
        double xa = red_cube_column(a, eye), xb = red_cube_column(b, eye), xc = red_cube_column(c, eye);
        ASSERT_GE(xa, 0);
        ASSERT_GE(xb, 0);
        ASSERT_GE(xc, 0);
        EXPECT_GT(xb - xa, 15) << "the head turned left: the cube moves right";
        EXPECT_LT(xc, xb - 15) << "recentred: the cube is back ahead";
        if (HasFailure()) {
            write_ppm(a, VIREO_TEST_BIN "/monado_turn_a.ppm");
            write_ppm(b, VIREO_TEST_BIN "/monado_turn_b.ppm");
            write_ppm(c, VIREO_TEST_BIN "/monado_turn_c.ppm");
        }
    }
}

TEST(Monado, ProgramEndsCleanlyOnSigterm)
{
    monado_run r;
    start(r, {});
    if (HasFatalFailure())
        return;
    child_signal(r.c, SIGTERM);
    expect_clean_end(r);
}

}  // namespace
