// The shell's refresh of the game view as plain rules: the timeline copy,
// the blend factors, the shell's own lines and the screenshot stem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/debug/debug.h"
#include "pc/debug/overlay.h"
#include "pc/rewind/history.h"
#include "pc/window/rewind.h"

namespace morvek_core::game::bleeding {
struct State;
}
namespace morvek_pc::demo {
struct Player;
}

namespace morvek_pc::window::refresh {

// The timeline window's copy of the history and the playback: the selection
// clamped into the history, absent (direction 2) for an empty one; the byte
// count always.
debug::RewindView timeline(const morvek_pc::rewind::History& history, const rewind::Playback& playback,
                           uint64_t current);
// A showcase clip's blend: 1 for a stepped clip, else min(1, (s × p + q) /
// 200) with p the pending clip frames, s the speed and q the update phase;
// NaN gives 1.
float showcase_blend(const demo::Player& player);
// The playback accumulator's fraction of an update, reversed backwards.
float playback_blend(const rewind::Playback& playback);
// The fixed step's fraction of an update while the game runs at its pace.
float step_blend(unsigned __int128 step_accumulator);
// What decides the blend factor of a frame.
struct Pace {
    const demo::Player* showcase = nullptr;
    const rewind::Playback* playback = nullptr;
    bool suspended = false;
    bool simulating = false;
    uint16_t speed = 100;  // the debug tools' percentage
    bool cinematic = false;
    uint16_t cutscene_speed = 1;
    bool backspace = false;  // held: the cinematic is skipped
    unsigned __int128 step_accumulator = 0;
};
// The showcase's, else the playback's, else the fixed step's fraction while
// the game runs at its pace, else exactly 1.
float blend(const Pace& pace);
// "Bleeding · 2 s" and its kin, with the bandages and the treat key; the
// colour says whether the player bleeds.
debug::overlay::Label bleeding_label(const morvek_core::game::bleeding::State& state, std::string_view treat);
// "REWIND 1.50×  Ctrl+F12: stop  F3: resume" or "PLAYBACK …".
std::string playback_text(bool backward, uint16_t rewind_speed);
// "Morvek — showcase | {clip} | {seconds shown} / {duration}s | tick {}".
std::string showcase_title(const demo::Player& player, uint64_t tick);
// "demo-{clip}-{frames:05}" during a clip, else "morvek-{tick}".
std::string screenshot_stem(const std::optional<demo::Player>& showcase, uint64_t tick);

}  // namespace morvek_pc::window::refresh
