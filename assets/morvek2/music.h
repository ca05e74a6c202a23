// The second game's music as the main window plays it: the soundscape of
// random ambient calls over its own bank.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/audio/bank.h"
#include "assets/fields.h"

namespace morvek_assets::morvek2::music {

struct Ambience {
    std::shared_ptr<const audio::bank::Bank> bank = std::make_shared<const audio::bank::Bank>();
    uint32_t rate = 0;      // ticks per second
    int16_t interval = 0;   // positive: every `interval` ticks; negative: at random; 0: silent
    bool alternate = false; // the alternate set of secondary calls

    MORVEK_FIELDS(bank, rate, interval, alternate)
    // The bank compares by content.
    bool operator==(const Ambience& other) const {
        const bool same_bank = bank == other.bank || (bank && other.bank && *bank == *other.bank);
        return same_bank && rate == other.rate && interval == other.interval && alternate == other.alternate;
    }
};

}  // namespace morvek_assets::morvek2::music
