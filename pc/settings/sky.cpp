/*
 * Normalises the sky values in place. Cyclic ones wrap by remainder, so a time of 1500 becomes 60
 * and a heading of 360 becomes 0; strengths are cut to a cap.
 */
#include "pc/settings/sky.h"

#include <algorithm>

namespace morvek_pc::settings::sky {

namespace {
constexpr uint16_t kDay = 1440;
constexpr uint16_t kMaxSpeed = 120;
}  // namespace

void Sky::validate() {
    time %= kDay;
    speed = std::min(speed, kMaxSpeed);
    sun = std::min<uint16_t>(sun, 200);
    moon = std::min<uint16_t>(moon, 200);
    for (uint16_t* percent : {&day_ambient, &night_ambient, &relighting}) *percent = std::min<uint16_t>(*percent, 100);
    heading %= 360;
}

}  // namespace morvek_pc::settings::sky
