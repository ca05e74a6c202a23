// The second game's sub-commands.
#pragma once

#include "pc/args.h"

namespace morvek_pc::morvek2 {

// play-m2, render-m2 and inspect-m2; `args` holds the sub-command's name first.
Status command(const Args& args);

// play-m2-jp and render-m2-jp, the native second-game commands.
Status native_command(const Args& args);

}  // namespace morvek_pc::morvek2
