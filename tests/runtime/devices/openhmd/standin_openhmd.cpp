// A stand-in for libopenhmd.so.0 that plays a connected headset, for the hardware this machine does
// not have. It lists what OpenHMD lists here (its null HMD, its External Device, a null controller)
// and after them one real-looking headset, which opens unless built with STANDIN_REFUSE (a headset
// the user has no permission for). With VIREO_STANDIN_OPENHMD_LOG naming a file, it appends a line
// per call that shows how the runtime drives it; VIREO_STANDIN_OPENHMD_ERROR replaces the error text
// of the refusal (a hostile library's text, control bytes and all). VIREO_STANDIN_OPENHMD_VARIANT
// makes the headset report figures no headset has:
//   wild-lens    distortion coefficients of 1e30
//   huge-panel   a panel of 16384 by 16384 pixels
// or a driver that hangs:
//   hung-update  ohmd_ctx_update busy for good from its 30th call on (the program runs a little first)
//   hung-update-masked  the same, with every signal blocked on the thread that calls it
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

struct ohmd_device;
struct ohmd_context {
    int probed;
    int open_devices;
    int updates;
    ohmd_device* opened[8];  // destroying the context closes them, as OpenHMD's does
    char error[256];
};
struct ohmd_device {
    ohmd_context* ctx;
    int index;
};
struct ohmd_device_settings {
    int automatic_update;
};

namespace {

struct listed {
    const char *vendor, *product, *path;
    int device_class, flags;
};

// OpenHMD's own devices first, as the real library lists them, then the headset.
const listed devices[] = {
    {"OpenHMD", "External Device", "(none)", 0, 6},
    {"OpenHMD", "HMD Null Device", "(none)", 0, 5},
    {"OpenHMD", "Left Controller Null Device", "(none)", 1, 15},
    {"Vireo Test Optics", "Stand-in Headset", "0003:0004:00", 0, 6},
};
const int headset = 3;
const int device_count = sizeof devices / sizeof devices[0];

// The stand-in headset: a 2160 by 1200 panel of 122 by 68 mm, lenses 63.5 mm apart at mid-height.
const float screen[2] = {0.122f, 0.068f};
const float separation = 0.0635f, lens_height = 0.034f, eye_fov = 1.9f;
const float distortion[4] = {0.08f, -0.12f, 0.2f, 0.82f};
const float aberration[3] = {0.99f, 1.0f, 1.01f};
// Turned 0.5 rad to the left about +y, 1.6 m up and 0.25 m back.
const float rotation[4] = {0.0f, 0.247404f, 0.0f, 0.968912f};
const float position[3] = {0.0f, 1.6f, 0.25f};

// Figures of a headset as a confused driver reports them, by VIREO_STANDIN_OPENHMD_VARIANT.
const float wild_distortion[4] = {1e30f, 1e30f, 1e30f, 1e30f};
const int huge_side = 16384;

bool variant(const char* name)
{
    const char* v = getenv("VIREO_STANDIN_OPENHMD_VARIANT");
    return v && strcmp(v, name) == 0;
}

void log_call(const char* format, int a = 0, int b = 0)
{
    const char* path = getenv("VIREO_STANDIN_OPENHMD_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = fopen(path, "a")) {
        fprintf(f, format, a, b);
        fputc('\n', f);
        fclose(f);
    }
}

bool valid(ohmd_context* ctx, int index) { return ctx && ctx->probed && index >= 0 && index < device_count; }

}  // namespace

EXPORT ohmd_context* ohmd_ctx_create(void)
{
    log_call("ctx_create");
    return static_cast<ohmd_context*>(calloc(1, sizeof(ohmd_context)));
}

EXPORT void ohmd_ctx_destroy(ohmd_context* ctx)
{
    log_call("ctx_destroy %d", ctx ? ctx->open_devices : -1);
    if (ctx)
        for (ohmd_device* d : ctx->opened)
            free(d);
    free(ctx);
}

EXPORT const char* ohmd_ctx_get_error(ohmd_context* ctx) { return ctx ? ctx->error : ""; }

EXPORT void ohmd_ctx_update(ohmd_context* ctx)
{
    log_call("ctx_update");
    bool masked = variant("hung-update-masked");
    if ((variant("hung-update") || masked) && ctx && ++ctx->updates >= 30) {
        if (masked) {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
        }
        log_call("ctx_update hangs");
        for (volatile unsigned long spin = 0;; spin++) {
        }
    }
}

EXPORT int ohmd_ctx_probe(ohmd_context* ctx)
{
    log_call("ctx_probe");
    ctx->probed = 1;
    return device_count;
}

EXPORT const char* ohmd_list_gets(ohmd_context* ctx, int index, int type)
{
    if (!valid(ctx, index))
        return nullptr;
    const listed& d = devices[index];
    return type == 0 ? d.vendor : type == 1 ? d.product : type == 2 ? d.path : nullptr;
}

EXPORT int ohmd_list_geti(ohmd_context* ctx, int index, int type, int* out)
{
    if (!valid(ctx, index) || (type != 2 && type != 3))
        return -1;
    *out = type == 2 ? devices[index].device_class : devices[index].flags;
    return 0;
}

EXPORT ohmd_device_settings* ohmd_device_settings_create(ohmd_context*)
{
    ohmd_device_settings* s = static_cast<ohmd_device_settings*>(malloc(sizeof(ohmd_device_settings)));
    s->automatic_update = 1;
    return s;
}

EXPORT void ohmd_device_settings_destroy(ohmd_device_settings* s) { free(s); }

EXPORT int ohmd_device_settings_seti(ohmd_device_settings* s, int key, const int* value)
{
    if (key != 0)
        return -2;
    s->automatic_update = *value;
    return 0;
}

EXPORT ohmd_device* ohmd_list_open_device_s(ohmd_context* ctx, int index, ohmd_device_settings* s)
{
    log_call("open %d automatic_update %d", index, s ? s->automatic_update : 1);
    if (!valid(ctx, index))
        return nullptr;
#ifdef STANDIN_REFUSE
    if (index == headset) {
        const char* error = getenv("VIREO_STANDIN_OPENHMD_ERROR");
        if (error)
            snprintf(ctx->error, sizeof ctx->error, "%s", error);
        else
            snprintf(ctx->error, sizeof ctx->error, "Could not open %s.\nCheck your permissions", devices[index].path);
        return nullptr;
    }
#endif
    if (ctx->open_devices == sizeof ctx->opened / sizeof ctx->opened[0])
        return nullptr;
    ohmd_device* d = static_cast<ohmd_device*>(calloc(1, sizeof(ohmd_device)));
    d->ctx = ctx;
    d->index = index;
    ctx->opened[ctx->open_devices++] = d;
    return d;
}

EXPORT int ohmd_close_device(ohmd_device* d)
{
    log_call("close_device");
    ohmd_context* ctx = d->ctx;
    for (int i = 0; i < ctx->open_devices; i++)
        if (ctx->opened[i] == d)
            ctx->opened[i] = ctx->opened[--ctx->open_devices];
    ctx->opened[ctx->open_devices] = nullptr;
    free(d);
    return 0;
}

EXPORT int ohmd_device_getf(ohmd_device* d, int type, float* out)
{
    if (d->index != headset)
        return -1;  // the runtime only opens the headset here
    switch (type) {
    case 1: memcpy(out, rotation, sizeof rotation); return 0;
    case 6: memcpy(out, position, sizeof position); return 0;
    case 7: *out = screen[0]; return 0;
    case 8: *out = screen[1]; return 0;
    case 9: *out = separation; return 0;
    case 10: *out = lens_height; return 0;
    case 11: *out = eye_fov; return 0;
    case 20: memcpy(out, variant("wild-lens") ? wild_distortion : distortion, sizeof distortion); return 0;
    case 21: memcpy(out, aberration, sizeof aberration); return 0;
    default: return -1;
    }
}

EXPORT int ohmd_device_geti(ohmd_device* d, int type, int* out)
{
    if (d->index != headset || (type != 0 && type != 1))
        return -1;
    *out = variant("huge-panel") ? huge_side : type == 0 ? 2160 : 1200;
    return 0;
}
