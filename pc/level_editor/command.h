// The request the level-studio window leaves for the application; at most
// one is pending.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "pc/level_editor/events.h"

namespace morvek_pc::level_editor {

namespace commands {
struct Open {
    static constexpr std::string_view variant_name = "Open";
    MORVEK_NO_FIELDS()
    bool operator==(const Open&) const = default;
};
struct Exit {
    static constexpr std::string_view variant_name = "Exit";
    MORVEK_NO_FIELDS()
    bool operator==(const Exit&) const = default;
};
// Rebuilds the preview game from the project.
struct Refresh {
    static constexpr std::string_view variant_name = "Refresh";
    MORVEK_NO_FIELDS()
    bool operator==(const Refresh&) const = default;
};
struct Playtest {
    static constexpr std::string_view variant_name = "Playtest";
    MORVEK_NO_FIELDS()
    bool operator==(const Playtest&) const = default;
};
// From a finished playtest back to the preview.
struct Return {
    static constexpr std::string_view variant_name = "Return";
    MORVEK_NO_FIELDS()
    bool operator==(const Return&) const = default;
};
// One event action performed in the preview.
struct Cue {
    static constexpr std::string_view variant_name = "Cue";
    project::Action action;
    MORVEK_FIELDS(action)
    bool operator==(const Cue&) const = default;
};
// Loads a sound bank of that game for the sound picker.
struct LoadBank {
    static constexpr std::string_view variant_name = "LoadBank";
    uint8_t game = 0;
    uint64_t bank = 0;
    MORVEK_FIELDS(game, bank)
    bool operator==(const LoadBank&) const = default;
};
// Refreshes the preview and runs its weather from dry ground for that many
// seconds (0 to 3600).
struct SeekWeather {
    static constexpr std::string_view variant_name = "SeekWeather";
    uint16_t seconds = 0;
    MORVEK_FIELDS(seconds)
    bool operator==(const SeekWeather&) const = default;
};
}  // namespace commands

struct Command {
    using Open = commands::Open;
    using Exit = commands::Exit;
    using Refresh = commands::Refresh;
    using Playtest = commands::Playtest;
    using Return = commands::Return;
    using Cue = commands::Cue;
    using LoadBank = commands::LoadBank;
    using SeekWeather = commands::SeekWeather;

    std::variant<Open, Exit, Refresh, Playtest, Return, Cue, LoadBank, SeekWeather> change;
    MORVEK_FIELDS(change)
    bool operator==(const Command&) const = default;
};

}  // namespace morvek_pc::level_editor
