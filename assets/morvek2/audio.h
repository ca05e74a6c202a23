// The second game's sound banks: a hero's stage bank on one map with the
// map's ambience interval, the front end's menu bank, and each actor kind's
// voice, cut out of the stage bank that casts it. Banks are VAB files of the
// volume's sound folders; the interval table and the executable's own bank
// letters lie in GAME.EXE.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "assets/audio/bank.h"
#include "assets/audio/voice.h"
#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}
namespace morvek_assets::morvek2::registry {
struct Registry;
}

namespace morvek_assets::morvek2::audio {

using morvek_assets::audio::bank::Bank;
using morvek_assets::audio::voice::VoiceSet;

inline constexpr uint32_t kHeroes = 3;
inline constexpr uint32_t kMaps = 24;

inline constexpr std::string_view kStageFolder = "o:\\cdimage\\game\\sound";
inline constexpr std::string_view kMenuFolder = "o:\\cdimage\\menu\\sound";
inline constexpr std::string_view kMenuBank = "menu.vab";

// The bank letters of heroes 0 to 2 in the Japanese GAME.EXE.
inline constexpr uint32_t kBankLetters = 0x8008E4D0;

// The programs that voice a kind: a hero's own in its map-0 bank, a cast
// kind's at this base plus its place in the cast list.
inline constexpr size_t kHeroVoiceProgram = 4;
inline constexpr size_t kCastVoiceProgram = 5;

// "X_E_05.vab" for letter X and map 5.
std::string bank_name(char letter, uint32_t map);

// The map's ambience interval at the edition's table (map below 24).
Result<int16_t> interval_at(const executable::Executable& exe, edition::Edition edition, uint32_t map);

struct Audio {
    Bank bank;
    int16_t interval = 0;

    MORVEK_FIELDS(bank, interval)
    bool operator==(const Audio&) const = default;

    // The Japanese edition only, hero below 3 and map below 24, else "Native
    // Morvek 2 audio requires a Japanese campaign cast"; the hero's letter
    // is the executable's, used as read.
    static Result<Audio> load(const DiscInput& input, uint32_t hero, uint32_t map);
};

// A hero's stage bank named with the built-in initial, on either edition.
Result<Bank> sound_bank(const DiscInput& input, uint32_t hero, uint32_t map);
Result<Bank> menu(const DiscInput& input);
// Either edition; the map is checked before the disc is read.
Result<int16_t> interval(const DiscInput& input, uint32_t map);

using Voices = std::map<int16_t, std::shared_ptr<const VoiceSet>>;

// The voices of the registry's actors whose kind is wanted, each bank read
// once, in ascending (hero, map). A hero kind (0 to 2) speaks program 4 of
// its map-0 bank; another kind the program 5 + its place in the first cast
// list holding it (maps upward, heroes 0 to 2); a kind in no list, or a
// negative one, has no voice. A later actor of one kind replaces an earlier.
Result<Voices> voices_for(const DiscInput& input, const registry::Registry& registry, std::span<const int16_t> kinds);
// Every registry kind.
Result<Voices> voices(const DiscInput& input, const registry::Registry& registry);

}  // namespace morvek_assets::morvek2::audio
