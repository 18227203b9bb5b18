// The lens pass's vertex shader, one vertex of the mesh over an eye half. The runtime puts the
// #version line (and #define PANEL for the build with the warning panel) in front.
attribute vec2 position;   // 0 to 1 across and up the eye half
uniform vec2 eye_px;       // size of the eye half in panel pixels
uniform vec2 center;       // lens centre, panel pixels of the eye half
uniform float unit_px;     // panel pixels per lens unit
uniform vec4 k;            // scale(r) = k.x + k.y r + k.z r^2 + k.w r^3
uniform vec3 chroma;       // channel factors times the tangent per lens unit
uniform mat3 warp;         // time warp rotation of the view direction
uniform vec2 uv_scale;     // tangent to 0..1 across the eye image
uniform vec2 uv_offset;
uniform vec4 viewport;     // the eye image in texture coordinates: x, y, width, height
uniform vec4 panel_rect;   // the warning panel in tangents: left, bottom, right, top
varying vec4 tex_rg;       // texture coordinates of the red (xy) and green (zw) channels
varying vec2 tex_b;
#ifdef PANEL
varying vec4 panel_rg;     // panel coordinates, likewise
varying vec2 panel_b;
#endif

// Mirrors distortion_uv of distortion_map.h: the channel looks along (t * factor, -1) turned by
// the warp, which is factor * warp (t, 0) + warp (0, 0, -1). Behind the eye it points off the image.
vec2 texture_point(vec3 along, vec3 ahead, float factor)
{
    vec3 d = factor * along + ahead;
    vec2 uv = d.z < 0.0 ? d.xy / -d.z * uv_scale + uv_offset : vec2(-4.0);
    return viewport.xy + uv * viewport.zw;
}

// The panel is head-locked: it takes the channel's tangent as the lens gives it, before the warp.
vec2 panel_point(vec2 t)
{
    vec2 p = (t - panel_rect.xy) / (panel_rect.zw - panel_rect.xy);
    return vec2(p.x, 1.0 - p.y);
}

void main()
{
    vec2 d = (position * eye_px - center) / unit_px;
    float r = length(d);
    vec2 t = d * (k.x + r * (k.y + r * (k.z + r * k.w)));
    vec3 along = warp * vec3(t, 0.0);
    vec3 ahead = -warp[2];
    tex_rg = vec4(texture_point(along, ahead, chroma.r), texture_point(along, ahead, chroma.g));
    tex_b = texture_point(along, ahead, chroma.b);
#ifdef PANEL
    panel_rg = vec4(panel_point(t * chroma.r), panel_point(t * chroma.g));
    panel_b = panel_point(t * chroma.b);
#endif
    gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);
}
