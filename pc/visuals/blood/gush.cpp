/*
 * Decides which dead actors gush blood and from where on the body. An actor whose health has just
 * run out gets a waiting entry, which starts flowing once a blood contact on one of its own models
 * appears, and stops if the body comes to rest first. Entries are keyed by root model, and the
 * tracking compares the stored health with the current one, so it has to run before the stored
 * values are replaced.
 */
#include "pc/visuals/blood/gush.h"

#include <algorithm>

#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/blood/blood.h"

namespace morvek_pc::visuals::blood::gush {

// A waiting or stopped gush has no part, so the result is empty.
std::optional<interpolation::Part> part(const Gush& gush) {
    if (const auto* flowing = std::get_if<Flowing>(&gush)) return flowing->part;
    return std::nullopt;
}

}  // namespace morvek_pc::visuals::blood::gush

namespace morvek_pc::visuals::blood {

namespace {

using settings::blood::Style;
namespace part = interpolation::part;

constexpr uint16_t kFallingDeath = 0x1108;
constexpr int16_t kKindMask = 0xF0;
constexpr int16_t kNoGushKinds = 0xA0;
// The heroes' six stealth-kill actions: while one runs, its paired target is
// held in the kill (the game keeps no flag of its own for the victim).
constexpr uint16_t kFirstStealthKill = 0x0714;
constexpr uint16_t kLastStealthKill = 0x0719;

// Scans the whole roster for another actor that is in one of the stealth-kill actions and targets
// this root. Actors without a target are skipped before the target is dereferenced.
bool held_in_stealth_kill(const morvek_core::game::Game& game, uint64_t root) {
    for (size_t i = 0; i < game.roster.slots.size(); ++i) {
        const morvek_core::actor::Actor* attacker = game.roster.get(i);
        if (!attacker || attacker->root_model == root || !attacker->target_model) continue;
        const uint16_t action = uint16_t(attacker->motion.action);
        if (action >= kFirstStealthKill && action <= kLastStealthKill && *attacker->target_model == root) return true;
    }
    return false;
}

}  // namespace

void Blood::track_gushes(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                         const interpolation::Frame* frame, const std::map<uint64_t, int16_t>& now,
                         std::span<const body::Contact> contacts, const settings::blood::Blood& s) {
    // An empty player slot (a broken restored state) keeps no player gush.
    const morvek_core::actor::Actor* player = game.roster.get(game.player);
    const bool player_gushes = s.death != Style::Off && s.gush_style != Style::Off && s.amount != 0 &&
                               s.death_gush != 0 && s.gush_seconds != 0 && s.player_death;
    // Entries go when their actor is missing from the current healths or is no longer at exactly
    // 0. The player's entry also goes as soon as the settings rule out player gushes.
    std::erase_if(gushes, [&](const auto& entry) {
        const auto found = now.find(entry.first);
        if (found == now.end() || found->second != 0) return true;
        return player && player->root_model == entry.first && !player_gushes;
    });
    for (size_t i = 0; i < game.roster.slots.size(); ++i) {
        const morvek_core::actor::Actor* actor = game.roster.get(i);
        if (!actor) continue;
        const uint64_t key = actor->root_model;
        const auto had = gushes.find(key);
        const bool cannot = actor->health != 0 || (actor->id == game.player && !s.player_death) ||
                            (actor->kind & kKindMask) == kNoGushKinds ||
                            uint16_t(actor->motion.action) == kFallingDeath || held_in_stealth_kill(game, key);
        if (cannot) {
            // The entry is marked stopped rather than erased, because the insertion below leaves
            // an existing entry alone and so can't restart it.
            if (had != gushes.end()) had->second = gush::Stopped{};
            continue;
        }
        // The stored health is still positive while the actor's is already 0, so this catches the
        // update of the death itself.
        if (const auto before = health.find(key); before != health.end() && before->second > 0)
            gushes.try_emplace(key, gush::Waiting{});
        const auto found = gushes.find(key);
        if (found == gushes.end() || !std::holds_alternative<gush::Waiting>(found->second)) continue;
        // A contact belongs to this actor when its owner is among the actor's models; contacts
        // without an owner are passed over.
        const auto owned = std::find_if(contacts.begin(), contacts.end(), [&](const body::Contact& c) {
            return c.owner && std::find(actor->models.begin(), actor->models.end(), *c.owner) != actor->models.end();
        });
        if (owned != contacts.end()) {
            const size_t node = size_t(*owned->owner);
            appearance::visit_parts_filtered(
                game, true, models, frame,
                [&](const interpolation::Part& k) {
                    const auto* a = std::get_if<part::Actor>(&k);
                    return a && a->owner == actor->id && a->node == node;
                },
                [&](const interpolation::Part& k, render_mesh::Geometries, const morvek_core::math::Matrix& m) {
                    // If the matrix can't be converted, the gush stays waiting and can still start
                    // from a later contact.
                    const auto matrix = FloatMatrix::of(m);
                    if (!matrix) return;
                    // The contact point is stored in the part's own frame, so the source follows
                    // the body as it moves.
                    found->second = gush::Flowing{body::normalised(k), matrix->to_local(owned->position), 0};
                });
            continue;
        }
        // The body came to rest without a contact, so no gush will start.
        if (body::corpse_ready(*actor, frame)) found->second = gush::Stopped{};
    }
}

}  // namespace morvek_pc::visuals::blood
