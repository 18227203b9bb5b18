// The real program's window under its own X display: while the health-and-safety warning is shown
// and after a key press takes it down, screenshots show both eyes through the lens, black corners,
// the panel and the colour fringes of the lens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <math.h>
#include <string>
#include <vector>

#include "hsw.h"

namespace {

struct shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // rows top to bottom, as the screen shows them
    const unsigned char* at(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
};

std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// One screenshot of the window, read as binary PPM from ImageMagick.
bool take(const std::string& win, shot* s)
{
    FILE* p = popen(("import -window " + win + " -depth 8 ppm:- 2>/dev/null").c_str(), "r");
    if (!p)
        return false;
    int maxval = 0;
    bool ok = fscanf(p, "P6 %d %d %d", &s->w, &s->h, &maxval) == 3 && maxval == 255 && fgetc(p) != EOF &&
              s->w > 0 && s->h > 0;
    if (ok) {
        s->rgb.resize((size_t)s->w * s->h * 3);
        ok = fread(s->rgb.data(), 1, s->rgb.size(), p) == s->rgb.size();
    }
    pclose(p);
    return ok;
}

bool black(const unsigned char* c) { return c[0] + c[1] + c[2] == 0; }

// Pixels of one eye half in the warning panel's background colour.
int panel_pixels(const shot& s, int eye)
{
    int n = 0;
    for (int y = 0; y < s.h; y += 2)
        for (int x = eye * s.w / 2; x < (eye + 1) * s.w / 2; x += 2) {
            const unsigned char* c = s.at(x, y);
            n += abs(c[0] - hsw_background.r) <= 3 && abs(c[1] - hsw_background.g) <= 3 &&
                 abs(c[2] - hsw_background.b) <= 3;
        }
    return n;
}

// Share of non-black pixels in a box, for "this part of the lens shows the scene".
double lit_share(const shot& s, int x0, int y0, int w, int h)
{
    int lit = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            lit += !black(s.at(x, y));
    return (double)lit / (w * h);
}

// Rays from the middle of each half out through the edge of the eye image: on how many does the
// red channel reach further out than green, and green further than blue.
int fringed_rays(const shot& s, int eye, int* rays)
{
    int fringed = 0;
    *rays = 0;
    for (int quadrant = 0; quadrant < 4; quadrant++)
        for (double deg : {30.0, 40.0, 50.0, 60.0}) {
            double a = (quadrant * 90 + deg) * M_PI / 180;
            double cx = eye * s.w / 2 + s.w / 4, cy = s.h / 2;
            int last[3] = {0, 0, 0};
            for (int r = 0;; r++) {
                int x = (int)lround(cx + r * cos(a)), y = (int)lround(cy + r * sin(a));
                if (x < eye * s.w / 2 || x >= (eye + 1) * s.w / 2 || y < 0 || y >= s.h)
                    break;
                for (int ch = 0; ch < 3; ch++)
                    if (s.at(x, y)[ch] >= 8)
                        last[ch] = r;
            }
            (*rays)++;
            fringed += last[0] > last[1] && last[1] > last[2];
        }
    return fringed;
}

class ProgramWindow : public testing::Test {
  protected:
    pid_t pid = -1;
    std::string win;

    void SetUp() override
    {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(VIREO_BIN_DIR) != 0)
                _exit(127);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            execl("./vireo", "./vireo", (char*)nullptr);
            _exit(127);
        }
        win = run("timeout 10 xdotool search --sync --name '^Vireo$' | head -n 1");
        ASSERT_FALSE(win.empty()) << "no window";
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Screenshots until `ready` holds for one, at most for a few seconds.
    bool shoot_until(shot* s, bool (*ready)(const shot&))
    {
        for (int i = 0; i < 50; i++) {
            if (take(win, s) && s->w == 1920 && s->h == 1080 && ready(*s))
                return true;
            usleep(100000);
        }
        return false;
    }

    void key(const char* name) { run("xdotool windowfocus --sync " + win + " key " + name); }

    // The process ends by itself after Escape; its status, or -1 if it had to be killed.
    int wait_for_exit()
    {
        for (int i = 0; i < 100; i++) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(50000);
        }
        return -1;
    }
};

void expect_through_the_lens(const shot& s, const char* when)
{
    for (int eye = 0; eye < 2; eye++) {
        int x0 = eye * 960;
        for (int x : {x0, x0 + 959})
            for (int y : {0, 1079})
                EXPECT_TRUE(black(s.at(x, y))) << when << ": corner " << x << "," << y << " not black";
        // Above and below the middle, where the panel never is, the lens shows the room.
        EXPECT_GT(lit_share(s, x0 + 380, 100, 200, 100), 0.95) << when << ", eye " << eye;
        EXPECT_GT(lit_share(s, x0 + 380, 880, 200, 100), 0.95) << when << ", eye " << eye;
        int rays, fringed = fringed_rays(s, eye, &rays);
        EXPECT_GE(fringed * 4, rays * 3) << when << ", eye " << eye << ": " << fringed << " of " << rays
                                         << " rays with red outside green outside blue";
    }
}

// Both eye halves show the room above and below the middle. A loaded machine can show a frame or two
// drawn before the window took the panel's size, or catch a frame half copied, so the checks wait
// for a whole one.
bool whole_frame(const shot& s)
{
    for (int eye = 0; eye < 2; eye++)
        for (int y : {100, 880})
            if (lit_share(s, eye * 960 + 380, y, 200, 100) <= 0.95)
                return false;
    return true;
}

TEST_F(ProgramWindow, ShowsTheWarningThroughTheLensUntilAKeyIsPressed)
{
    shot warned, clear;
    ASSERT_TRUE(shoot_until(&warned, [](const shot& s) {
        return whole_frame(s) && panel_pixels(s, 0) > 5000 && panel_pixels(s, 1) > 5000;
    })) << "no whole frame with the warning panel over both eyes";
    expect_through_the_lens(warned, "warning shown");
    EXPECT_GT(panel_pixels(warned, 1), 5000) << "no panel over the right eye";

    key("space");
    ASSERT_TRUE(shoot_until(&clear, [](const shot& s) {
        return whole_frame(s) && panel_pixels(s, 0) < 200 && panel_pixels(s, 1) < 200;
    })) << "no whole frame without the warning";
    expect_through_the_lens(clear, "warning dismissed");
    EXPECT_LT(panel_pixels(clear, 1), 200);
    EXPECT_GT(lit_share(clear, 380, 490, 200, 100), 0.95) << "the middle shows the room once the panel is gone";

    key("Escape");
    EXPECT_EQ(wait_for_exit(), 0);
}

}  // namespace
