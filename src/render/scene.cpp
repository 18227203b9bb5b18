// The fixed world both eyes see, lit by two point lights that stay put as the head moves.
#include "render/scene.h"

#include <GL/glew.h>

#include "texture/texture.h"

// Draws a fixed world from scaled boxes with immediate-mode OpenGL, once per eye. draw_scene
// places the lights first, then draws the room, the pillars with their cubes, and two crossing
// strips, setting a material before each. Every box goes through draw_box, which restores the
// matrix and winding it changes, so the pieces do not disturb one another.
static void set_material(float r, float g, float b)
{
    float col[] = {r, g, b, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, col);
}

// Set before any matrix change, so the positions go through the eye's view transform.
static void set_lights()
{
    static const float lpos[][4] = {{-8, 2, 10, 1}, {0, 15, 0, 1}};
    static const float lcol[][4] = {{0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.3f, 0.3f, 1}};
    glLightfv(GL_LIGHT0, GL_POSITION, lpos[0]);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lcol[0]);
    glLightfv(GL_LIGHT1, GL_POSITION, lpos[1]);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, lcol[1]);
}

static void draw_room()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Half the height of 20, which puts the floor at y 0 and the ceiling at y 20.
    glTranslatef(0, 10, 0);
    set_material(0.8f, 0.8f, 0.8f);
    glBindTexture(GL_TEXTURE_2D, texture_1_id);
    glEnable(GL_TEXTURE_2D);
    draw_box(30, 20, 30, -1);
    // Texturing is on for the room alone; left on, it would also cover the pillars, cubes and
    // strips.
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

// Pillar and cube positions and the cube colour follow from the bits of i.
static void draw_pillar_and_cube(int i)
{
    // For i = 2 the pillar stands at (-5, 1, -5) and the blue cube at (2, 0.25, 0). Odd i moves
    // the cube along z instead of x.
    float pillar_x = (i & 1) ? 5 : -5;
    float pillar_z = (i & 2) ? -5 : 5;
    float offset = (i & 2) ? 2 : -2;

    set_material(0.8f, 0.8f, 0.8f);
    glPushMatrix();
    glTranslatef(pillar_x, 1, pillar_z);
    draw_box(0.5f, 2, 0.5f, 1);
    glPopMatrix();

    set_material((i & 1) ? 1 : 0.3f, i == 0 ? 1 : 0.3f, (i & 2) ? 1 : 0.3f);
    glPushMatrix();
    if (i & 1)
        glTranslatef(0, 0.25f, offset);
    else
        glTranslatef(offset, 0.25f, 0);
    draw_box(0.5f, 0.5f, 0.5f, 1);
    glPopMatrix();
}

void draw_scene()
{
    set_lights();
    draw_room();
    for (int i = 0; i < 4; i++)
        draw_pillar_and_cube(i);
    set_material(1, 1, 0.4f);
    // Centred on y 0, each strip reaches from -0.6 to 0.6, so only its upper half shows above the
    // floor.
    draw_box(0.05f, 1.2f, 6, 1);
    draw_box(6, 1.2f, 0.05f, 1);
}

static void vertex(float s, float t, float x, float y, float z)
{
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// Corners are given on a cube from -1 to 1; every face is wound counter-clockwise from outside.
void draw_box(float xsz, float ysz, float zsz, float norm_sign)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(xsz * 0.5f, ysz * 0.5f, zsz * 0.5f);
    // Seen from inside, the faces wind clockwise; making that the front keeps them through
    // culling, while the flipped normals light them from within.
    if (norm_sign < 0)
        glFrontFace(GL_CW);

    glBegin(GL_QUADS);
    glNormal3f(0, 0, norm_sign);
    vertex(0, 0, -1, -1, 1);
    vertex(1, 0, 1, -1, 1);
    vertex(1, 1, 1, 1, 1);
    vertex(0, 1, -1, 1, 1);
    glNormal3f(norm_sign, 0, 0);
    vertex(0, 0, 1, -1, 1);
    vertex(1, 0, 1, -1, -1);
    vertex(1, 1, 1, 1, -1);
    vertex(0, 1, 1, 1, 1);
    glNormal3f(0, 0, -norm_sign);
    vertex(0, 0, 1, -1, -1);
    vertex(1, 0, -1, -1, -1);
    vertex(1, 1, -1, 1, -1);
    vertex(0, 1, 1, 1, -1);
    glNormal3f(-norm_sign, 0, 0);
    vertex(0, 0, -1, -1, -1);
    vertex(1, 0, -1, -1, 1);
    vertex(1, 1, -1, 1, 1);
    vertex(0, 1, -1, 1, -1);
    glEnd();

    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, norm_sign, 0);
    vertex(0.5f, 0.5f, 0, 1, 0);
    vertex(0, 0, -1, 1, 1);
    vertex(1, 0, 1, 1, 1);
    vertex(1, 1, 1, 1, -1);
    vertex(0, 1, -1, 1, -1);
    // Repeats the first corner to close the fan; without it one of the four triangles around the
    // centre would be absent.
    vertex(0, 0, -1, 1, 1);
    glEnd();

    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, -norm_sign, 0);
    vertex(0.5f, 0.5f, 0, -1, 0);
    vertex(0, 0, -1, -1, -1);
    vertex(1, 0, 1, -1, -1);
    vertex(1, 1, 1, -1, 1);
    vertex(0, 1, -1, -1, 1);
    vertex(0, 0, -1, -1, -1);
    glEnd();

    // Back to the default winding, or the next box with norm_sign 1 would lose its outer faces to
    // culling.
    glFrontFace(GL_CCW);
    glPopMatrix();
}
