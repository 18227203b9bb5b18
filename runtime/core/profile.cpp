// The user profile, from the settings VIREO_EYE_HEIGHT and VIREO_IPD.
#include "profile.h"

#include <string.h>

#include "settings.h"

// Copies the wearer's eye height and IPD out of the settings, then answers lookups from that copy.
// Each value has a flag, so an unset one yields the caller's fallback, or PROFILE_DEFAULT_IPD in
// profile_ipd.
user_profile profile_read(const hmd_settings& s)
{
    user_profile p = {};
    double v;
    if (setting_number(s, setting_eye_height, &v)) {
        p.has_eye_height = true;
        p.eye_height = (float)v;
    }
    if (setting_number(s, setting_ipd, &v)) {
        p.has_ipd = true;
        p.ipd = (float)v;
    }
    return p;
}

float profile_float(const user_profile& p, const char* name, float fallback)
{
    // strcmp must not be given a null name.
    if (!name)
        return fallback;
    if (strcmp(name, "EyeHeight") == 0)
        return p.has_eye_height ? p.eye_height : fallback;
    if (strcmp(name, "IPD") == 0)
        return p.has_ipd ? p.ipd : fallback;
    return fallback;
}

float profile_ipd(const user_profile& p) { return p.has_ipd ? p.ipd : PROFILE_DEFAULT_IPD; }
