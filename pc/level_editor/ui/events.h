// The "Events & audio" page's controls: tick counts shown in seconds, a flag,
// a game, one cue's kind and settings, and the defaults a new trigger or
// action kind starts from. Every control pulls a stored value outside its
// range into it as it is drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/level_editor/campaign.h"
#include "pc/level_editor/custom.h"
#include "pc/level_editor/events.h"

struct ImGuiContext;

namespace morvek_pc::level_editor {
struct Editor;
}

namespace morvek_pc::level_editor::ui::events {

inline constexpr const char* kTriggerLabels[] = {"Mission starts", "Elapsed time", "Player enters region",
                                                 "Character defeated", "Flag changes"};
// The cue-kind menu's entries; the action variant of each is kMenuKinds.
inline constexpr const char* kMenuLabels[] = {
    "Show message",     "Sound effect", "Music",        "Stop music",          "Change weather", "Time of day",
    "Set flag",         "Complete mission", "Fail mission", "Custom sound effect", "Custom music"};
inline constexpr uint8_t kMenuKinds[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 4, 5};
inline constexpr int32_t kWorldBound = 320000;

// "{label} {ticks} ticks" over 0 to an hour, then the seconds.
void ticks_control(ImGuiContext& context, uint32_t& ticks, std::string_view label);
// The flag's name, then "Flag is set".
void flag(ImGuiContext& context, std::string& name, bool& value);
// "Morvek" or "Morvek 2".
void game(ImGuiContext& context, project::Game& game);
// The kind menu and the controls of that kind; the audition and bank
// requests go to the editor's command.
void action(ImGuiContext& context, Editor& editor, project::Action& action);

// The trigger a newly picked kind starts with: a region around `centre`, the
// selected character (never the player), or a flag where no other
// character exists.
project::Trigger trigger_default(size_t kind, const campaign::Point& centre, uint64_t characters,
                                 size_t selected_actor);
// The action a newly picked menu entry starts with; custom audio takes the
// first audio asset in key order.
project::Action action_default(size_t menu, const custom::Assets& assets);
// The menu position of the action's kind.
size_t menu_position(const project::Action& action);
// The cue list's one change a frame: the removal if asked, else the move
// of `move_up` before its neighbour.
void rearrange(std::vector<project::Cue>& cues, std::optional<size_t> remove, std::optional<size_t> move_up);

}  // namespace morvek_pc::level_editor::ui::events
