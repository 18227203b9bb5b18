// The frame-timing overlay (setting VIREO_HUD=1): the frame time, the program's share of it and the
// frame end's, and the refreshes missed (in all and per second), set as text that the distortion
// renderer shows head-locked below the centre of each eye. Off, nothing of it runs.
#ifndef VIREO_RUNTIME_HUD_H
#define VIREO_RUNTIME_HUD_H

#include <SDL.h>

// Averages over about half a second, so that the text stays readable.
struct hud_state {
    bool on;
    double began;          // the frame in progress began (BeginFrame)
    double end_began;      // its frame end began
    double last_returned;  // the last frame end returned; 0 before the first
    double since;          // start of the interval being averaged
    int frames;
    double frame_sum, program_sum, end_sum;
    long missed;           // refreshes without a new frame since the HMD was made
    // The rate of missed refreshes is over the last two intervals, about a second: from the start of
    // the one before the current, with the total at that moment.
    double rate_since;
    long missed_at_rate_since, missed_at_since;
    SDL_Surface* image;    // the text of the last interval, null until there is one
    bool changed;          // image is new since it was last taken
};

// The steps of a frame on the runtime clock, in seconds. The program's share runs from the frame's
// begin to its frame end (with the program's OpenGL work finished by then), the frame end's to the
// buffer swap; the frame time is from one frame end's return to the next's, pacing included.
void hud_frame_began(hud_state& h, double now);
void hud_frame_end_began(hud_state& h, double now);
void hud_frame_end_done(hud_state& h, double now);
void hud_frame_returned(hud_state& h, double now, double refresh_hz);

// The shares of a frame from its moments: begun, the program's work done, swapped. For a frame end
// on a thread of its own, noted once the frame has been swapped.
void hud_frame_shares(hud_state& h, double began, double program_done, double swapped);

// The text of an interval: frames per second and milliseconds, as the overlay shows it.
void hud_text(const hud_state& h, char* out, int size);

// The overlay image as an ARGB surface the caller frees: translucent dark, text in DejaVu Sans.
// Null after one line on standard error when the font cannot be opened.
SDL_Surface* hud_render(const char* text);

void hud_free(hud_state& h);

#endif
