// Where the hosted second game's playback comes from: the quick launcher's
// choices and the main game's launch options, read once when the mode is
// entered. Nothing is changed when an entry is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "assets/game/stage.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "assets/script/language.h"
#include "pc/morvek2/menu.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/session/options.h"
#include "pc/window/morvek2/native.h"

namespace morvek_pc::window::morvek2::native {

inline constexpr const char* kNoJapaneseDisc = "Connect a Japanese Morvek 2 disc first";
inline constexpr const char* kUnknownDravelMission = "Unknown Dravel mission";
inline constexpr const char* kDravelLayout = "Select a Dravel layout from 1 to 3";
inline constexpr const char* kNoJapaneseLayout = "Select a Japanese mission layout";

// What an entry reads of the application.
struct Launch {
    const ::morvek_pc::morvek2::menu::Menu& launcher;
    const session::Options& options;
    const std::vector<morvek_assets::game::Stage>& stages;  // the main game's, in table order
    uint32_t seed = 0;                                      // the starting seed
    std::filesystem::path main_disc;                        // the main game's disc
};

// How the discs are opened and verified; `product` is the program's.
struct Openers {
    std::function<morvek_assets::Result<morvek_assets::morvek2::DiscInput>(const std::filesystem::path&)> second_game;
    std::function<morvek_assets::Result<m2::dravel::Source>(const std::filesystem::path& disc, uint64_t stage,
                                                            uint16_t character, uint64_t layout,
                                                            morvek_assets::script::Language language)>
        stage;

    static Openers product();
};

// The playback an entry starts: a main-game stage under the second game's
// rules, or the launcher's second-game disc at its title or at the
// selected mission layout, with the selected campaign's progress file.
morvek_assets::Result<m2::campaign::Playback> playback_for(NativeEntry entry, const Launch& launch,
                                                           const Openers& open);

}  // namespace morvek_pc::window::morvek2::native
