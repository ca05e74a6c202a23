/*
 * Walks the director's cast and decides for each actor which body and equipment it is drawn with.
 * An index leads from the roster slot through the director's bindings to a world agent, whose
 * definition names the rig and the weapon. Bodies and equipment are built at first use and shared
 * by later actors with the same model name or weapon key. An actor that is unbound or has
 * unsuitable parts is skipped, while a broken link in that chain fails the whole call.
 */
#include "pc/morvek2/native/render/dravel/cast.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pc/morvek2/native/render/dravel/player.h"
#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native::render::dravel::cast {

namespace {

// The body layout the cast bodies are built for: the main game's fifteen
// parts on both sides.
constexpr size_t kBodyParts = 15;

}  // namespace

morvek_assets::Result<visuals::appearance::cast::Cast> prepare(const Session& session,
                                                               const settings::Graphics& graphics) {
    using visuals::appearance::Appearance;
    if (!session.director) return morvek_assets::Error{kMissingDirector};
    const auto& director = session.director->director;
    const auto& game = director.game;
    const auto& registry = session.assets.resources.registry;
    std::vector<Appearance> appearances;
    // The value is an index and not a pointer, since appearances may reallocate as it grows.
    std::map<std::string, size_t> bodies;  // body name → appearance
    std::map<int16_t, morvek_assets::weapon::Equipment> equipment;  // weapon key → equipment
    std::map<uint64_t, visuals::appearance::cast::Actor> actors;
    for (const size_t index : director.cast) {
        if (index == game.player) continue;
        // 2.2. The roster comes from a save state: a slot that is gone is
        // refused, not read.
        const morvek_core::actor::Actor* actor = game.roster.get(index);
        if (!actor) return morvek_assets::Error{kInvalidSlot};
        // Tested after the roster slot, so a missing slot is an error even for an actor without a
        // binding.
        if (index >= director.bindings.size() || !director.bindings[index]) continue;
        const size_t agent = *director.bindings[index];
        if (agent >= session.world.agents.size()) return morvek_assets::Error{kInvalidSlot};
        // The model comes from the bound agent, not from the cinematic actor, which contributes
        // only its part count and id.
        const int16_t model = session.world.agents[agent].actor.definition_kind();
        const auto* definition = registry.actor(model);
        if (!definition) return morvek_assets::Error{kMissingDefinition};
        const auto rig = session.assets.rigs.find(definition->model);
        if (rig == session.assets.rigs.end()) return morvek_assets::Error{kMissingDefinition};
        // The two tests differ: the actor must have exactly fifteen models, while the rig may have
        // more. An actor with 16 is skipped, a rig with 16 is accepted.
        if (actor->models.size() != kBodyParts || rig->second->parts.size() < kBodyParts) continue;
        auto body = bodies.find(definition->model);
        if (body == bodies.end()) {
            Appearance built = MORVEK_TRY(player::body(session, definition->model, graphics));
            appearances.push_back(std::move(built));
            // The body was just appended, so its index is the size less one: the first one built
            // gets 0.
            body = bodies.emplace(definition->model, appearances.size() - 1).first;
        }
        const int16_t key = definition->weapon();
        auto held = equipment.find(key);
        if (held == equipment.end())
            held = equipment.emplace(key, MORVEK_TRY(player::weapons(session, key))).first;
        // Records are keyed by actor id, so if an id occurs twice in the cast, the later entry
        // replaces the earlier. The equipment stays in its map for other actors with the same
        // weapon key.
        actors.insert_or_assign(uint64_t(actor->id), visuals::appearance::cast::Actor{held->second, body->second});
    }
    return visuals::appearance::cast::Cast::create(std::move(appearances), std::move(actors));
}

}  // namespace morvek_pc::morvek2::native::render::dravel::cast
