#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;

Result<Playback> Playback::create(DiscInput, bool, size_t, uint8_t, uint32_t, std::optional<Loadout>,
                                  std::optional<native::save::SaveFile>) {
    return fail("The native campaign is not available in this build");
}

Result<Playback> Playback::title(DiscInput disc, uint8_t difficulty, uint32_t seed,
                                 std::optional<native::save::SaveFile> save) {
    Playback playback = MORVEK_TRY(create(std::move(disc), false, 0, difficulty, seed, std::nullopt, std::move(save)));
    MORVEK_TRY(playback.show_title());
    return playback;
}

Result<Playback> Playback::menu(DiscInput disc, uint8_t difficulty, uint32_t seed,
                                std::optional<native::save::SaveFile> save) {
    Playback playback = MORVEK_TRY(create(std::move(disc), false, 0, difficulty, seed, std::nullopt, std::move(save)));
    MORVEK_TRY(playback.select_mission());
    return playback;
}

Result<Playback> Playback::load(DiscInput disc, size_t sequence, uint8_t difficulty, uint32_t seed,
                                std::optional<Loadout> loadout, std::optional<native::save::SaveFile> save) {
    Playback playback =
        MORVEK_TRY(create(std::move(disc), true, sequence, difficulty, seed, std::move(loadout), std::move(save)));
    MORVEK_TRY(playback.load_current());
    return playback;
}

Status Playback::show_title() { return fail("The title is not available in this build"); }
Status Playback::select_mission() { return fail("The mission selection is not available in this build"); }
Status Playback::select_campaign(campaign_saves::Catalog&, uint64_t) {
    return fail("Campaign slots are not available in this build");
}
Status Playback::load_current() { return fail("Campaign sequences are not available in this build"); }

}  // namespace morvek_pc::morvek2::native::campaign
