// Shared set-up for the tracker tests: a fresh head from a given setting on the stepped clock, the
// angles of a pose measured independently of the runtime's arithmetic, and replay files.
#ifndef VIREO_TESTS_TRACKER_FIXTURE_H
#define VIREO_TESTS_TRACKER_FIXTURE_H

#include <string>

#include "head/tracker.h"
#include "ovr.h"

// The panel's refresh period, the step of a frame on the stepped clock.
constexpr double frame_dt = 1.0 / 75;

// Sets VIREO_HEAD (unset when null) and starts the head of a fresh HMD record with the settings
// read from the environment; the clock is stepped from here on.
void start_head(const char* setting);

// The head started last.
head_tracker& head();

// Yaw (heading, positive to the left), pitch (up positive) and roll of an orientation applied as
// yaw, then pitch, then roll; in degrees.
struct angles {
    double yaw, pitch, roll;
};
angles angles_of(ovrQuatf q);

// A rotation of a direction by a quaternion, computed from its matrix.
ovrVector3f rotated(ovrQuatf q, ovrVector3f v);

// A quaternion for yaw, pitch, roll in degrees, composed from the matrix-free half-angle formulas.
ovrQuatf from_angles(double yaw, double pitch, double roll);

// Angle in degrees between two orientations.
double degrees_between(ovrQuatf a, ovrQuatf b);

// Writes `text` to a new file in the test's temporary folder and gives its path.
std::string write_file(const std::string& name, const std::string& text);

#endif
