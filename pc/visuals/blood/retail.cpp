// Marks laid onto the stage or a receiver: the modern contact splat, the
// retail sprite rectangle and its texturing, and the retail ground spots kept
// after the game lets them go.
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/blood/landing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;
using surfaces::Surfaces;
using Vertex = render_mesh::Vertex;

// Depth of the stamp project_contact lays, for splats and runoff marks alike.
constexpr float kContactReach = 15.0f;
constexpr float kSpotReach = 80.0f;
// Indexed by a spot's variant. Variant 3 picks entry 56, so it leaves a mark only when the sprite
// list has at least 57 entries.
constexpr std::array<size_t, 4> kSpotSprites = {0, 2, 4, 56};

}  // namespace

// Matrix entries are fixed point with 4096 as 1.0, so 2048 becomes 0.5. The inverse is worked out
// here once because to_local runs for each vertex of a patch.
std::optional<FloatMatrix> FloatMatrix::of(const morvek_core::math::Matrix& matrix) {
    FloatMatrix f;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) f.rotation[i][j] = float(matrix.rotation[i][j]) / 4096.0f;
    f.translation = {float(matrix.translation.x), float(matrix.translation.y), float(matrix.translation.z)};
    const vec3::Rows c = vec3::cofactors(f.rotation);
    const float det = vec3::determinant(f.rotation, c);
    // The inverse divides by the determinant, so a flattened matrix has to stop here. Callers
    // treat the empty result as a receiver that takes no blood.
    if (!(std::fabs(det) >= kDegenerate)) return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) f.inverse[i][j] = c[j][i] / det;
    return f;
}

Point FloatMatrix::to_world(const Point& p) const {
    return vec3::add({vec3::dot(rotation[0], p), vec3::dot(rotation[1], p), vec3::dot(rotation[2], p)}, translation);
}

// Undoes to_world in reverse order: the translation comes off first, then the inverse is applied.
Point FloatMatrix::to_local(const Point& p) const {
    const Point d = vec3::sub(p, translation);
    return {vec3::dot(inverse[0], d), vec3::dot(inverse[1], d), vec3::dot(inverse[2], d)};
}

Point FloatMatrix::normal_to_world(const Point& n) const {
    return {vec3::dot(rotation[0], n), vec3::dot(rotation[1], n), vec3::dot(rotation[2], n)};
}

// Multiplies by the transpose of the rotation, not by the inverse. For a pure rotation this undoes
// normal_to_world; with a uniform scale of 2 the round trip returns the normal four times as long,
// so a caller that needs unit length must normalise, as advance_runoff does.
Point FloatMatrix::normal_to_local(const Point& n) const {
    return {rotation[0][0] * n[0] + rotation[1][0] * n[1] + rotation[2][0] * n[2],
            rotation[0][1] * n[0] + rotation[1][1] * n[1] + rotation[2][1] * n[2],
            rotation[0][2] * n[0] + rotation[1][2] * n[1] + rotation[2][2] * n[2]};
}

namespace {

// The projection's vertices as a patch of receiver `r`, moved into the
// part's frame; none when its matrix is degenerate.
std::optional<Patch> receiver_patch(const Receiver& r, std::vector<Vertex> vertices) {
    const std::optional<FloatMatrix> frame = FloatMatrix::of(r.transform);
    if (!frame) return std::nullopt;
    return local_patch(*frame, r.identity, std::move(vertices));
}

}  // namespace

// The nearest hit among the stage and the receivers. Fractions can be compared because all the
// casts share the same segment. An empty receiver in the result means the stage was hit.
std::optional<Landing> land(const Receivers& receivers, const Point& from, const Point& to) {
    std::optional<Landing> out;
    if (receivers.surfaces)
        if (const auto h = receivers.surfaces->cast(from, to)) out = Landing{*h, std::nullopt};
    // The strict comparison leaves a tie with the earlier candidate: with the stage at 0.5 and
    // receivers 0 and 1 both at 0.4, receiver 0 wins, and a receiver at exactly 0.5 would lose to
    // the stage.
    for (size_t i = 0; i < receivers.list.size(); ++i)
        if (const auto h = receivers.list[i].surfaces.cast(from, to); h && (!out || h->fraction < out->hit.fraction))
            out = Landing{*h, i};
    return out;
}

// Expects world-space vertices and rewrites them in the part's frame, so the patch follows the
// part when drawn with its current matrix. The patch gets no source ranges.
Patch local_patch(const FloatMatrix& frame, const interpolation::Part& part, std::vector<Vertex> vertices) {
    for (Vertex& v : vertices) {
        v.position = frame.to_local(v.position);
        v.normal = frame.normal_to_local(v.normal);
    }
    Patch patch;
    patch.part = part;
    patch.vertices = std::move(vertices);
    return patch;
}

surfaces::Stamp stamp_at(const Surfaces::Hit& hit, float size, float reach, uint32_t seed) {
    surfaces::Stamp stamp;
    stamp.center = hit.point;
    stamp.normal = hit.normal;
    stamp.radius = size;
    stamp.depth = reach;
    stamp.seed = seed;
    return stamp;
}

// A failed projection gives a mark without patches, not an error; Marks::insert ignores a mark
// that has no vertices. Only the stage path uses `earlier` and records source ranges.
Mark Blood::project_contact(const Receivers& receivers, std::optional<size_t> receiver, const Surfaces::Hit& hit,
                            float size, uint32_t seed,
                            std::span<const surfaces::projected::SourceRange> earlier) const {
    Mark mark{{}, storage::kind::Ground{}};
    const surfaces::Stamp stamp = stamp_at(hit, size, kContactReach, seed);
    if (!receiver) {
        if (!receivers.surfaces) return mark;
        Surfaces::Decal decal = receivers.surfaces->project_decal(stamp, earlier);
        Patch patch;
        patch.vertices = std::move(decal.vertices);
        patch.sources = std::move(decal.sources);
        mark.patches.push_back(std::move(patch));
        return mark;
    }
    // The index comes from an earlier land() and holds only for the same receiver list, hence the
    // range check.
    if (*receiver >= receivers.list.size()) return mark;
    const Receiver& r = receivers.list[*receiver];
    // Tested before the call below, whose argument would otherwise run the whole projection for a
    // matrix that receiver_patch then rejects.
    if (!FloatMatrix::of(r.transform)) return mark;
    if (std::optional<Patch> patch = receiver_patch(r, r.surfaces.project(stamp)))
        mark.patches.push_back(std::move(*patch));
    return mark;
}

Mark Blood::project_original(const Receivers& receivers, std::optional<size_t> receiver,
                             const surfaces::Stamp& stamp, const Point& axis, float along, float across,
                             const OriginalTexture& texture, Style style) const {
    Mark mark{{}, storage::kind::Ground{}};
    if (!receiver) {
        if (!receivers.surfaces) return mark;
        Patch patch;
        patch.vertices = receivers.surfaces->project_rectangle(stamp, axis, along, across);
        mark.patches.push_back(std::move(patch));
    } else if (*receiver < receivers.list.size()) {
        const Receiver& r = receivers.list[*receiver];
        if (FloatMatrix::of(r.transform))
            if (std::optional<Patch> patch =
                    receiver_patch(r, r.surfaces.project_rectangle(stamp, axis, along, across)))
                mark.patches.push_back(std::move(*patch));
    }
    // Has to follow the projection, since it reads the rectangle coordinates left in the vertex
    // colours.
    original_texture(mark, texture, style);
    return mark;
}

// Turns the colours, which hold each vertex's place in the mark from -1 to 1, into texture
// coordinates, then paints them white. Run it once per mark: a second pass would read white as 1
// and send all vertices to the sprite's far corner.
void Blood::original_texture(Mark& mark, const OriginalTexture& texture, Style style) const {
    // The last texel is width - 1 away from the first. For a width of 32 at u = 64, colour -1 maps
    // to 64, 0 to 79.5 and 1 to 95. The floor of zero keeps a sprite of no width from running
    // backwards.
    const float width = std::max(float(texture.width) - 1.0f, 0.0f);
    const float height = std::max(float(texture.height) - 1.0f, 0.0f);
    const uint32_t flags = kRetailFlags | (style == Style::OriginalHd ? render_mesh::BLOOD_HD : 0u);
    for (Patch& patch : mark.patches) {
        // A stage mark from project_contact arrives with source ranges; they are dropped when it
        // takes a retail sprite.
        patch.sources.clear();
        for (Vertex& v : patch.vertices) {
            const float lx = std::clamp(v.color[0] * 0.5f + 0.5f, 0.0f, 1.0f);
            const float ly = std::clamp(v.color[1] * 0.5f + 0.5f, 0.0f, 1.0f);
            v.uv = {lx * width + float(texture.u), ly * height + float(texture.v)};
            v.color = {1.0f, 1.0f, 1.0f};
            v.page = texture.page;
            v.palette = texture.palette;
            v.flags = flags;
            v.material = 0;
            v.opacity = kRetailOpacity;
        }
    }
}

// Without conform_retained the spot stays a flat billboard at its game position. Otherwise it is
// projected onto whatever lies beneath it and stored with the other marks.
void Blood::retain_spot(const body::Sample& spot, std::span<const OriginalTexture> sprites,
                        const Receivers& receivers) {
    const int32_t scale = spot.parameter_a;
    const int32_t angle = spot.parameter_b;
    if (!settings.conform_retained) {
        morvek_core::effects::Billboard b;
        b.position = body::game_point(spot.position);
        b.scale = {scale, scale};
        b.rotation = angle;
        b.graphic = morvek_core::effects::BloodImage{spot.variant};
        b.colour = {128, 128, 128};
        billboards.push_back(b);
        return;
    }
    // Y grows downward, so the segment runs from 200 units above the spot to 700 below it.
    const Point from{spot.position[0], spot.position[1] - 200.0f, spot.position[2]};
    const Point to{spot.position[0], spot.position[1] + 700.0f, spot.position[2]};
    const std::optional<Landing> landed = land(receivers, from, to);
    // When water is the nearest hit the spot is dropped; the ground under the water is not
    // searched.
    if (!landed || (landed->hit.flags & render_mesh::WATER)) return;
    const Surfaces::Hit* hit = &landed->hit;
    const std::optional<size_t> on = landed->receiver;
    // A sprite the list lacks leaves nothing.
    if (spot.variant >= kSpotSprites.size() || kSpotSprites[spot.variant] >= sprites.size()) return;
    const OriginalTexture& texture = sprites[kSpotSprites[spot.variant]];
    // The sign of the scale does not affect the size. A sprite 64 wide at scale 4096 or -4096
    // gives 64 × 4096 / 2048 = 128.
    const float magnitude = std::fabs(float(scale));
    const float a = float(texture.width) * magnitude / 2048.0f;
    const float b = float(texture.height) * magnitude / 2048.0f;
    // The radius is the diagonal of a and b, so it is never less than either: 30 and 40 give 50.
    const surfaces::Stamp stamp = stamp_at(*hit, std::sqrt(a * a + b * b), kSpotReach, 0);
    // The angle is in degrees with 4096 to the degree. 368640 / 4096 = 90 degrees, about 1.5708
    // radians, which turns the axis from x to z.
    const float theta = float(angle) / 4096.0f * 0.0174532924f;
    const Point axis{std::cos(theta), 0.0f, std::sin(theta)};
    retain(project_original(receivers, on, stamp, axis, a, b, texture, settings.ground), settings.marks);
}

}  // namespace morvek_pc::visuals::blood
