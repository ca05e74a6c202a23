/*
 * Keeps a table of props and steps the awake ones once per update. make comes first, because it
 * adds the leaf and lamp models that the props' row numbers index; spawn then appends props, which
 * start dormant. advance empties the two per-update lists, lets activate wake or put to sleep
 * props on every tenth update, and hands each awake prop to the branch for its kind. Results leave
 * through the world's effects, scene and collision set and through hinges and drawings. The
 * branches share one random generator, so adding, dropping or reordering a draw changes what later
 * props get.
 */
#include "core/misc/misc.h"

#include <cstdlib>
#include <type_traits>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/effects/draw_inline.h"
#include "core/effects/view_projection.h"
#include "core/math/matrix.h"
#include "core/misc/hinged.h"
#include "core/scene_world.h"
#include "core/visibility_inline.h"

namespace morvek_core::misc {

namespace w = morvek_assets::wrap;
namespace kind = morvek_assets::misc::kind;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

// Props wake within this distance of the camera target on every axis.
constexpr int32_t kNear = 15000;
constexpr int32_t kActivationInterval = 10;
constexpr uint8_t kBodyFlags = 8;
// The first delay of a new bursting fire; later ones are drawn below 150.
constexpr int32_t kFireTimer = 10;

constexpr int16_t kFlareSound = 40;
constexpr int16_t kCrackleSound = 71;
constexpr int16_t kAmbientSounds = 68;  // + the prop's sound
constexpr effects::Colour kFlameColour{100, 100, 60};
constexpr effects::blood::BleedSpec kFlames{30, 100, 10, kFlameColour};

// Keeps the low eight bits; both callers stay below 200, so nothing is cut off.
effects::Colour grey(int32_t b) { return {uint8_t(b), uint8_t(b), uint8_t(b)}; }

// These two kinds are the ones that own a scene node and a collision body.
bool is_hinged(const Kind& k) {
    return std::holds_alternative<kind::HingedPrimary>(k) || std::holds_alternative<kind::HingedAlternate>(k);
}

// Out of line: the props' models are checked on every use but never missing
// in a sound table.
[[gnu::cold, gnu::noinline]] morvek_assets::Error missing_model(size_t index) {
    return fail(format("Prop scene model {} missing", index));
}

// A box test, not a true distance: one axis at 15000 or more is enough. The differences wrap at 32
// bits, and llabs widens them so that even the lowest value has a positive magnitude.
bool far_from(const Vector3<int32_t>& p, const Vector3<int32_t>& target) {
    return std::llabs(w::sub32(p.x, target.x)) >= kNear || std::llabs(w::sub32(p.y, target.y)) >= kNear ||
           std::llabs(w::sub32(p.z, target.z)) >= kNear;
}

}  // namespace

Status Misc::validate() const {
    if (objects.size() > kMaxObjects) return fail(format("Stage props hold {} objects, at most 200", objects.size()));
    for (const Object& o : objects) {
        // spawn turns such records into effect slots and never stores them as props.
        if (std::holds_alternative<kind::ScrollingTexture>(o.kind)) return fail("Stage prop is a scrolling texture");
        // The match must hold both ways: activate handles a collision body wherever a node is
        // present, and takes the node's presence to mean a door or gate.
        if (o.node.has_value() != is_hinged(o.kind))
            return fail(o.node ? "Stage prop has a door node and is no door" : "Door or gate prop without a node");
        if (const auto* door = std::get_if<kind::HingedPrimary>(&o.kind); door && door->index >= door_leaves.size())
            return fail(format("Door prop row {} outside the door leaves", door->index));
        if (const auto* gate = std::get_if<kind::HingedAlternate>(&o.kind); gate && gate->index >= gate_leaves.size())
            return fail(format("Gate prop row {} outside the gate leaves", gate->index));
        if (const auto* lamp = std::get_if<kind::Sprite>(&o.kind); lamp && lamp->index >= lamp_nodes.size())
            return fail(format("Lamp prop row {} outside the lamp nodes", lamp->index));
    }
    return {};
}

Misc Misc::make(const morvek_assets::misc::Misc& stage, scene::Scene& scene) {
    Misc m;
    const auto leaves = [&](const std::vector<morvek_assets::misc::Hinged>& rows, std::vector<Leaves>& out) {
        for (const auto& row : rows) {
            Leaves pair;
            for (size_t k = 0; k < 2; ++k)
                if (row.models[k]) pair[k] = scene.add(0, Matrix::identity());
            // The pair is pushed even when one or both models are absent, so that later rows keep
            // their numbers.
            out.push_back(pair);
        }
    };
    leaves(stage.hinged, m.door_leaves);
    leaves(stage.hinged_alternate, m.gate_leaves);
    for (size_t k = 0; k < stage.sprites.size(); ++k) m.lamp_nodes.push_back(scene.add(0, Matrix::identity()));
    return m;
}

void Misc::spawn(const morvek_assets::misc::Spawn& record, World& world) {
    // Tested before the kind, so a full table also turns away texture scrolls, which would take no
    // place in it.
    if (objects.size() >= kMaxObjects) return;
    const Vector3<int32_t> position{record.position[0], record.position[1], record.position[2]};
    if (const auto* scroll = std::get_if<kind::ScrollingTexture>(&record.kind)) {
        const size_t slot = world.effects.allocate();
        world.effects.slots[slot] = effects::texture::TextureScroll::from_spawn(*scroll);
        return;
    }
    Object o;
    o.position = position;
    o.kind = record.kind;
    // An ambient sound keeps timer 0 instead, which makes it due at its first awake step.
    if (std::holds_alternative<kind::Plain>(record.kind)) o.timer = kFireTimer;
    int16_t yaw = 0;
    if (const auto* door = std::get_if<kind::HingedPrimary>(&record.kind)) yaw = door->yaw;
    if (const auto* gate = std::get_if<kind::HingedAlternate>(&record.kind)) yaw = gate->yaw;
    // Only the scene model is made here; the collision body follows when activate first finds the
    // prop near.
    if (is_hinged(record.kind)) o.node = world.scene.add(0, {world.math.rotate_yxz({0, yaw, 0}), position});
    objects.push_back(std::move(o));
}

// Acts only when a prop crosses the limit, so a door's body is inserted once on waking and removed
// once on falling asleep.
Status Misc::activate(World& world, bool full) {
    const Vector3<int32_t>& target = world.camera.reference;
    for (Object& o : objects) {
        // Without full, doors and gates keep both their sleep state and their collision body as
        // they are.
        if (!full && is_hinged(o.kind)) continue;
        const bool far = far_from(o.position, target);
        if (far && !o.dormant) {
            if (o.node) {
                if (*o.node >= world.scene.models.size()) return missing_model(*o.node);
                MORVEK_TRY(world.collision.remove(world.scene, *o.node));
            }
            // Set after the removal has succeeded, so a failure leaves the prop marked awake.
            o.dormant = true;
        } else if (!far && o.dormant) {
            if (o.node) {
                const auto* row = MORVEK_TRY(hinged::row(world.assets, o.kind));
                if (*o.node >= world.scene.models.size()) return missing_model(*o.node);
                const size_t s = MORVEK_TRY(world.collision.insert(world.scene, *o.node));
                collision::Slot& body = world.collision.slots[s];
                const int16_t width = int16_t(row->value);
                // Two thirds of the width, divided first: a width of 1000 gives 333 and then 666.
                const int16_t thick = w::to_i16(2 * (width / 3));
                body.owner = collision::owner::Scenery{};
                body.tag = kBodyFlags;
                if (std::holds_alternative<kind::HingedPrimary>(o.kind)) {
                    // The long side of a door runs along y and is shifted by half the width, so a
                    // width of 1000 gives an offset of -500.
                    body.offset = {0, w::to_i16(-(width / 2)), 0};
                    body.extent = {thick, width, thick};
                    o.angle = 0;  // a door wakes closed
                } else {
                    // A gate is long along x instead. Its angle is not touched, so it wakes at the
                    // swing it fell asleep with.
                    body.offset = {0, 0, 0};
                    body.extent = {width, thick, thick};
                }
            }
            o.dormant = false;
        }
    }
    return {};
}

Status Misc::advance(int32_t update, World& world, bool full) {
    // Both lists hold one update's output and are emptied before anything can fail, so an error
    // leaves no leaves or sprites of the previous update behind.
    hinges.clear();
    drawings.clear();
    // Runs before the props are stepped, so one that wakes here already acts in this update.
    if (update % kActivationInterval == 0) MORVEK_TRY(activate(world, full));
    world.view.far = true;

    effects::Effects& fx = world.effects;
    random::Random& random = world.random;
    const auto sound = [&](const Object& o, int32_t number) { fx.sounds.emplace_back(o.position, w::to_i16(number)); };

    // One prop's step by its kind, built once: each prop hands it only
    // itself.
    const auto step_prop = [&](Object& o, const auto& k) -> Status {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Plain>) {  // a bursting fire
            if (o.state != 0) return {};
            o.timer = w::sub32(o.timer, 1);
            // Lowered before the test: a new fire at 10 bursts on its tenth awake step, and a
            // drawn delay of 0 or 1 both burst on the next one.
            if (o.timer > 0) return {};
            fx.explosion(o.position, {0, -35, 0}, random);
            MORVEK_TRY(fx.embers(o.position, {75, 180, 75}, 10, random));
            for (int n = 0; n < 20; ++n) MORVEK_TRY(fx.new_smoke(o.position, {0, -200, 0}, 6, true, random));
            const int32_t r = random.next();
            o.timer = r % 150;
            sound(o, kFlareSound);
            return {};
        } else if constexpr (std::is_same_v<K, kind::Parameters>) {  // a smoke vent
            if (o.state != 0) return {};
            const int32_t sx = k.values[0], sz = k.values[1];
            const int32_t wide_x = w::mul32(2, sx), wide_z = w::mul32(2, sz);
            int32_t dx = 0, dz = 0;
            // A spread of zero or less takes no draw, which also keeps the remainder from dividing
            // by zero.
            if (wide_x > 0) {
                const int32_t r = random.next();
                dx = r % wide_x;
            }
            if (wide_z > 0) {
                const int32_t r = random.next();
                dz = r % wide_z;
            }
            // Placed after the draws, so the generator advances on odd updates too, although
            // nothing is emitted then.
            if (update % 2 != 0) return {};
            // Subtracting sx centres the spread on the prop: with sx 300 and a draw of 450, x
            // lands 150 beyond it.
            const int32_t x = w::add32(w::sub32(o.position.x, sx), dx);
            const int32_t z = w::add32(w::sub32(o.position.z, sz), dz);
            MORVEK_TRY(fx.new_smoke({x, w::add32(o.position.y, 2000), z}, {0, -400, 0}, 1, true, random));
            fx.splash({x, o.position.y, z}, 16384, 8192, 10);
            return {};
        } else if constexpr (std::is_same_v<K, kind::HingedPrimary>) {
            // Checked at use as well, since spawn stores the record's row without comparing it
            // with the leaf list.
            if (k.index >= door_leaves.size()) return fail(format("Door row {} has no leaves", k.index));
            return o.hinged(world, door_leaves[k.index], hinges);
        } else if constexpr (std::is_same_v<K, kind::HingedAlternate>) {
            if (k.index >= gate_leaves.size()) return fail(format("Gate row {} has no leaves", k.index));
            return o.hinged(world, gate_leaves[k.index], hinges);
        } else if constexpr (std::is_same_v<K, kind::Snowfall>) {
            if ((update & 3) != 0) return {};
            // The first three draws feed the velocity and the last three the position, although
            // the position is built first; separate statements fix that order.
            const int32_t r1 = random.next();
            const int32_t r2 = random.next();
            const int32_t r3 = random.next();
            const int32_t r4 = random.next();
            const int32_t r5 = random.next();
            const int32_t r6 = random.next();
            const Vector3<int32_t>& t = world.camera.reference;
            // The flake is placed around the look-at point and the prop's own position plays no
            // part. Draws of 7000 for x and 4000 for y give offsets of -2000 and -5000.
            const Vector3<int32_t> at{w::add32(t.x, r4 % 6000 - 3000), w::add32(t.y, r5 % 3000 - 6000),
                                      w::add32(t.z, r6 % 6000 - 3000)};
            const std::array<int16_t, 3> velocity{int16_t(r1 % 20 - 10), int16_t(r2 % 50 + 50),
                                                  int16_t(r3 % 20 - 10)};
            return fx.snow(at, velocity, 4096, world.assets.terrain, world.terrain);
        } else if constexpr (std::is_same_v<K, kind::Sprite>) {  // a lamp
            const int32_t r = random.next();
            const effects::Colour colour = grey(r % 60 + 98);
            const auto& rows = world.assets.misc->sprites;
            // The row indexes two lists, the stage's sprites and the models made for them, so both
            // bounds matter.
            if (k.index >= rows.size() || k.index >= lamp_nodes.size())
                return fail(format("Lamp row {} missing", k.index));
            const auto [image, scale] = rows[k.index];
            const size_t node = lamp_nodes[k.index];
            if (node >= world.scene.models.size()) return missing_model(node);
            // The local frame has to be in place before the world frame is read from the scene
            // below.
            world.scene.models[node].set_local({math::kIdentityRotation, o.position});
            Matrix walked;
            const Matrix* lamp = MORVEK_TRY(scene::world_in_place(world.scene, node, walked));
            const Matrix composed = math::matrix::compose(world.camera.view, *lamp);
            const effects::Graphic graphic = effects::Plain{image, 2};
            // Recorded before the visibility test, so a hidden lamp still leaves a billboard; only
            // its entry in drawings is skipped.
            effects::draw::billboard(fx.billboards, graphic, o.position, {scale, scale}, colour, 0);
            const scene::Model& seen = world.scene.models[node];
            if (visibility::detail::clipped(composed, seen.flags, seen.point).class_ == visibility::Class::Hidden)
                return {};
            effects::draw::sprite(drawings, graphic, composed, uint32_t(scale), colour, 0);
            return {};
        } else if constexpr (std::is_same_v<K, kind::ScrollingTexture>) {
            return {};  // never a prop
        } else if constexpr (std::is_same_v<K, kind::Value>) {  // a sprite fire
            if (o.state != 0) return {};
            const int32_t r = random.next();
            const effects::Colour colour = grey(r % 100 + 100);
            // Steps through images 0 to 3, one per update: update 6 shows image 2.
            const effects::Graphic graphic = effects::GlowImage{w::to_i16(update % 4)};
            effects::draw::billboard(fx.billboards, graphic, o.position, {k.value, k.value}, colour, 0);
            const effects::View view{world.camera.view, world.camera.position};
            effects::draw::standard(drawings, graphic, effects::project_inline(view, o.position), k.value, colour,
                                    0);
            // Keyed to the shared update count rather than a timer of the prop, so all awake
            // sprite fires spout and crackle on the same updates.
            if (update % 16 == 0) fx.bleeds(o.position, {0, -60, 0}, kFlames, random);
            if (update % 79 == 0) sound(o, kCrackleSound);
            return {};
        } else if constexpr (std::is_same_v<K, kind::Triple>) {  // an ambient sound
            if (o.state != 0 || o.timer > update) return {};
            sound(o, kAmbientSounds + k.first);
            // When third does not exceed second, nothing is drawn and the delay is exactly second.
            const int32_t range = int32_t(k.third) - int32_t(k.second);
            int32_t e = 0;
            if (range > 0) {
                const int32_t r = random.next();
                e = r % range;
            }
            // An absolute update count, not a countdown: with second 100, third 160 and a draw of
            // 75, a sound at update 500 is next due at 100 + 500 + 15 = 615.
            o.timer = w::add32(w::add32(k.second, update), e);
            return {};
        } else {
            // The condition depends on K, so it is judged only if this branch is instantiated; a
            // new kind without a branch then stops the build.
            static_assert(sizeof(K) == 0, "prop kind without a step");
        }
    };

    for (Object& o : objects) {
        if (o.dormant) continue;
        // Needed besides the test in activate, because doors woken by an earlier full update are
        // still awake.
        if (!full && is_hinged(o.kind)) continue;
        // k refers into o.kind, so a step may change the prop's other fields but must not assign
        // its kind.
        MORVEK_TRY(std::visit([&](const auto& k) { return step_prop(o, k); }, o.kind));
    }

    // Reached only when every prop succeeded; after an error this update's sprites are not
    // counted.
    for (const effects::Drawing& d : drawings) world.view.bytes += effects::draw::bytes(d);
    return {};
}

}  // namespace morvek_core::misc
