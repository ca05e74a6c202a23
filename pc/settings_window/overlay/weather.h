// The weather preview: an elapsed time from dry ground at which the view
// shows what the current weather does to the ground, chosen with a slider
// or five presets. The caller keeps the time and decides what a returned
// preview does and whether the control is enabled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ImGuiContext;

namespace morvek_pc::settings::overlay::weather {

inline constexpr uint16_t kLongest = 3600;  // seconds

// The slider's text of an elapsed time: whole minutes, a colon and the
// seconds in two digits.
std::string clock(double seconds);

// Draws the control at the GUI's cursor; the time to preview when the
// player asked for one in this frame.
std::optional<uint16_t> preview(ImGuiContext& context, uint16_t& elapsed);

}  // namespace morvek_pc::settings::overlay::weather
