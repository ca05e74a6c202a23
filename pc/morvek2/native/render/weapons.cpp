/*
 * Decides, from a read-only look at the session, which held weapon parts have their blood coat
 * advanced and which of them touch blood this tick. parts first settles who is striking, then
 * walks the actors' attachments, filters the weapons through takes_blood and records part keys in
 * the two result containers. With no melee contact, no wound and no coated weapon it returns empty
 * at once, before anything in the session is checked.
 */
#include "pc/morvek2/native/render/weapons.h"

#include <algorithm>
#include <string>

#include "core/morvek2/actor.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/session.h"
#include "pc/visuals/blood/blood.h"

namespace morvek_pc::morvek2::native::render::weapons {

namespace {

namespace m2 = morvek_core::morvek2;
using morvek_assets::fail;
using WeaponPart = morvek_assets::morvek2::weapons::Part;

constexpr uint32_t kWeaponDrawn = 0x40;
// Attachment slots from this one on hold a weapon away from the hands.
constexpr size_t kHandSlots = 3;

// A weapon takes blood when a part of its set with its model carries
// blood; in a negative set a named part also takes it from an unnamed part
// of the same joint that carries blood.
bool takes_blood(std::span<const WeaponPart> parts, int16_t set, const std::string& model) {
    for (const WeaponPart& p : parts)
        if (p.id == set && p.model == model && p.radius > 0) return true;
    if (set >= 0) return false;
    // Example: in set -2 a part with the model at joint 5 and radius 0 still takes blood when an
    // unnamed part of set -2 at joint 5 has radius 4. In set 2 the same pair would not.
    for (const WeaponPart& named : parts) {
        if (named.id != set || named.model != model) continue;
        for (const WeaponPart& unnamed : parts)
            if (unnamed.id == set && !unnamed.model && unnamed.joint == named.joint && unnamed.radius > 0) return true;
    }
    return false;
}

const morvek_assets::morvek2::registry::Actor* definition(const m2::actor::Actor& actor,
                                                          const m2::world::assets::Assets& assets) {
    return assets.resources.registry.actor(actor.definition_kind());
}

}  // namespace

morvek_assets::Result<Parts> parts(const Session& session, const Models& models, const visuals::blood::Blood& blood) {
    const m2::world::World& world = session.world;
    const m2::world::assets::Assets& assets = session.assets;
    const auto& events = session.contacts.wounds;
    Parts out;
    // A copy, because the player may be added below and the session is const.
    std::set<size_t> striking = session.contacts.melee;
    if (striking.empty() && events.empty() && blood.weapons.coatings.empty()) return out;
    if (world.player_id >= world.agents.size() || world.player_id >= world.instances.size())
        return fail("Invalid Morvek 2 actor instance");
    const m2::actor::Actor& player = world.agents[world.player_id].actor;
    const uint16_t action = uint16_t(player.motion.action);
    // The range includes both ends, and the wound must be on the player's own target; a wound on
    // another actor doesn't make the player a striker.
    if (action >= kPlayerStrikeFirst && action <= kPlayerStrikeLast && player.target &&
        std::any_of(events.begin(), events.end(), [&](const contact::Wound& e) { return e.actor == *player.target; }))
        striking.insert(world.player_id);
    const size_t count = std::min(world.agents.size(), world.instances.size());
    const auto& weapon_parts = assets.resources.weapons.parts;
    // Without a part table no weapon can take blood, yet the actors are still walked so that a
    // missing definition or weapon name is reported.
    if (weapon_parts.empty()) {
        for (size_t i = 0; i < count; ++i) {
            if (!definition(world.agents[i].actor, assets)) return fail("Missing native weapon definition");
            for (const std::optional<size_t>& held : world.instances[i].rig.attachments)
                if (held && !models.weapon_names.contains(*held)) return fail("Missing native weapon instance");
        }
        return out;
    }
    for (size_t i = 0; i < count; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        const m2::world::Instance& instance = world.instances[i];
        const auto* def = definition(actor, assets);
        if (!def) return fail("Missing native weapon definition");
        const int16_t set = def->weapon();
        const bool drawn = (actor.flags & kWeaponDrawn) != 0;
        const bool attacking = actor.state == m2::actor::State::Attack;
        for (size_t slot = 0; slot < instance.rig.attachments.size(); ++slot) {
            const std::optional<size_t>& held = instance.rig.attachments[slot];
            if (!held) continue;
            const size_t n = *held;
            const auto name = models.weapon_names.find(n);
            if (name == models.weapon_names.end()) return fail("Missing native weapon instance");
            // Comes after the name lookup, so a held index without a name is an error even for a
            // weapon that would take no blood.
            if (!takes_blood(weapon_parts, set, name->second)) continue;
            // The weapon table names models of the disc's weapon file: one
            // it lacks comes from a broken disc or save state.
            const auto model = assets.weapon_models.find(name->second);
            if (model == assets.weapon_models.end()) return fail("Missing Morvek 2 model " + name->second);
            // Part numbers start one past the held index: a weapon held as 40 with three model
            // entries gives 41, 42 and 43.
            for (size_t j = 1; j <= model->second.size(); ++j) {
                const auto key = part_key(actor.definition_kind(), instance.rig.root, n + j);
                if (!drawn) {
                    // An undrawn weapon stays in the map as not attacking and can't strike, even
                    // when its holder is among the striking actors.
                    out.weapon_parts[key] = false;
                    continue;
                }
                out.weapon_parts[key] = attacking;
                // Striking doesn't need the Attack state, just a drawn weapon in slot 0, 1 or 2 of
                // a striking actor.
                if (slot < kHandSlots && striking.contains(i)) out.striking_parts.insert(key);
            }
        }
    }
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::weapons
