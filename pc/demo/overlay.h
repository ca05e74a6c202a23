// What the showcase's on-screen interface asks of the showcase mode.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace morvek_pc::demo::overlay
