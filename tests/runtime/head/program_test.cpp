// The built program under the scripted head on the stepped clock (VIREO_CLOCK_STEP), on its own
// display: exact frames of the run, saved by a preloaded probe, show the view moving from one
// second of the head's motion to the next, and the frame after `r` looking straight ahead again, as
// the still head does.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <math.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/image.h"
#include "support/process.h"
#include "support/xwin.h"

namespace {

// Each frame end moves the head's clock on by a tenth of a second, so frame n shows the head as
// it is (n - 1) / 10 s after its start (to within the panel's refresh the pose is predicted for).
const char* const clock_step = "0.1";

// The program started in its run folder with VIREO_HEAD set, on the stepped clock, with the probe
// saving the frames asked for and the frame after each `r`; its window found.
struct program {
    child proc;
    std::string window;
    std::string shots;  // the probe's folder

    program(const char* head, const std::string& frames, const std::vector<std::string>& settings = {})
    {
        shots = make_temp_dir();
        // Added to what the test run preloads already (the sanitizer build keeps libraries mapped).
        std::string preload = VIREO_TEST_BIN "/libframe_shots.so";
        if (const char* already = getenv("LD_PRELOAD"); already && *already)
            preload = std::string(already) + " " + preload;
        child_setup setup;
        setup.argv = {VIREO_BIN_DIR "/vireo"};
        setup.cwd = VIREO_BIN_DIR;
        setup.env = {std::string("VIREO_HEAD=") + head, std::string("VIREO_CLOCK_STEP=") + clock_step,
                     "VIREO_SHOTS_DIR=" + shots, "VIREO_SHOTS_FRAMES=" + frames, "VIREO_SHOTS_KEY=r",
                     "LD_PRELOAD=" + preload};
        setup.env.insert(setup.env.end(), settings.begin(), settings.end());
        if (!shots.empty() && child_start(proc, setup))
            window = find_window("^Vireo$", 20);
    }

    // Sends keys to the program's window, with the focus given to it first.
    bool keys(const std::string& key) const { return focus_window(window) && press_keys({key}); }

    // The probe's log line that starts with `start`, waiting for it while the program runs (a
    // slow build draws a few frames a second); empty when none comes.
    std::string logged(const std::string& start, double timeout_s = 120) const
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
        do {
            if (FILE* f = fopen((shots + "/shots.log").c_str(), "r")) {
                char line[128];
                while (fgets(line, sizeof line, f))
                    if (std::string(line).rfind(start, 0) == 0) {
                        fclose(f);
                        return std::string(line, strcspn(line, "\n"));
                    }
                fclose(f);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < until && child_running(const_cast<child&>(proc)));
        return "";
    }

    // Frame n as the probe saved it, once it has; empty if it never was.
    image frame(unsigned long n) const
    {
        if (logged("shot " + std::to_string(n)).empty())
            return image();
        return read_ppm(shots + "/frame_" + std::to_string(n) + ".ppm");
    }

    // Escape ends the program; its exit status.
    int quit()
    {
        keys("Escape");
        return child_wait(proc, 20) ? child_exit_code(proc) : -1;
    }

    std::string err() const { return child_stderr(proc); }

    ~program()
    {
        child_release(proc);
        remove_tree(shots);
    }
};

// Where the red cube in front of the viewer lies in the left eye's image: the centre of the largest
// patch of its red below the middle of the image (the room's texture, which brightens from frame
// to frame, has red specks of its own; the cube's colour does not change).
struct spot {
    bool found;
    double x, y;
};

spot red_cube(const image& im)
{
    int w = im.w / 2, h = im.h, top = h / 2;
    std::vector<int> label((size_t)w * h, 0);
    auto red = [&](int x, int y) {
        const unsigned char* p = im.at(x, y);
        return p[0] > 190 && p[1] < 102 && p[2] < 102;
    };
    spot best = {false, 0, 0};
    size_t best_size = 0;
    std::vector<int> stack;
    for (int y = top; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (label[(size_t)y * w + x] || !red(x, y))
                continue;
            double sx = 0, sy = 0;
            size_t n = 0;
            stack.assign(1, y * w + x);
            label[(size_t)y * w + x] = 1;
            while (!stack.empty()) {
                int at = stack.back(), px = at % w, py = at / w;
                stack.pop_back();
                sx += px, sy += py, n++;
                const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& q : next)
                    if (q[0] >= 0 && q[0] < w && q[1] >= top && q[1] < h && !label[(size_t)q[1] * w + q[0]] &&
                        red(q[0], q[1])) {
                        label[(size_t)q[1] * w + q[0]] = 1;
                        stack.push_back(q[1] * w + q[0]);
                    }
            }
            if (n > best_size) {
                best_size = n;
                best = {n > 2000, sx / n, sy / n};
            }
        }
    return best;
}

std::string describe(const spot& s)
{
    return s.found ? "(" + std::to_string((int)s.x) + ", " + std::to_string((int)s.y) + ")" : "(not found)";
}

// The view straight ahead shows the cube where the still head shows it; the scripted head looks
// up to 29 degrees either way, which moves it by about 9 pixels a degree. Recentring keeps the
// head's pitch and roll (at 4 s, 2.4 and 1.7 degrees), which move the cube by a dozen pixels or
// so, and the frame after `r` is shown a refresh after it at most: only the cube's horizontal
// place is compared, and allowed 25 pixels.
TEST(ProgramHead, ScriptedViewMovesAndTheFrameAfterRecentringLooksStraightAhead)
{
    spot ahead;
    {
        program still("still", "1");
        ASSERT_FALSE(still.window.empty()) << "no window titled Vireo appeared";
        image im = still.frame(1);
        ASSERT_EQ(im.w, 1920) << "no picture of the first frame";
        ahead = red_cube(im);
        ASSERT_TRUE(ahead.found);
        EXPECT_EQ(still.quit(), 0);
    }

    // Frames 1, 11 and 41: the head's start, a second on, and four seconds on, well turned away.
    program scripted("scripted", "1,11,41");
    ASSERT_FALSE(scripted.window.empty()) << "no window titled Vireo appeared";
    spot start = red_cube(scripted.frame(1)), second = red_cube(scripted.frame(11));
    ASSERT_TRUE(start.found && second.found) << describe(start) << " " << describe(second);
    EXPECT_LT(fabs(start.x - ahead.x), 25) << "the head starts straight ahead: " << describe(start) << ", still "
                                           << describe(ahead);
    EXPECT_GT(hypot(second.x - start.x, second.y - start.y), 10)
        << "a second apart: " << describe(start) << ", " << describe(second);
    spot away = red_cube(scripted.frame(41));
    ASSERT_TRUE(away.found);
    EXPECT_GE(fabs(away.x - ahead.x), 120) << "four seconds on the head looks away: " << describe(away);

    ASSERT_TRUE(scripted.keys("r"));
    std::string key = scripted.logged("key r before frame ");
    ASSERT_FALSE(key.empty()) << "the program took no r";
    unsigned long after = strtoul(key.c_str() + strlen("key r before frame "), nullptr, 10);
    ASSERT_GT(after, 41u);
    spot recentred = red_cube(scripted.frame(after));
    ASSERT_TRUE(recentred.found) << "frame " << after;
    EXPECT_LT(fabs(recentred.x - ahead.x), 25) << "ahead " << describe(ahead) << ", before r " << describe(away)
                                               << ", frame " << after << " after r " << describe(recentred);
    EXPECT_EQ(scripted.quit(), 0);

    std::string err = scripted.err();
    EXPECT_EQ(err.find("VIREO_"), std::string::npos) << err;
}

// The asynchronous frame end shows the frames the synchronous one shows: the same pictures, pixel
// for pixel, of a run that repeats frame for frame, the head turning and the warning over it. (Not
// the first frame: the program grows its window to the panel's size just before it, and how much
// of the frame that one fills depends on how soon the X server has done so.)
TEST(ProgramHead, AsynchronousFrameEndShowsTheSynchronousEndsFrames)
{
    const unsigned long shots[] = {2, 3, 11, 41};
    std::vector<image> frames[2];
    for (int async = 0; async < 2; async++) {
        program p("scripted", "2,3,11,41", {std::string("VIREO_ASYNC=") + (async ? "on" : "off")});
        ASSERT_FALSE(p.window.empty()) << "no window titled Vireo appeared";
        for (unsigned long n : shots) {
            frames[async].push_back(p.frame(n));
            ASSERT_EQ(frames[async].back().w, 1920) << "no picture of frame " << n;
        }
        EXPECT_EQ(p.quit(), 0);
        EXPECT_EQ(p.err(), "Error could not create device..\n");
    }
    for (size_t i = 0; i < frames[0].size(); i++)
        EXPECT_TRUE(frames[0][i].rgb == frames[1][i].rgb) << "frame " << shots[i] << " differs";
}

}  // namespace
