// The built program under the scripted head, on its own display: the view moves from one second to
// the next, and after `r` it looks straight ahead again, as the still head does.
#include <unistd.h>

#include <math.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/screenshot.h"
#include "support/xwin.h"

namespace {

// The program started in its run folder with VIREO_HEAD set, its window found.
struct program {
    child proc;
    std::string window;

    explicit program(const char* head)
    {
        child_setup setup;
        setup.argv = {VIREO_BIN_DIR "/vireo"};
        setup.cwd = VIREO_BIN_DIR;
        setup.env = {std::string("VIREO_HEAD=") + head};
        if (child_start(proc, setup))
            window = find_window("^Vireo$", 20);
    }

    // Sends keys to the program's window, with the focus given to it first.
    bool keys(const std::string& key) const { return focus_window(window) && press_keys({key}); }

    image shot() const { return screenshot(window); }

    // Escape ends the program; its exit status.
    int quit()
    {
        keys("Escape");
        return child_wait(proc, 5) ? child_exit_code(proc) : -1;
    }

    std::string err() const { return child_stderr(proc); }

    ~program() { child_release(proc); }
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
// up to 29 degrees either way, which moves it by about 9 pixels a degree. Its pitch is kept by
// recentring, so only the cube's horizontal place is compared.
TEST(ProgramHead, ScriptedViewMovesAndRecentresStraightAhead)
{
    spot ahead;
    {
        program still("still");
        ASSERT_FALSE(still.window.empty()) << "no window titled Vireo appeared";
        ASSERT_TRUE(still.keys("space"));  // takes the warning down
        usleep(500000);
        image im = still.shot();
        ASSERT_EQ(im.w, 1920) << "no screenshot of the window";
        ahead = red_cube(im);
        ASSERT_TRUE(ahead.found);
        EXPECT_EQ(still.quit(), 0);
    }

    program scripted("scripted");
    ASSERT_FALSE(scripted.window.empty()) << "no window titled Vireo appeared";
    ASSERT_TRUE(scripted.keys("space"));
    usleep(300000);
    spot first = red_cube(scripted.shot());
    sleep(1);
    spot second = red_cube(scripted.shot());
    ASSERT_TRUE(first.found && second.found) << describe(first) << " " << describe(second);
    EXPECT_GT(hypot(second.x - first.x, second.y - first.y), 10)
        << "a second apart: " << describe(first) << ", " << describe(second);

    // Once the head looks well away from straight ahead, recentre, and take the first view that
    // has jumped back by half the way or more. The head moves on from straight ahead while the key
    // travels, a frame is drawn and the screenshot taken: at most about 110 pixels a second (the
    // look around turns by 9 degrees a second at most, the sway adds a little), so the cube may
    // lie that much further from where the still head sees it.
    spot away = second;
    for (int i = 0; i < 100 && fabs(away.x - ahead.x) < 120; i++) {
        usleep(100000);
        away = red_cube(scripted.shot());
    }
    ASSERT_GE(fabs(away.x - ahead.x), 120) << "the head never turned away: " << describe(away);
    auto sent = std::chrono::steady_clock::now();
    auto since_r = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(); };
    ASSERT_TRUE(scripted.keys("r"));
    spot recentred = away;
    double since = 0;
    while (since < 3 && !(recentred.found && fabs(recentred.x - away.x) > fabs(away.x - ahead.x) / 2)) {
        recentred = red_cube(scripted.shot());
        since = since_r();
    }
    ASSERT_LT(since, 3) << "the view did not turn back after r: before " << describe(away) << ", after "
                        << describe(recentred);
    // On a loaded machine the first frame or two after the jump can still show the cube off by a few
    // degrees; the views of the next second are judged, each by the time it was taken.
    double off = 1e9, allowed = 0;
    for (double until = since + 1; since < until && off >= allowed;) {
        double o = fabs(recentred.x - ahead.x), a = 25 + 110 * (since + 0.05);
        if (o - a < off - allowed)
            off = o, allowed = a;
        if (off < allowed)
            break;
        recentred = red_cube(scripted.shot());
        since = since_r();
    }
    EXPECT_LT(off, allowed) << "ahead " << describe(ahead) << ", before r " << describe(away) << ", after "
                            << describe(recentred) << " " << since << " s after r";
    EXPECT_EQ(scripted.quit(), 0);

    std::string err = scripted.err();
    EXPECT_EQ(err.find("VIREO_HEAD"), std::string::npos) << err;
}

}  // namespace
