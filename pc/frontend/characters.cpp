/*
 * Keeps two animated heroes and turns them into triangles for the canvas. Loading fills models,
 * textures, motions and clips, then resets the menu state; selecting and confirming only change
 * which motion each hero plays, and a tick advances both. Drawing poses each hero, projects every
 * body part and any visible weapon into one list, and paints that list from far to near. Both
 * heroes' textures are read from one shared VRAM.
 */
#include "pc/frontend/characters.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "assets/asset_reader.h"
#include "assets/frontend/tables.h"
#include "core/motion/sampling.h"
#include "pc/visuals/catalog.h"

namespace morvek_pc::frontend::characters {

namespace {

using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_core::math::Matrix;

// Projection distance and the centre of the 320 × 240 canvas.
constexpr float kHeroProjection = 300;
constexpr float kHeroCentreX = 160;
constexpr float kHeroCentreY = 120;
// Hero 0 stands left of the camera, hero 1 right, both 4,000 ahead.
constexpr int32_t kHeroRootX = 1100;
constexpr int32_t kHeroRootY = 800;
constexpr int32_t kHeroRootZ = 4000;
// The hands holding the weapons.
constexpr size_t kRightHand = 13;
constexpr size_t kLeftHand = 14;

// Each hero has its own motion table, so the same action number is looked up separately for each.
const std::vector<morvek_assets::executable::MotionRegistration>& hero_registry(
    size_t hero, const morvek_assets::frontend::Tables& tables) {
    return hero == 0 ? tables.first_motions : tables.second_motions;
}

// The total order of f32 values as a signed integer key.
int32_t depth_key(float depth) {
    // Flipping the lower 31 bits of a negative value makes larger magnitudes sort lower, so -2
    // comes before -1. Unlike a plain float comparison, the key also orders NaN consistently,
    // which the sort in triangles requires.
    const auto bits = std::bit_cast<int32_t>(depth);
    return bits < 0 ? int32_t(bits ^ 0x7FFFFFFF) : bits;
}

// The weapon appears once the confirmed hero's motion reaches kDrawFrame. Negative `loops`, set by
// tick after a pass, keeps it visible whatever the count. The matrix check guards the right hand's
// index: 13 needs at least 14 matrices.
bool weapon_shown(const morvek_core::motion::Motion& motion, size_t hero, size_t selected, bool confirmed,
                  size_t matrices) {
    return selected == hero && confirmed && matrices >= kRightHand + 1 &&
           (motion.count >= kDrawFrame || motion.loops < 0);
}

}  // namespace

Result<Characters> Characters::load(const morvek_assets::AssetReader& assets,
                                    const morvek_assets::frontend::Tables& tables) {
    Characters c;
    c.models[0] = MORVEK_TRY(morvek_assets::model::archive(MORVEK_TRY(assets.asset("HUMAN/VENDARYO.MAD"))));
    c.models[1] = MORVEK_TRY(morvek_assets::model::archive(MORVEK_TRY(assets.asset("HUMAN/QUIRA.MAD"))));
    c.vram = morvek_assets::texture::Vram{};
    (void)MORVEK_TRY(c.vram.upload_tpd_images(MORVEK_TRY(assets.asset("HUMAN/VENDARYO.TPD"))));
    MORVEK_TRY(c.vram.upload_tpd(MORVEK_TRY(assets.asset("HUMAN/QUIRA.TPD"))));
    // A motion is created from its hero's model, so the models must be loaded first.
    c.motions[0] = MORVEK_TRY(morvek_core::motion::Motion::create(c.models[0]));
    c.motions[1] = MORVEK_TRY(morvek_core::motion::Motion::create(c.models[1]));
    c.weapons[0] = MORVEK_TRY(morvek_assets::model::tmd_model(MORVEK_TRY(assets.asset("HUMAN/WEAPON/NINJA.TMD"))));
    c.weapons[1] = MORVEK_TRY(morvek_assets::model::tmd_model(MORVEK_TRY(assets.asset("HUMAN/WEAPON/KODATI.TMD"))));
    c.clips = MORVEK_TRY(morvek_assets::motion::parse(MORVEK_TRY(assets.asset("HUMAN/MOTION/STAGE9.AMD"))));
    c.selected = 0;
    c.confirmed = false;
    // Last, because reset starts motions and these need the clips loaded above.
    c.reset(tables);
    return c;
}

// Starts an action from the hero's own table. The result of the call is dropped, so callers learn
// nothing about its outcome.
void Characters::change(size_t hero, int16_t action, const morvek_assets::frontend::Tables& tables) {
    (void)motions[hero].change(action, hero_registry(hero, tables), {}, clips);
}

void Characters::reset(const morvek_assets::frontend::Tables& tables) {
    confirmed = false;
    selected = 0;
    const std::array<int16_t, 2> actions{kHighlighted, kStanding};
    for (size_t hero = 0; hero < 2; ++hero) {
        // With no current action, the change below cannot match one already playing; the count is
        // then set to 0 to begin at the start. select and confirm do neither.
        motions[hero].action = -1;
        change(hero, actions[hero], tables);
        motions[hero].count = 0;
    }
}

void Characters::select(size_t hero, const morvek_assets::frontend::Tables& tables) {
    selected = hero == 0 ? 0 : 1;
    change(0, selected == 0 ? kHighlighted : kStanding, tables);
    change(1, selected == 1 ? kHighlighted : kStanding, tables);
}

// Acts on the hero already stored in `selected`, so select has to come first. The other hero goes
// to kHighlighted here, not to kStanding as in select.
void Characters::confirm(const morvek_assets::frontend::Tables& tables) {
    confirmed = true;
    change(0, selected == 0 ? kChosen : kHighlighted, tables);
    change(1, selected == 1 ? kChosen : kHighlighted, tables);
}

// Hero 0 is advanced before hero 1, and a failure returns at once, leaving any later motion
// unstepped.
Result<std::optional<uint16_t>> Characters::tick(const morvek_core::math::Math& math) {
    for (auto& motion : motions) {
        (void)MORVEK_TRY(motion.play_sampled(clips, math.tables().motion_basis, true, morvek_core::motion::sample_scalar));
        // Replaces a positive loop count with -1, the mark that weapon_shown reads.
        if (motion.loops > 0) motion.loops = -1;
    }
    // Checked after the step, and for equality, so frames past kDrawFrame return no sound although
    // the weapon stays visible.
    if (confirmed && motions[selected].count == kDrawFrame) return std::optional<uint16_t>(kDrawSound);
    return std::optional<uint16_t>();
}

// Works face by face: corners are transformed to camera space with integers, then projected as
// floats. Nothing is appended until every corner has passed, so a rejected face leaves no partial
// triangles behind.
void Characters::collect(const Geometry& geometry, const Matrix& matrix, std::vector<ScreenTriangle>& triangles) {
    const auto& r = matrix.rotation;
    const std::array<int64_t, 3> t{matrix.translation.x, matrix.translation.y, matrix.translation.z};
    for (const Face& face : geometry.faces) {
        const size_t corners = face.corners.size();
        if (corners < 3) continue;
        std::array<raster::Vertex, 4> vertices{};
        float depth_sum = 0;
        bool kept = true;
        // Only the first four corners make triangles; any further one is
        // still projected and counted in the depth.
        for (size_t i = 0; i < corners && kept; ++i) {
            const auto& corner = face.corners[i];
            // Indices are checked before the vertex is read. The normal is only checked for being
            // in range; its direction is not used.
            if (corner.vertex >= geometry.vertices.size() ||
                (corner.normal && *corner.normal >= geometry.normals.size())) {
                kept = false;
                break;
            }
            const auto& v = geometry.vertices[corner.vertex];
            // Rotation entries have 12 fraction bits, so 4096 is 1.0: 4096 × 250 >> 12 gives 250.
            // The shift follows the sum, so the fractions of the three products are not cut off
            // separately.
            std::array<int64_t, 3> camera{};
            // Three 16-bit products can pass the 32-bit range.
            for (size_t row = 0; row < 3; ++row)
                camera[row] = t[row] + ((int64_t(r[row][0]) * v[0] + int64_t(r[row][1]) * v[1] +
                                         int64_t(r[row][2]) * v[2]) >> 12);
            // This also keeps the division by z below away from zero.
            if (camera[2] <= 0) {
                kept = false;
                break;
            }
            const auto z = float(camera[2]);
            depth_sum += z;
            if (i >= 4) continue;
            raster::Vertex& out = vertices[i];
            // Perspective division: hero 0's root at (-1100, 800, 4000) lands at x = -82.5 + 160 =
            // 77.5 and y = 60 + 120 = 180. Hero 1's root lands at x = 242.5.
            out.position = {float(camera[0]) * kHeroProjection / z + kHeroCentreX,
                            float(camera[1]) * kHeroProjection / z + kHeroCentreY};
            out.uv = {float(corner.uv[0]), float(corner.uv[1])};
            // A corner with a normal gets half its colour as light: 128 becomes 64.
            const float scale = corner.normal ? 0.5f : 1.0f;
            out.light = {float(corner.colour[0]) * scale, float(corner.colour[1]) * scale,
                         float(corner.colour[2]) * scale};
        }
        if (!kept) continue;
        // The mean over all corners. Both triangles of a quad share it, so sorting cannot reverse
        // their order.
        const float depth = depth_sum / float(corners);
        // Corners run in strip order: a quad becomes 0, 1, 2 and 1, 3, 2, which share the edge
        // between 1 and 2 and turn the same way.
        triangles.push_back({depth, {vertices[0], vertices[1], vertices[2]}, face.texture, face.translucent});
        if (corners == 4)
            triangles.push_back({depth, {vertices[1], vertices[3], vertices[2]}, face.texture, face.translucent});
    }
}

std::vector<ScreenTriangle> Characters::triangles(const morvek_core::math::Math& math) const {
    std::vector<ScreenTriangle> out;
    for (size_t hero = 0; hero < 2; ++hero) {
        Matrix root;
        root.translation = {hero == 0 ? -kHeroRootX : kHeroRootX, kHeroRootY, kHeroRootZ};
        const auto matrices = motions[hero].pose.matrices(math, root);
        // The shorter list sets the limit, so a part without a matrix is left out.
        const size_t parts = std::min(matrices.size(), models[hero].size());
        for (size_t i = 0; i < parts; ++i)
            for (const Geometry& geometry : models[hero][i].geometry) collect(geometry, matrices[i], out);
        if (!weapon_shown(motions[hero], hero, selected, confirmed, matrices.size())) continue;
        for (const Geometry& geometry : weapons[hero]) collect(geometry, matrices[kRightHand], out);
        // Hero 1 holds the same weapon model in both hands. weapon_shown vouches only for the
        // right hand, so the left, index 14, needs its own check.
        if (hero == 1 && matrices.size() > kLeftHand)
            for (const Geometry& geometry : weapons[hero]) collect(geometry, matrices[kLeftHand], out);
    }
    // Far triangles come first so that nearer ones paint over them. Equal depths keep the order of
    // collection: hero 0 before hero 1, and body before weapon.
    std::stable_sort(out.begin(), out.end(), [](const ScreenTriangle& a, const ScreenTriangle& b) {
        return depth_key(a.depth) > depth_key(b.depth);
    });
    return out;
}

raster::Blend triangle_blend(const ScreenTriangle& triangle) {
    if (!triangle.translucent) return raster::Blend::Opaque;
    if (!triangle.texture) return raster::Blend::Average;
    // Bits 5 and 6 of the page choose among blends 1 to 4: page 0x40 has bits 2 and gives blend 3.
    return static_cast<raster::Blend>(1 + ((triangle.texture->page >> 5) & 3));
}

// The list is rebuilt from the current poses on every call, and its order must be kept, because it
// decides what covers what. A face without a texture passes texture word 0.
void Characters::draw(raster::Canvas& canvas, const morvek_core::math::Math& math) const {
    for (const ScreenTriangle& triangle : triangles(math)) {
        const uint64_t texture =
            triangle.texture ? raster::texture_word(triangle.texture->page, triangle.texture->clut) : 0;
        canvas.model_triangle(vram, texture, triangle.vertices, triangle_blend(triangle));
    }
}

std::map<std::string, visuals::pixels::Image> Characters::texture_images() const {
    std::map<std::string, visuals::pixels::Image> images;
    std::vector<visuals::catalog::Region> seen;
    // Faces often share a region, so `seen` lets each region's pixels be read and identified only
    // once.
    const auto add = [&](const Geometry& geometry) {
        for (const Face& face : geometry.faces) {
            if (!face.texture) continue;
            const auto region = visuals::catalog::face_region(vram, face);
            if (!region || std::find(seen.begin(), seen.end(), *region) != seen.end()) continue;
            seen.push_back(*region);
            auto pixels = region->original_pixels(vram);
            auto name = visuals::catalog::image_id({region->width, region->height}, pixels);
            // Different regions with the same identity keep only the first image, as emplace does
            // not replace an existing entry.
            images.emplace(std::move(name), visuals::pixels::Image{region->width, region->height, std::move(pixels)});
        }
    };
    for (const auto& parts : models)
        for (const auto& part : parts)
            for (const Geometry& geometry : part.geometry) add(geometry);
    // Weapons are included whether or not they are currently shown.
    for (const auto& list : weapons)
        for (const Geometry& geometry : list) add(geometry);
    return images;
}

}  // namespace morvek_pc::frontend::characters
