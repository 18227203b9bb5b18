// vireo-info's reports of a runtime's description: text for people and JSON for scripts, with the
// same content, and what both make of the records (capability names, angles, the HMD used).
#ifndef VIREO_INFO_REPORT_H
#define VIREO_INFO_REPORT_H

#include <string>
#include <vector>

#include "runtime_describe.h"

// The whole report; `runtime` is the path of the runtime library that described.
std::string report_text(const vireo_description& d, const std::string& runtime);
std::string report_json(const vireo_description& d, const std::string& runtime);

// What in a description no runtime of this layout gives, which the reports would read past or
// through: a negative count, a list or a text missing, an HMD of a kind not listed. Null when
// there is none.
const char* description_fault(const vireo_description& d);

// The descriptor's serial number, which need not end within its array.
std::string serial_of(const ovrHmdDesc& desc);

// The names of the bits set in HMD, tracking and distortion capabilities, in the order of their
// bits; a bit without a name as its hexadecimal value.
enum class caps_of { hmd, tracking, distortion };
std::vector<std::string> cap_names(caps_of which, unsigned int bits);

// The angle a field of view spans across and up, in degrees.
double fov_across_degrees(const ovrFovPort& f);
double fov_up_degrees(const ovrFovPort& f);

// The stream a line went to, as both reports name it: "output", "error" or "why".
const char* said_stream_name(vireo_said_stream stream);

// The HMD the program would use: ovrHmd_Create's first, else the virtual HMD; -1 with neither.
int hmd_used(const vireo_description& d);

// "direct-hmd" or "extended desktop", as the program's mode line names them.
const char* mode_name(const ovrHmdDesc& desc);

#endif
