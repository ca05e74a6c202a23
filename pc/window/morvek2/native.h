// The hosted second-game session: while present it takes every window event
// and draws its own GUI.
#pragma once

#include <cstdint>
#include <string>

namespace morvek_pc::window::morvek2::native {

// The content kinds whose music stops with a pause: a movie (1), the
// prologue (3), the introduction (6) and the 3-D cutscenes (7, 8).
inline constexpr uint32_t kPauseSilencedContent = 0x1CA;
// The content kind of a gameplay session.
inline constexpr uint8_t kGameplayContent = 5;

struct Native {
    uint64_t sequence = 0;  // the sequence playing now
    std::string error;
    std::string status;
    // The states the session exposes to the shell, kept up to date by it.
    bool menu_open = false;       // its own menu
    bool modal_open = false;      // one of its modal screens or dialogs
    bool pending_request = false;  // a save-state or rewind operation not yet carried out
    bool step_request = false;     // one gameplay update asked for while paused
    uint8_t content = 0;          // the kind of content playing
    uint64_t content_tick = 0;    // the update counter of that content
    bool world_scene = false;
    bool held_stream = false;     // a stream open that does not play through pauses
    bool music_excluded = false;  // a gameplay state whose music stops with a pause

    // The content's music stops with a pause.
    bool silenced_content() const { return content < 32 && ((kPauseSilencedContent >> content) & 1) != 0; }
};

}  // namespace morvek_pc::window::morvek2::native
