// Shared set-up for the tracker tests.
#include "tracker_fixture.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/hmd_record.h"
#include "core/settings.h"
#include "support/process.h"

static hmd_record record;  // no kind of its own: the head follows the source the settings choose
// Shared by the whole test program: start_head assigns over it in place, so a reference from
// head() stays valid across restarts but then shows the newest start.
static head_tracker tracker;

head_tracker& head() { return tracker; }

void start_head(const char* setting)
{
    // The variable has to be in place before settings_read below, and the record complete before
    // tracker_start is given it.
    if (setting)
        setenv("VIREO_HEAD", setting, 1);
    else
        unsetenv("VIREO_HEAD");
    clock_step(0);
    record = hmd_record();
    record.settings = settings_read();
    record.desc.TrackingCaps = ovrTrackingCap_Orientation | ovrTrackingCap_Position;  // as the default virtual HMD
    tracker = head_tracker();
    tracker_start(tracker, record, runtime_clock());
}

ovrVector3f rotated(ovrQuatf q, ovrVector3f v)
{
    double x = q.x, y = q.y, z = q.z, w = q.w;
    // Holds for a unit quaternion only; another length would scale the terms unevenly instead of
    // giving a rotation.
    double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    return ovrVector3f{(float)(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z),
                       (float)(m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z),
                       (float)(m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z)};
}

angles angles_of(ovrQuatf q)
{
    const double deg = 180 / M_PI;
    ovrVector3f f = rotated(q, {0, 0, -1}), r = rotated(q, {1, 0, 0}), u = rotated(q, {0, 1, 0});
    // Forward is -z, so a yaw of 90 turns it to (-1, 0, 0) and atan2(1, 0) gives 90. The clamp
    // keeps rounding just past 1 from making asin return NaN. Roll divides out the cosine of the
    // pitch shared by r.y and u.y; near a pitch of 90 or -90 both vanish, and yaw and roll can't
    // be told apart.
    return angles{atan2(-f.x, -f.z) * deg, asin(fmax(-1.0, fmin(1.0, (double)f.y))) * deg, atan2(r.y, u.y) * deg};
}

ovrQuatf from_angles(double yaw, double pitch, double roll)
{
    // Degrees to half the angle in radians: 90 becomes pi / 4.
    const double h = M_PI / 360;
    double cy = cos(yaw * h), sy = sin(yaw * h), cp = cos(pitch * h), sp = sin(pitch * h), cr = cos(roll * h),
           sr = sin(roll * h);
    // (0, sy, 0, cy) * (sp, 0, 0, cp) * (0, 0, sr, cr), multiplied out.
    return ovrQuatf{(float)(cy * sp * cr + sy * cp * sr), (float)(sy * cp * cr - cy * sp * sr),
                    (float)(cy * cp * sr - sy * sp * cr), (float)(cy * cp * cr + sy * sp * sr)};
}

double degrees_between(ovrQuatf a, ovrQuatf b)
{
    // The vector part of conj(a) * b against its scalar part: acos of the dot product would lose
    // the small angles in rounding.
    double ax = a.x, ay = a.y, az = a.z, aw = a.w, bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double w = aw * bw + ax * bx + ay * by + az * bz;
    double x = aw * bx - ax * bw - ay * bz + az * by;
    double y = aw * by + ax * bz - ay * bw - az * bx;
    double z = aw * bz - ax * by + ay * bx - az * bw;
    // fabs makes q and -q count as the same orientation, so the result lies within 0 to 180.
    return 2 * atan2(sqrt(x * x + y * y + z * z), fabs(w)) * 180 / M_PI;
}

std::string write_file(const std::string& name, const std::string& text)
{
    const char* dir = getenv("TMPDIR");
    // The process id keeps test programs running side by side apart; within one, a repeated name
    // gives the same path.
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/vireo_tracker_" + std::to_string(getpid()) + "_" + name;
    EXPECT_TRUE(put_file(path, text)) << path;
    return path;
}
