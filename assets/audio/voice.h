// A character's voice: one program cut out of a sound bank, with the samples
// it uses, tagged with the game it came from.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/audio/bank.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::audio::voice {

// The game whose banks a voice set was taken from.
enum class Dialect : uint8_t { Dravel, Morvek2 };
MORVEK_ENUM_NAMES(Dialect, "Dravel", "Morvek2")

struct VoiceSet {
    // Holds exactly the extracted program, as program 0.
    std::shared_ptr<const bank::Bank> bank = std::make_shared<const bank::Bank>();
    Dialect dialect = Dialect::Dravel;

    static Result<VoiceSet> extract(const bank::Bank& source, size_t program, Dialect dialect);

    MORVEK_FIELDS(bank, dialect)
    // The bank compares by content.
    bool operator==(const VoiceSet& other) const;
};

}  // namespace morvek_assets::audio::voice
