// The headless replay: one mission fed a list of recorded pad inputs, its
// state printed after every update as comma-separated values, so that two
// runs compare line by line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/result.h"
#include "pc/session/options.h"

namespace morvek_pc::session {

inline constexpr std::string_view kTraceHeader =
    "tick,buttons,x,y,z,vx,vy,vz,yaw,motion,count,loops,attributes,rng,rng_calls,health,clock,cinematic,outcome";

// The largest input file a replay reads.
inline constexpr uint64_t kInputFileLimit = 64 * 1024 * 1024;

// One line of an input file: the buttons held for `ticks` updates.
struct InputRun {
    uint32_t ticks = 0;
    uint16_t buttons = 0;

    friend bool operator==(const InputRun&, const InputRun&) = default;
};

// An input file's bytes (a regular file of at most kInputFileLimit bytes of
// UTF-8 text), read as every user file is; a failure names the file, and a
// text that is not UTF-8 the first line that is not.
morvek_assets::Result<morvek_assets::Bytes> read_input(const std::filesystem::path& path);

// The runs of an input file's text; comments run from "#" to the line end.
morvek_assets::Result<std::vector<InputRun>> parse_inputs(std::string_view text);

// The trace row of the game after an update fed `buttons`, with its line
// feed.
std::string trace_row(const morvek_core::game::Game& game, uint16_t buttons);

// Feeds the runs to the game update by update, a trace row written after
// each, until the input ends or the mission's outcome is decided (that
// update's row is the last); a failing update ends it with
// "Tick {tick}: {message}".
morvek_assets::Status play(morvek_core::game::Game& game, std::span<const InputRun> runs, std::ostream& trace);

// "Mission over at tick {tick}: {outcome}" once the game's outcome is
// decided, what a headless replay says at its end; none while it runs.
std::optional<std::string> ended_line(const morvek_core::game::Game& game);

// Replays the input file (a regular file of at most kInputFileLimit bytes of
// UTF-8 text) on the mission of the launch options, or of the file's
// recording header, writing the trace to `trace` as the updates
// advance. `explicit_options`: the command line gave launch options, which
// a recording refuses. Rows written before a failure stay written.
morvek_assets::Result<morvek_core::game::Game> replay(const morvek_assets::game::GameAssets& assets,
                                                      const Options& options, const std::filesystem::path& input,
                                                      bool explicit_options, std::ostream& trace);

}  // namespace morvek_pc::session
