// Which desktop display the headset's frame goes to: the one the setting names (by SDL index or
// output name), else the first non-primary one of the panel's size; none, with the reason.
#include <gtest/gtest.h>

#include "devices/openhmd/openhmd_display.h"

namespace {

const std::vector<desktop_display> desk_and_headset = {
    {"DUMMY0", {0, 0, 2160, 1200}},      // the primary happens to have the panel's size too
    {"HDMI-1", {2160, 0, 1280, 1024}},
    {"DUMMY1", {3440, 0, 2160, 1200}},
    {"DUMMY2", {5600, 0, 2160, 1200}},
};

struct choice_case {
    const char* name;
    std::vector<desktop_display> displays;
    const char* wanted;
    int chosen;
    const char* reason_part;  // in the reason when none is chosen
};

TEST(DisplayChoice, Table)
{
    const ovrSizei panel = {2160, 1200};
    const choice_case cases[] = {
        {"first match besides the primary", desk_and_headset, nullptr, 2, ""},
        {"empty setting counts as unset", desk_and_headset, "", 2, ""},
        {"named by output name", desk_and_headset, "DUMMY2", 3, ""},
        {"named by index, even the primary", desk_and_headset, "0", 0, ""},
        {"named by index, another size", desk_and_headset, "1", 1, ""},
        {"index beyond the displays", desk_and_headset, "4", -1, "no display is \"4\""},
        {"unknown name lists the displays", desk_and_headset, "HDMI-9", -1, "1 HDMI-1 1280x1024"},
        {"negative index", desk_and_headset, "-1", -1, "no display is"},
        {"only the primary matches", {desk_and_headset[0], desk_and_headset[1]}, nullptr, -1,
         "no display besides the first is 2160x1200"},
        {"rotated monitor is not the panel", {desk_and_headset[1], {"DP-2", {1280, 0, 1200, 2160}}}, nullptr, -1,
         "1 DP-2 1200x2160"},
        {"no displays", {}, nullptr, -1, "the displays: none"},
        // The setting's value and the displays' names come from outside: no control reaches the line.
        {"name with controls", desk_and_headset, "\x1b]0;PWNED\x07", -1, "no display is \"\\x1b]0;PWNED\\x07\""},
        {"display named with controls", {{"HDMI\x9b" "2J", {0, 0, 1280, 1024}}}, nullptr, -1,
         "0 HDMI\\x9b2J 1280x1024"},
    };
    for (const choice_case& c : cases) {
        std::string why;
        EXPECT_EQ(openhmd_headset_display(c.displays, panel, c.wanted, why), c.chosen) << c.name;
        if (c.chosen < 0) {
            EXPECT_NE(why.find(c.reason_part), std::string::npos) << c.name << ": " << why;
        }
    }
}

}  // namespace
