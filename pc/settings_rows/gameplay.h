// The five built-in gameplay presets, numbered by their position: the
// activation, sight and cutscene pace a preset sets, and whether it turns
// the practice tools (god mode, never noticed, click-to-teleport) on.
// Applying one is the shell's work; these are only the entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::settings {
struct Settings;
}

namespace morvek_pc::settings::gameplay {

struct Preset {
    std::string_view name;
    std::string_view description;
    uint16_t sight_percent = 100;
    uint16_t cutscene_speed = 1;
    bool keep_enemies_active = false;
    bool practice_tools = false;
};

inline constexpr std::array<Preset, 5> kPresets = {{
    {"Original", "Original activation, 100% sight and 1x cutscenes. Disables practice tools; inventory is kept.", 100,
     1, false, false},
    {"Living world", "All enemies keep thinking. Original sight range, 4x cutscenes and no cheats.", 100, 4, true,
     false},
    {"Keen guards", "All enemies keep thinking with 125% sight range. 4x cutscenes; no cheats.", 125, 4, true, false},
    {"Relaxed stealth", "All enemies keep thinking with 75% sight range. 4x cutscenes; no cheats.", 75, 4, true, false},
    {"Practice",
     "During a mission: god mode, never noticed and click-to-teleport. All enemies active, 100% sight; inventory is "
     "kept.",
     100, 1, true, true},
}};

// The number of the preset the document and the debug tools match, or none.
// Only a state with every other optional gameplay rule off matches: the
// reinforcement rules at their preset values while enemies are kept active,
// the simulation at 100 % and click-to-kill and armour protection off. The
// sight percent and the three practice tools are the debug tools' own.
std::optional<size_t> current(const Settings& settings, const debug::Debug& tools);

}  // namespace morvek_pc::settings::gameplay
