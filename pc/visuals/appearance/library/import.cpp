/*
 * Turns one library body into an actor kind inside the assets of a running mission. import_actor
 * looks the body up, asks actor_behavior whose character row, clips, behaviour value and voice it
 * acts with, and joins that row and those clips to the body's own parts and image. The result goes
 * into the caller's cache, so asking again for the same body returns the same actor and does not
 * grow the mission's assets.
 */
#include "pc/visuals/appearance/library/import.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/library.h"

namespace morvek_pc::visuals::appearance::library::import {

namespace {

// The animal rows of the main game's character table: model-number bits 4
// to 7 of 0xA, with a positive fourth value.
bool animal(const Body& body) {
    // Model number 0x00A3 passes, while 0x0A30 has 3 in these bits and does not.
    return body.character && ((uint16_t(body.character->kind) >> 4) & 0xF) == 0xA && body.character->parameters[2] > 0;
}

}  // namespace

morvek_assets::Result<const Body*> actor_behavior(const Library& library, const Body& body) {
    if (body.character) return &body;
    // The nearest in part count, then the smaller fourth value, then the
    // first in library order.
    const Body* best = nullptr;
    size_t best_distance = std::numeric_limits<size_t>::max();
    for (const Body& candidate : library.bodies) {
        if (!animal(candidate)) continue;
        // The sizes are unsigned, so the smaller is taken from the larger: 12 parts against 15
        // give 3, not a wrapped value.
        const size_t a = candidate.parts.size(), b = body.parts.size();
        const size_t distance = a > b ? a - b : b - a;
        if (best && (distance > best_distance ||
                     (distance == best_distance && candidate.character->parameters[2] >= best->character->parameters[2])))
            continue;
        best = &candidate;
        best_distance = distance;
    }
    if (!best) return morvek_assets::fail("No animal behavior is available for this resource-only model");
    return best;
}

morvek_assets::Result<Imported> import_actor(morvek_core::game::Game& game, const Library& library,
                                             std::string_view key, std::map<std::string, Imported>& cache) {
    const Body* body = library.get(key);
    if (!body) return morvek_assets::fail("Unknown actor model");
    // Looked up by the body's own key, not the one passed in, because the index lets several keys
    // lead to one body.
    if (const auto cached = cache.find(body->key); cached != cache.end()) return cached->second;
    const Body& behavior = *MORVEK_TRY(actor_behavior(library, *body));
    morvek_assets::executable::Character definition = *behavior.character;
    // Works on the copied row, so the library keeps its numbers; a 0 or a negative value becomes 1
    // here.
    for (size_t value = 1; value <= 3; ++value)
        definition.parameters[value] = std::max<int16_t>(definition.parameters[value], 1);
    const bool has_idle = std::any_of(definition.motions.begin(), definition.motions.end(),
                                      [](const auto& r) { return r.action == 0; });
    // body.idle is a position in the clip list, while a registration wants the clip's number,
    // hence the id read through the list.
    if (!has_idle && behavior.idle && *behavior.idle < behavior.motions->size())
        definition.motions.push_back({.action = 0, .clip = (*behavior.motions)[*behavior.idle].id});
    auto& assets = game.assets;
    const morvek_assets::stage::imports::Actor actor =
        MORVEK_TRY(assets.import_actor(std::move(definition), body->parts, *behavior.motions, body->vram));
    // The map is shared with rewind frames: copied before the change.
    if (body->is_morvek2()) {
        auto models = std::make_shared<morvek_assets::stage::ImportedModels>(*assets.imported_models);
        if (const auto model = models->find(actor.model); model != models->end()) model->second.name = body->model_path;
        assets.imported_models = std::move(models);
    }
    Imported out{.actor = actor, .voice_bank = std::nullopt, .think = behavior.think};
    if (behavior.voice_source) {
        // Taken before the push, so it names the place the voice is about to fill: with two voices
        // already there, the first number plus 2.
        out.voice_bank = int16_t(morvek_assets::stage::imports::kFirstImportedVoice + assets.imported_voices.size());
        assets.imported_voices.push_back(*behavior.voice_source);
    }
    cache[body->key] = out;
    return out;
}

}  // namespace morvek_pc::visuals::appearance::library::import
