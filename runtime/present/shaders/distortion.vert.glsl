// The lens pass's vertex shader: a rectangle of an eye half, drawn as one quad. The runtime puts the
// #version line (and the #defines of the build) in front.
attribute vec2 position;   // 0 to 1 across and up the rectangle
uniform vec4 rect;         // the rectangle in the eye half, 0 to 1: left, bottom, right, top
uniform vec2 eye_px;       // size of the eye half in panel pixels
varying vec2 panel_px;     // the panel pixel of the eye half a fragment shows

void main()
{
    vec2 p = mix(rect.xy, rect.zw, position);
    panel_px = p * eye_px;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
