// What the showcase's on-screen interface asks of the showcase mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/demo/player.h"

struct ImGuiContext;

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::demo::overlay {

struct Action {
    enum class Code : uint8_t {
        TogglePause = 0,
        PreviousClip = 1,
        NextClip = 2,
        Restart = 3,
        PlayClip = 4,  // `clip` alone
        PlaySelected = 5,
        Exit = 6,
    };
    Code code = Code::TogglePause;
    size_t clip = 0;  // the catalog index, for PlayClip only
    bool operator==(const Action&) const = default;
};

// The showcase's on-screen interface for one GUI pass: captions, controls,
// the clip picker and the scripted teleport's marker. It writes only the
// player's `picker`, `captions`, `loop` and `checked`, and returns every
// other wish.
std::optional<Action> show(ImGuiContext& context, Player& player, const settings::Settings& settings,
                           const debug::Debug* debug, bool paused);

}  // namespace morvek_pc::demo::overlay
