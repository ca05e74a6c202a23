// Start-up: finding, verifying and remembering the main game's disc, the
// verify and inspect sub-commands, and the error box of graphical runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "assets/game/game_assets.h"
#include "pc/program/args.h"
#include "pc/source/archive.h"
#include "pc/startup/select.h"

namespace morvek_pc::startup {

inline constexpr std::string_view kErrorTitle = "Morvek — unable to start";
inline constexpr std::string_view kVerifiedLine =
    "Verified Kelvash Dravel VKRM-662.07: MAIN.EXE, MENU.EXE, ENDING.EXE and DATA.VOL (SHA-256).";

// The error box of every graphical run; returns when the user closes it.
// Without a display the box is skipped (the message has been printed).
void show_error(Dialogs& dialogs, const std::string& message);

// Opens one disc path (archives through `cache`) and verifies all four game
// files against the supported build; a disc failure reads "{path}:
// {message}", an empty line and the explanation.
Result<morvek_assets::game::GameAssets> open(const std::filesystem::path& path,
                                             source::platform::archive::DiscCache& cache =
                                                 source::platform::archive::run_cache());

// The disc the player starts with: the path given, else the remembered one,
// else picked in the file dialog. Nothing when the user cancelled.
Result<std::optional<Selection<morvek_assets::game::GameAssets>>> select(
    const std::optional<std::filesystem::path>& path, Dialogs& dialogs);

Status verify(const Args& args);
Status inspect(const Args& args);

}  // namespace morvek_pc::startup
