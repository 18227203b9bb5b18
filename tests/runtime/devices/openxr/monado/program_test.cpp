// The built program on a real OpenXR runtime, Monado's simulated headset, in both of Monado's forms:
// in-process, and as users run it, monado-service in a process of its own that the test starts and
// stops. Driven by real key presses and read from Monado's own window: the headset named, frames
// submitted, the room in both eyes with the warning until a key, the room turning with the head and
// recentred by `r`, and each way of ending (Escape, closing the window, SIGTERM) with status 0, no X
// error and every OpenXR handle destroyed, with the core validation layer silent throughout. And
// the service killed and started again twice under the running program, which waits for it and
// shows the room on it again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "present/hsw.h"
#include "render/eye_math.h"
#include "support/app_run.h"
#include "support/image.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

// The two ways Monado runs.
struct form {
    const char* name;
    const char* manifest;
    const char* service;  // monado-service, for the service form; null in-process
};

const form in_process = {"InProcess", VIREO_MONADO_MANIFEST, nullptr};
#ifdef VIREO_MONADO_SERVICE
const form as_service = {"Service", VIREO_MONADO_SERVICE_MANIFEST, VIREO_MONADO_SERVICE};
#endif

// monado-service on a folder of its own (its socket, and the program's XDG_RUNTIME_DIR): it ends at
// the end of its standard input, a pipe the test holds, and with the test process whatever ends
// that (it would hang once the test's display went); a killed one leaves its socket behind.
struct monado_service {
    std::string dir;
    child c;
    int input = -1;  // the write end of its standard input
};

std::string socket_of(const monado_service& s) { return s.dir + "/monado_comp_ipc"; }

// Starts the service, `env` added to its environment (the simulated headset's settings are read
// where it runs), and waits up to 30 s for its socket; false when it does not come or the service
// ends first.
bool service_start(monado_service& s, const char* path, const std::vector<std::string>& env)
{
    if (s.dir.empty())
        s.dir = make_temp_dir();
    unlink(socket_of(s).c_str());
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return false;
    child_setup setup;
    setup.argv = {path};
    setup.env = {"XDG_RUNTIME_DIR=" + s.dir, "VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json",
                 "XRT_COMPOSITOR_FORCE_XCB=1", "XRT_LOG=warn", "SIMULATED_ROTATE"};
    setup.env.insert(setup.env.end(), env.begin(), env.end());
    setup.stdin_fd = pipe_fds[0];
    setup.ends_with_test = true;
    bool started = child_start(s.c, setup);
    close(pipe_fds[0]);
    s.input = pipe_fds[1];
    for (double waited = 0; started && waited < 30; waited += 0.05) {
        if (access(socket_of(s).c_str(), F_OK) == 0)
            return true;
        if (!child_running(s.c))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Kills the service as a crash would, and waits for its end (up to 10 s).
void service_kill(monado_service& s)
{
    child_signal(s.c, SIGKILL);
    child_wait(s.c, 10);
    if (s.input >= 0)
        close(s.input);
    s.input = -1;
}

// Ends the service as its user does, the end of its input, and waits up to 10 s, after which
// child_wait kills its whole process group; then nothing of it is left.
void service_stop(monado_service& s)
{
    if (s.input >= 0)
        close(s.input);
    s.input = -1;
    if (s.c.pid > 0)
        child_wait(s.c, 10);
    child_release(s.c);
}

struct monado_run {
    std::string dir;  // the validation layer's messages
    monado_service service;
    child c;
    std::string program_window, monado_window;
    ~monado_run()
    {
        child_release(c);
        service_stop(service);
        for (const std::string& d : {dir, service.dir})
            if (!d.empty())
                remove_tree(d);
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

// Starts Monado's service when the form has one, then the program on Monado, and waits for its
// first frames and both windows; the program's mirror window, which covers Monado's at the screen's
// corner (no window manager), is moved aside.
void start(monado_run& r, const form& f, const std::vector<std::string>& env)
{
    r.dir = make_temp_dir();
    std::vector<std::string> all = {
        std::string("XR_RUNTIME_JSON=") + f.manifest,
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
    if (f.service) {
        ASSERT_TRUE(service_start(r.service, f.service, env)) << child_stderr(r.service.c);
        all.push_back("XDG_RUNTIME_DIR=" + r.service.dir);
    }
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

// Every frame waits for Monado's frame, begins and ends in turn; only a session the runtime lost may
// end in the middle of a frame.
void expect_frames_in_order(const std::string& err)
{
    std::vector<std::string> sessions;
    for (const std::string& line : split_lines(err)) {
        if (line == "xrCreateSession")
            sessions.emplace_back();
        else if (!sessions.empty())
            sessions.back() += line == "xrWaitFrame" ? "w" : line == "xrBeginFrame" ? "b" : line == "xrEndFrame" ? "e" : "";
    }
    for (size_t n = 0; n < sessions.size(); n++) {
        const std::string& order = sessions[n];
        EXPECT_GE(order.size(), 30u) << "session " << n;
        size_t whole = n + 1 < sessions.size() ? order.size() - order.size() % 3 : order.size();
        for (size_t i = 0; i < whole; i++)
            if (order[i] != "wbe"[i % 3]) {
                ADD_FAILURE() << "session " << n << ": frame calls out of order at call " << i << ": "
                              << order.substr(i > 6 ? i - 6 : 0, 12);
                break;
            }
    }
}

// The program ended with status 0 and said nothing of an X error, and every OpenXR handle it made,
// over `instances` instances and their sessions, was destroyed again.
void expect_clean_end(monado_run& r, int instances = 1)
{
    ASSERT_TRUE(child_wait(r.c, 60)) << "still running";
    std::string err = child_stderr(r.c);
    EXPECT_EQ(child_exit_code(r.c), 0) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
    EXPECT_EQ(err.find("X Error"), std::string::npos);
    EXPECT_NE(child_stdout(r.c).find("initialized HMD: OpenXR vendor 0x002a - Monado: Simulated HMD\n"),
              std::string::npos)
        << child_stdout(r.c);
    // Monado lists a call that fails too, as a try at an absent service's xrCreateInstance does.
    EXPECT_EQ((int)occurrences(err, "LOG in xrCreateInstance: Instance created"), instances);
    EXPECT_EQ(calls(err, "xrDestroyInstance"), instances);
    EXPECT_EQ(calls(err, "xrCreateSession"), instances);
    EXPECT_EQ(calls(err, "xrDestroySession"), instances);
    const char* const made[][2] = {{"xrCreateReferenceSpace", "xrDestroySpace"},
                                   {"xrCreateSwapchain", "xrDestroySwapchain"}};
    for (const auto& m : made) {
        EXPECT_GE(calls(err, m[0]), 1) << m[0];
        EXPECT_EQ(calls(err, m[0]), calls(err, m[1])) << m[1];
    }
    if (instances == 1) {
        EXPECT_EQ(calls(err, "xrCreateSwapchain"), 3) << "two eyes and the warning";
    }
    expect_frames_in_order(err);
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

class Monado : public testing::TestWithParam<form> {};

TEST_P(Monado, ProgramShowsTheRoomWithTheWarningUntilAKeyThenEndsOnEscape)
{
    monado_run r;
    start(r, GetParam(), {});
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
TEST_P(Monado, RoomTurnsWithTheHeadAndRecentresOnRThenEndsWhenTheWindowCloses)
{
    monado_run r;
    start(r, GetParam(), {"SIMULATED_ROTATE=1"});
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

TEST_P(Monado, ProgramEndsCleanlyOnSigterm)
{
    monado_run r;
    start(r, GetParam(), {});
    if (HasFatalFailure())
        return;
    child_signal(r.c, SIGTERM);
    expect_clean_end(r);
}

#ifdef VIREO_MONADO_SERVICE
INSTANTIATE_TEST_SUITE_P(Forms, Monado, testing::Values(in_process, as_service),
                         [](const testing::TestParamInfo<form>& p) { return std::string(p.param.name); });

const char lost_line[] = "OpenXR: lost the headset's runtime (XR_ERROR_INSTANCE_LOST); waiting for it, the window "
                         "shows the room meanwhile\n";
const char back_line[] = "OpenXR: the headset's runtime is back; the headset shows the room again\n";

// The program's own lines on standard error, among Monado's.
std::string program_lines(const std::string& err)
{
    std::string out;
    for (const std::string& line : split_lines(err))
        if (line.rfind("OpenXR: ", 0) == 0 || line.rfind("vireo: ", 0) == 0)
            out += line + "\n";
    return out;
}

// The service crashes, as a kill shows it, and is started again, twice: each time the program says
// it lost the runtime and waits, trying again (Monado's client says each failed try), then says it
// is back and shows the room in the new service's window; every instance it made is destroyed.
TEST(MonadoService, KilledAndStartedAgainTwiceUnderTheRunningProgram)
{
    monado_run r;
    start(r, as_service, {});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(focus_and_press({"space"}));
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(round == 1 ? "first restart" : "second restart");
        service_kill(r.service);
        ASSERT_TRUE(child_wait_output(r.c, lost_line, 20, true, round)) << program_lines(child_stderr(r.c));
        const std::string tried = "Failed to connect to monado service process";
        size_t tries = occurrences(child_stderr(r.c), tried);
        ASSERT_TRUE(child_wait_output(r.c, tried, 20, true, tries + 2))
            << "no tries while the service is away; the program's status " << child_exit_code(r.c) << "\n"
            << program_lines(child_stderr(r.c));
        ASSERT_TRUE(child_running(r.c)) << "status " << child_exit_code(r.c);
        ASSERT_TRUE(service_start(r.service, as_service.service, {})) << child_stderr(r.service.c);
        auto back = std::chrono::steady_clock::now();
        ASSERT_TRUE(child_wait_output(r.c, back_line, 30, true, round)) << program_lines(child_stderr(r.c));
        printf("round %d: back %.2f s after the service's socket appeared\n", round,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count());
        ASSERT_TRUE(wait_frames(r, 10, frames(r)));
        r.monado_window = find_window("^Monado$", 30);
        ASSERT_FALSE(r.monado_window.empty());
        // What covered Monado's new window shows until Monado presents again.
        ASSERT_TRUE(wait_frames(r, 5, frames(r)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        image shown = screenshot(r.monado_window);
        expect_room_in_both_eyes(shown, false, "on the service started again");
        if (HasFailure())
            write_ppm(shown, VIREO_TEST_BIN "/monado_service_again.ppm");
    }
    ASSERT_TRUE(focus_and_press({"Escape"}));
    expect_clean_end(r, 3);
    EXPECT_EQ(program_lines(child_stderr(r.c)), std::string(lost_line) + back_line + lost_line + back_line);
}
#else
INSTANTIATE_TEST_SUITE_P(Forms, Monado, testing::Values(in_process),
                         [](const testing::TestParamInfo<form>& p) { return std::string(p.param.name); });
#endif

}  // namespace
