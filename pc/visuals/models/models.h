// The render-ready model set of a mission: the refined or replaced meshes
// the stage and character builders draw in place of the disc's faces, with
// the player's chosen appearance on top. Parts are found by geometry
// identity; a part found nowhere is drawn from the disc by the caller.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/result.h"
#include "assets/weapon/equipment.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/appearance/cast.h"
#include "pc/visuals/mesh/model_set.h"
#include "pc/visuals/models/material.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::models {

using morvek_assets::Result;

// A level-studio scenery item: a stage object of another area placed here.
struct Scenery {
    std::string key;
    std::string label;
    std::shared_ptr<const catalog::Vram> vram;  // the image of the area it came from
    std::shared_ptr<const pack::Pack> pack;     // that area's own pack, if any
    size_t object = 0;                          // in the mission's stage-object list
};

class Models final : public render_mesh::ModelSet {
public:
    Meshes actors;         // kinds 2 to 4: actors, the grapple, weapons, grips, common models
    Meshes stage;          // map parts and stage objects
    Meshes metal_weapons;  // every weapon and grip, each with a mesh
    std::vector<Meshes> extra;  // imported actors and weapons, then variants, in the order added
    appearance::cast::Cast cast;
    std::optional<appearance::Appearance> player;
    std::optional<morvek_assets::weapon::Equipment> equipment;
    std::optional<pack::Pack> world_pack;  // for the stage's own image
    std::shared_ptr<const posing::Token> generation = std::make_shared<const posing::Token>();
    std::map<Identity, size_t> extra_index;  // part → entry of extra
    uint64_t replaced_total = 0;
    Poses poses;  // of the frame being drawn
    bool use_metal_weapons = false;
    bool grapple = false;
    // Every shared container whose geometry lists the set is keyed on, so
    // that no key can come to name a list freed and allocated again.
    std::vector<std::shared_ptr<const void>> keep_alive;

    // The mission's set from its assets, the artwork pack applied to it and
    // the graphics settings; no set on any failure.
    static Result<Models> build(const morvek_assets::stage::MissionAssets& assets, const pack::Pack& pack,
                                const settings::Graphics& graphics);
    // The set with the player's chosen body (`player_model`, empty for the
    // hero's own) in place of the player's model, and a fresh generation.
    static Result<Models> with_player(Models models, const morvek_assets::stage::MissionAssets& assets,
                                      const std::string& player_model, const pack::Pack& pack,
                                      const pack::Pack& model_pack, const settings::Graphics& graphics,
                                      const appearance::library::Library* library);

    // The set with a ready appearance as the player's body.
    static Models with_appearance(Models models, appearance::Appearance appearance);
    // Builds each entry's imported model once per set into `extra`; entries
    // before a failure stay.
    morvek_assets::Status import_equipment(std::span<const morvek_assets::weapon::Equipment::Entry> entries,
                                           const settings::Graphics& graphics);
    // The set with the equipment's models imported and the equipment (or
    // none) in place.
    static Result<Models> with_equipment(Models models, std::optional<morvek_assets::weapon::Equipment> equipment,
                                         const settings::Graphics& graphics);
    // The set with every cast member's equipment imported and the cast in
    // place.
    static Result<Models> with_cast(Models models, appearance::cast::Cast cast, const settings::Graphics& graphics);
    // One extra entry per scenery item, built against its own area's image;
    // the generation stays.
    static Result<Models> with_scenery(Models models, const morvek_assets::stage::MissionAssets& assets,
                                       std::span<const Scenery> scenery, const settings::Graphics& graphics);
    // After the stage objects were rebuilt: the extras' keys of the old
    // objects move to the new ones, pair by pair.
    void rekey_scenery(std::span<const morvek_assets::model::Part> old_parts,
                       std::span<const morvek_assets::model::Part> new_parts);

    // The meshes that serve a part: the cast, the player, the extras, the
    // stage, the metal weapons when in use, else the actors.
    const Meshes& source(Identity identity) const;
    // The same when it carries a skin pose.
    const Meshes* jointed_source(Identity identity) const;
    // The part's bound rules: the cast alone when it holds the part, then
    // the player, the extras, the actors and the stage.
    std::optional<std::span<const motion::BoundRule>> motion_rules(Identity identity) const override;
    // The frame's deformation of a drawn part.
    std::optional<motion::Deformation> deformation(const interpolation::Part& part, const Matrix& matrix) const;
    // Whether the actors, the stage or an extra carries water.
    bool has_water() const;

    bool visit_deformed(Identity identity, const Matrix& matrix, bool instance, uint32_t required,
                        const Visitor& visit) const;
    bool visit_part(const interpolation::Part& part, Identity identity, const Matrix& matrix, bool instance,
                    uint32_t required, const Visitor& visit) const;
    bool append_indexed_part(render_mesh::Indexed& out, const interpolation::Part& part, Identity identity,
                             const Matrix& matrix, bool instance) const;

    // After a terrain edit: the stage's meshes built again (from the
    // extended world pack when the stage has its own image), bound, and a
    // fresh generation; the stage stays as it was on failure.
    morvek_assets::Status refresh_terrain(const morvek_assets::stage::MissionAssets& assets, const pack::Pack& pack,
                                          const settings::Graphics& graphics, const Bind& bind);
    // The world-space canopies of every stage model the game shows.
    std::vector<contact::foliage::Canopy> canopies(const morvek_core::game::Game& game,
                                                   const morvek_core::math::Math& math) const;

    // A fresh generation, then every material of the actors, the stage,
    // the metal weapons, the extras, the cast and the player to `bind`.
    void bind(const Bind& bind);

    bool visit_deformed(render_mesh::Geometries geometries, const morvek_core::math::Matrix& matrix, bool fog,
                        uint32_t required, bool caster, std::vector<render_mesh::Vertex>& out) const override;
    bool visit_part(const interpolation::Part& key, render_mesh::Geometries geometries,
                    const morvek_core::math::Matrix& matrix, bool fog, uint32_t required, bool caster,
                    std::vector<render_mesh::Vertex>& out) const override;
    bool append_indexed(const interpolation::Part& key, render_mesh::Geometries geometries,
                        const morvek_core::math::Matrix& matrix, render_mesh::Indexed& out) const override;
    std::shared_ptr<const posing::Token> skinning_source() const override;
    const morvek_assets::weapon::Equipment* player_equipment() const override {
        return equipment ? &*equipment : nullptr;
    }
    const appearance::cast::Cast* actor_cast() const override { return cast.actors.empty() ? nullptr : &cast; }
};

}  // namespace morvek_pc::visuals::models
