// The demo scene: a textured room box, four pillars, four small cubes and two floor strips.
#ifndef VIREO_SCENE_H
#define VIREO_SCENE_H

// Draws the scene under the eye's view transform; leaves the modelview as found.
void draw_scene();

// A box of the given size centred on the origin; norm_sign -1 turns its inner sides to the front.
void draw_box(float xsz, float ysz, float zsz, float norm_sign);

#endif
