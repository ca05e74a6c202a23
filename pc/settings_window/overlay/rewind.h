// The rewind timeline: the history from its oldest to its latest state as a
// line to scrub, frame steps and playback, and the interval an export
// writes; on the Simulation page and as a panel floating over the game
// while a playback or a preview runs. It reads one status record and
// appends edits; the history itself is never touched here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "pc/settings_window/overlay.h"

struct ImGuiContext;

namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::settings::overlay::rewind {

// What the timeline shows of the history, in ticks (30 a second). The
// shells guarantee oldest <= latest with the export interval inside it; the
// current tick may lie outside.
struct TimelineStatus {
    uint64_t export_start = 0;
    uint64_t export_end = 0;
    uint64_t oldest = 0;
    uint64_t latest = 0;
    uint64_t current = 0;
    std::optional<bool> recorded_graphics;  // offered only for a loaded recording
    bool playing = false;
    bool preview = false;
    bool forward = false;

    MORVEK_FIELDS(export_start, export_end, oldest, latest, current, recorded_graphics, playing, preview, forward)
    bool operator==(const TimelineStatus&) const = default;
};

// The timeline at the GUI's cursor.
void timeline(ImGuiContext& context, const TimelineStatus& status, std::vector<Edit>& edits);

// The floating panel at the bottom centre of the screen, only while a
// playback or a preview runs and the tools do not suppress overlays.
void overlay(ImGuiContext& context, const debug::Debug& tools, std::vector<Edit>& edits);

// The panel's content width on a screen that wide.
float panel_width(float screen_width);

// The top edge of the panel when this frame drew it.
std::optional<float> panel_top(ImGuiContext& context);

}  // namespace morvek_pc::settings::overlay::rewind
