// The weapon colliders of an attack: opened at the row's joints (and at the
// bones of imported contacts), closed, and read back into the actor's
// contact mask.
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/rig.h"

namespace morvek_core::morvek2::actor {

using morvek_assets::fail;

namespace {

constexpr uint16_t kActiveWeapon = collision::kStriking;
constexpr uint16_t kInactiveWeapon = collision::kStriking | collision::kFrozen;
constexpr uint8_t kOpen = 0;
constexpr uint8_t kForget = 2;
// An imported contact's radius is a sphere's; the slot's box spans three.
constexpr int32_t kImportedBoxScale = 3;

// The imported timing whose contacts an opening places: the moveset's entry
// for the action whatever its style, else the override's for the clip.
const morvek_assets::weapon::ImportedAttack* opening_record(const Actor& actor) {
    if (actor.unarmed && actor.unarmed->active) {
        const auto& attacks = actor.unarmed->moves->attacks;
        const auto found = attacks.find(actor.motion.action);
        return found == attacks.end() ? nullptr : &found->second;
    }
    if (!actor.definition_override || !actor.motion.clip) return nullptr;
    const auto& attacks = actor.definition_override->attacks;
    const auto found = attacks.find(*actor.motion.clip);
    return found == attacks.end() ? nullptr : &found->second;
}

Status place_imported(const Actor& actor, const rig::Rig& rig, collision::Collision& collision) {
    namespace w = morvek_assets::wrap;
    const morvek_assets::weapon::ImportedAttack* record = opening_record(actor);
    if (!record) return {};
    for (const auto& contact : record->contacts) {
        if (!contact) continue;
        if (contact->part >= rig.joints.size()) return fail("Missing imported weapon bone");
        // Read before inserting: a new slot may move the table.
        const collision::Slot* body = collision.get(rig.joints[0]);
        const std::optional<size_t> owner = body ? body->owner : std::nullopt;
        collision::Slot* slot = MORVEK_TRY(collision.insert(rig.joints[contact->part]));
        slot->owner = owner;
        const auto& offset = contact->hitbox.offset;
        slot->offset = {offset[0], offset[1], offset[2]};
        const int16_t size = w::to_i16(int32_t(contact->hitbox.radius) * kImportedBoxScale);
        slot->size = {size, size, size};
        slot->flags = kInactiveWeapon;
    }
    return {};
}

}  // namespace

Status Actor::set_attack_contacts(const rig::Rig& rig, collision::Collision& collision, const Resources& resources,
                                  uint8_t mode) {
    if (!armed_for_playback()) return {};
    if (mode == kForget) attack.trails = 0;
    uint32_t selected = 0xFFFFFFFFu;
    if (mode == kOpen) {
        MORVEK_TRY(place_imported(*this, rig, collision));
        if (!attack.index) return fail("Missing Morvek 2 attack selection");
        if (*attack.index >= resources.weapons.attacks.size()) return fail("Missing Morvek 2 attack");
        selected = resources.weapons.attacks[*attack.index].flags;
    }
    for (size_t j = 0; j < rig.joints.size(); ++j) {
        if ((selected >> (j % 32) & 1u) == 0) continue;
        collision::Slot* slot = collision.get_mut(rig.joints[j]);
        if (!slot || (slot->flags & collision::kStriking) == 0) continue;
        if (mode == kOpen) {
            slot->flags = kActiveWeapon;
            slot->multi_target = false;
            slot->hit_targets.clear();
        } else {
            slot->flags = kInactiveWeapon;
        }
    }
    refresh_contact_mask(rig, collision);
    return {};
}

void Actor::refresh_contact_mask(const rig::Rig& rig, const collision::Collision& collision) {
    uint32_t mask = 0;
    for (size_t j = 0; j < rig.joints.size(); ++j) {
        const collision::Slot* slot = collision.get(rig.joints[j]);
        if (slot && (slot->flags & collision::kStriking) && !(slot->flags & collision::kFrozen))
            mask |= 1u << (j % 32);
    }
    attack.contacts = mask;
}

}  // namespace morvek_core::morvek2::actor
