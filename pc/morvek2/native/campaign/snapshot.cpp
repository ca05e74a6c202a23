/*
 * Takes a snapshot of the live playback for saving, and reloads a streamed clip from the disc for
 * scenes that need their sound again. A snapshot pairs one scene, gameplay or cutscene, with the
 * playback members that `restore_with` later puts back.
 */
#include "pc/morvek2/native/campaign/snapshot.h"

#include <string>
#include <utility>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/campaign/state.h"

namespace morvek_pc::morvek2::native::campaign {

morvek_assets::Result<std::shared_ptr<const morvek_assets::audio::stream::Clip>> reload_clip(
    const morvek_assets::morvek2::DiscInput& disc, const morvek_assets::audio::stream::Track& track) {
    // A load error returns here, so a successful result always holds a clip.
    morvek_assets::audio::stream::Clip clip = MORVEK_TRY(morvek_assets::audio::stream::Clip::load(disc.disc, track));
    return std::shared_ptr<const morvek_assets::audio::stream::Clip>(
        std::make_shared<const morvek_assets::audio::stream::Clip>(std::move(clip)));
}

// Content that is neither gameplay nor a cutscene is refused, so a snapshot always has a filled
// scene box, which the scene's writer dereferences without a check.
Result<state::Borrowed> Playback::snapshot() const {
    state::BorrowedScene scene;
    if (const auto* gameplay = std::get_if<content::Gameplay>(&content.value))
        scene.value = std::make_unique<native::state::Borrowed>(native::state::snapshot(gameplay->session));
    else if (const auto* story = std::get_if<content::Story>(&content.value))
        scene.value = std::make_unique<story::state::Borrowed>(story::state::snapshot(story->host));
    else
        return morvek_assets::fail("Start a mission or 3D cutscene before saving a state");
    // `first_game_stage` is derived from whether a source is present. On loading,
    // `State::validate` compares it with the source then in force, so a stage state is not
    // accepted by a normal campaign or the other way round.
    return state::Borrowed{.identity = std::string(state::kIdentity),
                           .run = run,
                           .scene = std::move(scene),
                           .action = action,
                           .loadout = loadout,
                           .previous_pad = previous_pad,
                           .origin = origin,
                           .death_hold = hold,
                           .keep_enemies_active = keep_enemies_active,
                           .circle_action = circle_action,
                           .bleeding = bleeding,
                           .first_game_stage = dravel.has_value(),
                           .water_depth = water_depth,
                           .randomizer = runtime.randomizer};
}

}  // namespace morvek_pc::morvek2::native::campaign
