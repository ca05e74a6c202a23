// The character appearance library: the bodies of the main disc's cast and
// of the connected second-game discs, keyed by appearance key.
#pragma once

namespace morvek_pc::visuals::appearance::library {

struct Library {};

}  // namespace morvek_pc::visuals::appearance::library
