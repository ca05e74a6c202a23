// The window library's input codes in the bindings' vocabulary: SDL2
// scancodes (USB positions, which the key names also are) and game-controller
// buttons. The shell and the controls both translate through these.
#pragma once

#include <optional>

#include "pc/controls/bindings.h"

namespace morvek_pc::controls {

// The key at an SDL_Scancode; none for scancodes without a name. Names SDL
// never reports ("F25" to "F35", "Fn", "Hyper", ...) still read and write in
// the file.
std::optional<bindings::Key> key_of_scancode(int scancode);

// The button code of an SDL_GameControllerButton; Unknown for the others.
// The triggers are axes in SDL (the gamepad layer turns them into
// LeftTrigger2 and RightTrigger2), and no SDL button is C or Z.
bindings::Button button_of_sdl(int button);

}  // namespace morvek_pc::controls
