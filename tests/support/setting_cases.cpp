// The settings' cases: malformed numbers and words, controls and bidirectional marks in a value,
// values of any length, and values taken as they are.
#include "support/setting_cases.h"

const std::vector<setting_case>& setting_cases()
{
    // A value of any length shows its first 200 bytes; a path no file can have is refused.
    static const std::string huge(120 * 1024, '6'), long_path = "/" + std::string(5000, 'a');
    static const std::string huge_line = "VIREO_IPD: \"" + huge.substr(0, 200) + "...\" is not a plausible interpupillary";
    static const std::string long_path_line =
        "VIREO_OPENHMD_LIBRARY: \"" + long_path.substr(0, 200) + "...\" is not an absolute path";
    static const std::vector<setting_case> cases = {
        {"VIREO_HMD_EXTENDED", "yes", "VIREO_HMD_EXTENDED: \"yes\" is not a switch (0 or 1)"},
        {"VIREO_UNPACED", "true", "VIREO_UNPACED: \"true\" is not a switch (0 or 1)"},
        {"VIREO_IPD", "64", "VIREO_IPD: \"64\" is not a plausible interpupillary distance (0.04 to 0.09 metres)"},
        {"VIREO_MOUSE_SPEED", "fast", "VIREO_MOUSE_SPEED: \"fast\" is not a plausible mouse turn (0.01 to 10 degrees per pixel)"},
        {"VIREO_HEAD", "spinning", "VIREO_HEAD: \"spinning\" is not a head source (still, mouse, scripted or replay:FILE)"},
        {"VIREO_DISTORTION", "Off", "VIREO_DISTORTION: \"Off\" is not a distortion setting (on or off)"},
        {"VIREO_DISTORTION", "0", "VIREO_DISTORTION: \"0\" is not a distortion setting (on or off)"},
        {"VIREO_DISTORTION", "no", "VIREO_DISTORTION: \"no\" is not a distortion setting (on or off)"},
        {"VIREO_ASYNC", "1", "VIREO_ASYNC: \"1\" is not a frame end setting (on or off)"},
        {"VIREO_ASYNC", "On", "VIREO_ASYNC: \"On\" is not a frame end setting (on or off)"},
        {"VIREO_CLOCK_STEP", "0", "VIREO_CLOCK_STEP: \"0\" is not a plausible clock step (0.0001 to 1 seconds)"},
        {"VIREO_CLOCK_STEP", "1/75", "VIREO_CLOCK_STEP: \"1/75\" is not a plausible clock step (0.0001 to 1 seconds)"},
        {"VIREO_HSW_SECONDS", "1e-400", "VIREO_HSW_SECONDS: \"1e-400\" is not a plausible warning time (0 to 30 seconds)"},
        {"VIREO_IPD", "+0.064", "VIREO_IPD: \"+0.064\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", " 0.064", "VIREO_IPD: \" 0.064\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", "0.064e", "VIREO_IPD: \"0.064e\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", ".", "VIREO_IPD: \".\" is not a plausible interpupillary distance"},
        {"VIREO_IPD", "6.4e-2", ""},
        {"VIREO_IPD", ".064", ""},
        {"VIREO_HSW_SECONDS", "0e-400", ""},
        // What the value holds is shown, but nothing in it reaches the terminal as a control.
        {"VIREO_IPD", "\x1b[2J64", "VIREO_IPD: \"\\x1b[2J64\" is not a plausible interpupillary distance"},
        {"VIREO_HEAD", "a\tb\x7f\r", "VIREO_HEAD: \"a\\x09b\\x7f\\x0d\" is not a head source"},
        {"VIREO_HEAD", "caf\xc3\xa9", "VIREO_HEAD: \"caf\xc3\xa9\" is not a head source"},
        {"VIREO_HEAD", "\xc2\x9b" "31m\xff", "VIREO_HEAD: \"\\xc2\\x9b31m\\xff\" is not a head source"},
        // Nor can a value pass for an escaped byte it does not hold.
        {"VIREO_HEAD", "a\\x1b", "VIREO_HEAD: \"a\\\\x1b\" is not a head source"},
        // Nor can it make the terminal show it in another order (U+202E, right-to-left override).
        {"VIREO_HEAD", "\xe2\x80\xaemouse", "VIREO_HEAD: \"\\xe2\\x80\\xaemouse\" is not a head source"},
        {"VIREO_IPD", huge, huge_line},
        {"VIREO_OPENHMD_LIBRARY", long_path, long_path_line},
        {"VIREO_DISTORTION", "on", ""},
        {"VIREO_DISTORTION", "off", ""},
        {"VIREO_DISTORTION", "", ""},
        {"VIREO_ASYNC", "on", ""},
        {"VIREO_ASYNC", "off", ""},
        {"VIREO_CLOCK_STEP", "0.0133", ""},
    };
    return cases;
}
