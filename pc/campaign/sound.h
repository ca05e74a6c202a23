// What the audio front reads of the campaign, one accessor each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/stage/imports.h"
#include "pc/music/morvek2.h"

namespace morvek_pc::campaign {

struct Campaign;

// The index of the screen's kind: 0 the front end ... 4 playing, 5 the
// death hold ... 8 complete.
uint16_t screen_number(const Campaign& campaign);
// The language's number; none counts as 0.
uint8_t sound_stage(const Campaign& campaign);
// The mission's stage, and its variant flag (the hero).
uint32_t stage_number(const Campaign& campaign);
uint16_t variant_flag(const Campaign& campaign);
// The cast's borrowed voices, in list order.
const std::vector<morvek_assets::stage::imports::Voice>& voice_imports(const Campaign& campaign);
// The music number of each tile-mission theme.
inline constexpr std::array<uint8_t, 12> kTileMissionTracks = {8, 0, 1, 2, 9, 10, 3, 4, 5, 6, 7, 18};
// The running tile mission's theme (its sound bank); none outside a tile
// mission.
std::optional<uint32_t> tile_mission(const Campaign& campaign);
// The music number of the running tile mission's theme; none outside one.
std::optional<uint8_t> tile_mission_track(const Campaign& campaign);
// The second-game disc's music; none without a sandbox.
std::optional<morvek2::Music> second_game_music(const Campaign& campaign);

}  // namespace morvek_pc::campaign
