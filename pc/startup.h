// Start-up: finding, verifying and remembering the main game's disc, the
// play, verify and inspect sub-commands, and the error box of graphical runs.
#pragma once

#include <string>

#include "pc/args.h"

namespace morvek_pc::startup {

inline constexpr std::string_view kErrorTitle = "Morvek — unable to start";

// The error box of every graphical run; returns when the user closes it.
// Without a display the box is skipped (the message has been printed).
void show_error(const std::string& message);

Status play(const Args& args);
Status verify(const Args& args);
Status inspect(const Args& args);

}  // namespace morvek_pc::startup
