// The lens pass's fragment shader: the three channels fetched where their vertices point.
// Branch-free, as software rasterisers run both sides of a branch anyway.
uniform sampler2D eye_image;
uniform sampler2D panel;
uniform vec4 viewport;
uniform vec4 clamp_rect;   // texture coordinates kept half a texel inside the viewport
varying vec4 tex_rg;
varying vec2 tex_b;
#ifdef PANEL
varying vec4 panel_rg;
varying vec2 panel_b;
#endif

bool within(vec2 p, vec2 lo, vec2 hi) { return all(greaterThanEqual(p, lo)) && all(lessThanEqual(p, hi)); }

#ifdef PANEL
#define CHANNEL(tc, pc, ch) channel(tc, pc, ch)
#else
#define CHANNEL(tc, pc, ch) channel(tc, vec2(0.0), ch)
#endif

float channel(vec2 tc, vec2 pc, int ch)
{
    vec4 c = texture2D(eye_image, clamp(tc, clamp_rect.xy, clamp_rect.zw));
    float v = within(tc, viewport.xy, viewport.xy + viewport.zw) ? c[ch] : 0.0;
#ifdef PANEL
    vec4 w = texture2D(panel, pc);
    v = within(pc, vec2(0.0), vec2(1.0)) ? mix(v, w[ch], w.a) : v;
#endif
    return v;
}

void main()
{
    gl_FragColor = vec4(CHANNEL(tex_rg.xy, panel_rg.xy, 0), CHANNEL(tex_rg.zw, panel_rg.zw, 1),
                        CHANNEL(tex_b, panel_b, 2), 1.0);
}
