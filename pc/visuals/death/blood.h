// The presented state of a replayed death's own blood: the effect table and
// the body as they stood after the replay's last update. Made once per
// update and never changed afterwards, it is shared by reference count
// between the death system, the interpolation snapshots and the frames.
//
// The merging functions give the renderers the game's effect lists with the
// replay's blood in place of the game's own blood on the dead player's body.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/effects/effects.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/terrain.h"
#include "pc/render_effects/combat/painter.h"

namespace morvek_core::actor {
struct Actor;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}

namespace morvek_pc::visuals::death::blood {

struct Presented {
    uint64_t coordinate = 0;  // scene coordinate of the replayed actor
    morvek_core::effects::Effects effects;
    bool resting = false;  // the body has come to rest
    morvek_core::math::vector::Vector3<int32_t> position{};

    MORVEK_FIELDS(coordinate, effects, resting, position)
    bool operator==(const Presented&) const = default;
};

using SharedPresented = std::shared_ptr<const Presented>;

// The replay seed: the game's seed word XOR the update number, through the
// SplitMix64 finaliser; the game's generator is not advanced.
uint64_t replay_mix(uint32_t seed, uint64_t update);

// A replayed death's own bleeding: a private effect table following the
// replayed body, whose gore stands on the private scene's coordinate 0 (the
// body's part 1). The game's table is never touched.
struct Blood {
    // Shared with the frames handed out; copied before a change while they
    // hold it.
    std::shared_ptr<Presented> presented = std::make_shared<Presented>();
    morvek_core::random::Random random;
    morvek_core::scene::Scene scene;
    morvek_core::terrain::Cursor cursor;

    MORVEK_FIELDS(presented, random, scene, cursor)
    bool operator==(const Blood& other) const {
        return *presented == *other.presented && random == other.random && scene == other.scene &&
               cursor == other.cursor;
    }
    // Read from save states: the update writes coordinate 0, so a scene
    // without it is "Invalid death replay blood".
    morvek_assets::Status validate() const;

    // The blood of the game's player, seeded from the game's seed word and
    // update number; the player needs a part 1.
    static morvek_assets::Result<Blood> create(const morvek_core::game::Game& game);
    // One update: `part` is the body's part 1 in the world, `emit` spawns
    // gore at it, `body` is the body's root transform. The effect table's
    // error is passed on.
    morvek_assets::Result<SharedPresented> tick(const morvek_core::game::Game& game,
                                                const morvek_core::math::Matrix& part, bool emit,
                                                const morvek_core::math::Matrix& body, bool resting);
};

// Combined slot indices: 0 to 199 the game's slots, 200 to 399 the
// presentation's slots 0 to 199.
inline constexpr size_t kWatched = morvek_core::effects::Effects::kLive;

// The frame's presentation; null without a frame or without blood in it.
const Presented* presented(const interpolation::Frame* frame);

// The game's billboards, without those on the presentation's coordinate
// when there is one, then the presentation's; pointers into both tables.
std::vector<const morvek_core::effects::Billboard*> billboards(const morvek_core::effects::Effects& effects,
                                                               const interpolation::Frame* frame);
// The same for the drawings.
std::vector<const morvek_core::effects::Drawing*> drawings(const morvek_core::effects::Effects& effects,
                                                           const interpolation::Frame* frame);
// One entry per combined slot, null for none: the game's first 200 slots
// (a slot on the presentation's coordinate reads as none), then, with a
// presentation, its first 200. A table shorter than that (a restored state
// is outside input) reads as none past its end, so indices keep their
// meaning.
std::vector<const morvek_core::effects::Effect*> slots(const morvek_core::effects::Effects& effects,
                                                       const interpolation::Frame* frame);
// The game's sound requests, without those made by a slot on the
// presentation's coordinate, then the presentation's.
std::vector<const morvek_core::effects::Sound*> sounds(const morvek_core::effects::Effects& effects,
                                                       const interpolation::Frame* frame);
// The scene coordinate a combined slot follows: the game's link below 200;
// from 200 the presentation's coordinate when its slot is linked.
std::optional<uint64_t> gore_source(const morvek_core::effects::Effects& effects, const interpolation::Frame* frame,
                                    size_t index);
// The blood the combat effects draw: the merged slots and billboards.
render_effects::combat::ShownBlood shown(const morvek_core::effects::Effects& effects,
                                         const interpolation::Frame* frame);
// The frame's presentation when it belongs to the actor (its part 1).
const Presented* for_actor(const interpolation::Frame* frame, const morvek_core::actor::Actor& actor);

}  // namespace morvek_pc::visuals::death::blood
