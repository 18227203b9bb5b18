// The demo scene and its box on Mesa: the OpenGL state they leave, the box's corners and its winding.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "support/gl_environment.h"
#include "hmd/hmd.h"
#include "render/scene.h"
#include "texture/texture.h"

namespace {

// The window and context stay to the end of the process: Mesa's software driver does not free the
// buffer of feedback mode (used below) when a context that used it is destroyed, and the sanitizer
// build would report that as a leak of this test.
class feedback_gl_environment : public gl_environment {
    void TearDown() override {}
};
const testing::Environment* const gl_env = testing::AddGlobalTestEnvironment(new feedback_gl_environment);

class Scene : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixed state that set-up enables once and the scene expects.
        enable_scene_state();
        glDisable(GL_TEXTURE_2D);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

std::vector<float> get_floats(GLenum what, int n)
{
    std::vector<float> v(n);
    glGetFloatv(what, v.data());
    return v;
}

GLint get_int(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// A caller's modelview that is not the identity, so a leaked translation or scale shows.
void load_caller_view()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.3f, -1.65f, 0.2f);
    glRotatef(25, 0.2f, 1, 0.1f);
}

struct state_case {
    const char* name;
    GLenum mode_before;       // matrix mode the caller left selected
    GLenum front_before;      // winding the caller left
    std::function<void()> draw;
};

// Both leave the modelview matrix and its stack as found, the modelview selected, front faces
// counter-clockwise and texturing off, whatever the caller had selected and wound.
TEST_F(Scene, LeavesMatricesWindingAndTexturingAsDocumented)
{
    const state_case cases[] = {
        {"outward box", GL_MODELVIEW, GL_CCW, [] { draw_box(1, 1, 1, 1); }},
        {"inward box after clockwise caller", GL_MODELVIEW, GL_CW, [] { draw_box(1, 1, 1, -1); }},
        {"room box from the projection mode", GL_PROJECTION, GL_CCW, [] { draw_box(30, 20, 30, -1); }},
        {"zero-sign box after clockwise caller", GL_PROJECTION, GL_CW, [] { draw_box(0.5f, 2, 0.5f, 0); }},
        {"scene", GL_MODELVIEW, GL_CCW, [] { draw_scene(); }},
    };
    for (const state_case& c : cases) {
        SCOPED_TRACE(c.name);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -1, 1, 0.5, 500);
        load_caller_view();
        glPushMatrix();
        glPushMatrix();
        load_caller_view();
        std::vector<float> modelview = get_floats(GL_MODELVIEW_MATRIX, 16);
        std::vector<float> projection = get_floats(GL_PROJECTION_MATRIX, 16);
        GLint depth = get_int(GL_MODELVIEW_STACK_DEPTH);
        GLint proj_depth = get_int(GL_PROJECTION_STACK_DEPTH);
        glFrontFace(c.front_before);
        glMatrixMode(c.mode_before);

        c.draw();

        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(get_floats(GL_MODELVIEW_MATRIX, 16), modelview);
        EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), depth);
        EXPECT_EQ(get_floats(GL_PROJECTION_MATRIX, 16), projection);
        EXPECT_EQ(get_int(GL_PROJECTION_STACK_DEPTH), proj_depth);
        EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CCW);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopMatrix();
    }
}

// The lights are set before any matrix change, so they sit where the caller's view puts them; the
// room texture stays bound and the floor strips' colour is the current material.
TEST_F(Scene, LightsFollowTheCallersViewAndTheLastMaterialStays)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    texture_1_id = tex;
    load_caller_view();
    std::vector<float> m = get_floats(GL_MODELVIEW_MATRIX, 16);

    draw_scene();

    const struct { GLenum light; float pos[4]; float diffuse[4]; } lights[] = {
        {GL_LIGHT0, {-8, 2, 10, 1}, {0.8f, 0.8f, 0.8f, 1}},
        {GL_LIGHT1, {0, 15, 0, 1}, {0.4f, 0.3f, 0.3f, 1}},
    };
    for (auto& l : lights) {
        SCOPED_TRACE(l.light == GL_LIGHT0 ? "light 0" : "light 1");
        float pos[4], diffuse[4];
        glGetLightfv(l.light, GL_POSITION, pos);
        glGetLightfv(l.light, GL_DIFFUSE, diffuse);
        for (int r = 0; r < 4; r++) {
            double eye = 0;
            for (int c = 0; c < 4; c++)
                eye += m[c * 4 + r] * l.pos[c];
            EXPECT_NEAR(pos[r], eye, 1e-4) << "position " << r;
            EXPECT_FLOAT_EQ(diffuse[r], l.diffuse[r]) << "diffuse " << r;
        }
    }
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), (GLint)tex);
    const float strip[4] = {1, 1, 0.4f, 1};
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        float ambient[4], diffuse[4];
        glGetMaterialfv(face, GL_AMBIENT, ambient);
        glGetMaterialfv(face, GL_DIFFUSE, diffuse);
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(ambient[i], strip[i]);
            EXPECT_FLOAT_EQ(diffuse[i], strip[i]);
        }
    }
    texture_1_id = 0;
    glDeleteTextures(1, &tex);
}

// The scene nests at most two levels below its caller: with only two free slots on the modelview
// stack nothing overflows.
TEST_F(Scene, NestsAtMostTwoLevels)
{
    GLint max_depth = get_int(GL_MAX_MODELVIEW_STACK_DEPTH);
    load_caller_view();
    while (get_int(GL_MODELVIEW_STACK_DEPTH) < max_depth - 2)
        glPushMatrix();
    std::vector<float> m = get_floats(GL_MODELVIEW_MATRIX, 16);

    draw_scene();

    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(get_floats(GL_MODELVIEW_MATRIX, 16), m);
    while (get_int(GL_MODELVIEW_STACK_DEPTH) > 1)
        glPopMatrix();
}

struct polygon {
    std::vector<std::array<float, 3>> v;  // window x, y, depth
};

// Captures the polygons that draw() sends to the rasteriser (after culling) in window coordinates.
std::vector<polygon> feedback(const std::function<void()>& draw)
{
    std::vector<float> buf(1 << 16);
    glFeedbackBuffer((GLsizei)buf.size(), GL_3D, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    std::vector<polygon> out;
    for (GLint i = 0; i < n;) {
        GLint token = (GLint)buf[i++];
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        int count = (int)buf[i++];
        polygon p;
        for (int k = 0; k < count; k++, i += 3)
            p.v.push_back({buf[i], buf[i + 1], buf[i + 2]});
        out.push_back(p);
    }
    return out;
}

// An orthographic view of the cube from -h to h on each axis onto a 400 by 400 viewport, so that a
// window coordinate maps straight back to an object coordinate.
void ortho_view(double h)
{
    glViewport(0, 0, 400, 400);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-h, h, -h, h, -h, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Every vertex lies on a corner, an edge midpoint line or a face centre of the box: at -half, 0 or
// +half on each axis, and both extremes are reached.
TEST_F(Scene, BoxCornersLieAtHalfTheSizes)
{
    const float sizes[][3] = {{1, 1, 1}, {0.5f, 2, 0.5f}, {0.05f, 1.2f, 6}, {30, 20, 30}};
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    for (auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << "box " << s[0] << " x " << s[1] << " x " << s[2]);
        const double h = 20;
        ortho_view(h);
        std::vector<polygon> polys = feedback([&] { draw_box(s[0], s[1], s[2], 1); });
        ASSERT_FALSE(polys.empty());
        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
        for (const polygon& p : polys)
            for (auto& w : p.v) {
                // Window x, y run 0..400 over -h..h; window depth runs 0..1 over z = h..-h.
                double obj[3] = {w[0] / 400.0 * 2 * h - h, w[1] / 400.0 * 2 * h - h, h - w[2] * 2 * h};
                for (int a = 0; a < 3; a++) {
                    lo[a] = std::min(lo[a], obj[a]);
                    hi[a] = std::max(hi[a], obj[a]);
                    double half = s[a] / 2, tol = 2e-3 * h;
                    bool on_grid = std::fabs(obj[a] - half) < tol || std::fabs(obj[a] + half) < tol ||
                                   std::fabs(obj[a]) < tol;
                    EXPECT_TRUE(on_grid) << "axis " << a << " at " << obj[a];
                }
            }
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(lo[a], -s[a] / 2, 2e-3 * h) << "axis " << a;
            EXPECT_NEAR(hi[a], s[a] / 2, 2e-3 * h) << "axis " << a;
        }
    }
}

// Seen from a corner, with back faces culled: a sign of 1, 0 or -0 keeps the outer sides in front
// (their polygons lie nearer than the box centre); any negative sign shows the inner sides instead.
TEST_F(Scene, NormSignChoosesOuterOrInnerFaces)
{
    const struct { float sign; bool inner; } cases[] = {
        {1, false}, {0, false}, {-0.0f, false}, {0.5f, false}, {-1, true}, {-0.25f, true},
    };
    glDisable(GL_LIGHTING);
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "norm_sign " << std::signbit(c.sign) << ":" << c.sign);
        ortho_view(2);
        glRotatef(30, 1, 0, 0);
        glRotatef(-40, 0, 1, 0);
        std::vector<polygon> polys = feedback([&] { draw_box(1, 1, 1, c.sign); });
        // Three faces of six face the eye; quads may come back as two triangles each.
        EXPECT_GE(polys.size(), 3u);
        EXPECT_LE(polys.size(), 12u);
        for (const polygon& p : polys) {
            double depth = 0;
            for (auto& w : p.v)
                depth += w[2];
            depth /= p.v.size();
            if (c.inner)
                EXPECT_GT(depth, 0.5) << "a polygon of an outer face was kept";
            else
                EXPECT_LT(depth, 0.5) << "a polygon of an inner face was kept";
        }
        EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CCW);
    }
}

}  // namespace
