// Items draw through scene models of their own: each draw copies the item's
// frame onto the drawing model, whose culling flags decide what is drawn,
// and counts what the console would have spent on it.
#include <array>
#include <memory>
#include <utility>

#include "assets/format.h"
#include "core/actor/context.h"
#include "core/drawing.h"
#include "core/effects/draw_inline.h"
#include "core/items/items.h"
#include "core/items/slot_model.h"
#include "core/items/sprites.h"
#include "core/math/matrix.h"
#include "core/scene_world.h"
#include "core/visibility.h"
#include "core/visibility_inline.h"

namespace morvek_core::items {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

namespace {

// Sprites nearer than this are not drawn on the console.
constexpr int32_t kNearestSprite = 96;
constexpr uint32_t kSightBytes = 24;
constexpr uint8_t kSightBlend = 2;

// A frame copied part by part: the item routines have just written the
// source's rotation and position apart, and a copy of the whole would read
// them back wider than they were written.
[[gnu::always_inline]] inline void copy_frame(math::Matrix& to, const math::Matrix& from) {
    to.rotation = from.rotation;
    to.translation = from.translation;
}

// The source's frame put on the target, field by field (the flags and the
// collision slot stay the target's), then the target's world frame read in
// place where its chain is short (scene::short_chain_world). Null where a
// model is missing, with `missing` set, or where the walk is needed. A root
// source, as an item's model is, has its frames copied once: the target
// ends as the copy and the root's read would leave it, and the frame given
// back is the source's one it now equals.
[[gnu::always_inline]] inline const math::Matrix* take_frame(scene::Scene& scene, size_t source, size_t target,
                                                             bool& missing) {
    // Read through a const view, and the target written only where it
    // differs: a still sprite's source and target keep their change stamps.
    const auto& models = std::as_const(scene.models);
    missing = source >= models.size() || target >= models.size();
    if (missing) return nullptr;
    if (source != target) {
        const scene::Model& from = models[source];
        // A root changed or stamped this update is its local frame; an
        // older one keeps its cached frame.
        const bool fresh = !from.parent && (from.tick == 0 || from.tick == scene.tick);
        const math::Matrix& frame = fresh ? from.local : from.world;
        const uint32_t tick = fresh ? scene.tick : from.tick;
        const scene::Model& now = models[target];
        if (!(now.parent == from.parent && now.local == from.local && now.world == frame && now.tick == tick)) {
            scene::Model& to = scene.models[target];
            to.parent = from.parent;
            copy_frame(to.local, from.local);
            copy_frame(to.world, frame);
            to.tick = tick;
        }
        // The same frame, read where it came from: what follows need not
        // wait for the copy.
        if (!from.parent) return &frame;
    }
    return scene::short_chain_world(scene, target);
}

constexpr const char* kMissingCoordinate = "Missing coordinate";

using morvek_assets::stage::NumberedModels;
using Geometries = NumberedModels::mapped_type;

// The draw models' entries of a mission's numbered-model table, found once
// per table instead of once per draw. A table is shared and never changed
// once made: the weak reference keeps its identity (its control block), so
// another table, even at the same address, is looked up afresh.
struct DrawModelEntries {
    std::weak_ptr<const NumberedModels> table;
    const NumberedModels* at = nullptr;
    std::array<const Geometries*, kDrawModels.size()> entries{};  // null where the table lacks it
};

// The table's entry for draw slot `draw_slot` (< 4), or null.
const Geometries* draw_model_entry(const morvek_assets::stage::MissionAssets& assets, size_t draw_slot) {
    const std::shared_ptr<const NumberedModels>& table = assets.item_models;
    const auto find = [](const NumberedModels& in, uint32_t number) -> const Geometries* {
        const auto found = in.find(number);
        return found == in.end() ? nullptr : &found->second;
    };
    if (!table) return find(assets.numbered_models(), kDrawModels[draw_slot]);
    thread_local DrawModelEntries cache;
    if (cache.at != table.get() || cache.table.owner_before(table) || table.owner_before(cache.table)) {
        cache.table = table;
        cache.at = table.get();
        for (size_t k = 0; k < kDrawModels.size(); ++k) cache.entries[k] = find(*table, kDrawModels[k]);
    }
    return cache.entries[draw_slot];
}

// The world frame of a model whose chain is not short, seen from the camera;
// out of line, as the item draws seldom meet one.
[[gnu::noinline]] Result<math::Matrix> walked_view(scene::Scene& scene, const math::Matrix& camera, size_t number) {
    const math::Matrix world = MORVEK_TRY(scene::detail::walk(scene, number));
    return math::matrix::compose(camera, world);
}

// The world position of a model whose chain is not short.
[[gnu::noinline]] Result<Vector3<int32_t>> walked_position(scene::Scene& scene, size_t number) {
    return MORVEK_TRY(scene::detail::walk(scene, number)).translation;
}

}  // namespace

Status Items::common_view(size_t source, size_t target, actor::Context& ctx, math::Matrix& world,
                          math::Matrix& view) {
    bool missing = false;
    if (const math::Matrix* taken = take_frame(ctx.scene, source, target, missing)) world = *taken;
    else if (missing) return fail(kMissingCoordinate);
    else world = MORVEK_TRY(scene::detail::walk(ctx.scene, target));
    view = math::matrix::compose(ctx.camera.view, world);
    return {};
}

Status Items::draw_model(size_t slot, size_t draw_slot, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    if (draw_slot >= draw_models.size()) return fail(format("Item draw slot {} outside 0 to 3", draw_slot));
    const size_t target = draw_models[draw_slot];
    bool missing = false;
    const math::Matrix* world = take_frame(ctx.scene, items[slot].model, target, missing);
    if (missing) return fail(kMissingCoordinate);
    const math::Matrix view = world ? math::matrix::compose(ctx.camera.view, *world)
                                    : MORVEK_TRY(walked_view(ctx.scene, ctx.camera.view, target));
    // The origin's projection, the flags and the farthest depth, 20015.
    const uint16_t flags = std::as_const(ctx.scene.models)[target].flags;
    const visibility::Visibility seen = visibility::detail::clipped(view, flags, {0, 0, 0});
    if (seen.class_ == visibility::Class::Hidden) return {};
    const bool far = seen.class_ == visibility::Class::Far;
    ctx.view.far = far;
    const uint32_t number = kDrawModels[draw_slot];
    const Geometries* found = draw_model_entry(ctx.assets, draw_slot);
    if (!found) return fail(format("Missing item model {}", number));
    if (!found->empty()) MORVEK_TRY(ctx.view.tmd(found->front(), view, far));
    models.emplace_back(number, view);
    return {};
}

namespace {

// Where a sprite at world position `at` is seen: of a sprite's view frame
// only the position is read, which is the camera's frame applied to the
// world position, as composing the two frames gives it. The rotation is
// left out, not computed.
[[gnu::always_inline]] inline Vector3<int32_t> seen_from(const math::Matrix& camera, const Vector3<int32_t>& at) {
    return math::vector::plus(camera.translation, math::matrix::apply_large(camera, at));
}

// The world position of `sprite` once it took the source's frame, in `at`.
[[gnu::always_inline]] inline Status sprite_position(scene::Scene& scene, size_t source, size_t sprite,
                                                     Vector3<int32_t>& at) {
    bool missing = false;
    if (const math::Matrix* world = take_frame(scene, source, sprite, missing)) at = world->translation;
    else if (missing) return fail(kMissingCoordinate);
    else at = MORVEK_TRY(walked_position(scene, sprite));
    return {};
}

// A sprite seen at view position `seen` (seen_from) from world position
// `at`: the billboard, then the draw record when the sprite model passes its
// culling. `projected` keeps the projection of the view position once it is
// taken. Inlined: it runs for every sprite, twice for a napalm blob.
[[gnu::always_inline]] inline uint32_t put_sprite(std::vector<effects::Drawing>& drawings, effects::Effects& effects,
                                                  uint16_t flags, const Vector3<int32_t>& at,
                                                  const Vector3<int32_t>& seen, const SpriteLook& look,
                                                  std::optional<visibility::Screen>& projected) {
    namespace option = visibility::option;
    const effects::Colour colour{look.brightness, look.brightness, look.brightness};
    // The modern renderer's billboard comes before any culling.
    effects::draw::billboard(effects.billboards, look.graphic, at, {look.size, look.size}, colour, look.rotation);
    // The culling's depth bound is 20015, the console's nearest sprite 96;
    // the tests read nothing but the flags and the view position, so their
    // order does not change the answer.
    if ((flags & option::kHidden) || seen.z > 20015 || seen.z < kNearestSprite) return 0;
    if (!projected) projected = visibility::detail::origin_at(seen);
    if (visibility::detail::screen_tested(flags) && !visibility::detail::passes(flags, *projected)) return 0;
    return effects::draw::sprite_at(drawings, look.graphic, seen.z, uint32_t(look.size), colour, look.rotation,
                                    *projected);
}

}  // namespace

Status Items::draw_sprite(size_t source, size_t sprite, const SpriteLook& look, actor::Context& ctx) {
    Vector3<int32_t> at;
    MORVEK_TRY(sprite_position(ctx.scene, source, sprite, at));
    std::optional<visibility::Screen> projected;
    ctx.view.bytes += put_sprite(drawings, ctx.effects, std::as_const(ctx.scene.models)[sprite].flags, at,
                                 seen_from(ctx.camera.view, at), look, projected);
    return {};
}

Status draw_sprites(Items& items, size_t source, size_t first, const SpriteLook& first_look, size_t second,
                    const SpriteLook& second_look, actor::Context& ctx) {
    std::vector<effects::Drawing>& drawings = items.drawings;
    Vector3<int32_t> at;
    MORVEK_TRY(sprite_position(ctx.scene, source, first, at));
    const Vector3<int32_t> seen = seen_from(ctx.camera.view, at);
    std::optional<visibility::Screen> projected;
    ctx.view.bytes += put_sprite(drawings, ctx.effects, std::as_const(ctx.scene.models)[first].flags, at, seen,
                                 first_look, projected);
    // The second model carries the same frame, and world() gives a frame
    // from its inputs alone: it is seen from the same place.
    Vector3<int32_t> second_at;
    MORVEK_TRY(sprite_position(ctx.scene, source, second, second_at));
    ctx.view.bytes += put_sprite(drawings, ctx.effects, std::as_const(ctx.scene.models)[second].flags, at, seen,
                                 second_look, projected);
    return {};
}

Status Items::draw_trail(size_t slot, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    std::optional<actor::trail::Trail>& trail = items[slot].trail;
    if (!trail) return {};
    ctx.view.bytes += MORVEK_TRY(trail->draw(ctx.scene, ctx.camera.view, true));
    trails.push_back(*trail);
    return {};
}

Status Items::draw_sight(const morvek_assets::stage::MissionAssets& assets, drawing::Drawing& view) {
    if (assets.images.size() <= kSightImage) return fail("Mission images lack the aiming sight");
    const morvek_assets::texture::Image& image = assets.images[kSightImage];
    hud::Sprite sight = hud::Sprite::make(image, {int16_t(image.width / 2), int16_t(image.height / 2)});
    sight.blend = kSightBlend;
    sprites.push_back(sight);
    view.bytes += kSightBytes;
    return {};
}

Status Items::item_motion(actor::Actor& actor, uint16_t action, actor::Context& ctx) {
    const auto* definition = MORVEK_TRY(actor.character(ctx.assets));
    (void)actor.motion.change(int16_t(action), definition->motions, ctx.assets.registrations, ctx.assets.clips());
    actor.status = (action >> 8) == 0x10 ? actor::state::State::Damaged : actor::state::State::UseItem;
    return actor.motion_velocity(ctx);
}

}  // namespace morvek_core::items
