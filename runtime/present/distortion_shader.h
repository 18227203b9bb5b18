// The lens pass's shader: its sources (present/shaders, compiled into the runtime by the build),
// building a program from two sources, and the uniforms of the pass.
#ifndef VIREO_RUNTIME_DISTORTION_SHADER_H
#define VIREO_RUNTIME_DISTORTION_SHADER_H

// The GLSL 1.20 sources without their #version line.
extern const char* const distortion_vertex_source;
extern const char* const distortion_fragment_source;

// The builds of the lens shader: the eye image alone; the same for a frame without a time warp
// turn; the eye image with the warning panel over it; the warning panel alone, for where it covers
// every channel; the first two for where every channel lands well inside the eye image; black, for
// where no channel reaches it.
enum pass_kind {
    pass_eye, pass_eye_straight, pass_eye_and_panel, pass_panel_only, pass_eye_inside, pass_eye_straight_inside,
    pass_black
};

// Uniform locations of one build of the lens shader (GL names and locations as plain integers, so
// that the HMD record need not include OpenGL's headers); -1 for those the build does not use.
struct pass_program {
    unsigned int id;
    int rect, eye_px, center, unit_px, k, chroma, warp, warp_to_tex, tex_map, viewport, clamp_rect, panel_rect;
    int eye_image, panel;
};

// Builds a shader program from its two sources; 0, and one line on standard error, when either
// does not compile or the two do not link. The line ends with `fallback`, when given: what is
// shown instead.
unsigned int distortion_build_program(const char* vertex_source, const char* fragment_source,
                                      const char* fallback = nullptr);

// Builds one kind of the lens shader and finds its uniforms; id 0 when it does not build.
pass_program distortion_build_pass(pass_kind kind, const char* fallback = nullptr);

#endif
