// The virtual debug HMD's panel, lenses and the figures derived from them.
#include "virtual_hmd.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "device.h"
#include "eye_layout.h"
#include "hmd_record.h"

// A 5.7-inch panel of 1920 by 1080 pixels; each eye's lens sits 464 pixels from the panel's centre
// line, so each eye sees a little more on its outer side than towards the nose. A lens unit is
// 480 pixels; the radial polynomial and channel factors are those of hand-calibrated lenses of this
// class of headset, and the tangent per unit gives about 94 by 105 degrees per eye.
const lens_model vhmd_lens = {
    {0.795f, 0.103f, -0.145f, 0.247f}, {0.985f, 1.0f, 1.015f}, 480, 1.0735f, {{496, 540}, {464, 540}}, {960, 1080},
};

static const int green = 1;

ovrFovPort vhmd_fov(const lens_model& m, int eye, bool corners)
{
    float w = (float)m.eye_px[0], h = (float)m.eye_px[1];
    float cx = m.center_px[eye][0], cy = m.center_px[eye][1];
    if (!corners)
        return ovrFovPort{lens_tangent(m, eye, cx, h, green).y, -lens_tangent(m, eye, cx, 0, green).y,
                          -lens_tangent(m, eye, 0, cy, green).x, lens_tangent(m, eye, w, cy, green).x};
    ovrFovPort f = {0, 0, 0, 0};
    for (float x : {0.0f, w})
        for (float y : {0.0f, h}) {
            ovrVector2f t = lens_tangent(m, eye, x, y, green);
            f.UpTan = fmaxf(f.UpTan, t.y);
            f.DownTan = fmaxf(f.DownTan, -t.y);
            f.LeftTan = fmaxf(f.LeftTan, -t.x);
            f.RightTan = fmaxf(f.RightTan, t.x);
        }
    return f;
}

double vhmd_pixels_per_tan(const lens_model& m)
{
    // Near the centre the tangent grows as r * k0 * factor * tan_per_unit for r in lens units.
    return m.unit_px / ((double)m.k[0] * m.chroma[green] * m.tan_per_unit);
}

static bool valid_tangent(float t) { return isfinite(t) && t >= 0; }

static int texture_side(const lens_model& m, double tangents, double density)
{
    double px = ceil(tangents * vhmd_pixels_per_tan(m) * density);
    return px > VHMD_MAX_TEXTURE_SIDE ? VHMD_MAX_TEXTURE_SIDE : (int)px;
}

ovrSizei vhmd_fov_texture_size(const lens_model& m, ovrFovPort fov, float density)
{
    if (!(isfinite(density) && density > 0) || !valid_tangent(fov.UpTan) || !valid_tangent(fov.DownTan) ||
        !valid_tangent(fov.LeftTan) || !valid_tangent(fov.RightTan))
        return ovrSizei{0, 0};
    return ovrSizei{texture_side(m, (double)fov.LeftTan + fov.RightTan, density),
                    texture_side(m, (double)fov.UpTan + fov.DownTan, density)};
}

int vhmd_api_number(const ovrRenderAPIType& api)
{
    int n;
    static_assert(sizeof n == sizeof api, "render API field");
    memcpy(&n, &api, sizeof n);
    return n;
}

static const char* fov_problem(const ovrFovPort& f)
{
    if (!valid_tangent(f.UpTan) || !valid_tangent(f.DownTan) || !valid_tangent(f.LeftTan) ||
        !valid_tangent(f.RightTan))
        return "a field of view has a negative or non-finite tangent";
    if (!(f.LeftTan + f.RightTan > 0) || !(f.UpTan + f.DownTan > 0))
        return "a field of view is empty";
    return nullptr;
}

const char* vhmd_config_problem(const ovrRenderAPIConfig* config, const ovrFovPort fov[2],
                                const ovrEyeRenderDesc* desc)
{
    if (!config)
        return "no render configuration was given";
    if (vhmd_api_number(config->Header.API) != ovrRenderAPI_OpenGL)
        return "the render API is not OpenGL (1)";
    if (config->Header.BackBufferSize.w <= 0 || config->Header.BackBufferSize.h <= 0)
        return "the back-buffer size is not above 0";
    if (!fov)
        return "no fields of view were given";
    if (!desc)
        return "no eye render descriptors were given to fill";
    for (int eye = 0; eye < 2; eye++)
        if (const char* p = fov_problem(fov[eye]))
            return p;
    return nullptr;
}

ovrEyeRenderDesc vhmd_eye_desc(const lens_model& m, int eye, ovrFovPort fov, ovrSizei back_buffer, float ipd)
{
    ovrEyeRenderDesc d;
    memset(&d, 0, sizeof d);
    d.Eye = (ovrEyeType)eye;
    d.Fov = fov;
    d.DistortedViewport = eye_half(back_buffer, eye);
    // The panel is stretched over the back buffer, so its pixels per tangent scale with it.
    double ppt = vhmd_pixels_per_tan(m);
    d.PixelsPerTanAngleAtCenter = ovrVector2f{(float)(ppt * back_buffer.w / (2.0 * m.eye_px[0])),
                                              (float)(ppt * back_buffer.h / m.eye_px[1])};
    d.HmdToEyeViewOffset = ovrVector3f{eye == 0 ? ipd / 2 : -ipd / 2, 0, 0};
    return d;
}

void vhmd_describe_panel(ovrHmdDesc* d, const lens_model& m)
{
    for (int eye = 0; eye < 2; eye++) {
        d->DefaultEyeFov[eye] = vhmd_fov(m, eye, false);
        d->MaxEyeFov[eye] = vhmd_fov(m, eye, true);
        d->EyeRenderOrder[eye] = (ovrEyeType)eye;
    }
    d->Resolution = ovrSizei{2 * m.eye_px[0], m.eye_px[1]};
}

void vhmd_describe(ovrHmdDesc* d, bool extended)
{
    memset(d, 0, sizeof *d);
    d->Type = ovrHmd_PositionTracked;
    d->ProductName = VHMD_PRODUCT;
    d->Manufacturer = VHMD_MANUFACTURER;
    strcpy(d->SerialNumber, "VIREO-VIRTUAL-0001");
    d->FirmwareMajor = 1;
    // The virtual position camera: a cone of 74 by 54 degrees from 0.4 to 2.5 metres.
    d->CameraFrustumHFovInRadians = 1.2915f;
    d->CameraFrustumVFovInRadians = 0.9425f;
    d->CameraFrustumNearZInMeters = 0.4f;
    d->CameraFrustumFarZInMeters = 2.5f;
    d->HmdCaps = extended ? ovrHmdCap_ExtendDesktop : 0;
    d->TrackingCaps = ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection | ovrTrackingCap_Position;
    d->DistortionCaps = ovrDistortionCap_TimeWarp | ovrDistortionCap_Overdrive;
    vhmd_describe_panel(d, vhmd_lens);
    d->DisplayDeviceName = extended ? "Vireo virtual panel" : "";
    d->DisplayId = extended ? 1 : -1;
}

// The virtual HMD is the one HMD of its kind; its head comes from the virtual head sources.
static bool open_virtual(hmd_record& h, int index)
{
    if (index != 0)
        return false;
    vhmd_describe(&h.desc, setting_on(h.settings, setting_hmd_extended));
    h.lens = vhmd_lens;
    h.refresh_hz = VHMD_REFRESH_HZ;
    return true;
}

static void close_virtual(hmd_record&) {}

const device_kind virtual_device = {
    "virtual", open_virtual, close_virtual, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
