// The view rotation made from a pose's quaternion, and the runtime's projection for a field of view.
#include <gtest/gtest.h>

#include <cmath>

#include "ovr.h"
#include "render/render.h"

namespace {

struct quat_case {
    const char* name;
    float q[4];        // x, y, z, w
    float mat[16];     // expected glMultMatrixf slots
    float tolerance;   // 0: bit-exact
};

// Slot k holds row k mod 4, column k div 4 of the matrix OpenGL applies, i.e. R row by row.
const quat_case quat_cases[] = {
    {"identity", {0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"zero quaternion", {0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
    {"quarter turn about +y", {0, 0.7071068f, 0, 0.7071068f}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1},
     1e-6f},
    // Not normalised: a normalising conversion would give a rotation, these are not.
    {"non-unit integers", {1, 2, 3, 4}, {-25, -20, 22, 0, 28, -19, 4, 0, -10, 20, -9, 0, 0, 0, 0, 1}, 0},
    // Computed in double and rounded once; single-precision arithmetic differs in six slots.
    {"non-unit, double precision",
     {0.3f, 0.6f, 0.7f, 1.3f},
     {-0.700000048f, -1.45999992f, 1.98000002f, 0, 2.17999983f, -0.159999982f, 0.0600000173f, 0, -1.13999999f, 1.62f,
      0.099999927f, 0, 0, 0, 0, 1},
     0},
};

TEST(QuatToMatrix, Table)
{
    for (const quat_case& c : quat_cases) {
        SCOPED_TRACE(c.name);
        float mat[16];
        for (float& m : mat)
            m = NAN;  // every slot must be written
        quat_to_matrix(c.q, mat);
        for (int k = 0; k < 16; k++) {
            if (c.tolerance == 0)
                EXPECT_EQ(mat[k], c.mat[k]) << "slot " << k;
            else
                EXPECT_NEAR(mat[k], c.mat[k], c.tolerance) << "slot " << k;
        }
    }
}

// OpenGL applies the slots column by column: the transpose of R, the inverse of the head's turn.
TEST(QuatToMatrix, QuarterTurnLooksAlongWorldMinusX)
{
    const float q[4] = {0, 0.7071068f, 0, 0.7071068f};
    float m[16];
    quat_to_matrix(q, m);
    const double world[3] = {-1, 0, 0};
    double eye[3];
    for (int r = 0; r < 3; r++)
        eye[r] = m[r] * world[0] + m[4 + r] * world[1] + m[8 + r] * world[2];
    EXPECT_NEAR(eye[0], 0, 1e-6);
    EXPECT_NEAR(eye[1], 0, 1e-6);
    EXPECT_NEAR(eye[2], -1, 1e-6);
}

// Clip coordinates of eye-space point (x, y, z) under row-major m.
void clip(const ovrMatrix4f& m, double x, double y, double z, double out[4])
{
    for (int r = 0; r < 4; r++)
        out[r] = m.M[r][0] * x + m.M[r][1] * y + m.M[r][2] * z + m.M[r][3];
}

TEST(Projection, AllTangentsOneGivesTheFixedRows)
{
    ovrMatrix4f m = ovrMatrix4f_Projection(ovrFovPort{1, 1, 1, 1}, 0.5f, 500.0f, ovrProjection_RightHanded);
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.001001f, -0.5005005f}, {0, 0, -1, 0}};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(m.M[r][c], rows[r][c], 1e-6) << "row " << r << " column " << c;
}

// The edges of an off-axis field of view reach the edges of normalised device coordinates at every
// depth, the eye looks along -z with clip w = -z, and depth runs 0 at near to 1 at far.
TEST(Projection, FieldOfViewEdgesAndDepthRange)
{
    const ovrFovPort fovs[] = {
        {1, 1, 1, 1},
        {1.33f, 1.33f, 1.19f, 1.06f},   // a left eye: wider towards the nose side's far edge
        {0.8f, 1.4f, 0.3f, 2.0f},       // strongly asymmetric, centre outside the middle
    };
    for (const ovrFovPort& f : fovs) {
        SCOPED_TRACE(testing::Message() << "tangents up " << f.UpTan << " down " << f.DownTan << " left "
                                        << f.LeftTan << " right " << f.RightTan);
        ovrMatrix4f m = ovrMatrix4f_Projection(f, 0.5f, 500.0f, ovrProjection_RightHanded);
        for (double d : {0.5, 3.0, 500.0}) {
            struct { double x, y, ndc_x, ndc_y; } edges[] = {
                {-f.LeftTan * d, 0, -1, NAN}, {f.RightTan * d, 0, 1, NAN},
                {0, f.UpTan * d, NAN, 1},     {0, -f.DownTan * d, NAN, -1},
            };
            for (auto& e : edges) {
                double c[4];
                clip(m, e.x, e.y, -d, c);
                EXPECT_NEAR(c[3], d, 1e-4 * d);
                if (!std::isnan(e.ndc_x)) {
                    EXPECT_NEAR(c[0] / c[3], e.ndc_x, 1e-5) << "depth " << d;
                }
                if (!std::isnan(e.ndc_y)) {
                    EXPECT_NEAR(c[1] / c[3], e.ndc_y, 1e-5) << "depth " << d;
                }
            }
        }
        double c[4];
        clip(m, 0, 0, -0.5, c);
        EXPECT_NEAR(c[2] / c[3], 0, 1e-5) << "near plane";
        clip(m, 0, 0, -500, c);
        EXPECT_NEAR(c[2] / c[3], 1, 1e-5) << "far plane";
        clip(m, 0, 0, -5, c);
        EXPECT_GT(c[2] / c[3], 0);
        EXPECT_LT(c[2] / c[3], 1);
    }
}

}  // namespace
