// Steps of `Playback::restore_with` that read only what they are given, for
// the restore and its tests.
#pragma once

#include <memory>

#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign::restore {

// A saved randomizer run against the plan its run gives now: the same plan
// in every member, a hero that is not negative and, for a second-game stop
// (below 100), the run's own mission (hero × 11 + mission); else "Invalid
// native randomizer state".
Status agrees(const randomizer::Active& saved, const morvek_pc::randomizer::generate::Plan& fresh, const Run& run);
// The world start of a first-game stop as its plan gives it: the plan's
// counts, hero and seed, the difficulty one up.
morvek_core::morvek2::world::Start stage_start(const morvek_pc::randomizer::generate::Plan& plan);

// The dialogue clip of a restored cutscene: the live cutscene's when it
// plays the same track (or neither has one), else the restored track's
// clip loaded from `disc`, else none; the loader's message.
Result<std::shared_ptr<const Clip>> dialogue(const Content& live, const story::Story& restored, const DiscInput& disc);

}  // namespace morvek_pc::morvek2::native::campaign::restore
