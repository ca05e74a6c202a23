// The second game's title screen as a campaign content: the disc's title
// pictures and menu layout, the menu bank, and the menu's state. Every
// campaign update runs two of the screen's own sub-steps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/title.h"
#include "assets/result.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/input.h"
#include "core/morvek2/title.h"
#include "pc/morvek2/native/campaign/action.h"

namespace morvek_pc::morvek2::native::title {

using morvek_core::morvek2::title::Choice;

// The pad bits the title reads.
using morvek_core::morvek2::input::kCircle;
using morvek_core::morvek2::input::kCross;
using morvek_core::morvek2::input::kDown;
using morvek_core::morvek2::input::kStart;
using morvek_core::morvek2::input::kUp;
// `previous` right after the menu opened: the opening press must be let go.
inline constexpr uint16_t kHeld = 0xFFFF;

inline constexpr int16_t kBlack = 240;
inline constexpr int16_t kFadeStep = 8;
// Sub-steps without an accepted press before the opening movie takes over.
inline constexpr uint32_t kIdleLimit = 1801;
inline constexpr uint8_t kOpenSound = 2;
inline constexpr uint8_t kMoveSound = 4;
inline constexpr size_t kSprites = 6;
inline constexpr size_t kFirstEntry = 3;  // sprites 3 to 5 are the menu entries
inline constexpr size_t kEntries = 3;

struct State {
    uint32_t idle = 0;      // sub-steps since the last accepted press
    uint32_t revision = 0;  // sub-steps run to their end
    int16_t fade = kBlack;  // 240 black, 0 shown, negative while fading out
    uint16_t previous = 0;  // the previous sub-step's pad
    std::array<uint8_t, 3> logo{};
    Choice choice = Choice::Campaign;
    bool menu_open = false;
    bool timed_out = false;  // the idle timeout asks for the opening movie
    bool finished = false;
    bool notice = false;  // the mission-editor notice shows
    bool released = false;

    MORVEK_FIELDS(idle, revision, fade, previous, logo, choice, menu_open, timed_out, finished, notice, released)
    bool operator==(const State&) const = default;
};

// One sub-step with pad mask `pad`: the cue it plays, if any.
std::optional<uint8_t> sub_step(State& state, uint16_t pad);

struct Title {
    morvek_assets::morvek2::title::Resources resources;
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();
    State state;

    // The Japanese disc's title: "Invalid Japanese title layout" unless its
    // layout has six sprites, image 0 is 320 × 240 and image 1 96 × 42.
    static morvek_assets::Result<Title> load(const morvek_assets::morvek2::DiscInput& disc);
    // One campaign update: at most two sounds to play from the bank.
    std::vector<morvek_core::morvek2::audio::Sound> step(uint16_t pad, const std::optional<campaign::Action>& action);
};

}  // namespace morvek_pc::morvek2::native::title
