// The OpenHMD functions the runtime calls, found at run time in libopenhmd.so.0 (OpenHMD 0.3). The
// runtime never links OpenHMD: without it, real headsets are simply not offered. The few types and
// numbers used are declared here as OpenHMD's public header defines them.
#ifndef VIREO_RUNTIME_OPENHMD_API_H
#define VIREO_RUNTIME_OPENHMD_API_H

#include "core/outside_call.h"

// The library loaded when no other is named.
#define OPENHMD_LIBRARY "libopenhmd.so.0"

struct ohmd_context;
struct ohmd_device;
struct ohmd_device_settings;

// OpenHMD's numbers that the runtime uses, in a namespace of their own so that a file may include OpenHMD's header too.
namespace ohmd {

// Strings of ohmd_list_gets.
enum { VENDOR = 0, PRODUCT = 1, PATH = 2 };

// Float values of ohmd_device_getf.
enum {
    ROTATION_QUAT = 1,
    POSITION_VECTOR = 6,
    SCREEN_HORIZONTAL_SIZE = 7,
    SCREEN_VERTICAL_SIZE = 8,
    LENS_HORIZONTAL_SEPARATION = 9,
    LENS_VERTICAL_POSITION = 10,
    LEFT_EYE_FOV = 11,
    UNIVERSAL_DISTORTION_K = 20,
    UNIVERSAL_ABERRATION_K = 21,
};

// Int values of ohmd_device_geti and ohmd_list_geti.
enum {
    SCREEN_HORIZONTAL_RESOLUTION = 0,
    SCREEN_VERTICAL_RESOLUTION = 1,
    DEVICE_CLASS = 2,
    DEVICE_FLAGS = 3,
};

// Device settings of ohmd_device_settings_seti.
enum { IDS_AUTOMATIC_UPDATE = 0 };

enum { DEVICE_CLASS_HMD = 0 };

enum {
    DEVICE_FLAGS_NULL_DEVICE = 1,
    DEVICE_FLAGS_POSITIONAL_TRACKING = 2,
};

}  // namespace ohmd

// Every entry is set once openhmd_load has succeeded. Each is called as the function itself; every
// call is marked with its name while in progress (outside_call.h), so that a library that never
// returns from one (a driver's update busy for good) can be named.
#define OPENHMD_ENTRY(name, type) outside_fn<type> name{nullptr, "ohmd_" #name};
struct openhmd_api {
    void* library = nullptr;
    OPENHMD_ENTRY(ctx_create, ohmd_context* (*)(void))
    OPENHMD_ENTRY(ctx_destroy, void (*)(ohmd_context* ctx))
    OPENHMD_ENTRY(ctx_get_error, const char* (*)(ohmd_context* ctx))
    OPENHMD_ENTRY(ctx_update, void (*)(ohmd_context* ctx))
    OPENHMD_ENTRY(ctx_probe, int (*)(ohmd_context* ctx))
    OPENHMD_ENTRY(list_gets, const char* (*)(ohmd_context* ctx, int index, int type))
    OPENHMD_ENTRY(list_geti, int (*)(ohmd_context* ctx, int index, int type, int* out))
    OPENHMD_ENTRY(list_open_device_s, ohmd_device* (*)(ohmd_context* ctx, int index, ohmd_device_settings* settings))
    OPENHMD_ENTRY(device_settings_create, ohmd_device_settings* (*)(ohmd_context* ctx))
    OPENHMD_ENTRY(device_settings_destroy, void (*)(ohmd_device_settings* settings))
    OPENHMD_ENTRY(device_settings_seti, int (*)(ohmd_device_settings* settings, int key, const int* value))
    OPENHMD_ENTRY(close_device, int (*)(ohmd_device* device))
    OPENHMD_ENTRY(device_getf, int (*)(ohmd_device* device, int type, float* out))
    OPENHMD_ENTRY(device_geti, int (*)(ohmd_device* device, int type, int* out))
};
#undef OPENHMD_ENTRY

// Loads OpenHMD from `path` (a file name the dynamic loader looks up, or an absolute path) and
// finds its functions. A path's file is checked first (library_file.h): one it cannot map whole,
// a FIFO among them, is refused with one line. False when the library cannot be loaded (one line on
// standard error, or kept to the runtime (say_why) when `quiet_if_missing`: OpenHMD is optional)
// or lacks a function (always one line, naming it).
bool openhmd_load(openhmd_api& api, const char* path, bool quiet_if_missing);

// Unloads a library openhmd_load loaded, and clears the table.
void openhmd_unload(openhmd_api& api);

#endif
