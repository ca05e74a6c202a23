/*
 * Turns the story's effect commands into entries of the effect pool, sets flames on scene nodes,
 * and builds the list of sprite models to draw. Commands and flames feed the same pool, while the
 * sprite list is kept apart and rebuilt on each animated pass. Brightness is remembered per model
 * from one pass to the next, and the tick picks the step of its pulse.
 */
#include "core/morvek2/story/effects.h"

#include <algorithm>
#include <cstdlib>
#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/effects/paper.h"
#include "core/morvek2/effects/points.h"
#include "core/morvek2/effects/sprites.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::story::effects {

namespace w = morvek_assets::wrap;
namespace commands = morvek_assets::morvek2::story::commands;

namespace {

constexpr int16_t kGravity = 6;
// Colours packed red | green << 8 | blue << 16.
constexpr uint32_t kRed = 0x000080;
constexpr uint32_t kGreen = 0x006000;
// Read by the packing above, this is red 128, green 112 and blue 112.
constexpr uint32_t kPale = 0x707080;
constexpr int32_t kDeathPoolDrop = 1000;
constexpr int16_t kDeathPoolLife = 3000;
constexpr int16_t kDeathPoolFullAge = 60;
constexpr int32_t kFullPoolParameter = 2;
constexpr uint8_t kFlameImage = 12;
constexpr int16_t kFlameLife = 120;
constexpr uint8_t kModelSprite = 15;
constexpr int32_t kSpriteScale = 76800;
constexpr int32_t kSpriteReach = 4800;
constexpr int32_t kHalfWidth = 320;
constexpr int32_t kHalfHeight = 240;

Vector3<int16_t> corner(int32_t x, int32_t y, int32_t z) { return {w::to_i16(x), w::to_i16(y), w::to_i16(z)}; }

// The spark burst turned to face the camera.
Status sparks(pool::Effects& pool, const Vector3<int32_t>& position, const Vector3<int32_t>& forward,
              const math::Math& math, const morvek_assets::morvek2::effects::Rules& rules) {
    // Negated so that it points from the scene back towards the camera.
    const Vector3<int16_t> back{w::to_i16(w::neg32(forward.x)), w::to_i16(w::neg32(forward.y)),
                                w::to_i16(w::neg32(forward.z))};
    const Vector3<int32_t> n = math.normalized_components(back);
    const int32_t a = w::to_i16(n.x);
    const int32_t b = w::to_i16(n.z);
    // The pairs (p, q) and (s, r) are the direction plus and minus twice its swapped components,
    // scaled down by 512. With a = 0 and b = 4096, p is 16, q and r are 8 and s is -16, which puts
    // the corners at x 16 and -16, all with z 8.
    const int32_t p = (a + 2 * b) >> 9;
    const int32_t q = (b + 2 * a) >> 9;
    const int32_t r = (b - 2 * a) >> 9;
    const int32_t s = (a - 2 * b) >> 9;
    const std::array<Vector3<int16_t>, 4> corners{corner(p, -10, q), corner(s, -20, r), corner(p, 20, q),
                                                  corner(s, 10, r)};
    // The burst is built by the shared point code, then the fields below override its blood,
    // contact, colour and motion settings before it enters the pool.
    pool::points::Points spray = pool::points::Points::burst(position, corners, 0, rules);
    spray.blood = false;
    spray.contact = pool::ContactKind::Spark;
    spray.node.reset();
    spray.colour = {128, 128, 64};
    spray.fade = {};
    spray.age = 0;
    spray.lifetime = 24;
    spray.gravity = 0;
    spray.size.reset();
    return pool.insert(std::move(spray));
}

// One separate spray per direction, so repeating a direction adds another spray along it.
Status sprays(pool::Effects& pool, const Vector3<int32_t>& position, std::span<const Vector3<int32_t>> directions,
              uint32_t colour, const morvek_assets::morvek2::effects::Rules& rules, random::Random& random) {
    for (const auto& d : directions) MORVEK_TRY(pool.directional_blood(position, d, colour, kGravity, rules, random));
    return {};
}

}  // namespace

Status Effects::dispatch(const commands::Command& command, const math::Math& math,
                         const morvek_assets::morvek2::effects::Rules& rules,
                         const morvek_assets::morvek2::level::Level& stage, random::Random& random,
                         const Vector3<int32_t>& forward) {
    // Other commands are not an error: they succeed without touching the pool.
    const auto* effect = std::get_if<commands::Effect>(&command);
    if (!effect) return {};
    const Vector3<int32_t> position{effect->x, effect->y, effect->z};
    // The command's "extra" value is its operand D, `parameter`; its
    // "angle" is operand F, `extra`.
    const int32_t parameter = effect->parameter;
    const int16_t angle = effect->extra;
    const auto [sine, cosine] = math.pair(angle);
    // Away from the heading, 1024 long.
    const Vector3<int32_t> away{w::neg32(sine) >> 2, 0, w::neg32(cosine) >> 2};
    switch (effect->kind) {
    case 0:
        return sparks(pool, position, forward, math, rules);
    case 1:
    case 13: {
        // Kind 1 uses 100 and 20 where kind 13 uses 36 and 6; the rest is shared.
        const bool heavy = effect->kind == 1;
        MORVEK_TRY(pool.blood(pool::Spurt{position, heavy ? 100 : 36, angle, int16_t(heavy ? 20 : 6)}, math, rules,
                              random));
        // The scene gives the drops' floor itself.
        if (!pool.effects.empty()) {
            // The new effect is looked for at the back of the pool, and the type test keeps a
            // different effect there from being altered.
            if (auto* blood = std::get_if<pool::blood::Blood>(&pool.effects.back())) {
                // Only drops still within the lifetime take the command's floor height.
                for (auto& drop : blood->drops)
                    if (drop.age < blood->lifetime) drop.floor = parameter;
            }
        }
        return {};
    }
    case 2: {
        // The pool is requested at a y 1000 smaller than the command's, so a y of 0 becomes -1000.
        // This is the one kind that reads the stage, whose collision must be present.
        Vector3<int32_t> at{position.x, w::sub32(position.y, kDeathPoolDrop), position.z};
        MORVEK_TRY(pool.death_pool(at, *stage.collision, cursor));
        if (!pool.effects.empty()) {
            if (auto* spread = std::get_if<pool::blood::Pool>(&pool.effects.back())) {
                spread->lifetime = kDeathPoolLife;
                // Starts the pool at age 60 of its 3000; with other parameters it keeps the age it
                // was created with.
                if (parameter == kFullPoolParameter) spread->age = kDeathPoolFullAge;
            }
        }
        return {};
    }
    case 3:
    case 12: {
        // Five equal directions give five sprays along the same line. Kinds 3 and 12 differ only
        // in colour.
        const std::array<Vector3<int32_t>, 5> five{away, away, away, away, away};
        return sprays(pool, position, five, effect->kind == 3 ? kRed : kGreen, rules, random);
    }
    case 4:
        return pool.water_spray(position, 1024, random);
    case 5:
        // Here the components keep their sign, so this vector follows the heading, unlike the one
        // computed above. A sine of 4096 gives 128.
        return pool.trail(position, {sine >> 5, cosine >> 5}, 0, false, random);
    case 6: {
        // Against the heading again, but at full length rather than a quarter.
        const Vector3<int32_t> wind{w::neg32(sine), 1024, w::neg32(cosine)};
        // Two batches are created one after the other, each with its own use of the random source.
        for (int k = 0; k < 2; ++k) MORVEK_TRY(pool.insert(pool::paper::Leaves::create(position, wind, random)));
        return {};
    }
    case 7:
        return pool.dispersing_smoke(position, {0, -32, 0}, 2, random);
    case 8:
        return pool.explosion(position, true, math, random);
    case 9: {
        pool::sprites::Sprites puff = pool::sprites::Sprites::create(25, position, 1, 8);
        puff.velocity = {0, -60, 0};
        puff.size = {{{512, 512}, {1024, 1024}}};
        puff.fade = {-16, -16, -16};
        return pool.insert(std::move(puff));
    }
    case 10:
        MORVEK_TRY(pool.ripple(position, 30));
        return pool.splash(position, 1024, math, random);
    case 11: {
        // The fourth has no direction at all.
        const std::array<Vector3<int32_t>, 4> four{
            Vector3<int32_t>{256, 0, 0}, Vector3<int32_t>{-256, 0, 0}, Vector3<int32_t>{0, 0, 256}, Vector3<int32_t>{}};
        return sprays(pool, position, four, kRed, rules, random);
    }
    case 14: {
        const std::array<Vector3<int32_t>, 2> two{Vector3<int32_t>{256, 0, 0}, Vector3<int32_t>{-256, 0, 0}};
        return sprays(pool, position, two, kPale, rules, random);
    }
    default:
        // The command reader refuses other kinds.
        return {};
    }
}

// Gives each node its own flame sprite, created at the zero position and tied to the node. Nothing
// checks for flames already there, so a second call on the same nodes adds more.
Status Effects::ignite(std::span<const size_t> nodes) {
    for (const size_t node : nodes) {
        pool::sprites::Sprites flame = pool::sprites::Sprites::create(kFlameImage, {}, 1, kFlameLife);
        flame.node = node;
        flame.emission = pool::Emission::Flame;
        flame.size = {{{1024, 1024}, {1024, 1024}}};
        flame.depth_bias = -16;
        flame.frames = pool::sprites::frame_range(12, 15);
        MORVEK_TRY(pool.insert(std::move(flame)));
    }
    return {};
}

void Effects::animate_sprites(const morvek_assets::morvek2::story::resources::Resources& resources,
                              std::span<const Motion> actors, const visibility::View& view, bool playing,
                              bool animate) {
    // Without animate the previous list stays as it is, and the pass can only update brightness.
    if (animate) sprites.clear();
    const auto& animations = resources.script.actors;
    // Actors and motions are matched by index, so the shorter list sets the limit.
    const size_t count = std::min(animations.size(), actors.size());
    // Four-step cycle: ticks 1, 2, 3 and 4 give phases 0, 1, 2 and 3, and tick 5 gives 0 again.
    const uint64_t phase = (tick - 1) % 4;
    for (size_t i = 0; i < count; ++i) {
        const int16_t m = animations[i].model;
        const auto found = resources.sprites.find(m);
        if (found == resources.sprites.end() || !found->second) continue;
        const Motion& actor = actors[i];
        // Keyed by model, not by actor: two actors with the same model share one value, and the
        // later one continues from what the earlier one left. A model first seen here starts at
        // 128.
        uint8_t& b = brightness.try_emplace(m, uint8_t(128)).first->second;
        // The first joint's angle drives it; a motion without joints keeps it.
        if (playing && !actor.rotation.empty()) b = w::to_u8((int32_t(actor.rotation[0].y) >> 4) + 128);
        if (!animate) continue;
        // This model ignores the joint angle and the pulse in animated passes.
        if (m == kSteadySprite) {
            b = 128;
        } else if (m == kFlickerSprite) {
            constexpr std::array<uint8_t, 4> flicker{128, 112, 96, 112};
            b = flicker[phase];
        } else if (phase == 0) {
            // The pulse adds 16 in phase 0 and takes 16 away in phase 2, so 128 goes to 144 and
            // back if no joint resets it. The limits stop it from wrapping between dark and
            // bright.
            b = uint8_t(std::min(int32_t(b) + 16, 255));
        } else if (phase == 2) {
            b = uint8_t(std::max(int32_t(b) - 16, 0));
        }
        const math::Matrix at = math::Matrix::compose(view.matrix, math::Matrix{math::kIdentityRotation, actor.position});
        const auto seen = ::morvek_core::visibility::project(at, {0, 0, 0});
        const int32_t depth = int32_t(seen.sz >> 4);
        // Depth is in sixteenths, so the range is shifted to match: 16000 + 4800 gives a limit of
        // 1300. Requiring a depth above 0 also keeps the division below from dividing by zero. The
        // screen test looks at the sprite's centre alone.
        const bool on_screen = depth > 0 && depth <= (w::add32(view.range, kSpriteReach) >> 4) &&
                               std::abs(int32_t(seen.screen_x())) <= kHalfWidth &&
                               std::abs(int32_t(seen.screen_y())) <= kHalfHeight;
        // Skipped only after the brightness update, so a sprite that leaves the view keeps its
        // pulse in step.
        if (!on_screen) continue;
        const int16_t s = found->second->size;  // the sprite's scale
        // Screen size falls with depth: a scale of 64 at depth 100 gives 64 * 76800 / 400 = 12288.
        const int16_t screen = w::to_i16(w::mul32(s, kSpriteScale) / (4 * depth));
        sprites.push_back(SpriteModel{
            m, pool::sprites::Drawing{std::nullopt, std::nullopt, kModelSprite, actor.position, {s, s}, {screen, screen},
                                      {b, b, b}, 0, w::to_i16(depth), pool::surface::Blend::Mode2}});
    }
}

}  // namespace morvek_core::morvek2::story::effects
