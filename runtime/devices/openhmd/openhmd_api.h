// The OpenHMD functions the runtime calls, found at run time in libopenhmd.so.0 (OpenHMD 0.3). The
// runtime never links OpenHMD: without it, real headsets are simply not offered. The few types and
// numbers used are declared here as OpenHMD's public header defines them.
#ifndef VIREO_RUNTIME_OPENHMD_API_H
#define VIREO_RUNTIME_OPENHMD_API_H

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

// Every entry is set once openhmd_load has succeeded.
struct openhmd_api {
    void* library;
    ohmd_context* (*ctx_create)(void);
    void (*ctx_destroy)(ohmd_context* ctx);
    const char* (*ctx_get_error)(ohmd_context* ctx);
    void (*ctx_update)(ohmd_context* ctx);
    int (*ctx_probe)(ohmd_context* ctx);
    const char* (*list_gets)(ohmd_context* ctx, int index, int type);
    int (*list_geti)(ohmd_context* ctx, int index, int type, int* out);
    ohmd_device* (*list_open_device_s)(ohmd_context* ctx, int index, ohmd_device_settings* settings);
    ohmd_device_settings* (*device_settings_create)(ohmd_context* ctx);
    void (*device_settings_destroy)(ohmd_device_settings* settings);
    int (*device_settings_seti)(ohmd_device_settings* settings, int key, const int* value);
    int (*close_device)(ohmd_device* device);
    int (*device_getf)(ohmd_device* device, int type, float* out);
    int (*device_geti)(ohmd_device* device, int type, int* out);
};

// Loads OpenHMD from `path` (a file name the dynamic loader looks up, or an absolute path) and
// finds its functions. A path's file is checked first (library_file.h): one it cannot map whole,
// a FIFO among them, is refused with one line. False when the library cannot be loaded (one line on
// standard error unless `quiet_if_missing`: OpenHMD is optional) or lacks a function (always one
// line, naming it).
bool openhmd_load(openhmd_api& api, const char* path, bool quiet_if_missing);

// Unloads a library openhmd_load loaded, and clears the table.
void openhmd_unload(openhmd_api& api);

#endif
