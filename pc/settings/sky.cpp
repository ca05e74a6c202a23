#include "pc/settings/sky.h"

#include <algorithm>
#include <cmath>

namespace morvek_pc::settings::sky {

namespace {
constexpr uint16_t kDay = 1440;
constexpr uint16_t kMaxSpeed = 120;
constexpr double kUpdatesPerSecond = 30;
}  // namespace

void Sky::validate() {
    time %= kDay;
    speed = std::min(speed, kMaxSpeed);
    sun = std::min<uint16_t>(sun, 200);
    moon = std::min<uint16_t>(moon, 200);
    for (uint16_t* percent : {&day_ambient, &night_ambient, &relighting}) *percent = std::min<uint16_t>(*percent, 100);
    heading %= 360;
}

void Clock::advance(const Sky& sky, uint64_t now) {
    if (!sky.enabled) {
        *this = Clock{};
        return;
    }
    if (!running || sky.time != started_at || now < update) {
        running = true;
        started_at = sky.time;
        update = now;
        minutes = sky.time % kDay;
        return;
    }
    if (now == update) return;
    const double passed = static_cast<double>(now - update);
    update = now;
    // Speed is held to its range here too: the clock may see a group that
    // was edited but not yet validated.
    minutes = std::fmod(minutes + passed * std::min(sky.speed, kMaxSpeed) / kUpdatesPerSecond, kDay);
}

}  // namespace morvek_pc::settings::sky
