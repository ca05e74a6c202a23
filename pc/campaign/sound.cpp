/*
 * Answers the audio side's questions about a campaign by plain reads that change nothing;
 * tile_mission decides whether a tile mission counts, and tile_mission_track builds on it.
 */
#include "pc/campaign/sound.h"

#include "pc/campaign/campaign.h"

namespace morvek_pc::campaign {

uint16_t screen_number(const Campaign& campaign) { return uint16_t(campaign.screen.index()); }

uint8_t sound_stage(const Campaign& campaign) {
    return campaign.options.language ? uint8_t(*campaign.options.language) : 0;
}

uint32_t stage_number(const Campaign& campaign) { return uint32_t(campaign.game.assets.stage.index); }

uint16_t variant_flag(const Campaign& campaign) { return uint16_t(campaign.options.character); }

const std::vector<morvek_assets::stage::imports::Voice>& voice_imports(const Campaign& campaign) {
    // A reference into the campaign, so it must not outlive it.
    return campaign.game.assets.imported_voices;
}

std::optional<uint32_t> tile_mission(const Campaign& campaign) {
    const auto& setup = campaign.game.assets.trial_setup;
    // A theme past the 12-entry table counts as no tile mission: 11 passes, 12 gives none.
    if (!campaign.game.trial || !setup || setup->mission.theme >= kTileMissionTracks.size()) return std::nullopt;
    return uint32_t(setup->mission.theme);
}

std::optional<uint8_t> tile_mission_track(const Campaign& campaign) {
    const std::optional<uint32_t> theme = tile_mission(campaign);
    if (!theme) return std::nullopt;
    // Needs no range check, as tile_mission has made it; theme 4 gives track 9.
    return kTileMissionTracks[*theme];
}

std::optional<morvek2::Music> second_game_music(const Campaign& campaign) {
    if (!campaign.sandbox) return std::nullopt;
    return campaign.sandbox->music;
}

}  // namespace morvek_pc::campaign
