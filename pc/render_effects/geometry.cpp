/*
 * Assembles effect geometry: quads and lines become surfaces, surfaces are sorted by depth and
 * joined into one vertex list, and batches name the ranges of that list that share a blend. Batch
 * order carries the drawing order, while the vertices may lie in another order after an append.
 * Code that edits the vertex list must therefore move the batch ranges with it. The text panel is
 * built directly as geometry, without the sort.
 */
#include "pc/render_effects/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "assets/font/font.h"
#include "assets/font/glyphs.h"
#include "assets/texture/vram.h"

namespace morvek_pc::render_effects {

using render_mesh::Vertex;

void Geometry::append(Geometry other) {
    const size_t n = vertices.size();
    const size_t m = other.vertices.size();
    if (n == 0) {
        vertices = std::move(other.vertices);
        batches.insert(batches.end(), other.batches.begin(), other.batches.end());
        return;
    }
    const bool all_alpha =
        std::all_of(vertices.begin(), vertices.end(), [](const Vertex& v) { return v.flags & render_mesh::ALPHA; });
    // Puts the longer list in front so that only the shorter one is copied. With 6 vertices here
    // and 30 in the other, the batch 0-6 becomes 30-36 and the other's ranges stay as they are.
    // The existing batches still come first in the batch list.
    if (n < m && all_alpha) {
        other.vertices.insert(other.vertices.end(), vertices.begin(), vertices.end());
        vertices = std::move(other.vertices);
        for (Batch& b : batches) {
            b.range.start += uint32_t(m);
            b.range.end += uint32_t(m);
        }
        batches.insert(batches.end(), other.batches.begin(), other.batches.end());
        return;
    }
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    batches.reserve(batches.size() + other.batches.size());
    for (Batch b : other.batches) {
        b.range.start += uint32_t(n);
        b.range.end += uint32_t(n);
        batches.push_back(b);
    }
}

namespace {

// A batch's range inside the vertex list: a broken range reads nothing past
// the list.
Batch::Range effect_range_within(Batch::Range range, size_t count) {
    // With 10 vertices, 6-14 becomes 6-10 and 12-14 becomes the empty 10-10. The end has to be
    // limited first, because the start is then limited to it.
    range.end = uint32_t(std::min<size_t>(range.end, count));
    range.start = std::min(range.start, range.end);
    return range;
}

}  // namespace

// Drops every triangle whose first vertex has the flag; the other two vertices are not looked at.
// If none matches, the geometry stays untouched. Otherwise vertices outside the batches and
// incomplete triangles at a range's end go as well, and batches left empty disappear.
void Geometry::remove_flag(uint32_t flag) {
    if (batches.empty()) return;
    const size_t count = vertices.size();
    bool matched = false;
    bool ordered = true;
    uint32_t previous_end = 0;
    for (const Batch& b : batches) {
        const Batch::Range r = effect_range_within(b.range, count);
        // Ranges that step back or overlap rule out compacting in place. An append that put the
        // other list in front produces such ranges.
        if (r.start < previous_end) ordered = false;
        previous_end = r.end;
        for (uint32_t i = r.start; !matched && i + 3 <= r.end; i += 3)
            if (vertices[i].flags & flag) matched = true;
    }
    if (!matched) return;

    if (ordered) {
        uint32_t cursor = 0;
        size_t kept_batches = 0;
        for (const Batch& b : batches) {
            const Batch::Range r = effect_range_within(b.range, count);
            const uint32_t entry = cursor;
            for (uint32_t i = r.start; i + 3 <= r.end; i += 3) {
                if (vertices[i].flags & flag) continue;
                // In ordered ranges the cursor is never ahead of i, so only vertices already read
                // are overwritten. For batches 0-9 and 9-12 with the triangle at 3 flagged, the
                // triangles at 6 and 9 move to 3 and 6, and the batches become 0-6 and 6-9.
                if (cursor != i) std::copy_n(vertices.begin() + i, 3, vertices.begin() + cursor);
                cursor += 3;
            }
            if (cursor > entry) batches[kept_batches++] = {{entry, cursor}, b.blend};
        }
        batches.resize(kept_batches);
        vertices.resize(cursor);
        return;
    }

    // The rebuild copies in batch order into new lists, so the result is ordered again. `count`
    // was taken before this move and still describes the old list.
    std::vector<Vertex> old_vertices = std::move(vertices);
    std::vector<Batch> old_batches = std::move(batches);
    vertices = {};
    batches = {};
    vertices.reserve(old_vertices.size());
    batches.reserve(old_batches.size());
    for (const Batch& b : old_batches) {
        const Batch::Range r = effect_range_within(b.range, count);
        const auto entry = uint32_t(vertices.size());
        for (uint32_t i = r.start; i + 3 <= r.end; i += 3)
            if (!(old_vertices[i].flags & flag))
                vertices.insert(vertices.end(), old_vertices.begin() + i, old_vertices.begin() + i + 3);
        if (vertices.size() > entry) batches.push_back({{entry, uint32_t(vertices.size())}, b.blend});
    }
}

namespace {

// The sort key of a surface: ground stains first (keeping their order),
// then descending depth under the IEEE total order; the index in the low
// 31 bits keeps equal keys in their order (a list of 2^31 surfaces would
// not fit in memory).
uint64_t surface_sort_key(const Surface& surface, uint32_t index) {
    // The top bit stays clear, which places stains before every other surface.
    if (is_ground_stain(surface)) return index;
    auto bits = std::bit_cast<uint32_t>(surface.depth);
    // Total order as an unsigned number: negative values have their
    // magnitude bits inverted and sort below every positive one.
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    // Inverted so that an ascending sort yields far before near: depth 2.0 gives 0x3FFFFFFF and
    // depth 1.0 gives 0x407FFFFF. A NaN with a clear sign bit sorts ahead of infinity and so has a
    // defined place.
    const uint32_t descending = ~bits;
    return (uint64_t(1) << 63) | (uint64_t(descending) << 31) | index;
}

}  // namespace

// `buffer` only lends its storage: its contents are dropped and it becomes the result's vertex
// list, so a caller can pass in an old list to save an allocation.
Geometry surface_geometry_into(std::vector<Surface> surfaces, std::vector<Vertex> buffer) {
    // The keys' storage is kept by the thread so that a frame's sort does
    // not allocate once the largest frame has been seen.
    thread_local std::vector<uint64_t> keys;
    keys.clear();
    keys.reserve(surfaces.size());
    for (size_t i = 0; i < surfaces.size(); ++i) keys.push_back(surface_sort_key(surfaces[i], uint32_t(i)));
    std::sort(keys.begin(), keys.end());

    // One allocation for the batch list: count the runs of one blend first.
    size_t runs = 0;
    size_t total = 0;
    std::optional<uint8_t> last_blend;
    for (uint64_t key : keys) {
        // The low 31 bits of a key are the surface's index, so the surfaces themselves need not be
        // moved.
        const Surface& s = surfaces[size_t(key & 0x7FFFFFFFu)];
        if (s.vertices.empty()) continue;
        total += s.vertices.size();
        if (last_blend != s.blend) ++runs;
        last_blend = s.blend;
    }

    Geometry out;
    buffer.clear();
    buffer.reserve(total);
    out.vertices = std::move(buffer);
    out.batches.reserve(runs);
    for (uint64_t key : keys) {
        const Surface& s = surfaces[size_t(key & 0x7FFFFFFFu)];
        if (s.vertices.empty()) continue;
        const auto start = uint32_t(out.vertices.size());
        out.vertices.insert(out.vertices.end(), s.vertices.begin(), s.vertices.end());
        const auto end = uint32_t(out.vertices.size());
        // Only neighbours in the sorted order are joined, as joining across another blend would
        // break the depth order. Blends 5, 5, 0, 5 make three batches; surfaces without vertices
        // do not interrupt a run.
        if (!out.batches.empty() && out.batches.back().blend == s.blend)
            out.batches.back().range.end = end;
        else
            out.batches.push_back({{start, end}, s.blend});
    }
    return out;
}

Geometry surface_geometry(std::vector<Surface> surfaces) { return surface_geometry_into(std::move(surfaces), {}); }

float perspective_depth(float distance) {
    constexpr float kNear = 50.0f;
    constexpr float kFar = 250000.0f;
    // Written as a negation so that a NaN distance also returns 0.
    if (!(distance > kNear)) return 0.0f;
    // far / (far − near) − far × near / ((far − near) × distance).
    const float z = 1.0002f - (kFar * kNear) / ((kFar - kNear) * distance);
    return std::clamp(z, 0.0f, 1.0f);
}

QuadTexture QuadTexture::of(const morvek_assets::texture::Image& image) {
    return {image.width, image.height, image.page, image.clut, image.uv[0], image.uv[1]};
}

// Corners are numbered with bit 0 for the second column and bit 1 for the second row. The blend
// value itself is not stored in the vertices, only whether it is nonzero, so the caller has to put
// it in the surface or batch too.
std::array<Vertex, 6> quad(const std::array<Vec3, 4>& positions, const std::array<Vec3, 4>& colors,
                           const std::optional<QuadTexture>& texture, uint8_t blend) {
    constexpr std::array<size_t, 6> kCorners{0, 1, 2, 1, 3, 2};
    // Keeps the last texel row and column from sampling their neighbour.
    constexpr float kInset = 0.01f;
    uint32_t flags = render_mesh::SCREEN;
    if (texture) flags |= render_mesh::TEXTURED;
    if (blend != 0) flags |= render_mesh::TRANSLUCENT;
    std::array<Vertex, 6> out{};
    for (size_t i = 0; i < 6; ++i) {
        const size_t k = kCorners[i];
        Vertex& v = out[i];
        v.position = positions[k];
        v.color = colors[k];
        if (texture) {
            // For u = 48 and a width of 12 the corners read 48 and 59.99.
            v.uv = {float(texture->u) + ((k & 1) ? float(texture->width) - kInset : 0.0f),
                    float(texture->v) + ((k & 2) ? float(texture->height) - kInset : 0.0f)};
            v.page = texture->page;
            v.palette = texture->palette;
        }
        v.flags = flags;
        v.material = 0;
        v.normal = {0, 0, 0};
        v.opacity = 1.0f;
    }
    return out;
}

void line(std::vector<Surface>& surfaces, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t depth,
          const std::array<uint8_t, 3>& color, uint8_t blend) {
    const float ax = x0, ay = y0;
    const float dx = float(x1) - ax, dy = float(y1) - ay;
    const float length = std::hypot(dx, dy);
    // Both ends in one point have no direction, and the division below would fail.
    if (length == 0.0f) return;
    // Half a unit to each side: a line from (0, 0) to (10, 0) covers y from -0.5 to 0.5.
    const float nx = -dy / length * 0.5f, ny = dx / length * 0.5f;
    // One depth step is 16 units of distance, used both for the sort and for z. Depths up to 3
    // give at most 48, inside the near limit, and so z = 0.
    const float s = float(depth) * 16.0f;
    const float z = perspective_depth(s);
    const float bx = x1, by = y1;
    const std::array<Vec3, 4> corners{
        Vec3{ax - nx, ay - ny, z}, Vec3{bx - nx, by - ny, z}, Vec3{ax + nx, ay + ny, z}, Vec3{bx + nx, by + ny, z}};
    const Vec3 c{float(color[0]) / 255.0f, float(color[1]) / 255.0f, float(color[2]) / 255.0f};
    const auto vertices = quad(corners, {c, c, c, c}, std::nullopt, blend);
    surfaces.push_back({{vertices.begin(), vertices.end()}, s, blend});
}

Geometry panel(const morvek_assets::font::Font& font, const std::vector<PanelLine>& lines) {
    // The backdrop across the whole window, just in front of everything.
    constexpr Vec3 kBackdrop{0.018f, 0.025f, 0.034f};
    Geometry out;
    const auto backdrop = quad({Vec3{-160, -120, 0}, Vec3{160, -120, 0}, Vec3{-160, 120, 0}, Vec3{160, 120, 0}},
                               {kBackdrop, kBackdrop, kBackdrop, kBackdrop}, std::nullopt, 0);
    out.vertices.assign(backdrop.begin(), backdrop.end());
    for (Vertex& v : out.vertices) {
        // Slightly behind the text, whose z is 0.
        v.position[2] = 0.00001f;
        v.flags |= render_mesh::SCREEN_WIDE | render_mesh::UI;
    }
    out.batches.push_back({{0, 6}, 0});

    // The glyph sheet: 16 glyphs of 3 words per row, 16 lines per row.
    const uint16_t page = font.image.page;
    const uint32_t depth = (page >> 7) & 3;
    // A 16-bit word holds 1 << shift texels: depth 0 gives 4 per word and a cell 12 texels wide,
    // depth 1 gives 6 and depth 2 gives 3.
    const uint32_t shift = depth <= 2 ? 2 - depth : 0;
    const uint16_t cell_width = uint16_t(3u << shift);
    // The sheet's corner is kept in words across and lines down, so glyph offsets can be added
    // without regard to page borders. Page column 5 with u = 32 at depth 0 gives 320 + 8 = 328.
    const uint32_t sheet_x = uint32_t(page & 15) * 64 + (uint32_t(font.image.uv[0]) >> shift);
    const uint32_t sheet_y = (uint32_t(page & 16) << 4) | font.image.uv[1];
    const uint32_t u_mask = (1u << (8 - std::min<uint32_t>(depth, 2))) - 1;

    // The text.
    Geometry text;
    for (const PanelLine& entry : lines) {
        float pen = entry.x;
        for (char ch : entry.text) {
            // Through uint8_t first, since a signed char would turn codes from 0x80 up into huge
            // values.
            auto c = uint32_t(uint8_t(ch));
            // The shift must be chosen before drawn_code replaces the code: 0xC9 moves up 4, 0xE9
            // up 2, 0xE7 down 3, and codes below 0xC0 stay on the line.
            int dy = 0;
            if (c >= 0xC0 && c <= 0xDF)
                dy = c == 0xC7 ? 0 : -4;
            else if (c == 0xE7)
                dy = 3;
            else if (c >= 0xE0)
                dy = -2;
            c = morvek_assets::font::drawn_code(uint8_t(c));
            const auto g = uint32_t(morvek_assets::font::glyph_index(uint8_t(c)));
            const uint32_t x = sheet_x + (c % 16) * 3;
            // Clearing the low four bits leaves row times 16, which is already the line offset:
            // index 35 gives 32.
            const uint32_t y = sheet_y + (g & ~15u);
            // The page is worked out per glyph because the sheet may run over several. At depth 0,
            // x = 373 lies in page column 5 with u = 212, while x = 384 starts column 6 at u = 0.
            const QuadTexture texture{cell_width,
                                      16,
                                      uint16_t(((x >> 6) & 15) | depth << 7 | ((y >> 4) & 16) | 0x20),
                                      font.image.clut,
                                      uint8_t((x << shift) & u_mask),
                                      uint8_t(y % 256)};
            const float px = pen, py = float(entry.y) + float(dy), w = cell_width;
            const auto glyph = quad({Vec3{px, py, 0}, Vec3{px + w, py, 0}, Vec3{px, py + 16, 0},
                                     Vec3{px + w, py + 16, 0}},
                                    {entry.color, entry.color, entry.color, entry.color}, texture, 0);
            text.vertices.insert(text.vertices.end(), glyph.begin(), glyph.end());
            // The index is below 160, inside the table of every code's width.
            pen += float(font.widths[g]);
        }
    }
    // Text keeps the frame's proportions: no SCREEN_WIDE.
    for (Vertex& v : text.vertices) v.flags |= render_mesh::UI;
    text.batches.push_back({{0, uint32_t(text.vertices.size())}, 0});
    // Shifts the text's range past the backdrop's vertices and keeps the backdrop's batch first.
    out.append(std::move(text));
    return out;
}

}  // namespace morvek_pc::render_effects
