// The sky clock: the time of day the game's updates have reached, blended
// between the last two for each drawn frame, and its binary record.
#include <algorithm>
#include <cmath>

#include "assets/codec.h"
#include "pc/visuals/sky.h"
#include "core/clock.h"

namespace morvek_pc::visuals::sky {

namespace {

constexpr double kClockDay = 1440;  // minutes
constexpr uint16_t kClockFastest = 120;  // minutes per second of play

double start_minute(const settings::sky::Sky& sky) { return double(sky.time % 1440); }

// Minutes into 0 up to below a day.
double wrap_day(double minutes) {
    const double m = std::fmod(minutes, kClockDay);
    return m < 0 ? m + kClockDay : m;
}

}  // namespace

void Clock::tick(uint64_t update, const settings::sky::Sky& sky) {
    if (!sky.enabled) {
        *this = Clock{};
        return;
    }
    // A restored clock that holds a non-finite minute would stay broken for
    // the rest of the session; it counts as cleared and restarts.
    const bool finite = std::isfinite(minutes) && std::isfinite(previous);
    if (!last_tick || !finite || update < *last_tick || start != sky.time) {
        minutes = previous = start_minute(sky);
    } else if (update > *last_tick) {
        const double step = double(std::min(sky.speed, kClockFastest)) / double(morvek_core::clock::kUpdatesPerSecond);
        const double m = wrap_day(double(update - *last_tick) * step + minutes);
        minutes = m;
        previous = m - step;
    }
    last_tick = update;
    start = sky.time;
}

std::optional<Daylight> Clock::sample(const settings::sky::Sky& sky, float blend) const {
    if (!sky.enabled) return std::nullopt;
    double at = start_minute(sky);
    if (last_tick && start == sky.time) {
        const float x = std::min(1.0f, std::max(0.0f, blend));
        const double blended = wrap_day(double(x) * (minutes - previous) + previous);
        if (std::isfinite(blended)) at = blended;
    }
    return Daylight::at(at, sky);
}

void Clock::write(std::vector<uint8_t>& out) const {
    morvek_assets::codec::Writer w;
    w.bytes = std::move(out);
    morvek_assets::codec::write(w, *this);
    out = std::move(w.bytes);
}

std::vector<uint8_t> Clock::bytes() const { return morvek_assets::codec::encode(*this); }

morvek_assets::Result<Clock> Clock::read(std::span<const uint8_t> bytes) {
    return morvek_assets::codec::decode<Clock>(bytes);
}

}  // namespace morvek_pc::visuals::sky
