// The lens pass's fragment shader: each fragment finds its own panel point's view tangent through
// the lens, per colour channel, turns it by time warp and fetches the eye image there; with PANEL it
// also looks up the head-locked warning panel, and with PANEL_ONLY (where the panel covers every
// channel) that alone. STRAIGHT leaves out the time warp turn, for frames that have none: the
// division by depth then drops out. INSIDE, for the box where every channel lands at least a texel
// inside the eye image, leaves out the clamp and the edge test. BLACK draws black, where no channel
// reaches the image. Mirrors distortion_uv of distortion_map.h. Branch-free, as software
// rasterisers run both sides of a branch anyway.
uniform vec4 k;            // scale(r) = k.x + k.y r + k.z r^2 + k.w r^3
uniform vec3 chroma;       // channel factors times the tangent per lens unit
varying vec2 lens_d;
#ifndef PANEL_ONLY
uniform sampler2D eye_image;
uniform mat3 warp;         // time warp rotation of the view direction
uniform mat3 warp_to_tex;  // the same, then to texture coordinates in homogeneous form (xy over z)
uniform vec4 tex_map;      // view tangent to texture coordinates: scale (xy), offset (zw)
uniform vec4 viewport;     // the eye image in texture coordinates: left, bottom, right, top
uniform vec4 clamp_rect;   // the same kept half a texel inside
#endif
#if defined(PANEL) || defined(PANEL_ONLY)
uniform sampler2D panel;
uniform vec4 panel_rect;   // the warning panel in tangents: left, bottom, right, top
#endif

bool within(vec2 p, vec2 lo, vec2 hi) { return all(greaterThanEqual(p, lo)) && all(lessThanEqual(p, hi)); }

#ifndef PANEL_ONLY
// The channel looks along (t * factor, -1) turned by the warp, which is factor * warp (t, 0) +
// warp (0, 0, -1). Behind the eye, or off the image, it is black.
float eye_channel(vec3 along, vec3 ahead, float factor, int ch)
{
    vec3 d = factor * along + ahead;
    vec2 tc = d.xy / -d.z * tex_map.xy + tex_map.zw;
#ifdef INSIDE
    return texture2D(eye_image, tc)[ch];
#else
    vec4 c = texture2D(eye_image, clamp(tc, clamp_rect.xy, clamp_rect.zw));
    return d.z < 0.0 && within(tc, viewport.xy, viewport.zw) ? c[ch] : 0.0;
#endif
}
#endif

#if defined(PANEL) || defined(PANEL_ONLY)
// The panel is head-locked: it takes the channel's tangent as the lens gives it, before the warp.
// Where the channel misses the panel, `under` shows.
float panel_channel(vec2 t, float under, int ch)
{
    vec2 p = (t - panel_rect.xy) / (panel_rect.zw - panel_rect.xy);
    p.y = 1.0 - p.y;
    vec4 w = texture2D(panel, p);
    return within(p, vec2(0.0), vec2(1.0)) ? mix(under, w[ch], w.a) : under;
}
#endif

void main()
{
#ifdef BLACK
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
#else
    float r = length(lens_d);
    vec2 t = lens_d * (k.x + r * (k.y + r * (k.z + r * k.w)));
    vec3 c = vec3(0.0);
#ifndef PANEL_ONLY
#ifdef STRAIGHT
    // No time warp turn this frame: the channel's direction is (t * factor, -1) as it stands.
    vec3 along = vec3(t, 0.0);
    vec3 ahead = vec3(0.0, 0.0, -1.0);
#else
    vec3 along = warp * vec3(t, 0.0);
    vec3 ahead = -warp[2];
#endif
#if defined(INSIDE) && !defined(STRAIGHT)
    // The turn and the texture mapping in one: the channel's texture coordinates are h.xy / h.z
    // for h = warp_to_tex (t * factor, 0) - warp_to_tex[2]. Every channel looks well ahead here,
    // so one division gives the three depths' reciprocals.
    vec3 along_tex = warp_to_tex * vec3(t, 0.0);
    vec3 ahead_tex = -warp_to_tex[2];
    vec3 z = chroma * along_tex.z + ahead_tex.z;
    float rg = z.r * z.g, all3 = 1.0 / (rg * z.b);
    vec3 per_z = vec3(z.g * z.b, z.r * z.b, rg) * all3;
    c = vec3(texture2D(eye_image, (chroma.r * along_tex.xy + ahead_tex.xy) * per_z.r).r,
             texture2D(eye_image, (chroma.g * along_tex.xy + ahead_tex.xy) * per_z.g).g,
             texture2D(eye_image, (chroma.b * along_tex.xy + ahead_tex.xy) * per_z.b).b);
#else
    c = vec3(eye_channel(along, ahead, chroma.r, 0), eye_channel(along, ahead, chroma.g, 1),
             eye_channel(along, ahead, chroma.b, 2));
#endif
#endif
#if defined(PANEL) || defined(PANEL_ONLY)
    c = vec3(panel_channel(t * chroma.r, c.r, 0), panel_channel(t * chroma.g, c.g, 1),
             panel_channel(t * chroma.b, c.b, 2));
#endif
    gl_FragColor = vec4(c, 1.0);
#endif
}
