// The audio part of a save state or rewind frame: the requested track, the
// mission's stage track and how far the requested one had played.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::audio {

struct State {
    std::optional<morvek_assets::audio::stream::Track> music;
    std::optional<morvek_assets::audio::stream::Track> stage;
    double position = 0.0;  // seconds of `music` played

    MORVEK_FIELDS(music, stage, position)
    bool operator==(const State&) const = default;

    void write(std::vector<uint8_t>& out) const;
    std::vector<uint8_t> bytes() const;
    // A missing byte or an option tag above 1 is refused.
    static morvek_assets::Result<State> read(std::span<const uint8_t> bytes);
};

}  // namespace morvek_pc::audio
