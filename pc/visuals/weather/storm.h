// The storm of the storm modes: flashes at random intervals, each with a
// branching bolt far from the viewer and a thunder cue a few seconds later.
// Its generator is its own, so storms never change which drops fall.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "audio/thunder.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::settings::weather {
struct Weather;
}

namespace morvek_pc::visuals::weather::storm {

using Point = std::array<float, 3>;
using Segment = std::pair<Point, Point>;

struct Storm {
    uint32_t seed = 0;                    // the storm's own generator
    std::optional<uint16_t> countdown;    // updates to the next flash; absent before the first scheduling
    std::optional<uint16_t> flash;        // age of the latest flash in updates
    uint16_t thunder_at = 0;              // the flash age that sounds the thunder
    float strength = 0;                   // of the latest flash, 0.6 to 1
    float pan = 0;                        // of its thunder
    std::vector<Segment> segments;        // the latest bolt, trunk first
    // The thunder to start in this update. Not saved: a restored update
    // would otherwise sound it again.
    std::optional<morvek_audio::thunder::ThunderCue> cue;

    MORVEK_FIELDS(seed, countdown, flash, thunder_at, strength, pan, segments)
    bool operator==(const Storm&) const = default;

    // One update around the viewer at `view`.
    void tick(const settings::weather::Weather& settings, const Point& view);
    // The bolt's glow and core quads, facing the unit view direction `fwd`.
    void append(std::vector<render_mesh::Vertex>& vertices, const Point& fwd,
                const settings::weather::Weather& settings, float blend) const;
};

// The latest flash's brightness `blend` of the way into the last update; 0
// outside the storm modes or before the first flash.
float flash(const Storm& storm, const settings::weather::Weather& settings, float blend);

}  // namespace morvek_pc::visuals::weather::storm
