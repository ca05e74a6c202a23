// The second game's ambient calls: at regular or random moments short notes
// from tones 10 to 15 of program 0 of the stage's ambient bank, on four
// voices of their own (two primary, two secondary), on a tick clock of their
// own. The call order follows the console's random generator draw by draw.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "assets/fields.h"
#include "audio/voice.h"

namespace morvek_audio::morvek2 {

// What the second game asks for: the bank, its tick rate, the call interval
// (positive: every `interval` ticks; negative: at random; 0: silent) and the
// alternate set of secondary calls.
struct Settings {
    std::shared_ptr<const voice::Bank> bank;
    uint32_t tick_rate = 0;
    int16_t interval = 0;
    bool alternate = false;

    bool operator==(const Settings&) const = default;
    MORVEK_FIELDS(bank, tick_rate, interval, alternate)
};

struct Soundscape {
    std::shared_ptr<const voice::Bank> bank;
    uint32_t tick_rate = 0;
    int16_t interval = 0;
    bool alternate = false;
    // 0 and 1 primary calls, 2 and 3 secondary calls.
    std::array<std::optional<voice::Voice>, 4> voices;
    uint64_t primary_slot = 0;
    uint64_t secondary_slot = 0;
    uint32_t rate = 0;
    uint32_t accumulator = 0;
    uint32_t tick = 0;
    uint32_t last_primary = 0;
    uint32_t seed = 1;

    // At rest; the mixer runs the first update at once.
    static Soundscape make(Settings settings, uint32_t rate);
    // One soundscape tick.
    void update();

    MORVEK_FIELDS(bank, tick_rate, interval, alternate, voices, primary_slot, secondary_slot, rate, accumulator, tick,
                  last_primary, seed)

private:
    uint32_t draw();
    void call(size_t slot, uint16_t tone, uint8_t note, uint8_t velocity);
};

}  // namespace morvek_audio::morvek2
