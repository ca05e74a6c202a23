// One 3-D cutscene of the second game played natively: the scene's story
// resources, its stage, the tables its playback reads and the host-side
// records that drawing needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/story/resources.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "core/morvek2/story/playback.h"
#include "core/morvek2/world/assets.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/models.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::morvek2::native::story {

struct Story {
    size_t sequence = 0;  // the campaign sequence whose scene this is
    uint16_t event = 0;   // the scene's story resources
    morvek_assets::morvek2::story::resources::Resources resources;
    morvek_assets::morvek2::level::Level stage;
    morvek_core::morvek2::story::playback::Playback playback;
    morvek_assets::morvek2::effects::Sprites sprites;
    morvek_assets::morvek2::effects::Rules rules;
    morvek_core::math::Math math;
    morvek_core::morvek2::world::assets::SplineBasis basis{};
    std::optional<visuals::interpolation::History> interpolation;
    models::story::Override player_model;
    contact::History contacts;

    // The scene of `event` for the campaign sequence `sequence`: its
    // resources, its stage, a new playback from `seed`, then the effect
    // sprites and rules, the math tables and the spline basis; the first
    // failing loader's message.
    static morvek_assets::Result<Story> load(const morvek_assets::morvek2::DiscInput& source, size_t sequence,
                                             uint16_t event, uint32_t seed);

    // The host's playback side: per story model, how many times its image
    // changed since the scene was loaded (not saved: the story state carries
    // the images themselves).
    std::map<int16_t, uint64_t> revisions;

    // One update of the cutscene: its playback, its contacts (only the
    // surface decals when `effects` is clear), the face textures it
    // changed and, when kept, the interpolation history.
    morvek_assets::Status step(bool effects);
    // Switches the interpolation history on (seeded with the current pose
    // when absent) or off.
    morvek_assets::Status interpolate(bool wanted);
    // Every story model's image, by ascending model id.
    std::map<int16_t, const morvek_assets::texture::Vram*> textures() const;

    // The part matrices of the actor at `actor` as its motion poses it, in
    // joint order under an identity root; none when its model is not
    // loaded, "Missing Morvek 2 story actor" for an index past the actors
    // or their motions.
    morvek_assets::Result<std::optional<std::vector<morvek_core::math::Matrix>>> matrices(size_t actor) const;
};

}  // namespace morvek_pc::morvek2::native::story
