// The lens pass: each eye half drawn in boxes whose fragments each find their own panel point's
// view tangent through the lens (per colour channel), turn it by time warp and fetch the eye image
// there, so every pixel samples exactly where the lens mapping puts it. The boxes follow the half's
// bands (panel_cover.h): black where no channel reaches the image, a build without the clamp and
// edge tests where every channel lands well inside it, the full build between. While the warning
// shows, its head-locked panel is drawn only over the part of the half it can reach.
#include "distortion_pass.h"

#include <GL/glew.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "core/eye_layout.h"
#include "distortion_map.h"

// The panel stands straight ahead, a tangent of 0.5 to either side, as tall as its image asks.
static void panel_tangents(float aspect, float rect[4])
{
    rect[0] = -0.5f, rect[1] = -0.5f * aspect, rect[2] = 0.5f, rect[3] = 0.5f * aspect;
}

// The overlay stands below the warning, 0.42 of a tangent to either side, its top 0.4 below the
// centre, as tall as its image asks.
static void overlay_tangents(const distortion_overlay& o, float rect[4])
{
    float w = 0.42f, top = -0.4f;
    rect[0] = -w, rect[1] = top - 2 * w * (float)o.h / (float)o.w, rect[2] = w, rect[3] = top;
}

// Where a head-locked image standing at `rect` shows on each eye's half.
static void place_on_halves(const distortion_state& s, const float rect[4], panel_cover cover[2])
{
    for (int eye = 0; eye < 2; eye++)
        cover[eye] = panel_cover_on_half(*s.config.lens, eye, eye_half(s.config.back_buffer, eye).Size, rect);
}

void distortion_pass_place_overlay(distortion_state& s)
{
    float rect[4];
    overlay_tangents(s.overlay, rect);
    place_on_halves(s, rect, s.overlay.cover);
    s.overlay.placed = true;
}

void distortion_pass_place_panel(distortion_state& s)
{
    float rect[4];
    panel_tangents(s.gl.panel_aspect, rect);
    place_on_halves(s, rect, s.panel);
    s.panel_placed = true;
}

// The eye image's field of view in tangents (left, bottom, right, top), `by` inside its edges.
static void image_tangents(const ovrFovPort& f, float by, float rect[4])
{
    rect[0] = -f.LeftTan + by, rect[1] = -f.DownTan + by, rect[2] = f.RightTan - by, rect[3] = f.UpTan - by;
}

// How far time warp's turn by `turn` radians can move a view tangent inside `rect`: the view
// direction moves along an arc that long, and the image plane stretches what lies at an angle b
// from straight ahead by at most 1 / cos^2 b.
static float turn_reach(const float rect[4], float turn)
{
    if (turn == 0)
        return 0;
    float b = atanf(hypotf(fmaxf(-rect[0], rect[2]), fmaxf(-rect[1], rect[3]))) + turn;
    float c = cosf(b);
    return b < 1.5f ? turn / (c * c) : INFINITY;
}

// Whether the eye's time warp rotation turns its view at all (no warp, or exactly the identity, do not).
static bool turned(const ovrQuatf* warp, int eye)
{
    float r[9], still[9];
    mat3_identity(still);
    if (warp)
        quat_to_mat3(warp[eye], r);
    return warp && memcmp(r, still, sizeof r) != 0;
}

// The level of the bands that holds for the eye's turn this frame; -1 when none does.
static int inside_level(const ovrQuatf* warp, int eye)
{
    if (!turned(warp, eye))
        return 0;
    const ovrQuatf& q = warp[eye];
    float turn = 2 * atan2f(sqrtf(q.x * q.x + q.y * q.y + q.z * q.z), fabsf(q.w));
    for (int level = 1; level < inside_levels; level++)
        if (turn <= inside_turn_limits[level])
            return level;
    return -1;
}

void distortion_pass_place_image(distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp)
{
    for (int eye = 0; eye < 2; eye++) {
        image_cover& c = s.image[eye];
        int level = inside_level(warp, eye);
        if (!eye_image_usable(eye_texture[eye]) || level < 0)
            continue;
        ovrSizei vp = eye_texture[eye].Header.RenderViewport.Size;
        if (c.viewport.w != vp.w || c.viewport.h != vp.h)
            c = {};
        c.viewport = vp;
        if (c.placed[level])
            continue;
        // A texel past the edges, in tangents, keeps a sample's bilinear footprint in the image and
        // the edges clear of rounding.
        const ovrFovPort& f = s.config.fov[eye];
        float texel = fmaxf((f.LeftTan + f.RightTan) / (float)vp.w, (f.UpTan + f.DownTan) / (float)vp.h);
        float image[4], shown[4], fast[4];
        image_tangents(f, -texel, image);
        float by = texel + turn_reach(image, inside_turn_limits[level]);
        image_tangents(f, -by, shown);
        image_tangents(f, by, fast);
        c.bands[level] = panel_cover_lens_bands(*s.config.lens, eye, eye_half(s.config.back_buffer, eye).Size, shown,
                                                fast, band_rows);
        c.placed[level] = true;
    }
}

// The lens of the eye and where its image lies: the field of view, the viewport inside the texture
// and the time warp rotation. Uniforms a build does not use are at -1, which OpenGL ignores.
static void set_eye_uniforms(const distortion_state& s, const pass_program& p, int eye, const ovrTexture& t,
                             const ovrQuatf* warp, const float panel_rect[4])
{
    const lens_model& m = *s.config.lens;
    glUniform2f(p.eye_px, (float)m.eye_px[0], (float)m.eye_px[1]);
    glUniform2f(p.center, m.center_px[eye][0], m.center_px[eye][1]);
    glUniform1f(p.unit_px, m.unit_px);
    glUniform4f(p.k, m.k[0], m.k[1], m.k[2], m.k[3]);
    glUniform3f(p.chroma, m.chroma[0] * m.tan_per_unit, m.chroma[1] * m.tan_per_unit, m.chroma[2] * m.tan_per_unit);
    texture_viewport v = viewport_in_texture(t);
    fov_uv map = fov_to_texture(s.config.fov[eye], v);
    glUniform4f(p.tex_map, map.scale[0], map.scale[1], map.offset[0], map.offset[1]);
    glUniform4f(p.viewport, v.x0, v.y0, v.x0 + v.w, v.y0 + v.h);
    float tw = (float)t.Header.TextureSize.w, th = (float)t.Header.TextureSize.h;
    const ovrRecti& vp = t.Header.RenderViewport;
    glUniform4f(p.clamp_rect, (vp.Pos.x + 0.5f) / tw, (vp.Pos.y + 0.5f) / th, (vp.Pos.x + vp.Size.w - 0.5f) / tw,
                (vp.Pos.y + vp.Size.h - 0.5f) / th);
    float r[9];
    if (warp)
        quat_to_mat3(warp[eye], r);
    else
        mat3_identity(r);
    glUniformMatrix3fv(p.warp, 1, GL_FALSE, r);
    float to_tex[9];
    warp_to_texture(r, map, to_tex);
    glUniformMatrix3fv(p.warp_to_tex, 1, GL_FALSE, to_tex);
    glUniform4f(p.panel_rect, panel_rect[0], panel_rect[1], panel_rect[2], panel_rect[3]);
    glUniform1i(p.eye_image, 0);
    glUniform1i(p.panel, 1);
}

// Draws one build of the shader over a box of the eye half, with the head-locked image on unit 1
// standing at `panel_rect` (the warning panel's when null).
static void draw_box(const distortion_state& s, const pass_program& p, int eye, const ovrTexture& t,
                     const ovrQuatf* warp, const half_box& b, const float* panel_rect = nullptr)
{
    if (box_empty(b))
        return;
    ovrSizei half = eye_half(s.config.back_buffer, eye).Size;
    float warning_rect[4];
    panel_tangents(s.gl.panel_aspect, warning_rect);
    glUseProgram(p.id);
    set_eye_uniforms(s, p, eye, t, warp, panel_rect ? panel_rect : warning_rect);
    glUniform4f(p.rect, (float)b.x0 / (float)half.w, (float)b.y0 / (float)half.h, (float)b.x1 / (float)half.w,
                (float)b.y1 / (float)half.h);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The ring of `outer` around `inner` (or all of it when inner is empty) as up to four boxes: below,
// above, left and right of the inner box.
static int ring(const half_box& outer, const half_box& inner, half_box out[4])
{
    if (box_empty(inner)) {
        out[0] = outer;
        return 1;
    }
    out[0] = {outer.x0, outer.y0, outer.x1, inner.y0};
    out[1] = {outer.x0, inner.y1, outer.x1, outer.y1};
    out[2] = {outer.x0, inner.y0, inner.x0, inner.y1};
    out[3] = {inner.x1, inner.y0, outer.x1, inner.y1};
    return 4;
}

// The eye's half, where it shows in the window, as the viewport and its image on unit 0; false, with nothing changed, when its
// record cannot be shown this frame.
static bool start_eye(const distortion_state& s, int eye, const ovrTexture& t)
{
    if (!eye_image_usable(t))
        return false;
    ovrRecti half = eye_in_window(s.config.back_buffer, s.shown, eye);
    glViewport(half.Pos.x, half.Pos.y, half.Size.w, half.Size.h);
    glBindTexture(GL_TEXTURE_2D, eye_image_name(t));
    return true;
}

// The boxes of each kind of the bands, as triangles in 0 to 1 across the half.
enum band_kind { band_black, band_full, band_fast, band_kinds };
struct band_boxes {
    std::vector<float> at[band_kinds];
};

static void add_box(band_boxes& out, band_kind kind, const half_box& b, ovrSizei half)
{
    if (box_empty(b))
        return;
    float x0 = (float)b.x0 / (float)half.w, x1 = (float)b.x1 / (float)half.w;
    float y0 = (float)b.y0 / (float)half.h, y1 = (float)b.y1 / (float)half.h;
    out.at[kind].insert(out.at[kind].end(), {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1});
}

// The largest box inside the fast spans of a run of consecutive bands. Drawn as one pair of
// triangles it spares most fast pixels the blocks along each thin box's diagonal, which the
// rasteriser shades once for each of its triangles.
static half_box fast_core(const std::vector<lens_band>& bands)
{
    half_box best = {};
    long best_area = 0;
    for (size_t i = 0; i < bands.size(); i++) {
        int x0 = bands[i].fast0, x1 = bands[i].fast1;
        for (size_t j = i; j < bands.size() && x1 > x0; j++) {
            x0 = std::max(x0, bands[j].fast0), x1 = std::min(x1, bands[j].fast1);
            long area = (long)(x1 - x0) * (bands[j].y1 - bands[i].y0);
            if (x1 > x0 && area > best_area)
                best_area = area, best = {x0, bands[i].y0, x1, bands[j].y1};
        }
    }
    return best;
}

// A band's boxes across the half, each cut to the region: black at the sides, the fast build in the
// middle (less the core's part of it, drawn once for all bands), the full build between.
static void add_band(band_boxes& out, const lens_band& b, const half_box& core, const half_box& region,
                     ovrSizei half)
{
    auto add = [&](band_kind kind, int x0, int x1) {
        add_box(out, kind, box_intersect({x0, b.y0, x1, b.y1}, region), half);
    };
    if (b.shown1 <= b.shown0) {
        add(band_black, 0, half.w);
        return;
    }
    add(band_black, 0, b.shown0);
    if (b.fast1 > b.fast0) {
        add(band_full, b.shown0, b.fast0);
        if (b.y0 >= core.y0 && b.y1 <= core.y1) {
            add(band_fast, b.fast0, core.x0);
            add(band_fast, core.x1, b.fast1);
        } else {
            add(band_fast, b.fast0, b.fast1);
        }
        add(band_full, b.fast1, b.shown1);
    } else {
        add(band_full, b.shown0, b.shown1);
    }
    add(band_black, b.shown1, half.w);
}

// Draws one build over the triangles at `first`, `count` vertices, of the band vertex array.
static void draw_triangles(const distortion_state& s, const pass_program& p, int eye, const ovrTexture& t,
                           const ovrQuatf* warp, int first, int count)
{
    if (count == 0)
        return;
    float warning_rect[4];
    panel_tangents(s.gl.panel_aspect, warning_rect);
    glUseProgram(p.id);
    set_eye_uniforms(s, p, eye, t, warp, warning_rect);
    glUniform4f(p.rect, 0, 0, 1, 1);
    glDrawArrays(GL_TRIANGLES, first, count);
}

// The eye image alone over boxes of the half, by the bands that hold for the eye's turn this frame:
// black where no channel reaches the image, the build without the clamp and edge tests where every
// channel lands well inside it, the full build between; each the one without the turn when the
// eye's view is not turned. Without such bands (a lens they cannot be worked out for, a large
// turn, a build missing) the full build draws all.
static void draw_eye_regions(const distortion_state& s, int eye, const ovrTexture& t, const ovrQuatf* warp,
                             const half_box* regions, int n)
{
    const distortion_gl& gl = s.gl;
    bool turn = turned(warp, eye);
    const pass_program& full = turn || !gl.straight.id ? gl.plain : gl.straight;
    const pass_program& fast = turn || !gl.straight_inside.id ? gl.inside : gl.straight_inside;
    int level = inside_level(warp, eye);
    const image_cover& c = s.image[eye];
    if (!fast.id || !gl.black.id || level < 0 || !c.placed[level] || c.bands[level].empty()) {
        for (int i = 0; i < n; i++)
            draw_box(s, full, eye, t, warp, regions[i]);
        return;
    }
    ovrSizei half = eye_half(s.config.back_buffer, eye).Size;
    band_boxes boxes;
    half_box core = fast_core(c.bands[level]);
    for (int i = 0; i < n; i++) {
        add_box(boxes, band_fast, box_intersect(core, regions[i]), half);
        for (const lens_band& b : c.bands[level])
            add_band(boxes, b, core, regions[i], half);
    }
    std::vector<float> all;
    int first[band_kinds], count[band_kinds];
    for (int k = 0; k < band_kinds; k++) {
        first[k] = (int)all.size() / 2, count[k] = (int)boxes.at[k].size() / 2;
        all.insert(all.end(), boxes.at[k].begin(), boxes.at[k].end());
    }
    glBindVertexArray(gl.band_vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.band_vertices);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(all.size() * sizeof(float)), all.data(), GL_STREAM_DRAW);
    draw_triangles(s, gl.black, eye, t, warp, first[band_black], count[band_black]);
    draw_triangles(s, full, eye, t, warp, first[band_full], count[band_full]);
    draw_triangles(s, fast, eye, t, warp, first[band_fast], count[band_fast]);
    glBindVertexArray(gl.vao);
}

// The eye image alone around the panel's reach, both under the panel's edges, the panel alone
// inside. Each pixel is drawn once.
static void draw_eye_with_panel(const distortion_state& s, int eye, const ovrTexture& t, const ovrQuatf* warp)
{
    const panel_cover& c = s.panel[eye];
    ovrSizei half = eye_half(s.config.back_buffer, eye).Size;
    half_box boxes[4];
    int n = ring({0, 0, half.w, half.h}, c.outer, boxes);
    draw_eye_regions(s, eye, t, warp, boxes, n);
    n = ring(c.outer, s.gl.panel_only.id ? c.inner : half_box{}, boxes);
    for (int i = 0; i < n; i++)
        draw_box(s, s.gl.with_panel, eye, t, warp, boxes[i]);
    if (s.gl.panel_only.id)
        draw_box(s, s.gl.panel_only, eye, t, warp, c.inner);
}

// The overlay over what the eye pass drew: the eye image and the overlay once more over the box it
// can reach, as it lets the image show through.
static void draw_overlay(const distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp)
{
    const distortion_overlay& o = s.overlay;
    if (!o.uploaded || !o.placed || !s.gl.with_panel.id)
        return;
    float rect[4];
    overlay_tangents(o, rect);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.gl.overlay_tex);
    glActiveTexture(GL_TEXTURE0);
    for (int eye = 0; eye < 2; eye++)
        if (start_eye(s, eye, eye_texture[eye]))
            draw_box(s, s.gl.with_panel, eye, eye_texture[eye], warp, o.cover[eye].outer, rect);
}

void distortion_pass_draw(const distortion_state& s, const ovrTexture eye_texture[2], const ovrQuatf* warp,
                          bool show_warning)
{
    const distortion_gl& gl = s.gl;
    bool panel = show_warning && gl.with_panel.id && gl.panel_tex && s.panel_placed;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, gl.panel_tex);
    for (int unit = 0; unit < 2 && gl.sampler; unit++)
        glBindSampler(unit, unit == 0 ? gl.sampler : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(gl.vao);
    for (int eye = 0; eye < 2; eye++) {
        if (!start_eye(s, eye, eye_texture[eye]))
            continue;
        ovrSizei half = eye_half(s.config.back_buffer, eye).Size;
        if (panel)
            draw_eye_with_panel(s, eye, eye_texture[eye], warp);
        else
        {
            half_box whole = {0, 0, half.w, half.h};
            draw_eye_regions(s, eye, eye_texture[eye], warp, &whole, 1);
        }
    }
    draw_overlay(s, eye_texture, warp);
}
