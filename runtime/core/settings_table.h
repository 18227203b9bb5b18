// The one table of the settings: environment variables, each a row
//   SETTING(id, name, type, what, lo, hi, values, default, when)
// id        the name in code (setting_<id>)
// type      flag (0 or 1), number (a plain decimal from lo to hi, in the unit `values`), on_off,
//           head_source, device_list (comma-separated kind names), path (absolute), text
// what      what a refused value is not, in the line that refuses it
// values    the values it takes (the unit, for a number), in that line and in docs/settings.md
// default   what holds when it is unset, empty or refused
// when      hmd_creation: read once into each HMD's record as ovrHmd_Create or ovrHmd_CreateDebug
//           makes it; client: read by the client layer in ovr_Initialize, not by the runtime
// Include it with SETTING defined to take the columns wanted (tests take the names from here).
SETTING(virtual_hmd, "VIREO_VIRTUAL_HMD", text, "a virtual HMD model", 0, 0, "virtual HMD models",
        "the first model, 1920x1080-75hz", hmd_creation)
SETTING(hmd_extended, "VIREO_HMD_EXTENDED", flag, "a switch", 0, 0, "0 or 1", "0", hmd_creation)
SETTING(eye_height, "VIREO_EYE_HEIGHT", number, "a plausible eye height", 0.5, 2.5, "metres",
        "the program's own, 1.65", hmd_creation)
SETTING(ipd, "VIREO_IPD", number, "a plausible interpupillary distance", 0.04, 0.09, "metres", "0.064",
        hmd_creation)
SETTING(hsw_seconds, "VIREO_HSW_SECONDS", number, "a plausible warning time", 0, 30, "seconds", "0",
        hmd_creation)
SETTING(unpaced, "VIREO_UNPACED", flag, "a switch", 0, 0, "0 or 1", "0", hmd_creation)
SETTING(head, "VIREO_HEAD", head_source, "a head source", 0, 0, "still, mouse, scripted or replay:FILE", "still",
        hmd_creation)
SETTING(mouse_speed, "VIREO_MOUSE_SPEED", number, "a plausible mouse turn", 0.01, 10, "degrees per pixel", "0.25",
        hmd_creation)
SETTING(distortion, "VIREO_DISTORTION", on_off, "a distortion setting", 0, 0, "on or off", "on", hmd_creation)
SETTING(clock_step, "VIREO_CLOCK_STEP", number, "a plausible clock step", 0.0001, 1, "seconds", "real time",
        hmd_creation)
SETTING(async, "VIREO_ASYNC", on_off, "a frame end setting", 0, 0, "on or off", "off", hmd_creation)
SETTING(hud, "VIREO_HUD", flag, "a switch", 0, 0, "0 or 1", "0", hmd_creation)
SETTING(devices, "VIREO_DEVICES", device_list, "a device kind", 0, 0, "device kinds", "every kind", hmd_creation)
SETTING(openhmd_library, "VIREO_OPENHMD_LIBRARY", path, "an absolute path", 0, 0, "absolute path",
        "libopenhmd.so.0 from the system's libraries", hmd_creation)
SETTING(openhmd_display, "VIREO_OPENHMD_DISPLAY", text, "a display", 0, 0, "SDL display index or output name",
        "the first display besides the primary of the headset's resolution", hmd_creation)
SETTING(openhmd_print, "VIREO_OPENHMD_PRINT", flag, "a switch", 0, 0, "0 or 1", "0", hmd_creation)
SETTING(openhmd_test_device, "VIREO_OPENHMD_TEST_DEVICE", text, "a device", 0, 0,
        "for tests: the product name of one of OpenHMD's own devices", "none of them", hmd_creation)
SETTING(openxr_loader, "VIREO_OPENXR_LOADER", path, "an absolute path", 0, 0, "absolute path",
        "libopenxr_loader.so.1 from the library path", hmd_creation)
SETTING(openxr_verbose, "VIREO_OPENXR_VERBOSE", flag, "a switch", 0, 0, "0 or 1", "0", hmd_creation)
SETTING(runtime, "VIREO_RUNTIME", path, "an absolute path", 0, 0, "absolute path", "the runtime beside the program",
        client)
