// Which main-game voice a second-game character borrows, from its model
// name alone, and where the main game keeps that voice.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_pc::morvek2::voices {

// The donor kinds: the two heroes, and the character whose voice serves
// every other known second-game character.
inline constexpr int16_t kFirstHero = 0;
inline constexpr int16_t kSecondHero = 1;
inline constexpr int16_t kSpeaker = 34;
// A hero's voice: the hero's own bank of stage 0.
inline constexpr uint64_t kHeroSlot = 5;
// The stage's own cast follows the shared slots.
inline constexpr uint64_t kCastSlot = 6;

// One voice of the main game.
struct VoiceDonor {
    uint64_t stage = 0;   // the sound stage whose bank holds it
    uint64_t slot = 0;    // the voice slot in that bank
    int16_t variant = 0;  // the hero's kind for a hero, else 0

    MORVEK_FIELDS(stage, slot, variant)
    bool operator==(const VoiceDonor&) const = default;
};

// The donor kind of a model name: exact and case-sensitive; none for a
// name the table lacks.
std::optional<int16_t> donor_kind(std::string_view name);

// The donor's voice; none for a name without a donor kind. A hero's needs
// no table; any other is the first stage that casts the kind.
morvek_assets::Result<std::optional<VoiceDonor>> donor(const morvek_assets::executable::Executable& main,
                                                       std::string_view name);

}  // namespace morvek_pc::morvek2::voices
