// What the audio front reads of the campaign, one accessor each.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/stage/imports.h"
#include "pc/morvek2/music.h"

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
// The retail tile mission being played; none until those missions run.
std::optional<uint32_t> tile_mission(const Campaign& campaign);
// The music number the running tile mission plays now; none until those
// missions run.
std::optional<uint8_t> tile_mission_track(const Campaign& campaign);
// The second-game disc's music; none without a sandbox.
std::optional<morvek2::Music> second_game_music(const Campaign& campaign);

}  // namespace morvek_pc::campaign
