// The second game's headless replay: one area of the campaign fed a list of
// recorded pad inputs (the main game's input files), stepped as the window
// steps it, with a row per actor after every update (the hero first), so
// that two runs compare line by line. The replay stops at the area's
// outcome: after the update on which its mission finishes.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "assets/result.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/session/replay.h"

namespace morvek_pc::morvek2::native::replay {

inline constexpr std::string_view kHeader = "tick,actor,kind,x,y,z,health,action,state,phase,outcome";

// Steps the playback's gameplay with the runs, writing the header and then
// the rows of every update to `out`; rows written before a failure stay
// written, and the failure reads "Tick {tick}: {message}". "The sequence is
// not an area" when the playback does not stand in one.
morvek_assets::Status play(campaign::Playback& playback, std::span<const session::InputRun> runs, std::ostream& out);

}  // namespace morvek_pc::morvek2::native::replay
