// The recording stand-in runtime. Environment, for runs of the built program:
//   VIREO_RECORDER_LOG        file that receives each logged line as it happens
//   VIREO_RECORDER_HSW        0: no health-and-safety warning
//   VIREO_RECORDER_DELAY_MS   milliseconds the frame end sleeps
//   VIREO_RECORDER_ORDER      "10" for right eye first
//   VIREO_RECORDER_NO_HMD     1: neither creation operation gives an HMD
//   VIREO_RECORDER_GL_STATE   1: destruction and shutdown each add a line saying whether the
//                             program still has an OpenGL context current ("  gl context: yes|no")
#include "recorder.h"

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "ovr_runtime.h"

// Answers the program's headset calls from a table of functions that each log a text line and
// mostly return values held in one shared settings struct, so a test can script the runtime and
// read back what was asked of it. Loading the library fills the settings; a test then changes them
// in place and reads the log, while the program fetches the table by version. Creating an HMD
// copies some settings into a shared descriptor, so changes to those count from the next creation,
// while the others are read at each call. Nothing here locks the shared state.
static recorder_settings settings;
static std::string log_text;
// The one descriptor both creation calls hand out: a second creation overwrites it, and destroying
// it frees nothing.
static ovrHmdDesc desc;
// Set from the settings when an HMD is made and cleared by a dismissal; recorder_reset() leaves it
// as it is.
static bool hsw_shown;

static void defaults()
{
    // Zero is the default for what is not set below: no real HMD, so create() gives null,
    // initialization succeeds, no callback and no frame delay.
    memset(&settings, 0, sizeof settings);
    settings.debug_hmd = ovrTrue;
    // The eyes differ in size, so swapped eyes show up in the logged numbers.
    settings.eyeres[0] = {1000, 1200};
    settings.eyeres[1] = {1010, 1190};
    settings.resolution = {1920, 1080};
    settings.order[0] = ovrEye_Left;
    settings.order[1] = ovrEye_Right;
    settings.configure_ok = ovrTrue;
    settings.view_offset[0] = {0.032f, 0, 0};
    settings.view_offset[1] = {-0.032f, 0, 0};
    // The identity rotation; an all-zero quaternion would be no rotation at all.
    settings.pose[0].Orientation.w = settings.pose[1].Orientation.w = 1;
    settings.hsw_displayed = ovrTrue;

    const char* v;
    // atoi gives 0 for text that is not a number, so such a value also turns the warning off.
    if ((v = getenv("VIREO_RECORDER_HSW")))
        settings.hsw_displayed = atoi(v) != 0;
    if ((v = getenv("VIREO_RECORDER_DELAY_MS")))
        settings.frame_delay_ms = atoi(v);
    if ((v = getenv("VIREO_RECORDER_ORDER")) && !strcmp(v, "10")) {
        settings.order[0] = ovrEye_Right;
        settings.order[1] = ovrEye_Left;
    }
    if ((v = getenv("VIREO_RECORDER_NO_HMD")) && atoi(v))
        settings.debug_hmd = ovrFalse;
}

__attribute__((format(printf, 1, 2))) static void record(const char* fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    // A longer line is cut to 511 characters.
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    log_text += line;
    log_text += '\n';
    // Called after the line joins the log, so the callback finds it there. The text is a local
    // buffer, gone once record() returns.
    if (settings.on_call)
        settings.on_call(line, settings.on_call_user);
    // Opened to append and closed for each line, so the file is complete up to the last call even
    // if the program then dies; lines of earlier runs stay.
    if (const char* path = getenv("VIREO_RECORDER_LOG")) {
        if (FILE* f = fopen(path, "a")) {
            fprintf(f, "%s\n", line);
            fclose(f);
        }
    }
}

static ovrHmd make_hmd(ovrHmdType type)
{
    memset(&desc, 0, sizeof desc);
    desc.Type = type;
    desc.Manufacturer = "Recorder";
    desc.ProductName = "Stand-in HMD";
    desc.HmdCaps = settings.hmd_caps;
    for (int eye = 0; eye < 2; eye++) {
        const ovrFovPort& f = settings.fov[eye];
        // A field of view left all zero means unset and becomes 1 on each side; one nonzero side
        // is enough to keep the given values.
        bool set = f.UpTan != 0 || f.DownTan != 0 || f.LeftTan != 0 || f.RightTan != 0;
        desc.DefaultEyeFov[eye] = set ? f : ovrFovPort{1, 1, 1, 1};
        desc.MaxEyeFov[eye] = desc.DefaultEyeFov[eye];
        desc.EyeRenderOrder[eye] = settings.order[eye];
    }
    desc.Resolution = settings.resolution;
    hsw_shown = settings.hsw_displayed;
    return &desc;
}

// The program's own SDL2, looked up at run time: the stand-in links no SDL of its own.
static void record_gl_state()
{
    const char* v = getenv("VIREO_RECORDER_GL_STATE");
    if (!v || !atoi(v))
        return;
    // Gives null when no SDL is loaded, which is logged as "no", just like having no current
    // context.
    auto current = (void* (*)(void))dlsym(RTLD_DEFAULT, "SDL_GL_GetCurrentContext");
    record("  gl context: %s", current && current() ? "yes" : "no");
}

static ovrBool initialize(const ovrInitParams* params)
{
    record("ovr_Initialize %s", params ? "params" : "null");
    return !settings.initialize_fails;
}

static void shutdown(void)
{
    record("ovr_Shutdown");
    record_gl_state();
}

static ovrHmd create(int index)
{
    record("ovrHmd_Create %d", index);
    return settings.real_hmd ? make_hmd(ovrHmd_PositionTracked) : nullptr;
}

static ovrHmd create_debug(ovrHmdType type)
{
    record("ovrHmd_CreateDebug %d", (int)type);
    return settings.debug_hmd ? make_hmd(type) : nullptr;
}

static void destroy(ovrHmd)
{
    record("ovrHmd_Destroy");
    record_gl_state();
}

static ovrBool configure_tracking(ovrHmd, unsigned int supported, unsigned int required)
{
    record("ovrHmd_ConfigureTracking 0x%x 0x%x", supported, required);
    return ovrTrue;
}

static void recenter_pose(ovrHmd) { record("ovrHmd_RecenterPose"); }

static void set_enabled_caps(ovrHmd, unsigned int caps) { record("ovrHmd_SetEnabledCaps 0x%x", caps); }

static ovrSizei get_fov_texture_size(ovrHmd, ovrEyeType eye, ovrFovPort fov, float density)
{
    record("ovrHmd_GetFovTextureSize %d %g %g %g %g %g", (int)eye, fov.UpTan, fov.DownTan, fov.LeftTan,
           fov.RightTan, density);
    // The field of view and density are only logged; the size comes from the settings whatever was
    // asked.
    return settings.eyeres[eye];
}

static ovrBool configure_rendering(ovrHmd, const ovrRenderAPIConfig* cfg, unsigned int caps, const ovrFovPort fov[2],
                                   ovrEyeRenderDesc desc_out[2])
{
    record("ovrHmd_ConfigureRendering api=%d %dx%d ms=%d caps=0x%x fov=%g,%g", (int)cfg->Header.API,
           cfg->Header.BackBufferSize.w, cfg->Header.BackBufferSize.h, cfg->Header.Multisample, caps,
           fov[0].LeftTan, fov[1].LeftTan);
    // A refusal comes after the logging and leaves desc_out unwritten.
    if (!settings.configure_ok)
        return ovrFalse;
    for (int eye = 0; eye < 2; eye++) {
        memset(&desc_out[eye], 0, sizeof desc_out[eye]);
        desc_out[eye].Eye = (ovrEyeType)eye;
        desc_out[eye].Fov = fov[eye];
        desc_out[eye].HmdToEyeViewOffset = settings.view_offset[eye];
    }
    return ovrTrue;
}

static ovrFrameTiming begin_frame(ovrHmd, unsigned int index)
{
    record("ovrHmd_BeginFrame %u", index);
    return ovrFrameTiming{};
}

static ovrPosef get_hmd_pose_per_eye(ovrHmd, ovrEyeType eye)
{
    record("ovrHmd_GetHmdPosePerEye %d", (int)eye);
    return settings.pose[eye];
}

// Two leading spaces mark a detail line belonging to the call logged above it.
static void log_pose(const char* name, const ovrPosef& p)
{
    record("  %s %g %g %g %g %g %g %g", name, p.Orientation.x, p.Orientation.y, p.Orientation.z, p.Orientation.w,
           p.Position.x, p.Position.y, p.Position.z);
}

static void end_frame(ovrHmd, const ovrPosef pose[2], const ovrTexture tex[2])
{
    record("ovrHmd_EndFrame");
    log_pose("pose0", pose[0]);
    log_pose("pose1", pose[1]);
    for (int eye = 0; eye < 2; eye++) {
        const ovrTextureHeader& h = tex[eye].Header;
        record("  tex%d api=%d %dx%d viewport %d %d %d %d", eye, (int)h.API, h.TextureSize.w, h.TextureSize.h,
               h.RenderViewport.Pos.x, h.RenderViewport.Pos.y, h.RenderViewport.Size.w, h.RenderViewport.Size.h);
    }
    if (settings.frame_delay_ms > 0) {
        // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
        struct timespec ts = {settings.frame_delay_ms / 1000, (settings.frame_delay_ms % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

static float get_float(ovrHmd, const char* name, float default_value)
{
    record("ovrHmd_GetFloat %s %g", name, default_value);
    return !strcmp(name, "EyeHeight") && settings.has_eye_height ? settings.eye_height : default_value;
}

static void get_hsw_display_state(ovrHmd, ovrHSWDisplayState* state)
{
    record("ovrHmd_GetHSWDisplayState -> %d", hsw_shown ? 1 : 0);
    memset(state, 0, sizeof *state);
    state->Displayed = hsw_shown;
}

static ovrBool dismiss_hsw_display(ovrHmd)
{
    record("ovrHmd_DismissHSWDisplay");
    bool was = hsw_shown;
    hsw_shown = false;
    // True only if the warning was still up, so a second dismissal returns false.
    return was;
}

// Filled by position, so the order must match the fields of vireo_runtime.
static const vireo_runtime table = {
    initialize, shutdown, create, create_debug, destroy, configure_tracking, recenter_pose, set_enabled_caps,
    get_fov_texture_size, configure_rendering, begin_frame, get_hmd_pose_per_eye, end_frame, get_float,
    get_hsw_display_state, dismiss_hsw_display,
};

__attribute__((constructor)) static void load() { defaults(); }

extern "C" {
const unsigned int vireo_runtime_version = VIREO_RUNTIME_VERSION;

const vireo_runtime* vireo_runtime_get(unsigned int version)
{
    // Only the exact version gets the table; any other gets null.
    return version == VIREO_RUNTIME_VERSION ? &table : nullptr;
}

recorder_settings* recorder_settings_get(void) { return &settings; }

// Also reads the environment again and drops the callback; pointers from recorder_settings_get()
// stay valid.
void recorder_reset(void)
{
    defaults();
    log_text.clear();
}

// The pointer holds only until the next logged call or reset, which may move or clear the text.
const char* recorder_log(void) { return log_text.c_str(); }
}
