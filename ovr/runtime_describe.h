// What a runtime finds on this machine, as vireo-info asks it: the kinds of HMD it asks, in order,
// with what each looks at and what it said, every HMD it found (opened and closed again), and the
// settings set in the environment. The project's own runtime exports vireo_runtime_describe, found
// by name like the hooks of runtime_hooks.h; another runtime need not have it.
#ifndef VIREO_OVR_RUNTIME_DESCRIBE_H
#define VIREO_OVR_RUNTIME_DESCRIBE_H

#include "ovr_runtime.h"

#ifdef __cplusplus
extern "C" {
#endif

// The layout of the records below; a runtime describes in no other.
#define VIREO_DESCRIPTION_VERSION 1u

// Where a line the runtime wrote while it looked would have gone.
typedef enum {
    vireo_said_output = 0,  // standard output: what the user asked to see (VIREO_OPENHMD_PRINT)
    vireo_said_error = 1,   // standard error: a refusal or a failure, as the program would show it
    vireo_said_why = 2,     // nowhere: why a kind found no HMD, which the program keeps to itself
} vireo_said_stream;

typedef struct {
    vireo_said_stream stream;
    const char* text;  // without its newline
} vireo_said;

// One thing a kind looks at: its library, a manifest, a device a library lists, a model.
typedef struct {
    const char* name;  // "loader", "manifest", "library", "device", "model"; one may come more than once
    const char* value;
} vireo_fact;

typedef struct {
    const char* name;          // as VIREO_DEVICES names it ("openxr"); "virtual" for the virtual HMD
    const char* display_name;  // as the runtime's lines name it ("OpenXR")
    int real;                  // 1: ovrHmd_Create asks it; 0: the virtual HMD, ovrHmd_CreateDebug's
    const vireo_fact* facts;
    int fact_count;
    const vireo_said* said;    // what it said while it looked, in order
    int said_count;
    int hmd_count;             // how many of the description's HMDs are its
} vireo_kind_found;

typedef struct {
    int kind;                  // its kind's entry in the description's kinds
    int create_index;          // the index ovrHmd_Create opens it by; -1 for the virtual HMD
    ovrHmdDesc desc;           // as the program reads it; Handle null, the texts the description's own
    double refresh_hz;         // the panel's refresh rate, as the runtime paces to it
    ovrSizei eye_texture[2];   // ovrHmd_GetFovTextureSize of each eye's default field of view at 1.0
} vireo_hmd_found;

typedef struct {
    const char* name;     // "VIREO_IPD"
    const char* value;    // as set, cut as a refusal shows it
    const char* refusal;  // the line that refuses it; null when it is taken
} vireo_setting_found;

typedef struct {
    unsigned int version;  // VIREO_DESCRIPTION_VERSION
    const vireo_kind_found* kinds;  // the real kinds in the order ovrHmd_Create asks them, then the virtual HMD's
    int kind_count;
    const vireo_hmd_found* hmds;    // in ovrHmd_Create's order, the virtual HMD last
    int hmd_count;
    const vireo_setting_found* settings;  // those set in the environment, in the order of the settings table
    int setting_count;
    const vireo_said* said;  // lines of no kind and no setting
    int said_count;
} vireo_description;

// Every text is printable (outside text escaped as the runtime's lines escape it), and every
// pointer stays valid until the next call or until the runtime is shut down.

// Between ovr_Initialize and ovr_Shutdown: goes through the kinds as ovrHmd_Create does, opening
// each HMD found and closing it again, then makes and destroys the virtual HMD as
// ovrHmd_CreateDebug would; presents nothing and makes no session. Null for another version.
VIREO_RUNTIME_EXPORT const vireo_description* vireo_runtime_describe(unsigned int version);
#define VIREO_RUNTIME_DESCRIBE "vireo_runtime_describe"

// The client layer's: the loaded runtime's exported symbol of that name; null when no runtime is
// loaded or it exports no such symbol.
void* ovr_runtime_symbol(const char* name);

#ifdef __cplusplus
}

// The layout both sides agree on (x86-64).
static_assert(sizeof(vireo_said) == 16, "said");
static_assert(sizeof(vireo_fact) == 16, "fact");
static_assert(sizeof(vireo_kind_found) == 56, "kind found");
static_assert(offsetof(vireo_kind_found, hmd_count) == 52, "kind's HMD count");
static_assert(offsetof(vireo_hmd_found, desc) == 8, "HMD's descriptor");
static_assert(sizeof(vireo_hmd_found) == 8 + sizeof(ovrHmdDesc) + 8 + 16, "HMD found");
static_assert(sizeof(vireo_setting_found) == 24, "setting found");
static_assert(sizeof(vireo_description) == 72, "description");
#endif

#endif
