// The lens pass's vertex shader: a rectangle of an eye half, drawn as one quad. The runtime puts the
// #version line (and the #defines of the build) in front.
attribute vec2 position;   // 0 to 1 across and up the rectangle
uniform vec4 rect;         // the rectangle in the eye half, 0 to 1: left, bottom, right, top
uniform vec2 eye_px;       // size of the eye half in panel pixels
uniform vec2 center;       // lens centre, panel pixels of the eye half
uniform float unit_px;     // panel pixels per lens unit
varying vec2 lens_d;       // the panel point a fragment shows, in lens units from the lens centre

void main()
{
    vec2 p = mix(rect.xy, rect.zw, position);
    lens_d = (p * eye_px - center) / unit_px;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
