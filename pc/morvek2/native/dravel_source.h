// A stage of the main game played on the second game's engine: the opened
// main-game disc with the chosen stage, and the native session built for it
// with its cinematic director, cinematic audio and the imported guards'
// voices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "assets/audio/bank.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "assets/script/language.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native {

// The area bank's own programs an imported stage keeps; the guards' voices
// follow them, in the order of the assets' cast.
inline constexpr size_t kDravelAreaPrograms = 5;
// The second-game area whose sounds an imported stage plays.
inline constexpr uint32_t kDravelSoundArea = 8;

// The stage's sound bank: the second game's sounds of area 8 for `hero`
// (its first five programs), then the voice program of every kind of the
// converted cast, in cast order; "Missing imported guard voice 0x…" (the
// kind's 16 bits in lower-case hex) for a kind without a voice.
Result<Bank> dravel_bank(const DiscInput& disc, const morvek_core::morvek2::world::assets::Assets& assets,
                         size_t hero);

}  // namespace morvek_pc::morvek2::native

namespace morvek_pc::morvek2::native::dravel {

struct Source {
    morvek_assets::game::GameAssets assets;  // opened and verified
    std::filesystem::path path;              // of the disc image, for the streamed music
    bool flag = false;                       // the mission loader's outfit; clear on open
    uint64_t stage = 0;                      // main-game stage number
    uint64_t layout = 0;                     // 0 any, else the layout index + 1 (1 to 3)
    uint16_t character = 0;                  // the main-game hero
    morvek_assets::script::Language language = morvek_assets::script::Language::English;

    // Opens and verifies the main-game disc image at `path`.
    static Result<Source> open(const std::filesystem::path& path, uint64_t stage, uint16_t character,
                               uint64_t layout, morvek_assets::script::Language language);

    // The native session on this stage for `start`, the stage converted with
    // `alternate` and its water `water_depth` units deep; nothing of a
    // failed build is kept.
    Result<Session> session(const DiscInput& disc, const morvek_core::morvek2::world::Start& start, bool alternate,
                            uint16_t water_depth) const;
};

}  // namespace morvek_pc::morvek2::native::dravel
