// The main game's text screens: results, mission failed, campaign complete,
// pause and a stopped game, on a dark backdrop in the game's own font or as
// program-font texts; while a mission plays, the regular presented frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/fonts/text.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_effects/hud_layout.h"

namespace morvek_pc::campaign {
struct Campaign;
}

namespace morvek_pc::ui {

// Adds the screen the state shows to `out`, first match: the stopped screen
// (`stop` is the message that stopped the game), the pause screen, the
// results, failed and complete screens, else the backdrop alone. The lines
// are drawn in the game's font, or with `texts` appended to it and the
// backdrop drawn alone. While the mission plays unpaused and unstopped,
// `out` becomes the presented frame of the campaign's game instead, its
// HUD placed by `hud_layout`.
void build(render_effects::Geometry& out, const campaign::Campaign& campaign, bool paused, bool circle_confirm,
           std::optional<std::string_view> stop, std::vector<fonts::Text>* texts,
           const render_effects::HudLayout& hud_layout = {});

// Minutes, a colon and two-digit seconds of a duration in updates.
std::string time(int32_t updates);

}  // namespace morvek_pc::ui
