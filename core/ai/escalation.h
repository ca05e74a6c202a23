// Escalation of encounters ("damage_escalation" in settings.json): a guard
// who finds the player again hits harder. The reader keeps the values as
// given; they are clamped when applied to a game.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::roster {
struct Roster;
}
namespace morvek_core::ai {
struct Intelligence;
}

namespace morvek_core::ai::escalation {

// No bonus exceeds this, whatever the settings say.
inline constexpr uint16_t kMaxBonus = 400;
inline constexpr uint16_t kMaxIncrement = 100;

// Active when both values are above 0.
struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    uint16_t increment = 0;  // extra damage per encounter after the first, percent
    uint16_t maximum = 100;  // the largest extra damage, percent

    MORVEK_FIELDS(increment, maximum)
    bool operator==(const Settings&) const = default;

    // Lowers increment to 100 and maximum to 400.
    void validate();
    bool active() const { return increment > 0 && maximum > 0; }
};

// One guard's count of findings. The default is a new actor's record, and
// resetting it means returning to exactly that.
struct Encounters {
    uint16_t detections = 0;  // stays at 65535, never wraps
    bool ready = true;        // the next finding counts

    void reset() { *this = Encounters{}; }
    // One more finding of the player: the count saturates, and the next
    // finding waits until the alert is over.
    void count();

    // The extra damage in percent: nothing for the first finding, then the
    // increment per finding, capped by the maximum and by 400.
    uint16_t bonus(const Settings& settings) const;
    // A blow's amount raised by this guard's bonus.
    int16_t damage(int16_t amount, const Settings& settings) const;
    // The same for `count` encounters at `step` percent each, up to
    // `maximum` percent.
    static int16_t damage(uint16_t count, int16_t amount, uint16_t step, uint16_t maximum);

    MORVEK_FIELDS(detections, ready)
    bool operator==(const Encounters&) const = default;
};

// A positive damage raised by the bonus (at most 400 percent), rounded down
// and kept within 16 bits; 0 or less unchanged.
int16_t scale_damage(int16_t damage, uint16_t bonus);

// New settings for a running game: when escalation turns on or off every
// occupied slot's count starts afresh; the values are stored clamped.
void apply(Intelligence& intelligence, roster::Roster& roster, Settings settings);

}  // namespace morvek_core::ai::escalation
