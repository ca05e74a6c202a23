// Which body and equipment each main-game cinematic actor is drawn with
// while a main-game stage plays on the second game's engine: a body built
// from a rig of the stage's imported cast, for the bound actors of fifteen
// parts whose rig has them too.
#pragma once

#include "assets/result.h"
#include "pc/visuals/appearance/cast.h"

namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::render::dravel::cast {

inline constexpr const char* kMissingDirector = "Missing cinematic director";
inline constexpr const char* kMissingDefinition = "Missing cinematic cast definition";
inline constexpr const char* kInvalidSlot = "Invalid cinematic roster slot";

// One appearance per body name in order of first use, one equipment per
// weapon key; the player and unbound actors get no record.
morvek_assets::Result<visuals::appearance::cast::Cast> prepare(const Session& session,
                                                               const settings::Graphics& graphics);

}  // namespace morvek_pc::morvek2::native::render::dravel::cast
