// Everything of one second-game gameplay session turned into renderer
// resources: the stage's static meshes with their lamp emitters and texture
// scrolling, one skinned mesh set per actor rig, the weapon and item meshes,
// the table naming the weapon model each held weapon shows, and the HUD
// artwork. Built once per gameplay drawing; only the weapon table and the
// player override change afterwards.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/result.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/hud.h"
#include "pc/morvek2/native/render/scrolling.h"
#include "pc/visuals/blood/severed.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/motion.h"

namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::morvek2::world {
struct World;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world
namespace morvek_core::morvek2::world::frame {
struct Frame;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings::motion {
struct Motion;
}
namespace morvek_pc::morvek2::native {
struct Session;
}
namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::render {

// Model kinds of the sources.
inline constexpr uint8_t kTerrainKind = 0;
inline constexpr uint8_t kPropKind = 1;
inline constexpr uint8_t kActorKind = 2;
inline constexpr uint8_t kFirstItemKind = 3;  // item model 0
inline constexpr uint8_t kModelKind = 4;      // weapons and the other items

// The level's terrain, background and prop sources in that order; on a
// stage converted from the first game named as that game names them.
std::vector<visuals::catalog::ModelSource> static_sources(const morvek_core::morvek2::world::assets::Assets& assets,
                                                          uint64_t map);
// The sources of a rig's parts, the first ones named by the assets' identity
// list for the rig when it has one.
std::vector<visuals::catalog::ModelSource> rig_sources(const morvek_core::morvek2::world::assets::Assets& assets,
                                                       const std::string& name,
                                                       std::span<const morvek_assets::model::Part> parts);

class Models {
public:
    std::optional<custom::Player> player;  // when set, the player actor is drawn with it
    visuals::models::Meshes scene;         // terrain, background, props and stumps
    visuals::lights::Emitters emitters;    // lamps of the scene's models
    scrolling::Scrolling scrolling;        // texture scrolling of the scene's meshes
    std::map<std::string, visuals::models::Meshes> actors;  // by rig name
    visuals::models::Meshes weapons;       // every weapon model not imported
    std::map<std::string, visuals::models::Meshes> imported_weapons;  // by weapon name
    visuals::models::Meshes items;         // every item model
    std::map<size_t, std::string> weapon_names;  // weapon instance number → weapon model name
    hud::Artwork artwork;
    // Of each effect-table and item-table image, whether every texel it
    // draws blends (`sprites::semi_transparent`).
    std::vector<uint8_t> semi_effects;
    std::vector<uint8_t> semi_items;

    // The set of the session's assets and World, bound to `renderer`, whose
    // colour tables take the scene's lamps. Nothing of a failed build is
    // kept; the renderer may hold the new colour tables.
    static morvek_assets::Result<Models> create(const morvek_core::morvek2::world::assets::Assets& assets,
                                                const morvek_core::morvek2::world::World& world,
                                                const settings::Graphics& graphics, renderer::Renderer& renderer);

    // Rebuilds `weapon_names` from every actor's held weapons: "Missing
    // native actor definition" for an actor whose definition the assets
    // lack.
    morvek_assets::Status rebind_weapons(const morvek_core::morvek2::world::assets::Assets& assets,
                                         const morvek_core::morvek2::world::World& world);

    // Appends the World's loose items (thrown, placed and dropped) to the
    // frame; `scene` (whose cache the lookups stamp) gives the nodes
    // embedded arrows hang from.
    morvek_assets::Status loose_items(const morvek_core::morvek2::world::World& world,
                                      const morvek_core::morvek2::world::assets::Assets& assets,
                                      morvek_core::scene::Scene& scene, Builder& builder) const;

    // Hands `visitor` every drawn actor's body parts, then its held
    // weapons' parts, in actor order, keyed as the display snapshots key
    // them and drawn at `frame`'s matrix where it holds one; `scene` is a
    // copy of the World's, whose cache the walk stamps. The player's hand
    // on its override body when one is drawn.
    morvek_assets::Result<std::optional<morvek_core::math::Matrix>> visit_actors(
        const morvek_core::morvek2::world::World& world, const morvek_core::morvek2::world::assets::Assets& assets,
        morvek_core::scene::Scene& scene, const visuals::interpolation::Frame* frame, const Visitor& visitor) const;
    // One gameplay frame: scenery, actors, shadows, rope and items,
    // sprites, particles, HUD, overlays, lamps and the background.
    morvek_assets::Result<Geometry> geometry(const morvek_core::morvek2::world::World& world,
                                             const morvek_core::morvek2::world::assets::Assets& assets,
                                             const morvek_core::morvek2::world::frame::Frame& frame,
                                             const settings::Graphics& graphics, Inputs inputs) const;
    // The secondary-motion inputs of the latest update's bound parts;
    // nothing, and no walk, while motion is off or nothing is bound.
    morvek_assets::Result<std::vector<visuals::motion::Input>> motion_inputs(
        const Session& session, const settings::motion::Motion& settings) const;
    // The cut-off parts of the actors that died of the cut, in actor order,
    // for the blood system.
    morvek_assets::Result<std::vector<visuals::blood::severed::Source>> severed_sources(const Session& session) const;
};

}  // namespace morvek_pc::morvek2::native::render
