// The wearer's profile, whatever the kind of HMD: eye height and interpupillary distance, read
// once when the HMD is created (ovrHmd_GetFloat is asked twice a frame and must not re-read them).
#ifndef VIREO_RUNTIME_PROFILE_H
#define VIREO_RUNTIME_PROFILE_H

#include "settings.h"

// The interpupillary distance the view offsets use when the user has set none.
#define PROFILE_DEFAULT_IPD 0.064f

struct user_profile {
    bool has_eye_height;
    float eye_height;  // metres from the floor to the eyes
    bool has_ipd;
    float ipd;         // metres between the pupils
};

// The profile the settings VIREO_EYE_HEIGHT and VIREO_IPD give (a refused value leaves its entry unset).
user_profile profile_read(const hmd_settings& s);

// The profile's value for an ovrHmd_GetFloat property ("EyeHeight", "IPD"), or `fallback` where
// the user set none or the name is not a profile property.
float profile_float(const user_profile& p, const char* name, float fallback);

// The distance between the eyes that rendering uses: the user's, else PROFILE_DEFAULT_IPD.
float profile_ipd(const user_profile& p);

#endif
