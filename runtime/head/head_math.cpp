// Quaternion arithmetic for the head sources, in double precision on single-precision records.
#include <math.h>

#include "head.h"

// The product applies b first and then a when it rotates a vector, so swapping the arguments
// changes the result. The length is not corrected here; callers that chain products normalise
// where they need a unit result.
ovrQuatf quat_mul(ovrQuatf a, ovrQuatf b)
{
    double ax = a.x, ay = a.y, az = a.z, aw = a.w, bx = b.x, by = b.y, bz = b.z, bw = b.w;
    return ovrQuatf{(float)(aw * bx + ax * bw + ay * bz - az * by), (float)(aw * by - ax * bz + ay * bw + az * bx),
                    (float)(aw * bz + ax * by - ay * bx + az * bw), (float)(aw * bw - ax * bx - ay * by - az * bz)};
}

ovrQuatf quat_conj(ovrQuatf q) { return ovrQuatf{-q.x, -q.y, -q.z, q.w}; }

ovrQuatf quat_normalize(ovrQuatf q)
{
    double n = sqrt((double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z + (double)q.w * q.w);
    // Written as a negated comparison so that a NaN length also takes the identity branch.
    if (!(n > 1e-12) || !isfinite(n))
        return ovrQuatf{0, 0, 0, 1};
    return ovrQuatf{(float)(q.x / n), (float)(q.y / n), (float)(q.z / n), (float)(q.w / n)};
}

ovrQuatf quat_axis_angle(ovrVector3f axis, double angle)
{
    double s = sin(angle / 2);
    return ovrQuatf{(float)(axis.x * s), (float)(axis.y * s), (float)(axis.z * s), (float)cos(angle / 2)};
}

ovrQuatf quat_from_rotvec(ovrVector3f v)
{
    double angle = sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
    if (angle < 1e-12)
        return ovrQuatf{0, 0, 0, 1};
    ovrVector3f axis = {(float)(v.x / angle), (float)(v.y / angle), (float)(v.z / angle)};
    return quat_axis_angle(axis, angle);
}

ovrVector3f quat_to_rotvec(ovrQuatf q)
{
    // q and -q are the same rotation; making w non-negative keeps the result within pi. A 270
    // degree turn about y, (0, 0.707, 0, -0.707), becomes -pi/2 about y.
    if (q.w < 0)
        q = ovrQuatf{-q.x, -q.y, -q.z, -q.w};
    double s = sqrt((double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z);
    if (s < 1e-12)
        return ovrVector3f{0, 0, 0};
    // atan2 gives half the angle and stays accurate for tiny turns, where acos of a w near 1 would
    // not; dividing by s makes the vector part a unit axis.
    double k = 2 * atan2(s, (double)q.w) / s;
    return ovrVector3f{(float)(q.x * k), (float)(q.y * k), (float)(q.z * k)};
}

ovrVector3f quat_rotate(ovrQuatf q, ovrVector3f v)
{
    // The conjugate is the inverse only for a unit q; any other length would scale v by its
    // square.
    ovrQuatf r = quat_mul(quat_mul(q, ovrQuatf{v.x, v.y, v.z, 0}), quat_conj(q));
    return ovrVector3f{r.x, r.y, r.z};
}

double quat_angle(ovrQuatf a, ovrQuatf b)
{
    ovrQuatf d = quat_mul(quat_conj(quat_normalize(a)), quat_normalize(b));
    double s = sqrt((double)d.x * d.x + (double)d.y * d.y + (double)d.z * d.z);
    // The absolute value makes q and -q count as equal, which caps the angle at pi.
    return 2 * atan2(s, fabs((double)d.w));
}

ovrQuatf quat_slerp(ovrQuatf a, ovrQuatf b, double u)
{
    double dot = (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z + (double)a.w * b.w;
    if (dot < 0) {
        b = ovrQuatf{-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    double wa = 1 - u, wb = u;
    // Nearly equal orientations: the sine below would lose its precision, and a straight line is as good.
    if (dot < 0.9995) {
        // For unit inputs theta is at least about 0.03 here, so s is not near zero. Orientations
        // 90 degrees apart have theta pi/4, and u = 0.5 weighs both by 0.541.
        double theta = acos(dot), s = sin(theta);
        wa = sin((1 - u) * theta) / s;
        wb = sin(u * theta) / s;
    }
    return quat_normalize(ovrQuatf{(float)(wa * a.x + wb * b.x), (float)(wa * a.y + wb * b.y),
                                   (float)(wa * a.z + wb * b.z), (float)(wa * a.w + wb * b.w)});
}

ovrQuatf quat_yaw_pitch_roll(double yaw, double pitch, double roll)
{
    ovrQuatf y = quat_axis_angle(ovrVector3f{0, 1, 0}, yaw);
    ovrQuatf p = quat_axis_angle(ovrVector3f{1, 0, 0}, pitch);
    ovrQuatf r = quat_axis_angle(ovrVector3f{0, 0, 1}, roll);
    // The rightmost factor acts first on a vector, which amounts to turning about the head's own
    // axes in the order yaw, pitch, roll.
    return quat_mul(quat_mul(y, p), r);
}

double quat_yaw(ovrQuatf q)
{
    q = quat_normalize(q);
    ovrVector3f f = quat_rotate(q, ovrVector3f{0, 0, -1});
    // Looking straight up or down the view has no heading; the top of the head then points along
    // it (backwards when looking up).
    if ((double)f.x * f.x + (double)f.z * f.z < 1e-8) {
        ovrVector3f up = quat_rotate(q, ovrVector3f{0, 1, 0});
        f = f.y > 0 ? ovrVector3f{-up.x, -up.y, -up.z} : up;
    }
    // Facing -x, f = (-1, 0, 0) gives atan2(1, 0), a heading of pi/2.
    return atan2(-(double)f.x, -(double)f.z);
}
