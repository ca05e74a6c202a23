// Item use by actors: the press that takes an item and starts its use
// motion, what using each item does, and the item handler that carries out
// the item body's actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/input.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/items/teleport.h"
#include "core/morvek2/move_rules/item.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/item_effects.h"
#include "core/morvek2/world/move_bodies/context.h"

namespace morvek_core::morvek2::world::controls {

namespace item_use {

inline constexpr uint16_t kWalk = 0x0003;
inline constexpr uint16_t kReadyWalk = 0x0103;
// The overlays use the same action numbers as the shuriken release and the caltrops in the item
// body, so that body carries them on.
inline constexpr uint16_t kShurikenOverlay = 0x0803;
inline constexpr uint16_t kCaltropOverlay = 0x0806;
inline constexpr int16_t kAimView = 20;
inline constexpr int16_t kAimMode = 6;
inline constexpr uint8_t kBandageSound = 5;
// The walls' throws, from the hand away from the wall.
inline constexpr uint16_t kWallLeft = 0x0310;
inline constexpr uint16_t kWallRight = 0x0311;
// Rig joints items leave from.
inline constexpr size_t kThrowingHand = actor::kHandJoint;
inline constexpr size_t kOtherHand = 5;
inline constexpr size_t kPlacingJoint = 1;
inline constexpr size_t kPowderJoint = 2;  // also where the teleport's paper bursts
inline constexpr int32_t kThrowSpeed = 300;
inline constexpr int32_t kWallThrowSpeed = 150;
inline constexpr int32_t kGravity = 16;
// Half of the other throws' gravity, so at equal speed the sleep bomb flies longer.
inline constexpr int32_t kSleepGravity = 8;
inline constexpr uint8_t kRefusedSound = 6;
inline constexpr int32_t kTeleportRange = 16000;
inline constexpr uint8_t kPaperFound = 2;
inline constexpr uint8_t kPaperNone = 3;

}  // namespace item_use

// Decides what the frame's triangle press means, in a fixed order: the bandage, the phase flag,
// the walking overlay, then the selected item. Each earlier case returns by itself, so a later one
// never sees its press. A successful press takes the item and starts the motion; the deed itself
// is done later by use_item.
template <class Sink>
Status Context<Sink>::item(actor::Actor& actor, control::Request& request, uint16_t held, bool phase,
                           const actor::Resources& tables, random::Random& random) {
    namespace u = item_use;
    using control::item::ItemSound;
    namespace inv = morvek_core::morvek2::inventory;
    const bool is_player = index == player;
    // Counts only a triangle that is down now and was up in the previous pad state, so holding the
    // button does not use a second item.
    const bool pressed = (held & ~actor.pad.previous & input::kTriangle) != 0;
    const auto sound = [&](ItemSound s) { return emit(actor, event::ItemSound{s}, random); };
    inv::Inventory& inventory = actor.inventory;

    // The bandage.
    if (is_player && controls.hud.bandage_selected) {
        if (!pressed) return {};
        // Refused during the phase flag and in both aiming camera modes, so the bandage is not
        // spent there. use_bandage may also decline, with the same sound.
        if (phase || camera.mode == u::kAimView || camera.mode == u::kAimMode) return sound(ItemSound::Unavailable);
        if (actor.use_bandage()) return emit(actor, event::Sound{u::kBandageSound}, random);
        return sound(ItemSound::Unavailable);
    }
    // While the phase flag is set only the grappling hook is used.
    const std::optional<inv::Item> selected = inventory.selected;
    // Having nothing selected is refused as well; only item 0 passes.
    if (phase && (!selected || selected->number != 0)) {
        if (pressed) return sound(ItemSound::Unavailable);
        return {};
    }
    // Walking with shuriken or caltrops: the overlay, press or not.
    if ((request.action == u::kWalk || request.action == u::kReadyWalk) && selected &&
        (selected->number == 4 || selected->number == 5) && inventory.count(*selected) > 0) {
        const uint16_t overlay = selected->number == 4 ? u::kShurikenOverlay : u::kCaltropOverlay;
        // Taking comes after the overlay has started, so an overlay that is turned down costs no
        // item. Only the action of the request is replaced; its other fields stay.
        if (!MORVEK_TRY(actor.overlay_motion(int16_t(overlay), tables))) return {};
        request.action = overlay;
        inventory.take();
        return {};
    }
    if (!pressed) return {};
    const inv::Taken taken = inventory.take();
    if (const auto* refusal = std::get_if<inv::Refusal>(&taken)) {
        // An empty inventory is heard for the player only; other refusals pass silently.
        if (*refusal == inv::Refusal::Empty && is_player) return sound(ItemSound::EmptyInventory);
        return {};
    }
    const uint8_t number = std::get<inv::Item>(taken).number;
    // Checked before the number is used as an index into the motion table.
    if (number >= control::item::kUseMotions.size()) return morvek_assets::fail("Invalid Morvek 2 item");
    // Items without a use motion are only made active.
    const std::optional<uint16_t> motion = control::item::kUseMotions[number];
    if (!motion) {
        // The take above made the item active but also took one, which goes back since no use
        // follows.
        inventory.refund();
        return {};
    }
    // The request and the motion are set to the same action with the same second value, so the two
    // agree from this frame on.
    request = control::Request{*motion, 2};
    MORVEK_TRY(actor.change_motion(int16_t(*motion), 2, tables));
    return {};
}

namespace item_use {

// Gives one of `item` back after a use that placed nothing; a full counter
// stays full, as a refund's does.
inline void give_back(inventory::Inventory& inventory, uint8_t item) {
    // Indexed by item number, so it does not depend on which item is active. The test matters
    // because an 8-bit counter at 255 would wrap to 0.
    uint8_t& count = inventory.counts[item];
    if (count != UINT8_MAX) ++count;
}

}  // namespace item_use

// Puts the used item into the world. The item was already taken at the press, so a case that
// places nothing must give it back where it should not be spent. The direction is needed for darts
// and for grenades and sleep bombs thrown away from a wall; other cases work from the actor's yaw
// or the camera's view.
template <class Sink>
Status Context<Sink>::use_item(actor::Actor& actor, uint8_t item, const std::optional<math::Vector3<int32_t>>& direction,
                               Parts& parts, random::Random& random) {
    namespace u = item_use;
    namespace it = morvek2::items;
    namespace w = morvek_assets::wrap;
    namespace fx = morvek_core::morvek2::effects;
    using math::Vector3;
    const uint16_t action = uint16_t(actor.motion.action);
    // Left of the wall the other hand is the free one, so this also picks the joint that an item
    // leaves from.
    const bool wall_left = action == u::kWallLeft;
    const bool from_wall = wall_left || action == u::kWallRight;
    const int16_t yaw = actor.rotation.y;
    // From the camera's eye to the point it looks at; scattering, rice and wall throws go by it.
    const Vector3<int32_t> view = math::vector::minus(camera.look, camera.eye);
    // The result is the new item's model number, which ribbons and marker slots use to refer to
    // it.
    const auto insert = [&](it::State state) { return insert_item(std::move(state)); };

    switch (item) {
        case 5: {
            const Vector3<int32_t> origin = MORVEK_TRY(item_origin(wall_left ? u::kOtherHand : u::kThrowingHand));
            for (it::caltrop::Caltrop& caltrop : it::caltrop::Caltrop::scatter(index, origin, actor, view, math, random))
                MORVEK_TRY(insert(std::move(caltrop)));
            return {};
        }
        case 6:
        case 18:
        case 10: {
            if (item == 10 && !from_wall) {
                // Placed.
                const Vector3<int32_t> origin = MORVEK_TRY(item_origin(u::kPlacingJoint));
                std::optional<it::smoke::Smoke> smoke =
                    MORVEK_TRY(it::smoke::Smoke::place(index, yaw, origin, parts.level, parts.cursor, math));
                if (smoke) MORVEK_TRY(insert(std::move(*smoke)));
                return {};
            }
            // Thrown: 1 and 2.
            Vector3<int32_t> origin;
            Vector3<int32_t> along;
            Vector3<int32_t> probe;
            int32_t speed = 0;
            if (from_wall) {
                origin = MORVEK_TRY(item_origin(wall_left ? u::kOtherHand : u::kThrowingHand));
                // Turned aside by about 14 degrees, away from the wall.
                const int32_t dx = view.x;
                const int32_t dz = view.z;
                int32_t tx = 0;
                int32_t tz = 0;
                if (wall_left) {
                    // The second line uses the x just computed, which makes the pair a small turn
                    // without sines. On the left wall, a view of (400, 0) gives x 400 and z 100,
                    // about 14 degrees aside; on the right, z is -100. The length changes a
                    // little, which the normalising below evens out.
                    tx = w::sub32(dx, dz >> 2);
                    tz = w::add32(dz, tx >> 2);
                } else {
                    tx = w::add32(dx, dz >> 2);
                    tz = w::sub32(dz, tx >> 2);
                }
                along = {tx, 0, tz};
                speed = u::kWallThrowSpeed;
                // Doubles the hand's distance from the actor to get clear of the wall: with the
                // actor at x 1000 and the hand at 1080, the probe is at 1160. The height stays
                // that of the hand.
                probe = {w::sub32(w::mul32(2, origin.x), actor.position.x), origin.y,
                         w::sub32(w::mul32(2, origin.z), actor.position.z)};
            } else {
                origin = MORVEK_TRY(item_origin(u::kThrowingHand));
                if (!direction) return morvek_assets::fail("Missing Morvek 2 grenade direction");
                along = *direction;
                speed = u::kThrowSpeed;
                probe = origin;
            }
            const Vector3<int32_t> unit = math.normalized_components(it::as_short(along));
            // The unit vector has 12 fractional bits, so the shift brings the product back to
            // plain speed: 2048 is one half, and 2048 * 300 >> 12 is 150.
            const Vector3<int32_t> velocity{w::mul32(unit.x, speed) >> 12, w::mul32(unit.y, speed) >> 12,
                                            w::mul32(unit.z, speed) >> 12};
            const std::optional<int32_t> ground =
                MORVEK_TRY(terrain::level(parts.level, parts.cursor, probe, terrain::Lookup::Cached));
            // The level found is only used as a yes or no. With ground under the probe, the item
            // starts there at hand height; without it, the item starts at the actor's own
            // position, so that it does not begin outside the level.
            const Vector3<int32_t> start = ground ? Vector3<int32_t>{probe.x, origin.y, probe.z} : actor.position;
            const it::flight::Flight flight{start, velocity, item == 18 ? u::kSleepGravity : u::kGravity, speed, 0,
                                            false};
            // Starts at the same point as the flight, so that the drawn model and the moving item
            // agree.
            const math::Matrix transform{math::kIdentityRotation, start};
            if (item == 6)
                MORVEK_TRY(insert(it::grenade::Grenade{index, flight, transform, it::projectile::Phase::Flying, 0, true}));
            else if (item == 18)
                MORVEK_TRY(insert(it::sleep_bomb::SleepBomb{index, flight, transform, 0}));
            else
                MORVEK_TRY(insert(it::smoke::Smoke{index, flight, transform, 0}));
            return {};
        }
        case 7: {
            Vector3<int32_t> origin = MORVEK_TRY(item_origin(u::kThrowingHand));
            // Filled in by the placing call when it turns the mine down.
            std::optional<world::items::ItemEffect> refused;
            std::optional<it::mine::Mine> mine =
                MORVEK_TRY(it::mine::Mine::place(index, yaw, origin, parts.level, parts.cursor, math, refused));
            if (mine) {
                MORVEK_TRY(insert(std::move(*mine)));
                return {};
            }
            // A mine that found no place is not spent. The refusal is heard at its own position,
            // if it came with a sound.
            u::give_back(actor.inventory, item);
            if (refused)
                if (const auto* sound = std::get_if<world::items::effect::Sound>(&*refused))
                    return emit(actor, event::SoundPosition{sound->id, sound->position}, random);
            return {};
        }
        case 8: {
            const Vector3<int32_t> origin = MORVEK_TRY(item_origin(u::kThrowingHand));
            if (!direction) return morvek_assets::fail("Missing Morvek 2 dart direction");
            // The dart goes in first because the ribbon needs its model number to follow.
            const size_t model =
                MORVEK_TRY(insert(it::dart::Dart::launch(index, origin, it::as_short(*direction), math)));
            return effects.start_ribbon(fx::ribbon::source::Projectile{model});
        }
        case 11: {
            Vector3<int32_t> landing = MORVEK_TRY(item_origin(wall_left ? u::kOtherHand : u::kThrowingHand));
            it::rice::Rice rice =
                MORVEK_TRY(it::rice::Rice::launch(index, landing, actor, view, parts.level, parts.cursor, math));
            MORVEK_TRY(insert(std::move(rice)));
            return {};
        }
        case 12: {
            std::optional<uint8_t> color;
            // Finds the lowest free slot, whose index is also the marker's color: with slots 0 and
            // 1 taken, the new marker gets color 2.
            for (size_t c = 0; c < items.markers.size() && !color; ++c)
                if (!items.markers[c]) color = uint8_t(c);
            if (!color) return {};  // all five placed: spent
            Vector3<int32_t> origin = MORVEK_TRY(item_origin(u::kThrowingHand));
            it::marker::Marker marker =
                MORVEK_TRY(it::marker::Marker::place(index, *color, origin, yaw, parts.level, parts.cursor, math));
            // Read before the marker is moved into the world, as is its position; afterwards its
            // contents can no longer be relied on.
            const bool standing = marker.floor.has_value();
            const Vector3<int32_t> at = marker.position;
            const size_t model = MORVEK_TRY(insert(std::move(marker)));
            if (standing) {
                // The slot is filled only for a marker that stands, so a refused one leaves its
                // color free.
                items.markers[*color] = model;
                return {};
            }
            // Removes the marker just inserted, counting on it being the last entry; nothing else
            // may be inserted in between.
            items.remove(items.entries.size() - 1, collision);
            u::give_back(actor.inventory, item);
            return emit(actor, event::SoundPosition{u::kRefusedSound, at}, random);
        }
        case 13: {
            // While script is not 0 a second use does nothing, and the item is not given back.
            if (script != 0) return {};  // spent
            script = 1;
            phase = 1;
            const size_t model = MORVEK_TRY(insert(it::invisibility::Invisibility{index, 0, true}));
            return effects.start_ribbon(fx::ribbon::source::Item{model});
        }
        case 14: {
            const Vector3<int32_t> origin = MORVEK_TRY(item_origin(u::kPowderJoint));
            // The cloud that is seen and the powder item share one origin and yaw, so they cover
            // the same place.
            it::powder::Powder powder =
                MORVEK_TRY(it::powder::Powder::blow(index, origin, yaw, parts.level, parts.cursor, math));
            MORVEK_TRY(effects.confusion_powder(origin, yaw, math, effect_rules));
            MORVEK_TRY(insert(std::move(powder)));
            return {};
        }
        case 16: {
            // Entry i belongs to actor number i. This order must hold, because the index that
            // comes back is used as the target's actor number.
            std::vector<const actor::Actor*> candidates(actors());
            for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = find(actor, i);
            const std::optional<size_t> target =
                it::teleport::nearest(index, actor, candidates, player, u::kTeleportRange, math);
            const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(player));
            // The joint list is checked first because the rig may have fewer joints than the
            // paper's burst needs.
            if (rig->joints.size() <= u::kPowderJoint) return morvek_assets::fail("Missing Morvek 2 teleport joint");
            const Vector3<int32_t> at = MORVEK_TRY(scene.world(rig->joints[u::kPowderJoint])).translation;
            // The paper shows whether a target lies within range, but the teleport is inserted
            // either way, with an empty target if none was found.
            MORVEK_TRY(effects.paper(at, target ? u::kPaperFound : u::kPaperNone, math, random));
            std::optional<uint64_t> chosen;
            if (target) chosen = *target;
            MORVEK_TRY(insert(it::teleport::Teleport{index, chosen, 0}));
            return {};
        }
        case 17: {
            const Vector3<int32_t> origin = MORVEK_TRY(item_origin(u::kPlacingJoint));
            it::fire::Breath breath =
                MORVEK_TRY(it::fire::Breath::begin(index, origin, yaw, parts.level, parts.cursor, math));
            MORVEK_TRY(insert(std::move(breath)));
            return {};
        }
        // Items without a case of their own, such as the shuriken, are passed on as an event
        // together with their direction.
        default: return emit(actor, event::UseItem{inventory::Item{item}, direction}, random);
    }
}

// The item handler: carries out one action of the item body for the
// current actor.
template <class Sink>
Status item_action(Context<Sink>& context, Parts& parts, actor::Actor& actor, control::Request& request,
                   control::item::ItemRecord& record, random::Random& random, const control::item::ItemAction& action) {
    namespace act = control::item::action;
    namespace it = morvek2::items;
    // One branch for each kind of action, chosen at compile time. The last branch asserts the only
    // kind left, so a newly added action fails to compile until it is handled here.
    return std::visit(
        [&](const auto& a) -> Status {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, act::Recover>) {
                return context.recover(actor, request, record.held);
            } else if constexpr (std::is_same_v<A, act::Voice>) {
                return context.emit(actor, event::Voice{a.voice}, random);
            } else if constexpr (std::is_same_v<A, act::Sound>) {
                return context.emit(actor, event::SoundAt{a.sound, a.positional != 0}, random);
            } else if constexpr (std::is_same_v<A, act::PlaceRoot>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                if (rig->root >= context.scene.models.size()) return morvek_assets::fail("Missing Morvek 2 root node");
                // The body has just turned the actor towards the hook, so the root node is brought
                // in line with its rotation and position at once.
                context.scene.models[rig->root].set_local(
                    math::Matrix{context.math.rotate_yxz(actor.rotation), actor.position});
                return {};
            } else if constexpr (std::is_same_v<A, act::Held>) {
                return context.emit(actor, event::HeldItem{a.item}, random);
            } else if constexpr (std::is_same_v<A, act::LaunchGrapple>) {
                return context.launch_grapple(actor, a.direction, random);
            } else if constexpr (std::is_same_v<A, act::GrappleState>) {
                const it::grapple::Grapple* hook = context.items.grapple_mut();
                // Shifted up by one so that 0 can mean no hook: state 0 reads as 1, on which the
                // body waits, and state 1 reads as 2, on which it pulls.
                record.grapple = hook ? uint8_t(uint8_t(hook->state) + 1) : 0;
                return {};
            } else if constexpr (std::is_same_v<A, act::ReleaseGrapple>) {
                // Without a hook there is nothing to release, and that is no error.
                if (it::grapple::Grapple* hook = context.items.grapple_mut()) hook->state = it::grapple::State::Released;
                return {};
            } else if constexpr (std::is_same_v<A, act::GrapplePoint>) {
                const it::grapple::Grapple* hook = context.items.grapple_mut();
                // An error here, unlike in the release, because the body asks for the point only
                // after the state has shown a hook.
                if (!hook) return morvek_assets::fail("Missing Morvek 2 grapple");
                record.point = hook->origin;
                return {};
            } else if constexpr (std::is_same_v<A, act::Use>) {
                constexpr uint8_t kFireArrow = 9;
                if (a.item == kFireArrow && a.direction) {
                    // An arrow aimed from the start of the frame gets the reach found by the aim,
                    // or -1 if there is none; an arrow shot without aiming gets 0.
                    const int32_t distance = record.aiming_at_start ? context.items.aim.reach.value_or(-1) : 0;
                    return context.fire_arrow(actor, *a.direction, distance, parts.level, parts.cursor, random);
                }
                return context.use_item(actor, a.item, a.direction, parts, random);
            } else if constexpr (std::is_same_v<A, act::Medicine>) {
                constexpr uint8_t kMedicine = 1;
                // The body sends this action for other healing items and for the story rice too,
                // so the active item is checked: only item 1 treats bleeding, and only if the
                // actor has it.
                if (actor.inventory.active.number == kMedicine && actor.bleeding) actor.bleeding->apply_medicine();
                return context.emit(actor, event::Medicine{a.variant}, random);
            } else {
                static_assert(std::is_same_v<A, act::ShowHealth>);
                return context.emit(actor, event::ShowHealth{}, random);
            }
        },
        action);
}

}  // namespace morvek_core::morvek2::world::controls
