// A whole-disc check of the main game: every mission loaded for both heroes,
// every model posed and every motion track sampled at every frame, with a
// line per mission of what it holds.
#pragma once

#include <ostream>

#include "assets/game/game_assets.h"
#include "assets/result.h"

namespace morvek_pc::session {

// Writes "{characters} characters, {commands} command patterns", then for
// stages 0 to 10, hero 0 then 1, "{stage} {hero}: {triangles} triangles,
// {enemies} enemies, {clips} clips" once the mission has been checked. The
// first failure ends the audit with its message.
morvek_assets::Status audit(const morvek_assets::game::GameAssets& assets, std::ostream& out);

}  // namespace morvek_pc::session
