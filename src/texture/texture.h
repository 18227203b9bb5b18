// The room texture: a bitmap loaded twice, its colours recomputed every frame with a rising
// brightness factor whose products wrap around.
#ifndef VIREO_TEXTURE_H
#define VIREO_TEXTURE_H

struct SDL_Surface;

// Written by load_surfaces; Filter rewrites texture1 every frame; main frees both at shutdown.
extern SDL_Surface* texture1;      // working surface, the source of every texture upload
extern SDL_Surface* surface;       // pristine surface, never written after loading
extern unsigned int texture_1_id;  // the room texture; draw_scene binds it

// Loads "tex.bmp" twice and creates the texture; ends the process with status 0 on failure.
void load_surfaces();

// Recomputes the working surface from the pristine one with the current factor, then advances it.
void Filter();

// Filter, then uploads the whole working surface into the texture.
void update_surfaces();

#endif
