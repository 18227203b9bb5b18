// Application shell: process entry, window, event loop and shutdown.
#ifndef VIREO_APP_H
#define VIREO_APP_H

// Window size in pixels: 1280 by 720 from main until init_device replaces it with the HMD display's
// size; init_device reads it for the back-buffer size of the distortion renderer.
extern int win_width, win_height;

struct SDL_Window;
union SDL_Event;

// Handles a key-down other than Escape: `r` recentres the tracked pose, other keys do nothing.
void keyEvent(SDL_Event& ev, int key, int unused);

// Releases the HMD, the runtime and the two surfaces, in that order.
void clean();

#endif
