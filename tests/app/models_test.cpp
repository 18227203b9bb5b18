// The built program on each model of the virtual HMD (VIREO_VIRTUAL_HMD): its window is the model's
// panel, the console names the model and the render target its recommended size, and Escape ends
// it with status 0 and nothing more on standard error. The display is larger than every panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/panel.h"
#include "devices/virtual/virtual_hmd.h"
#include "support/app_run.h"
#include "support/process.h"
#include "support/xwin.h"

namespace {

// The render target line for the model: both eyes' recommended sizes at one image pixel per panel
// pixel, side by side.
std::string render_target_line(const virtual_model& m)
{
    lens_model lens = virtual_model_lens(m);
    int w = 0, h = 0;
    for (int eye = 0; eye < 2; eye++) {
        ovrSizei s = panel_fov_texture_size(panel_pixels_per_tan(lens), panel_fov(lens, eye, false), 1.0f);
        w += s.w;
        h = s.h > h ? s.h : h;
    }
    return "created render target: " + std::to_string(w) + "x" + std::to_string(h);
}

TEST(Models, EachRunsInAWindowOfItsPanelAndQuitsCleanly)
{
    for (int i = 0; i < virtual_model_count; i++) {
        const virtual_model& m = virtual_models[i];
        SCOPED_TRACE(m.name);
        child c;
        ASSERT_TRUE(child_start(c, vireo_setup({std::string("VIREO_VIRTUAL_HMD=") + m.name})));
        std::string win = find_window("^Vireo$", 20);
        EXPECT_FALSE(win.empty()) << "no window";
        EXPECT_TRUE(!win.empty() && first_frame_shown(win, m.resolution[0], m.resolution[1]))
            << "the window is not " << m.resolution[0] << "x" << m.resolution[1] << " or shows nothing";
        EXPECT_TRUE(focus_and_press({"Escape"}));
        child_wait(c, 20);
        run_result r = {child_exit_code(c), c.timed_out, child_stdout(c), child_stderr(c)};
        child_release(c);

        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, 0);
        expect_normal_start(r);
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], std::string("initialized HMD: Vireo - ") + m.product);
        EXPECT_EQ(lines[2].rfind(render_target_line(m) + " (", 0), 0u) << lines[2];
    }
}

}  // namespace
