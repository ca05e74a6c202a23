// The player in first-game form while a first-game cinematic runs on the
// second game's engine: its body (a custom body of the appearance library or
// the imported first-game body, converted to the library's fifteen joints)
// and its second-game weapons as first-game weapon attachments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "assets/weapon/equipment.h"
#include "pc/visuals/appearance/appearance.h"

namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::render::dravel::player {

// The rig under which the session's imported first-game player body lies.
inline constexpr std::string_view kOverrideRig = "override-player";

// The session's custom body when its player-model override holds one, else
// the imported first-game body when the assets hold it, else none.
morvek_assets::Result<std::optional<visuals::appearance::Appearance>> appearance(
    const Session& session, const settings::Graphics& graphics);

// The fifteen override joints of a first-game cinematic body, each carrying
// the geometry of the rig parts that hang from it, moved into its frame.
morvek_assets::Result<std::vector<morvek_assets::model::Part>> joints(
    std::span<const morvek_assets::model::Part> rig);

// The assets' rig `rig` as a fifteen-joint appearance:
// "Missing Morvek 2 model {rig}" when the assets lack it.
morvek_assets::Result<visuals::appearance::Appearance> body(const Session& session, std::string_view rig,
                                                            const settings::Graphics& graphics);

// The weapon parts of weapon set `set` as first-game attachments, with the
// draw style of the set's bits 8 to 11.
morvek_assets::Result<morvek_assets::weapon::Equipment> weapons(const Session& session, int16_t set);

// The player's weapons when the session's player-model override is set;
// none otherwise.
morvek_assets::Result<std::optional<morvek_assets::weapon::Equipment>> equipment(const Session& session);

}  // namespace morvek_pc::morvek2::native::render::dravel::player
