// The campaign panels' pieces: the sources the connected discs offer, and
// the controls that edit a position and a facing in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/result.h"
#include "pc/level_editor/campaign.h"
#include "pc/level_editor/campaign/cache.h"

struct ImGuiContext;

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::level_editor::campaign::ui {

using Entry = std::pair<Source, std::string>;

// The first game's 33 stage layouts, then every connected second-game disc's
// layouts, the European discs first; the first failure fails the list.
morvek_assets::Result<std::vector<Entry>> campaign_sources(const morvek_assets::game::GameAssets& game);
morvek_assets::Result<std::vector<Entry>> campaign_sources(const morvek_assets::game::GameAssets& game,
                                                           const Morvek2Profile& profile);

// X, Y and Z within the campaign's coordinate range, typed values too.
void coordinates(ImGuiContext& context, std::string_view id, Point& position);
// 0 to 4095; whether the value changed this frame.
bool facing(ImGuiContext& context, int16_t& value);

}  // namespace morvek_pc::level_editor::campaign::ui
