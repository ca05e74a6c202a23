// The developer inspection window of the native campaign: what the current
// content is doing, line by line, with the simulation's pause switch.
#pragma once

namespace morvek_pc::morvek2::native::campaign::inspect {

inline constexpr const char* kWindowTitle = "Native JP integration";
inline constexpr float kWindowWidth = 550.0f;
inline constexpr float kWindowHeight = 480.0f;
// Space around the separator above the actor lines, in points.
inline constexpr float kActorSpacing = 6.0f;

}  // namespace morvek_pc::morvek2::native::campaign::inspect
