/*
 * Turns one frame of effect particles into surfaces on the builder. `particles` walks sprites,
 * points, ribbons and quads in that order. Sprites and points are projected and become flat screen
 * quads through `screen_sprite`, while blood drops and most quads keep world coordinates and go
 * through `surface`. Two cameras are in play: the one in the inputs, which the simulation
 * projected with, and the builder's own, which places the result; `reproject` converts from the
 * first to the second. A failed image or node lookup ends the call with an error, and surfaces
 * pushed before it stay in the list.
 */
#include "pc/morvek2/native/render/particles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "pc/render_effects/combat/blood.h"
#include "pc/render_effects/combat/painter.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render {

namespace {

namespace rm = render_mesh;
namespace fx = morvek_core::morvek2::effects;
using morvek_assets::fail;
using BloodStyle = settings::blood::Style;
using Vec3 = std::array<float, 3>;

// Factor that turns 4.12 fixed point into a float: 4096 becomes 1.0 and 2048 becomes 0.5. Camera
// rotations and sprite scales both use it.
constexpr float kSpriteFixedOne = 1.0f / 4096.0f;
// Sprite and quad colours are full at 128, point colours at 255.
constexpr float kSpriteFull = 128.0f;
constexpr float kPointFull = 255.0f;
constexpr uint8_t kPointTranslucent = 4;
// A ribbon's depth field counts sixteen world units.
constexpr float kRibbonDepthUnit = 16.0f;
// The effect-table image a screen quad and every ribbon draws with.
constexpr size_t kScreenImage = 0;
// The splash ripple's image, replaced by the enhanced splashes.
constexpr uint8_t kRippleImage = 17;
// How far a pool is lifted off its surface towards the camera.
constexpr float kPoolLift = 0.5f;
constexpr uint16_t kFullSize = 100;  // percent

render_effects::QuadTexture sprite_texture(const SpriteImage& image) {
    return {image.width, image.height, image.page, image.clut, image.uv[0], image.uv[1]};
}

// Nothing is clamped, so with `kSpriteFull` a channel of 255 becomes about 1.99 and can brighten a
// texel, while with `kPointFull` it stops at 1.0.
Vec3 scaled_colour(const std::array<uint8_t, 3>& c, float full) { return {c[0] / full, c[1] / full, c[2] / full}; }

// True for both styles that keep the console's own drawing; the HD style draws it first and
// reworks the finished vertices afterwards.
bool shows_original(BloodStyle style) { return style == BloodStyle::Original || style == BloodStyle::OriginalHd; }

// Truncated toward zero, saturating; not a number gives 0.
int32_t particle_int(float v) {
    // This test has to come first: comparisons with NaN are false, so it would pass both range
    // checks and reach a cast that is undefined for it.
    if (std::isnan(v)) return 0;
    // As a float this limit rounds to 2147483648, so `>=` catches the first value that does not
    // fit. The largest float below it, 2147483520, still converts.
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// A camera undone in f32: camera-space points back to the world.
struct CameraInverse {
    std::array<Vec3, 3> m{};  // the rotation's inverse
    Vec3 t{};                 // the translation

    // A full cofactor inverse, not a transpose, so rows that are scaled or slightly skewed by 4.12
    // rounding are undone as well. The rotation must be invertible, since everything is divided by
    // its determinant.
    explicit CameraInverse(const Matrix& camera) {
        std::array<Vec3, 3> r{};
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j) r[i][j] = float(camera.rotation[i][j]) * kSpriteFixedOne;
        const float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                          r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                          r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        const float s = 1.0f / det;
        m[0] = {(r[1][1] * r[2][2] - r[1][2] * r[2][1]) * s, (r[0][2] * r[2][1] - r[0][1] * r[2][2]) * s,
                (r[0][1] * r[1][2] - r[0][2] * r[1][1]) * s};
        m[1] = {(r[1][2] * r[2][0] - r[1][0] * r[2][2]) * s, (r[0][0] * r[2][2] - r[0][2] * r[2][0]) * s,
                (r[0][2] * r[1][0] - r[0][0] * r[1][2]) * s};
        m[2] = {(r[1][0] * r[2][1] - r[1][1] * r[2][0]) * s, (r[0][1] * r[2][0] - r[0][0] * r[2][1]) * s,
                (r[0][0] * r[1][1] - r[0][1] * r[1][0]) * s};
        t = {float(camera.translation.x), float(camera.translation.y), float(camera.translation.z)};
    }
    // The camera rotates and then translates, so the translation is taken off before the inverse
    // rotation. Passing the origin therefore gives the camera's own place in the world, which the
    // pool code relies on.
    Vec3 operator()(const Vec3& c) const {
        const Vec3 d{c[0] - t[0], c[1] - t[1], c[2] - t[2]};
        return {m[0][0] * d[0] + m[0][1] * d[1] + m[0][2] * d[2], m[1][0] * d[0] + m[1][1] * d[1] + m[1][2] * d[2],
                m[2][0] * d[0] + m[2][1] * d[1] + m[2][2] * d[2]};
    }
};

// Whether an enhanced effect of the settings replaces the console one.
bool replaced_by_enhanced(const std::optional<fx::ContactKind>& contact, const settings::effects::Effects& effects) {
    // An effect with no contact kind has no enhanced counterpart, so it is always kept. Every kind
    // other than a splash follows the sparks setting.
    if (!contact) return false;
    return *contact == fx::ContactKind::Splash ? effects.splashes : effects.sparks;
}

// The blend of a quad of either table by its own mode.
uint8_t quad_blend(const fx::surface::Quad& quad) {
    switch (quad.blend) {
    case fx::surface::Blend::Mode1: return kOpaque;
    case fx::surface::Blend::Mode2: return kAdd;
    case fx::surface::Blend::Mode3: return kSubtract;
    // `image_blend` knows the numbers of the effect table only. A secondary quad indexes the item
    // table, where the same number is another picture, so it adds instead.
    case fx::surface::Blend::Sprite: return quad.secondary ? kAdd : image_blend(quad.sprite);
    }
    return kAdd;
}

// The image at an index the simulation chose from the disc's tables; a
// table a restored state or a damaged disc left shorter gives a message.
morvek_assets::Result<SpriteImage> table_image(std::span<const SpriteImage> table, size_t index) {
    if (index >= table.size()) return fail(kMissingSpriteImage);
    return table[index];
}

}  // namespace

// Unlisted numbers fall through to adding, even those beyond the end of the table; the range check
// is left to `table_image`.
uint8_t image_blend(uint8_t image) {
    switch (image) {
    case 1: case 5: case 11: case 18: case 27: case 31: return kOpaque;
    case 24: case 25: case 28: return kSubtract;
    case 30: return kHalf;
    default: return kAdd;
    }
}

// Draws a flat rectangle centred on an already projected point, whose third element is its depth.
// Width and height are `size` times `scale`, and without an image the quad is plain colour.
void Builder::screen_sprite(const std::array<float, 3>& point, std::array<float, 2> size, std::array<float, 2> scale,
                            int32_t rotation, const std::array<float, 3>& colour,
                            const std::optional<SpriteImage>& image, uint8_t blend) {
    const float depth = point[2];
    // Written as a negated comparison so that a NaN depth is dropped along with zero and negative
    // ones.
    if (!(depth > 0.0f)) return;
    const float hx = size[0] * scale[0] / 2.0f;
    const float hy = size[1] * scale[1] / 2.0f;
    // The rotation is in degrees with twelve fraction bits: 368640 / 4096 is 90 degrees, or half
    // of pi.
    const double angle = double(rotation) / 4096.0 * std::numbers::pi / 180.0;
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    const float z = render_effects::perspective_depth(depth);
    const std::array<std::array<float, 2>, 4> offsets{{{-hx, -hy}, {hx, -hy}, {-hx, hy}, {hx, hy}}};
    std::array<Vec3, 4> corners{};
    for (size_t i = 0; i < 4; ++i) {
        const auto [dx, dy] = offsets[i];
        // Turns each offset about the centre before adding the point, so the sprite spins in
        // place. At 90 degrees the offset (8, 0) becomes (0, 8).
        corners[i] = {point[0] + dx * c - dy * s, point[1] + dy * c + dx * s, z};
    }
    std::optional<render_effects::QuadTexture> texture;
    if (image) texture = sprite_texture(*image);
    const auto vertices = render_effects::quad(corners, {colour, colour, colour, colour}, texture, blend);
    // The surface stores the plain depth, while the vertices carry the converted one. It has to be
    // appended last, because `particles` finds a sprite it has just drawn at the back of the list.
    surfaces.push_back({{vertices.begin(), vertices.end()}, depth, blend});
}

void Builder::particle_sprite(const fx::sprites::Drawing& sprite, const SpriteImage& image, const Matrix& game_camera,
                              bool reproject) {
    // Mode1 has no test of its own below and keeps this opaque default.
    uint8_t blend = kOpaque;
    if (sprite.blend == fx::surface::Blend::Mode2) blend = kAdd;
    else if (sprite.blend == fx::surface::Blend::Mode3) blend = kSubtract;
    else if (sprite.blend == fx::surface::Blend::Sprite) blend = image_blend(sprite.sprite);
    const auto point = project(sprite.position);
    const float t = point[2];
    // Leaves before the division by `t` further down.
    if (!(t > 0.0f)) return;
    float k = 1.0f;
    if (reproject) {
        // Depth under the simulation's camera, summed in 64 bits so that a large translation
        // cannot overflow. A negative depth counts as 0 below, which shrinks the sprite to
        // nothing.
        const int64_t v = int64_t(game_camera.translation.z) + game_camera.apply_large(sprite.position).z;
        // The sprite's scale already holds the simulation's perspective, so this cancels that
        // depth and projection and applies the builder's. With equal projections, a sprite at
        // depth 2000 for the game and 1000 here gets k = 2 and is drawn twice as large.
        k = projection * float(std::max<int64_t>(v, 0)) / t / kGameProjection;
    }
    const auto scale = sprite_scale(sprite);
    screen_sprite(point, {float(image.width), float(image.height)}, {scale[0] * kSpriteFixedOne * k, scale[1] * kSpriteFixedOne * k},
                  sprite.rotation, scaled_colour(sprite.colour, kSpriteFull), image, blend);
}

// Returns true when the particle is dealt with and the caller must not draw the console form. That
// includes the Off style, which draws nothing; false means it is not blood or the style keeps the
// original.
bool Builder::blood_particle(const Vector3<int32_t>& position, const std::optional<fx::blood::Particle>& particle,
                             BloodStyle hit, float blend) {
    if (!particle || shows_original(hit)) return false;
    if (hit == BloodStyle::Off) return true;
    // Moves the drop back along its velocity by the part of the step not yet shown. With blend
    // 0.25, x 100 and velocity 40, `behind` is 0.75 and the drop is drawn at 70; at blend 1 it
    // sits on its position.
    const float behind = 1.0f - std::clamp(blend, 0.0f, 1.0f);
    const Vec3 velocity{float(particle->velocity.x), float(particle->velocity.y), float(particle->velocity.z)};
    render_effects::combat::blood::Drop drop;
    drop.position = {float(position.x) - behind * velocity[0], float(position.y) - behind * velocity[1],
                     float(position.z) - behind * velocity[2]};
    drop.velocity = velocity;
    if (particle->size) {
        drop.count = 5;
        // The sign of the size is ignored and the factor is held between 0.5 and 2: a size of 200
        // gives 19, 50 gives 9.5 and 1000 gives 38.
        drop.size = 19.0f * std::clamp(std::abs(float(*particle->size)) / 200.0f, 0.5f, 2.0f);
    } else {
        drop.count = 1;
        drop.size = 11.0f;
    }
    // Built from the index and size alone, so a particle keeps its seed from frame to frame as it
    // moves. Index 2 with size 19 gives 74 + 1900 = 1974.
    drop.seed = uint32_t(particle->index) * 37u + uint32_t(std::abs(drop.size) * 100.0f);
    render_effects::combat::Rows rows{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) rows[i][j] = float(camera.rotation[i][j]) * kSpriteFixedOne;
    // The callback receives one patch at a time and adds it as a world-space surface. The rows
    // come from the builder's camera, not the simulation's, so patches are oriented for the view
    // being drawn.
    drop.draw(rows, [this](const Vec3& centre, const render_effects::combat::Axes& axes, const Vec3& colour,
                           uint8_t flags, bool radial, float opacity) {
        const auto patch = render_effects::combat::soft_patch(centre, axes, colour, flags, radial, opacity);
        surface({patch.begin(), patch.end()}, kBlood);
    });
    return true;
}

// `blend` is the fraction of the current step and moves only the modern blood drops. `reproject`
// is for a builder camera that differs from the one in the inputs; without it, sprite scales and
// ribbon corners are used as the simulation left them.
Status Builder::particles(const ParticleInputs& inputs, const settings::Graphics& graphics, float blend,
                          bool reproject) {
    const auto& styles = graphics.blood;
    const auto& effects = graphics.effects;
    const std::span<const SpriteImage> effect_table = inputs.sprites.effects;
    const std::span<const SpriteImage> item_table = inputs.sprites.items;

    // The HD form of a console blood sprite just drawn.
    const auto mark_hd = [this](size_t before) {
        // A sprite behind the camera pushes nothing. Without this check the last surface would
        // belong to some earlier effect, or the list would be empty.
        if (surfaces.size() == before) return;
        auto& drawn = surfaces.back();
        // The conversion edits the vertices in place and returns the blend that goes with them, so
        // both must be stored together.
        drawn.blend = render_effects::combat::blood::original_hd(drawn.vertices, drawn.blend);
    };

    for (const auto& sprite : inputs.effects.sprites) {
        if (replaced_by_enhanced(sprite.contact, effects)) continue;
        // Runs before the image lookup, so blood that is replaced or switched off never needs a
        // table entry.
        if (blood_particle(sprite.position, sprite.blood, styles.hit, blend)) continue;
        const auto image = MORVEK_TRY(table_image(effect_table, sprite.sprite));
        const size_t before = surfaces.size();
        particle_sprite(sprite, image, inputs.camera, reproject);
        if (styles.hit == BloodStyle::OriginalHd && sprite.blood) mark_hd(before);
    }

    for (const auto& point : inputs.effects.points) {
        if (replaced_by_enhanced(point.contact, effects)) continue;
        if (blood_particle(point.position, point.blood, styles.hit, blend)) continue;
        const auto at = project(point.position);
        if (!(at[2] > 0.0f)) continue;
        // The bit worth 4 turns blending on and the low two bits choose the mode: 6 gives (6 & 3)
        // + 1 = 3, while 1 lacks the bit and stays opaque.
        const uint8_t mode =
            (point.transparency & kPointTranslucent) ? uint8_t((point.transparency & 3) + 1) : kOpaque;
        const size_t before = surfaces.size();
        // Points have a fixed size on the screen: the scale is 1 at any depth and there is no
        // rotation or image.
        screen_sprite(at, {float(point.size[0]), float(point.size[1])}, {1.0f, 1.0f}, 0,
                      scaled_colour(point.colour, kPointFull), std::nullopt, mode);
        if (styles.hit == BloodStyle::OriginalHd && point.blood) mark_hd(before);
    }

    // The lookup sits inside this test so that a missing image cannot fail a frame without
    // ribbons. The image and the inverted camera serve all ribbons of the frame.
    if (!inputs.effects.ribbons.empty()) {
        const auto image = MORVEK_TRY(table_image(effect_table, kScreenImage));
        const CameraInverse undo(inputs.camera);
        for (const auto& ribbon : inputs.effects.ribbons) {
            // Widened to 64 bits before multiplying, so a large depth field cannot overflow; a
            // field of 100 becomes 1600.
            const float d = float(int64_t(ribbon.depth) * int64_t(kRibbonDepthUnit));
            std::array<Vec3, 4> corners{};
            std::array<Vec3, 4> colours{};
            for (size_t i = 0; i < 4; ++i) {
                const float x = ribbon.corners[i][0];
                const float y = ribbon.corners[i][1];
                colours[i] = scaled_colour(ribbon.colours[i], kSpriteFull);
                if (!reproject) {
                    corners[i] = {x, y, render_effects::perspective_depth(d)};
                    continue;
                }
                // Reverses the simulation's perspective: multiplying by depth and dividing by its
                // projection gives the camera-space point, which goes back to the world and is
                // projected again with the builder's camera. The world point is cut to whole units
                // on the way.
                const Vec3 world = undo({x * d / kGameProjection, y * d / kGameProjection, d});
                const auto at = project({particle_int(world[0]), particle_int(world[1]), particle_int(world[2])});
                // A corner nearer than 1, behind the camera or NaN gets depth 1, so the ribbon is
                // still drawn instead of being dropped as sprites are.
                const float w = !(at[2] >= 1.0f) ? 1.0f : at[2];
                corners[i] = {at[0], at[1], render_effects::perspective_depth(w)};
            }
            const auto vertices = render_effects::quad(corners, colours, sprite_texture(image), kAdd);
            // The surface keeps the simulation's depth even when its corners were reprojected.
            surfaces.push_back({{vertices.begin(), vertices.end()}, d, kAdd});
        }
    }

    // Both are filled on first use and kept for the rest of the loop, so the scene is copied at
    // most once, and not at all when no drawn quad hangs on a node.
    std::optional<morvek_core::scene::Scene> scene;
    std::optional<Vec3> camera_position;
    for (const auto& quad : inputs.effects.quads) {
        // a.
        const bool death_pool = quad.mark == fx::surface::Mark::Pool;
        // A splat attached to a node is not a pool: it ignores the ground style and gets neither
        // the lift nor the stain flags below.
        const bool ground_pool = quad.mark == fx::surface::Mark::Splat && !quad.node;
        const bool pool = death_pool || ground_pool;
        if (death_pool && !shows_original(styles.death)) continue;
        if (ground_pool && !shows_original(styles.ground)) continue;
        // With a blood amount set and the originals retained, only the Mode1 pools remain; pools
        // with any other blend are skipped.
        if (pool && styles.amount != 0 && styles.retain_original && quad.blend != fx::surface::Blend::Mode1)
            continue;
        // The table matters here as well as the number, since image 17 of the item table is a
        // different picture. Ripples attached to a node are kept.
        if (effects.splashes && !quad.node && !quad.secondary && quad.sprite == kRippleImage) continue;
        // b.
        const auto image = MORVEK_TRY(table_image(quad.secondary ? item_table : effect_table, quad.sprite));
        uint8_t mode = quad_blend(quad);
        // c.
        Matrix placement;
        placement.translation = quad.position;
        if (quad.node) {
            if (!scene) scene = inputs.scene;
            const auto world = MORVEK_TRY(scene->world(*quad.node));
            // The quad's position is relative to its node, so the node's world matrix is applied
            // after it. A failed node lookup ends the whole call.
            placement = Matrix::compose(world, placement);
        }
        // d.
        std::array<Vec3, 4> corners{};
        for (size_t i = 0; i < 4; ++i) {
            std::array<int64_t, 3> c{quad.corners[i].x, quad.corners[i].y, quad.corners[i].z};
            // Scales a death pool about its own origin in percent. Multiplying first keeps the
            // precision: 33 at 50 percent is 1650 / 100 = 16, cut toward zero.
            if (death_pool && styles.death_size != kFullSize)
                for (auto& e : c) e = e * styles.death_size / kFullSize;
            const auto& r = placement.rotation;
            const auto& t = placement.translation;
            // The three products are summed in 64 bits and shifted once, so rounding happens a
            // single time and goes downward. A row of (4096, 0, 0) with 100 gives 409600 >> 12 =
            // 100.
            const auto row = [&](size_t k) { return (int64_t(r[k][0]) * c[0] + r[k][1] * c[1] + r[k][2] * c[2]) >> 12; };
            corners[i] = {float(row(0) + t.x), float(row(1) + t.y), float(row(2) + t.z)};
        }
        const Vec3 colour = scaled_colour(quad.colour, kSpriteFull);
        // e.
        if (quad.secondary || quad.sprite != kScreenImage) {
            if (pool) {
                using render_effects::combat::operator-;
                using render_effects::combat::operator+;
                using render_effects::combat::operator*;
                Vec3 normal = render_effects::combat::cross(corners[1] - corners[0], corners[2] - corners[0]);
                const float length = render_effects::combat::length(normal);
                // Corners that fall together have no direction; the zero normal then leaves the
                // pool where it is instead of spreading NaN into its vertices.
                normal = length > 0.0f && std::isfinite(length) ? (1.0f / length) * normal : Vec3{};
                if (!camera_position) camera_position = CameraInverse(camera)({0.0f, 0.0f, 0.0f});
                // The order of the corners may point the normal either way, so it is flipped to
                // the viewer's side. Otherwise the lift could push the pool into its surface.
                if (render_effects::combat::dot(normal, *camera_position - corners[0]) < 0.0f)
                    normal = -1.0f * normal;
                for (auto& corner : corners) corner = corner + kPoolLift * normal;
            }
            auto vertices = render_effects::quad(corners, {colour, colour, colour, colour}, sprite_texture(image), mode);
            for (auto& v : vertices) {
                // These corners are world coordinates, so the screen flag must be off or they
                // would be taken as already projected.
                v.flags = (v.flags & ~rm::SCREEN) | rm::UNLIT;
                if (pool) v.flags |= rm::DOUBLE_SIDED;
            }
            if (pool) {
                // Comes before the flags are worked out, because the tests below read the flags,
                // material and mode this conversion can change.
                if ((death_pool ? styles.death : styles.ground) == BloodStyle::OriginalHd)
                    mode = render_effects::combat::blood::original_hd(vertices, mode);
                // A blended pool whose texels all blend is drawn by the
                // blended pass alone; a replaced picture has texels of its
                // own, so its pool keeps both passes.
                const std::span<const uint8_t> semi = quad.secondary ? inputs.semi_items : inputs.semi_effects;
                // An image beyond the end of the span, or an empty span, counts as not known to
                // blend throughout, so the pool is not marked `BLEND_ALL`.
                const bool all_semi = quad.sprite < semi.size() && semi[quad.sprite] != 0 &&
                                      !(vertices[0].flags & rm::BLOOD_HD) && vertices[0].material == 0;
                for (auto& v : vertices)
                    v.flags |= rm::STAIN | (mode == kOpaque ? rm::ALPHA : 0u) |
                               (mode != kOpaque && all_semi ? rm::BLEND_ALL : 0u);
                // Changed only after the loop above, which tells an opaque pool by `kOpaque` when
                // it sets `ALPHA`.
                if (mode == kOpaque) mode = kBlood;
            }
            surface({vertices.begin(), vertices.end()}, mode);
            continue;
        }
        // f.
        std::array<Vec3, 4> screen{};
        bool behind = false;
        for (size_t i = 0; i < 4; ++i) {
            screen[i] = project({particle_int(corners[i][0]), particle_int(corners[i][1]), particle_int(corners[i][2])});
            // One corner at or behind the camera drops the whole quad; it is not clipped.
            behind = behind || !(screen[i][2] > 0.0f);
        }
        if (behind) continue;
        // The first corner sets the depth for all four, halved and cut to a multiple of 16: 5000
        // becomes 2500 and then 2496. The clamp keeps the conversion to unsigned in range and caps
        // the result at 32752.
        const uint32_t step = (uint32_t(std::clamp(screen[0][2], 0.0f, 65535.0f)) / 2) & 0x7FF0u;
        const float z = render_effects::perspective_depth(float(step));
        for (auto& corner : screen) corner[2] = z;
        const auto vertices = render_effects::quad(screen, {colour, colour, colour, colour}, sprite_texture(image), mode);
        surfaces.push_back({{vertices.begin(), vertices.end()}, float(step), mode});
    }
    return {};
}

}  // namespace morvek_pc::morvek2::native::render
