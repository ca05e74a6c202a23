// The music of a connected second-game disc: its tracks, the theme chosen
// for the map and its soundscape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/fields.h"
#include "assets/morvek2/music.h"

namespace morvek_pc::morvek2 {

struct Music {
    std::optional<uint64_t> theme;  // index into `tracks`
    std::string disc;               // the second-game disc image's path
    std::vector<morvek_assets::audio::stream::Track> tracks;
    morvek_assets::morvek2::music::Ambience ambience;

    MORVEK_FIELDS(theme, disc, tracks, ambience)
    bool operator==(const Music&) const = default;

    // The theme's track; none without a theme or past the list.
    std::optional<morvek_assets::audio::stream::Track> track() const {
        if (!theme || *theme >= tracks.size()) return std::nullopt;
        return tracks[*theme];
    }
};

}  // namespace morvek_pc::morvek2
