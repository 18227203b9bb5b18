// The HMD programming interface (version 0.5) as the program calls it: records, bit values and
// C-linkage operations. The operations forward to a runtime library that ovr_Initialize loads.
#ifndef VIREO_OVR_H
#define VIREO_OVR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char ovrBool;
#define ovrFalse ((ovrBool)0)
#define ovrTrue ((ovrBool)1)

// HMD types; type 6 is a headset with a low-persistence panel and positional tracking,
// the kind the virtual debug HMD imitates.
typedef enum { ovrHmd_None = 0, ovrHmd_PositionTracked = 6 } ovrHmdType;

typedef enum { ovrEye_Left = 0, ovrEye_Right = 1, ovrEye_Count = 2 } ovrEyeType;

// Capability bits of the HMD descriptor and of ovrHmd_SetEnabledCaps.
enum {
    ovrHmdCap_ExtendDesktop = 0x0008,     // the display is a monitor of the extended desktop
    ovrHmdCap_LowPersistence = 0x0080,
    ovrHmdCap_DynamicPrediction = 0x0200,
};

// Tracking capability bits for ovrHmd_ConfigureTracking.
enum {
    ovrTrackingCap_Orientation = 0x0010,
    ovrTrackingCap_MagYawCorrection = 0x0020,
    ovrTrackingCap_Position = 0x0040,
};

// Distortion capability bits for ovrHmd_ConfigureRendering.
enum {
    ovrDistortionCap_TimeWarp = 0x02,
    ovrDistortionCap_Overdrive = 0x80,
};

// Modifier flags for ovrMatrix4f_Projection.
enum {
    ovrProjection_RightHanded = 0x01,
    ovrProjection_FarLessThanNear = 0x02,
    ovrProjection_FarClipAtInfinity = 0x04,
    ovrProjection_ClipRangeOpenGL = 0x08,
};

typedef enum { ovrRenderAPI_None = 0, ovrRenderAPI_OpenGL = 1 } ovrRenderAPIType;

typedef struct { int w, h; } ovrSizei;
typedef struct { int x, y; } ovrVector2i;
typedef struct { ovrVector2i Pos; ovrSizei Size; } ovrRecti;
typedef struct { float x, y; } ovrVector2f;
typedef struct { float x, y, z; } ovrVector3f;
typedef struct { float x, y, z, w; } ovrQuatf;
typedef struct { float M[4][4]; } ovrMatrix4f;  // row-major

// Tangents of the half-angles of a field of view.
typedef struct { float UpTan, DownTan, LeftTan, RightTan; } ovrFovPort;

typedef struct { ovrQuatf Orientation; ovrVector3f Position; } ovrPosef;

// The HMD's read-only descriptor; ovrHmd points at it.
typedef struct ovrHmdDesc_ {
    void* Handle;                       // the runtime's own state for this HMD
    ovrHmdType Type;
    const char* ProductName;
    const char* Manufacturer;
    short VendorId, ProductId;
    char SerialNumber[24];
    short FirmwareMajor, FirmwareMinor;
    float CameraFrustumHFovInRadians, CameraFrustumVFovInRadians;
    float CameraFrustumNearZInMeters, CameraFrustumFarZInMeters;
    unsigned int HmdCaps;
    unsigned int TrackingCaps;
    unsigned int DistortionCaps;
    ovrFovPort DefaultEyeFov[ovrEye_Count];
    ovrFovPort MaxEyeFov[ovrEye_Count];
    ovrEyeType EyeRenderOrder[ovrEye_Count];
    ovrSizei Resolution;
    ovrVector2i WindowsPos;
    const char* DisplayDeviceName;
    int DisplayId;
} ovrHmdDesc;
typedef const ovrHmdDesc* ovrHmd;

typedef struct {
    ovrRenderAPIType API;
    ovrSizei BackBufferSize;
    int Multisample;
} ovrRenderAPIConfigHeader;

// Render configuration; the OpenGL form uses the header only, the rest stays zero.
typedef struct {
    ovrRenderAPIConfigHeader Header;
    uintptr_t PlatformData[8];
} ovrRenderAPIConfig;
typedef union { ovrRenderAPIConfig Config; struct { ovrRenderAPIConfigHeader Header; } OGL; } ovrGLConfig;

typedef struct {
    ovrRenderAPIType API;
    ovrSizei TextureSize;
    ovrRecti RenderViewport;
} ovrTextureHeader;

typedef struct {
    ovrTextureHeader Header;
    uintptr_t PlatformData[8];
} ovrTexture;

typedef struct {
    ovrTextureHeader Header;
    unsigned int TexId;  // OpenGL texture name
} ovrGLTextureData;
typedef union { ovrTexture Texture; ovrGLTextureData OGL; } ovrGLTexture;

typedef struct {
    ovrEyeType Eye;
    ovrFovPort Fov;
    ovrRecti DistortedViewport;
    ovrVector2f PixelsPerTanAngleAtCenter;
    ovrVector3f HmdToEyeViewOffset;  // translation applied to the view for this eye
} ovrEyeRenderDesc;

typedef struct {
    float DeltaSeconds;
    double ThisFrameSeconds;
    double TimewarpPointSeconds;
    double NextFrameSeconds;
    double ScanoutMidpointSeconds;
    double EyeScanoutSeconds[ovrEye_Count];
} ovrFrameTiming;

// Health-and-safety warning state; Displayed is non-zero while the warning is shown.
typedef struct {
    ovrBool Displayed;
    double StartTime;
    double DismissibleTime;
} ovrHSWDisplayState;

typedef struct {
    uint32_t Flags;
    uint32_t RequestedMinorVersion;
    void* LogCallback;
    uint32_t ConnectionTimeoutMS;
} ovrInitParams;

// Loads the runtime (see ovr_runtime_path) and starts it. False when no runtime could be loaded;
// every other operation is then harmless and both creation operations give null.
ovrBool ovr_Initialize(const ovrInitParams* params);
void ovr_Shutdown(void);

// This interface's own, beyond 0.5: the call into a library not the runtime's own (an OpenXR
// runtime, OpenHMD) that the loaded runtime is in, and for how many seconds so far; null when it is
// in none, when no runtime is loaded or when the runtime does not tell. Safe in a signal handler,
// for which it is made: a program can name the call of a runtime that never returns.
const char* ovr_GetCallInProgress(double* seconds);

ovrHmd ovrHmd_Create(int index);
ovrHmd ovrHmd_CreateDebug(ovrHmdType type);
void ovrHmd_Destroy(ovrHmd hmd);

ovrBool ovrHmd_ConfigureTracking(ovrHmd hmd, unsigned int supportedCaps, unsigned int requiredCaps);
void ovrHmd_RecenterPose(ovrHmd hmd);
void ovrHmd_SetEnabledCaps(ovrHmd hmd, unsigned int hmdCaps);
ovrSizei ovrHmd_GetFovTextureSize(ovrHmd hmd, ovrEyeType eye, ovrFovPort fov, float pixelsPerDisplayPixel);
ovrBool ovrHmd_ConfigureRendering(ovrHmd hmd, const ovrRenderAPIConfig* apiConfig, unsigned int distortionCaps,
                                  const ovrFovPort eyeFovIn[2], ovrEyeRenderDesc eyeRenderDescOut[2]);

ovrFrameTiming ovrHmd_BeginFrame(ovrHmd hmd, unsigned int frameIndex);
ovrPosef ovrHmd_GetHmdPosePerEye(ovrHmd hmd, ovrEyeType eye);
void ovrHmd_EndFrame(ovrHmd hmd, const ovrPosef renderPose[2], const ovrTexture eyeTexture[2]);

float ovrHmd_GetFloat(ovrHmd hmd, const char* propertyName, float defaultVal);

void ovrHmd_GetHSWDisplayState(ovrHmd hmd, ovrHSWDisplayState* hasWarningState);
ovrBool ovrHmd_DismissHSWDisplay(ovrHmd hmd);

// Right-handed off-axis perspective, row-major; depth 0 at znear and 1 at zfar unless
// ovrProjection_ClipRangeOpenGL asks for -1..1.
ovrMatrix4f ovrMatrix4f_Projection(ovrFovPort fov, float znear, float zfar, unsigned int projectionModFlags);

#ifdef __cplusplus
}

// The layout that runtimes and the program agree on.
static_assert(sizeof(ovrPosef) == 28, "pose");
static_assert(offsetof(ovrHmdDesc, ProductName) == 16, "product name");
static_assert(offsetof(ovrHmdDesc, Manufacturer) == 24, "manufacturer");
static_assert(offsetof(ovrHmdDesc, HmdCaps) == 80, "capability bits");
static_assert(offsetof(ovrHmdDesc, DefaultEyeFov) == 92, "default field of view");
static_assert(offsetof(ovrHmdDesc, EyeRenderOrder) == 156, "eye render order");
static_assert(offsetof(ovrHmdDesc, Resolution) == 164, "display size");
static_assert(sizeof(ovrFovPort) == 16, "field of view");
static_assert(sizeof(ovrGLConfig) == 80, "OpenGL configuration");
static_assert(offsetof(ovrRenderAPIConfigHeader, BackBufferSize) == 4, "back buffer size");
static_assert(offsetof(ovrRenderAPIConfigHeader, Multisample) == 12, "multisample count");
static_assert(sizeof(ovrGLTexture) == 96, "eye texture");
static_assert(offsetof(ovrTextureHeader, TextureSize) == 4, "texture size");
static_assert(offsetof(ovrTextureHeader, RenderViewport) == 12, "viewport");
static_assert(offsetof(ovrGLTextureData, TexId) == 28, "texture name");
static_assert(sizeof(ovrEyeRenderDesc) == 56, "eye render descriptor");
static_assert(offsetof(ovrEyeRenderDesc, HmdToEyeViewOffset) == 44, "view offset");
static_assert(sizeof(ovrHSWDisplayState) == 24, "warning state");
#endif

#endif
