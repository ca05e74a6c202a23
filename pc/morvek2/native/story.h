// One 3-D cutscene of the second game played natively: the scene's story
// resources, its stage, the tables its playback reads and the host-side
// records that drawing needs.
//
// Not built yet: the playback of the scene and the cutscene's player body
// override are not members yet, and no actor is posed, so `matrices` gives
// nothing for every actor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "assets/morvek2/effects.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/story/resources.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "core/morvek2/world/assets.h"
#include "pc/morvek2/native/contact.h"
#include "pc/visuals/interpolation.h"

namespace morvek_pc::morvek2::native::story {

struct Story {
    size_t sequence = 0;  // the campaign sequence whose scene this is
    uint16_t event = 0;   // the scene's story resources
    morvek_assets::morvek2::story::resources::Resources resources;
    morvek_assets::morvek2::level::Level stage;
    morvek_assets::morvek2::effects::Sprites sprites;
    morvek_assets::morvek2::effects::Rules rules;
    morvek_core::math::Math math;
    morvek_core::morvek2::world::assets::SplineBasis basis{};
    std::optional<visuals::interpolation::History> interpolation;
    contact::History contacts;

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
    // joint order; none for an actor that is not posed.
    morvek_assets::Result<std::optional<std::vector<morvek_core::math::Matrix>>> matrices(size_t actor) const;
};

}  // namespace morvek_pc::morvek2::native::story
