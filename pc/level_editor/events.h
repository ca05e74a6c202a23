// Studio events: a trigger and the cues it starts, each cue an action that
// falls due its delay after the previous one. Times are game ticks, 30 a
// second. The model takes any value of each field's type; project
// validation bounds them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/level_editor/scenery.h"
#include "pc/settings/weather.h"

namespace morvek_pc::level_editor::project {

// The longest flag name, in bytes.
inline constexpr size_t kMaxFlagName = 128;

namespace triggers {
// At the first step of a playtest.
struct Start {
    static constexpr std::string_view variant_name = "Start";
    MORVEK_NO_FIELDS()
    bool operator==(const Start&) const = default;
};
// At this game tick or later.
struct AfterTicks {
    static constexpr std::string_view variant_name = "AfterTicks";
    static constexpr bool json_newtype = true;
    uint32_t ticks = 0;
    MORVEK_FIELDS(ticks)
    bool operator==(const AfterTicks&) const = default;
    nlohmann::ordered_json json_write() const;  // the value alone
};
// While the player stands in the box, bounds included (x, y, z; y down).
struct Enter {
    static constexpr std::string_view variant_name = "Enter";
    static constexpr std::string_view json_name = "Trigger::Enter";
    static constexpr bool json_struct_variant = true;
    std::array<int32_t, 3> min{};
    std::array<int32_t, 3> max{};
    MORVEK_FIELDS(min, max)
    bool operator==(const Enter&) const = default;
};
// While the project character of this index counts as defeated.
struct Defeated {
    static constexpr std::string_view variant_name = "Defeated";
    static constexpr bool json_newtype = true;
    uint64_t character = 0;
    MORVEK_FIELDS(character)
    bool operator==(const Defeated&) const = default;
    nlohmann::ordered_json json_write() const;  // the value alone
};
// While the run-time flag has this value; an unset flag is false.
struct Flag {
    static constexpr std::string_view variant_name = "Flag";
    static constexpr std::string_view json_name = "Trigger::Flag";
    static constexpr bool json_struct_variant = true;
    std::string name;
    bool value = false;
    MORVEK_FIELDS(name, value)
    bool operator==(const Flag&) const = default;
};
}  // namespace triggers

using Trigger = std::variant<triggers::Start, triggers::AfterTicks, triggers::Enter, triggers::Defeated,
                             triggers::Flag>;

namespace actions {
struct Message {
    static constexpr std::string_view variant_name = "Message";
    static constexpr std::string_view json_name = "Action::Message";
    static constexpr bool json_struct_variant = true;
    std::string text;
    uint32_t ticks = 0;  // shown this long
    MORVEK_FIELDS(text, ticks)
    bool operator==(const Message&) const = default;
};
// Sound `id` (program id / 16, tone id mod 16) of a disc sound bank.
struct Sound {
    static constexpr std::string_view variant_name = "Sound";
    static constexpr std::string_view json_name = "Action::Sound";
    static constexpr bool json_struct_variant = true;
    Game game = Game::Morvek;
    uint64_t bank = 0;
    uint16_t id = 0;
    uint8_t volume = 0;  // 0 to 127
    uint8_t pan = 0;     // 0 left, 64 centre, 127 right
    MORVEK_FIELDS(game, bank, id, volume, pan)
    bool operator==(const Sound&) const = default;
};
struct Music {
    static constexpr std::string_view variant_name = "Music";
    static constexpr std::string_view json_name = "Action::Music";
    static constexpr bool json_struct_variant = true;
    Game game = Game::Morvek;
    uint64_t track = 0;
    MORVEK_FIELDS(game, track)
    bool operator==(const Music&) const = default;
};
struct StopMusic {
    static constexpr std::string_view variant_name = "StopMusic";
    MORVEK_NO_FIELDS()
    bool operator==(const StopMusic&) const = default;
};
// A custom audio asset of the project, by its ID.
struct CustomSound {
    static constexpr std::string_view variant_name = "CustomSound";
    static constexpr std::string_view json_name = "Action::CustomSound";
    static constexpr bool json_struct_variant = true;
    std::string asset;
    uint8_t volume = 0;
    uint8_t pan = 0;
    MORVEK_FIELDS(asset, volume, pan)
    bool operator==(const CustomSound&) const = default;
};
struct CustomMusic {
    static constexpr std::string_view variant_name = "CustomMusic";
    static constexpr std::string_view json_name = "Action::CustomMusic";
    static constexpr bool json_struct_variant = true;
    std::string asset;
    MORVEK_FIELDS(asset)
    bool operator==(const CustomMusic&) const = default;
};
struct Weather {
    static constexpr std::string_view variant_name = "Weather";
    static constexpr bool json_newtype = true;
    settings::weather::WeatherMode mode = settings::weather::WeatherMode::Original;
    MORVEK_FIELDS(mode)
    bool operator==(const Weather&) const = default;
    nlohmann::ordered_json json_write() const;  // the value alone
};
// Runs the day cycle from this minute of the day.
struct TimeOfDay {
    static constexpr std::string_view variant_name = "TimeOfDay";
    static constexpr bool json_newtype = true;
    uint16_t minute = 0;
    MORVEK_FIELDS(minute)
    bool operator==(const TimeOfDay&) const = default;
    nlohmann::ordered_json json_write() const;  // the value alone
};
struct Flag {
    static constexpr std::string_view variant_name = "Flag";
    static constexpr std::string_view json_name = "Action::Flag";
    static constexpr bool json_struct_variant = true;
    std::string name;
    bool value = false;
    MORVEK_FIELDS(name, value)
    bool operator==(const Flag&) const = default;
};
struct Complete {
    static constexpr std::string_view variant_name = "Complete";
    MORVEK_NO_FIELDS()
    bool operator==(const Complete&) const = default;
};
struct Fail {
    static constexpr std::string_view variant_name = "Fail";
    MORVEK_NO_FIELDS()
    bool operator==(const Fail&) const = default;
};
}  // namespace actions

using Action = std::variant<actions::Message, actions::Sound, actions::Music, actions::StopMusic,
                            actions::CustomSound, actions::CustomMusic, actions::Weather, actions::TimeOfDay,
                            actions::Flag, actions::Complete, actions::Fail>;

struct Cue {
    static constexpr std::string_view json_name = "Cue";
    uint32_t delay = 0;  // after the previous cue, or after the firing for the first
    Action action;
    MORVEK_FIELDS(delay, action)
    bool operator==(const Cue&) const = default;
};

// Its place in the project's list is its identity at run time.
struct Event {
    static constexpr std::string_view json_name = "Event";
    std::string name;
    bool enabled = true;
    bool once = true;
    Trigger trigger;
    std::vector<Cue> cues;
    MORVEK_FIELDS(name, enabled, once, trigger, cues)
    bool operator==(const Event&) const = default;

    // The event the workspace adds: a message at the start.
    static Event defaults();
};

// 1 to 128 bytes, any bytes.
morvek_assets::Status flag_name(std::string_view name);

}  // namespace morvek_pc::level_editor::project

namespace morvek_pc::level_editor::events {

// One cue of a fired event waiting to fall due.
struct Queued {
    uint64_t due = 0;
    uint64_t event = 0;  // position in the event list
    uint64_t cue = 0;
    MORVEK_FIELDS(due, event, cue)
    auto operator<=>(const Queued&) const = default;
};

// The running game at one tick, as the events see it.
struct Situation {
    std::vector<bool> defeated;  // by project character index, 0 the player
    uint64_t tick = 0;
    std::array<int32_t, 3> player{};  // x, y, z; y down
    MORVEK_FIELDS(defeated, tick, player)
};

// The events' state through one playtest; never stored. The default is the
// state at the start of every playtest.
struct Runtime {
    std::optional<uint64_t> last_tick;
    std::vector<bool> fired;   // per event position, never cleared in a run
    std::vector<bool> active;  // the condition at the last step: rising edges
    std::vector<Queued> queue;
    std::map<std::string, bool> flags;
    MORVEK_FIELDS(last_tick, fired, active, queue, flags)
    bool operator==(const Runtime&) const = default;

    // The actions that fell due at this tick, in delivery order, the Flag
    // actions among them already applied. A tick not above the last one
    // changes nothing.
    std::vector<project::Action> step(const std::vector<project::Event>& events, const Situation& situation);
};

}  // namespace morvek_pc::level_editor::events
