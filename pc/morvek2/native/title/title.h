// The second game's title screen as a campaign content: its menu bank and
// the menu's state, stepped once per campaign update.
//
// Not built yet: the title's artwork and menu logic. `load` reads nothing
// and gives an empty bank; the first `step` finishes the title with the
// campaign entry chosen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/title.h"
#include "pc/morvek2/native/campaign/action.h"

namespace morvek_pc::morvek2::native::title {

using morvek_core::morvek2::title::Choice;

struct State {
    uint32_t idle = 0;      // sub-steps since the last accepted press
    uint32_t revision = 0;  // sub-steps run to their end
    int16_t fade = 240;     // 240 black, 0 shown; the entry timer: actions wait while it runs
    uint16_t previous = 0;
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

struct Title {
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();
    State state;

    static morvek_assets::Result<Title> load(const morvek_assets::morvek2::DiscInput& disc);
    // One campaign update: the sounds to play from the bank.
    std::vector<morvek_core::morvek2::audio::Sound> step(uint16_t pad, const std::optional<campaign::Action>& action);
};

}  // namespace morvek_pc::morvek2::native::title
