// The second game's sub-commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/morvek2/build_profile.h"
#include "core/ai/difficulty.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/program/args.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_pc::session {
struct Options;
}

namespace morvek_pc::morvek2 {

// What play-m2 asks of the main window: one of the two at once.
struct WindowStart {
    std::optional<Sandbox> sandbox;  // a second-game map with main-game rules
    // This second-game disc connected and its hosted session of this
    // sequence started.
    std::optional<std::pair<std::filesystem::path, uint64_t>> morvek2;
    std::optional<morvek_core::ai::Difficulty> difficulty;  // overrides the saved one
};

// What play-m2, render-m2 and inspect-m2 reach beyond the discs: the second
// game's profile, the main disc's verification and the main window. The
// program's own parts are put together where the commands are registered,
// above both the second game and the main window.
struct CommandParts {
    std::function<Result<morvek_assets::morvek2::BuildProfile>()> morvek2_profile;
    std::function<Result<morvek_assets::game::GameAssets>(const std::filesystem::path&)> open_main;
    std::function<Status(morvek_assets::game::GameAssets&&, const session::Options&, const std::filesystem::path&,
                         WindowStart&&)>
        run_window;
};

// The five usage lines, joined by line feeds without a final one.
std::string usage_text();
// The usage text and the sandbox's themes, as help prints them.
std::string help_text();

// play-m2, render-m2 and inspect-m2; `args` holds the sub-command's name first.
Status command(const Args& args, const CommandParts& parts);

// play-m2-jp and render-m2-jp, the native second-game commands.
Status native_command(const Args& args);

// replay-m2 DISC INPUT [--sequence ID] [--seed N] [--loadout ...]: the
// headless replay of one area, its rows on standard output.
inline constexpr std::string_view kReplayUsage = "morvek-pc replay-m2 MORVEK2.cue INPUT.txt [--sequence ID] [--seed N]";
Status replay_command(const Args& args);

// Their options, with the defaults.
struct NativeOptions {
    uint64_t hero = 0;
    uint32_t seed = 1;
    uint64_t stage = 0;
    uint32_t ticks = 30;
    std::optional<std::filesystem::path> dravel;
    uint64_t layout = 1;
    uint16_t buttons = 0;
    std::vector<std::pair<uint64_t, uint8_t>> loadout;  // (item, count), in the order given
    uint64_t sequence = 9;
    int16_t water_depth = 4000;
    bool menu = false;
    bool sequence_given = false;
    bool stage_given = false;  // any of --stage, --hero, --layout, --water-depth
};

// Every option check of a native command's arguments (the name first, then
// the disc and, for render-m2-jp, OUTPUT); reads no disc.
Result<NativeOptions> native_options(const Args& args);

}  // namespace morvek_pc::morvek2
