/*
 * Runs the private bleeding of a replayed death and lays it over the game's effect lists for
 * drawing and sound. Blood::create takes the coordinate, the random seed and the terrain cursor
 * from the game, and each Blood::tick moves the private effect table on by one update and returns
 * it as a shared snapshot. The snapshot reaches the list functions inside a frame: they leave out
 * the game's records tied to its coordinate, then append its own. They return raw pointers, valid
 * only while the game's table and the frame's snapshot stay alive and unchanged.
 */
#include "pc/visuals/death/blood.h"

#include <algorithm>

#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::visuals::death::blood {

namespace {

using morvek_core::effects::Effects;

// A record attached to the presented coordinate, which the replay's own
// blood replaces.
bool replaced(const std::optional<size_t>& link, const Presented* shown) {
    // A record without a link is never replaced, nor is any record when there is no presentation.
    return shown != nullptr && link.has_value() && uint64_t(*link) == shown->coordinate;
}

// The member pointer lets one body serve both billboards and drawings. Order is kept within each
// table, the game's first: five game records, two of them on the shown coordinate, and three
// private ones give six pointers.
template <typename Record>
std::vector<const Record*> merged(const std::vector<Record>& game, const Presented* shown,
                                  const std::vector<Record> Effects::*list) {
    std::vector<const Record*> out;
    out.reserve(game.size() + (shown != nullptr ? (shown->effects.*list).size() : 0));
    for (const Record& record : game) {
        if (!replaced(record.link, shown)) out.push_back(&record);
    }
    if (shown != nullptr) {
        for (const Record& record : shown->effects.*list) out.push_back(&record);
    }
    return out;
}

}  // namespace

const Presented* presented(const interpolation::Frame* frame) {
    if (frame == nullptr || !frame->presented.has_value()) return nullptr;
    // The plain pointer does not extend the snapshot's life; the frame must outlive its use.
    return frame->presented->get();
}

std::vector<const morvek_core::effects::Billboard*> billboards(const Effects& effects,
                                                               const interpolation::Frame* frame) {
    return merged(effects.billboards, presented(frame), &Effects::billboards);
}

std::vector<const morvek_core::effects::Drawing*> drawings(const Effects& effects, const interpolation::Frame* frame) {
    return merged(effects.drawings, presented(frame), &Effects::drawings);
}

std::vector<const morvek_core::effects::Effect*> slots(const Effects& effects, const interpolation::Frame* frame) {
    const Presented* shown = presented(frame);
    std::vector<const morvek_core::effects::Effect*> out;
    out.reserve(shown != nullptr ? 2 * kWatched : kWatched);
    for (size_t i = 0; i < kWatched; ++i) {
        const bool held = i < effects.slots.size() && effects.slots[i].has_value();
        // Links run parallel to the slots but may be fewer; a slot past their end counts as not
        // hidden. A hidden slot becomes null instead of being dropped, so the presentation's slot
        // 3 is found at 203.
        const bool hidden = i < effects.links.size() && replaced(effects.links[i], shown);
        out.push_back(held && !hidden ? &*effects.slots[i] : nullptr);
    }
    if (shown != nullptr) {
        const auto& own = shown->effects.slots;
        for (size_t i = 0; i < kWatched; ++i) out.push_back(i < own.size() && own[i].has_value() ? &*own[i] : nullptr);
    }
    return out;
}

std::vector<const morvek_core::effects::Sound*> sounds(const Effects& effects, const interpolation::Frame* frame) {
    const Presented* shown = presented(frame);
    std::vector<const morvek_core::effects::Sound*> out;
    out.reserve(effects.sounds.size() + (shown != nullptr ? shown->effects.sounds.size() : 0));
    for (size_t i = 0; i < effects.sounds.size(); ++i) {
        // A sound has no link of its own: the owner list pairs a sound's index with a scene
        // coordinate. A sound with no entry there is kept.
        const bool hidden =
            shown != nullptr && std::any_of(effects.sound_owners.begin(), effects.sound_owners.end(),
                                            [&](const morvek_core::effects::SoundOwner& owner) {
                                                return owner.first == i && uint64_t(owner.second) == shown->coordinate;
                                            });
        if (!hidden) out.push_back(&effects.sounds[i]);
    }
    if (shown != nullptr)
        for (const auto& sound : shown->effects.sounds) out.push_back(&sound);
    return out;
}

std::optional<uint64_t> gore_source(const Effects& effects, const interpolation::Frame* frame, size_t index) {
    if (index < kWatched) {
        if (index < effects.links.size() && effects.links[index]) return uint64_t(*effects.links[index]);
        return std::nullopt;
    }
    const Presented* shown = presented(frame);
    const size_t own = index - kWatched;
    // Index 205 tests private link 5. The answer is the presentation's coordinate and not the
    // link's value, since private links count in the private scene, where the part has coordinate
    // 0.
    if (shown != nullptr && own < kWatched && own < shown->effects.links.size() && shown->effects.links[own])
        return shown->coordinate;
    return std::nullopt;
}

render_effects::combat::ShownBlood shown(const Effects& effects, const interpolation::Frame* frame) {
    return {slots(effects, frame), billboards(effects, frame)};
}

const Presented* for_actor(const interpolation::Frame* frame, const morvek_core::actor::Actor& actor) {
    const Presented* shown = presented(frame);
    if (shown == nullptr || actor.models.size() < 2 || uint64_t(actor.models[1]) != shown->coordinate) return nullptr;
    return shown;
}

uint64_t replay_mix(uint32_t seed, uint64_t update) {
    // Unsigned arithmetic wraps, so equal inputs give equal results on every platform. A seed
    // equal to the update number gives 0.
    uint64_t h = uint64_t(seed) ^ update;
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return h;
}

morvek_assets::Status Blood::validate() const {
    // Both tick and the comparison dereference the presentation, so a null one is refused here as
    // well.
    if (!presented || scene.models.empty()) return morvek_assets::fail("Invalid death replay blood");
    return {};
}

morvek_assets::Result<Blood> Blood::create(const morvek_core::game::Game& game) {
    const morvek_core::actor::Actor& player = game.player_actor();
    if (player.models.size() < 2) return morvek_assets::fail("The player has no part to bleed from");
    Blood b;
    // This is the index in the game's scene, the one the list functions compare links with.
    b.presented->coordinate = uint64_t(player.models[1]);
    b.presented->resting = false;
    b.presented->position = player.position;
    // Keeps the low 32 bits of the mix.
    b.random = morvek_core::random::Random(uint32_t(replay_mix(game.random.seed, game.tick)));
    b.cursor = morvek_core::terrain::Cursor(game.assets.terrain);
    return b;
}

morvek_assets::Result<SharedPresented> Blood::tick(const morvek_core::game::Game& game,
                                                   const morvek_core::math::Matrix& part, bool emit,
                                                   const morvek_core::math::Matrix& body, bool resting) {
    if (scene.models.empty()) return morvek_assets::fail("Invalid death replay blood");
    // Frames handed out keep what they showed.
    if (presented.use_count() > 1) presented = std::make_shared<Presented>(*presented);
    // Bound only after the copy above, so that the changes below land in the table no frame holds.
    Presented& p = *presented;
    p.resting = resting;
    p.position = body.translation;
    p.effects.begin_tick();
    // The part must be placed before the gore and the advance, which both work on this scene.
    scene.models[0].set_local(part);
    scene.models[0].flags = 0;
    if (emit) MORVEK_TRY(p.effects.gore(0, {0, -200, -240}, {0, 0, -100}, int32_t(game.clock), random, scene));
    // As the game advances its own table.
    const morvek_core::effects::View eye{game.camera.view, game.camera.position};
    const morvek_core::effects::AdvanceContext around{game.assets.terrain, cursor, uint32_t(game.clock),
                                                      game.player_actor().position, game.camera.reference};
    // Clock, camera and terrain are the game's, while the generator and cursor are the private
    // ones.
    MORVEK_TRY(p.effects.advance(random, eye, scene, around, true));
    scene.finish_tick();
    return SharedPresented(presented);
}

}  // namespace morvek_pc::visuals::death::blood
