/*
 * Builds the mission's mesh sets and answers, for one geometry identity, which set draws it.
 * Building fills the actor, stage and metal weapon sets, then appends imported models to `extra`,
 * with `extra_index` leading from an identity to its entry. The `with_*` functions take a finished
 * set by value, add a player, equipment, a cast or scenery, and hand it on. Drawing calls go
 * through `source()`, and part draws first turn the frame's `poses` into a deformation. `bind` has
 * to follow the additions, since it gives materials their renderer slots, while `refresh_terrain`
 * binds the stage it rebuilds itself.
 */
#include "pc/visuals/models/models.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/stage/mission_assets.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/heroes.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/mesh/visitors.h"
#include "pc/visuals/models/weapon_meshes.h"

namespace morvek_pc::visuals::models {

using render_mesh::Vertex;

namespace {

// The key prefix shared by weapons and their grips; `build` picks the metal weapon sources by it.
constexpr std::string_view kWeapons = "weapons/";

// The catalog's list with one source per weapon grip, in weapon order.
std::vector<catalog::ModelSource> listing(const morvek_assets::stage::MissionAssets& assets) {
    auto sources = catalog::models(assets);
    const auto& weapons = assets.weapons;
    // `grips` is dereferenced unchecked, so the assets must carry the map, even if it is empty.
    for (const auto& [number, geometry] : *weapons.grips) {
        const auto name = weapons.names.find(number);
        // Weapon number 26 gives the key "weapons/001a/grip", whose prefix also brings the grip
        // into the metal weapon set. A grip without a name is still listed, with an empty label.
        sources.push_back({std::nullopt, morvek_assets::format("weapons/{:04x}/grip", uint16_t(number)),
                           name != weapons.names.end() ? name->second : std::string(), geometry, catalog::kOther});
    }
    return sources;
}

// The pack a separately imaged build draws from: what its sources need of
// the configured pack when packs are on, else nothing.
Result<pack::Pack> selected(const catalog::Vram& vram, std::span<const catalog::ModelSource> sources,
                            const settings::Graphics& graphics) {
    // An empty pack is a valid answer here: the build then applies the built-in rules alone.
    if (!graphics.asset_pack) return pack::Pack{};
    return pack::Pack::model_selection(pack::Selection::from_models(vram, sources), sources);
}

// Meshes drawn against their own image: built with every source, let go
// of the image, the pack's images over their materials.
Result<Meshes> standalone(const catalog::Vram& vram, const pack::Pack& pack, const settings::Graphics& graphics,
                          std::vector<catalog::ModelSource> sources) {
    // The last argument asks for a mesh for every source, because one left without a mesh would be
    // drawn from the disc instead of with the image given here.
    Meshes meshes = MORVEK_TRY(Meshes::build(vram, pack, graphics, std::move(sources), true));
    // Detaching comes first: it moves texture coordinates into each material's own image space,
    // and only then do the pack's images go over the materials.
    meshes.detach_textures();
    if (graphics.asset_pack) meshes.replace_textures(pack);
    return meshes;
}

// Null pointers are dropped here, so callers can pass optional images and containers without a
// check.
void keep(std::vector<std::shared_ptr<const void>>& out, std::shared_ptr<const void> p) {
    if (p) out.push_back(std::move(p));
}

}  // namespace

Result<Models> Models::build(const morvek_assets::stage::MissionAssets& assets, const pack::Pack& pack,
                             const settings::Graphics& graphics) {
    // The set is filled locally and returned only after the last step, so a failure at any point
    // leaves the caller nothing half built.
    Models out;
    // 1 to 4: the listing, its regions, the actors' and the stage's meshes.
    auto sources = listing(assets);
    // Regions are made from the whole listing before it is split, so that the actors and the stage
    // work from one and the same region map.
    const auto regions = catalog::model_regions(assets.vram, sources);
    std::vector<catalog::ModelSource> actor_sources, stage_sources, weapon_sources;
    // Sources are copied, not moved: a weapon goes into one of the two main lists and also into
    // the weapon list below.
    for (const auto& s : sources) {
        (s.kind > catalog::kObject ? actor_sources : stage_sources).push_back(s);
        if (std::string_view(s.key).starts_with(kWeapons)) weapon_sources.push_back(s);
    }
    // With false as the `all` argument, a source that no rule touches gets no mesh here, and
    // `source()` still returns this set as its last resort.
    out.actors =
        MORVEK_TRY(Meshes::build_regions(assets.vram, pack, graphics, std::move(actor_sources), false, regions));
    out.stage =
        MORVEK_TRY(Meshes::build_regions(assets.vram, pack, graphics, std::move(stage_sources), false, regions));
    // 5: every weapon and grip, for the reflective look.
    out.metal_weapons = MORVEK_TRY(Meshes::build(assets.vram, pack, graphics, std::move(weapon_sources), true));

    // 7: the stage's own image.
    if (assets.sandbox_vram && *assets.sandbox_vram) {
        // From here on the stage built above from the mission's image is replaced as a whole by
        // one built from the stage's own image.
        const catalog::Vram& image = **assets.sandbox_vram;
        auto world = catalog::world_models(assets);
        pack::Pack world_pack = MORVEK_TRY(selected(image, world, graphics));
        out.stage = MORVEK_TRY(standalone(image, world_pack, graphics, std::move(world)));
        // The pack is moved only after the meshes are built from it. It is kept because
        // `refresh_terrain` extends it after each terrain edit and fails without it.
        out.world_pack = std::move(world_pack);
        keep(out.keep_alive, *assets.sandbox_vram);
    }

    // 8: imported actors against their own images.
    for (const auto& [number, model] : *assets.imported_models) {
        // An imported model whose number has no part list is skipped, since there is no geometry
        // to build or to key on.
        const auto parts = assets.models->find(number);
        if (parts == assets.models->end()) continue;
        std::vector<catalog::ModelSource> imported;
        for (size_t n = 0; n < parts->second.size(); ++n) {
            // A named model uses its own name, so part 3 of "guard" is "guard/3"; an unnamed model
            // with number 26 gives "actors/001a/3". The same key is used to look up the hero part.
            const std::string key = model.name ? morvek_assets::format("{}/{}", *model.name, n)
                                               : morvek_assets::format("actors/{:04x}/{}", uint16_t(number), n);
            imported.push_back({heroes::part(key), key, morvek_assets::format("Imported actor {}", number),
                                parts->second[n].geometry, catalog::kActor});
        }
        // A model without an image of its own is built against the mission's. `model.vram` is null
        // then, and `keep` passes over it below.
        const catalog::Vram& image = model.vram ? *model.vram : assets.vram;
        const pack::Pack own = MORVEK_TRY(selected(image, imported, graphics));
        Meshes meshes = MORVEK_TRY(Meshes::build(image, own, graphics, std::move(imported), true));
        // Skinning comes after the build because it attaches a pose only when some built mesh is
        // skinned.
        meshes.skin(parts->second);
        meshes.detach_textures();
        if (graphics.asset_pack) meshes.replace_textures(own);
        // All parts of one model share an entry. The index is read before the push: with 3 entries
        // present each part gets 3, which is where `push_back` then puts the meshes.
        for (const auto& part : parts->second) out.extra_index[identity(part.geometry)] = out.extra.size();
        out.extra.push_back(std::move(meshes));
        keep(out.keep_alive, model.vram);
    }

    // 9: imported weapons.
    if (const auto& imported = assets.weapons.imported_models) {
        for (const auto& [number, model] : *imported) {
            const auto geometry = assets.weapons.models->find(number);
            // Weapons without a model or without a geometry list are left out, and `source()`
            // finds them in the other sets.
            if (!model || geometry == assets.weapons.models->end()) continue;
            Meshes meshes = MORVEK_TRY(weapon_meshes(*model, geometry->second, graphics));
            out.extra_index[identity(geometry->second)] = out.extra.size();
            out.extra.push_back(std::move(meshes));
            keep(out.keep_alive, model);
        }
        // The map itself is held too, not just the models taken from it.
        keep(out.keep_alive, imported);
    }

    // 10: the rest.
    out.replaced_total = out.actors.replaced + out.stage.replaced;
    // `metal_weapons` is not added: its sources are copies of ones the actor or stage set has
    // already counted.
    for (const auto& e : out.extra) out.replaced_total += e.replaced;
    // Either setting is enough to put the metal weapon set ahead of the actors in `source()`.
    out.use_metal_weapons = graphics.weapon_reflections != 0 || graphics.blood.weapons;
    out.grapple = graphics.models.grapple;
    for (const std::shared_ptr<const void>& p :
         std::initializer_list<std::shared_ptr<const void>>{assets.map, assets.objects, assets.models,
                                                            assets.imported_models, assets.item_models,
                                                            assets.weapons.models, assets.weapons.grips})
        keep(out.keep_alive, p);
    return out;
}

Result<Models> Models::with_player(Models models, const morvek_assets::stage::MissionAssets& assets,
                                   const std::string& player_model, const pack::Pack& pack,
                                   const pack::Pack& model_pack, const settings::Graphics& graphics,
                                   const appearance::library::Library* library) {
    // The set was passed by value, so on failure it is gone along with the error; a caller who
    // still needs it must pass a copy.
    models.player = MORVEK_TRY(appearance::Appearance::build(assets, player_model, pack, model_pack, graphics, library));
    // A new token object, so that whoever holds the one from `skinning_source()` can tell that the
    // set has changed.
    models.generation = std::make_shared<const posing::Token>();
    return models;
}

Models Models::with_appearance(Models models, appearance::Appearance appearance) {
    models.player = std::move(appearance);
    models.generation = std::make_shared<const posing::Token>();
    return models;
}

morvek_assets::Status Models::import_equipment(std::span<const morvek_assets::weapon::Equipment::Entry> entries,
                                               const settings::Graphics& graphics) {
    for (const auto& entry : entries) {
        if (!entry.model) continue;
        const Identity id = identity(entry.model->geometry);
        // Entries that share a geometry list are built once, and a weapon already imported by
        // `build` is not built again. This also makes repeated calls with the same equipment
        // cheap.
        if (extra_index.contains(id)) continue;
        Meshes meshes = MORVEK_TRY(weapon_meshes(*entry.model, entry.model->geometry, graphics));
        extra_index[id] = extra.size();
        extra.push_back(std::move(meshes));
        // The index is keyed on this model's geometry, so the model has to live as long as the set
        // does.
        keep_alive.push_back(entry.model);
    }
    return {};
}

Result<Models> Models::with_equipment(Models models, std::optional<morvek_assets::weapon::Equipment> equipment,
                                      const settings::Graphics& graphics) {
    // The entries are read before the equipment is moved into place. Passing none clears the old
    // equipment, but meshes imported for it stay in `extra`.
    if (equipment) MORVEK_TRY(models.import_equipment(equipment->entries, graphics));
    models.equipment = std::move(equipment);
    models.generation = std::make_shared<const posing::Token>();
    return models;
}

Result<Models> Models::with_cast(Models models, appearance::cast::Cast cast, const settings::Graphics& graphics) {
    // Every actor's equipment is imported before the cast is moved. Two actors with the same
    // weapon model share one entry of `extra`.
    for (const auto& [id, actor] : cast.actors) MORVEK_TRY(models.import_equipment(actor.equipment.entries, graphics));
    models.cast = std::move(cast);
    models.generation = std::make_shared<const posing::Token>();
    return models;
}

Result<Models> Models::with_scenery(Models models, const morvek_assets::stage::MissionAssets& assets,
                                    std::span<const Scenery> scenery, const settings::Graphics& graphics) {
    for (const Scenery& item : scenery) {
        const auto& objects = *assets.objects;
        // An index equal to the list's size already fails: with 12 objects, 0 to 11 are valid. An
        // item without an image fails as well.
        if (item.object >= objects.size() || !item.vram) return morvek_assets::fail("Missing scenery mesh");
        const auto& geometry = objects[item.object].geometry;
        std::vector<catalog::ModelSource> sources{{std::nullopt, item.key, item.label, geometry, catalog::kObject}};
        // A copy of the settings, because an item that brings its own pack turns packs on for
        // itself even when the player has them off.
        settings::Graphics settings = graphics;
        pack::Pack selection;
        // `chosen` may point at `selection` before that is filled; the later assignment changes
        // the same object, so the pointer stays good. With packs off and no item pack it names an
        // empty pack.
        const pack::Pack* chosen = &selection;
        if (item.pack) {
            chosen = item.pack.get();
            settings.asset_pack = true;
        } else if (graphics.asset_pack) {
            selection = MORVEK_TRY(pack::Pack::model_selection(pack::Selection::from_models(*item.vram, sources), sources));
        }
        Meshes meshes = MORVEK_TRY(Meshes::build(*item.vram, *chosen, settings, std::move(sources), true));
        meshes.detach_textures();
        if (settings.asset_pack) meshes.replace_textures(*chosen);
        // `geometry` refers into the assets' object list, not into the moved `sources`, so it can
        // still be read here. If two items use the same object, the later one serves it.
        models.extra_index[identity(geometry)] = models.extra.size();
        models.extra.push_back(std::move(meshes));
        models.keep_alive.push_back(item.vram);
    }
    if (!scenery.empty()) models.keep_alive.push_back(assets.objects);
    return models;
}

namespace {

// A map with its keys moved through the remap; of two entries landing on
// one key, the one whose key was greater before wins.
template <typename Value>
void rekey(std::map<Identity, Value>& map, const std::map<Identity, Identity>& remap) {
    // Entries go into a new map because old and new keys may overlap; moving them in place could
    // overwrite an entry that has not been moved yet.
    std::map<Identity, Value> out;
    for (auto& [key, value] : map) {
        const auto moved = remap.find(key);
        // Keys come in ascending order and later ones overwrite. With keys 1 and 5 and a remap of
        // 1 to 5, the value of 1 lands on 5 first and is then replaced by the value that 5 already
        // had.
        out.insert_or_assign(moved != remap.end() ? moved->second : key, std::move(value));
    }
    map = std::move(out);
}

}  // namespace

void Models::rekey_scenery(std::span<const morvek_assets::model::Part> old_parts,
                           std::span<const morvek_assets::model::Part> new_parts) {
    // Only parts present in both lists are paired: with 5 old and 4 new ones, the fifth old key
    // stays as it is.
    const size_t n = std::min(old_parts.size(), new_parts.size());
    std::vector<std::pair<Identity, Identity>> pairs;
    pairs.reserve(n);
    for (size_t i = 0; i < n; ++i) pairs.emplace_back(identity(old_parts[i].geometry), identity(new_parts[i].geometry));
    // The stable sort keeps pairs with the same old identity in part order, so the assignment
    // below lets the last part win. If parts 0 and 2 shared list A and now have X and Y, A maps to
    // Y.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<Identity, Identity> remap;
    for (const auto& [from, to] : pairs) remap.insert_or_assign(from, to);
    // The index and the tables inside each entry must move together: `source()` finds the entry by
    // the new identity, and the entry then looks up its mesh by that same identity.
    rekey(extra_index, remap);
    for (Meshes& e : extra) {
        rekey(e.meshes, remap);
        rekey(e.shapes, remap);
        rekey(e.canopies, remap);
        rekey(e.bound_rules, remap);
    }
}

const Meshes& Models::source(Identity id) const {
    // The cast comes first, so its members' meshes win over all other sets.
    if (const Meshes* member = cast.source(id)) return *member;
    if (player && player->meshes.meshes.contains(id)) return player->meshes;
    // An index entry alone is enough here, whereas the player, the stage and the metal weapons
    // must actually hold a mesh for the identity.
    if (const auto entry = extra_index.find(id); entry != extra_index.end() && entry->second < extra.size())
        return extra[entry->second];
    if (stage.meshes.contains(id)) return stage;
    if (use_metal_weapons && metal_weapons.meshes.contains(id)) return metal_weapons;
    // Returned without a check, so the result may hold no mesh for the identity. The visit and
    // append calls then give false, which tells the caller to draw the part from the disc.
    return actors;
}

const Meshes* Models::jointed_source(Identity id) const {
    const Meshes& meshes = source(id);
    return meshes.pose ? &meshes : nullptr;
}

std::optional<std::span<const motion::BoundRule>> Models::motion_rules(Identity id) const {
    // The result separates no entry from an empty list. The span points into the set's own vector,
    // so it must not be kept across a change to that set.
    const auto in = [id](const Meshes& m) -> std::optional<std::span<const motion::BoundRule>> {
        const auto found = m.bound_rules.find(id);
        if (found == m.bound_rules.end()) return std::nullopt;
        return std::span<const motion::BoundRule>(found->second);
    };
    // Once the cast lists the identity, its answer is final, even when that is no rules at all;
    // the other sets are not asked.
    if (cast.sources.contains(id)) {
        const Meshes* member = cast.source(id);
        return member ? in(*member) : std::nullopt;
    }
    // Unlike the cast, a player or extra without rules for the part lets the search go on.
    if (player)
        if (auto rules = in(player->meshes)) return rules;
    if (const auto entry = extra_index.find(id); entry != extra_index.end() && entry->second < extra.size())
        if (auto rules = in(extra[entry->second])) return rules;
    if (auto rules = in(actors)) return rules;
    return in(stage);
}

std::optional<motion::Deformation> Models::deformation(const interpolation::Part& part, const Matrix& matrix) const {
    const auto pose = poses.find(part);
    // A part without a simulated pose in this frame gives no deformation, and callers then pass
    // null to draw it without secondary motion.
    if (pose == poses.end()) return std::nullopt;
    const auto rules = motion_rules(pose->second.identity);
    if (!rules) return std::nullopt;
    return motion::Deformation::create(*rules, pose->second.offsets, matrix);
}

bool Models::has_water() const {
    // Vertices are scanned because `Mesh::flags` gathers only the first vertex of each triangle
    // and could miss the flag on another corner. The scan stops at the first hit, but a dry set is
    // read to its end.
    const auto wet = [](const Meshes& m) {
        return std::any_of(m.meshes.begin(), m.meshes.end(), [](const auto& entry) {
            const auto& vs = entry.second.vertices;
            return std::any_of(vs.begin(), vs.end(), [](const Vertex& v) { return v.flags & render_mesh::WATER; });
        });
    };
    return wet(actors) || wet(stage) || std::any_of(extra.begin(), extra.end(), wet);
}

bool Models::visit_deformed(Identity id, const Matrix& matrix, bool instance, uint32_t required,
                            const Visitor& visit) const {
    // Null stands for no deformation: without a part key there is no simulated pose to look up.
    return source(id).visit(id, matrix, instance, required, nullptr, visit);
}

bool Models::visit_part(const interpolation::Part& part, Identity id, const Matrix& matrix, bool instance,
                        uint32_t required, const Visitor& visit) const {
    const auto deformed = deformation(part, matrix);
    // The pointer refers to the local optional, which outlives the call.
    return source(id).visit(id, matrix, instance, required, deformed ? &*deformed : nullptr, visit);
}

bool Models::append_indexed_part(render_mesh::Indexed& out, const interpolation::Part& part, Identity id,
                                 const Matrix& matrix, bool instance) const {
    const Meshes& meshes = source(id);
    const auto deformed = deformation(part, matrix);
    // The rules are passed along even when the part has no deformation in this frame; a part
    // without rules passes an empty span.
    const auto rules = motion_rules(id);
    return meshes.append_indexed(out, id, matrix, instance, deformed ? &*deformed : nullptr,
                                 rules ? *rules : std::span<const motion::BoundRule>());
}

morvek_assets::Status Models::refresh_terrain(const morvek_assets::stage::MissionAssets& assets,
                                              const pack::Pack& pack, const settings::Graphics& graphics,
                                              const Bind& bind) {
    // Everything is built into locals first. The stage, its pack and the counters change only once
    // the steps that can fail are behind.
    Meshes rebuilt;
    if (assets.sandbox_vram && *assets.sandbox_vram) {
        if (!world_pack) return morvek_assets::fail("Missing imported terrain artwork");
        const catalog::Vram& image = **assets.sandbox_vram;
        auto world = catalog::world_models(assets);
        // The pack is copied before it is extended, so a failed extension or build leaves the old
        // one in use.
        pack::Pack extended = *world_pack;
        if (graphics.asset_pack) MORVEK_TRY(pack::Pack::extend_models(extended, image, world));
        rebuilt = MORVEK_TRY(Meshes::build(image, extended, graphics, std::move(world), true));
        rebuilt.detach_textures();
        if (graphics.asset_pack) rebuilt.replace_textures(extended);
        world_pack = std::move(extended);
        keep_alive.push_back(*assets.sandbox_vram);
    } else {
        auto sources = listing(assets);
        const auto regions = catalog::model_regions(assets.vram, sources);
        // The actors are dropped only after the regions are made from the full listing, which
        // gives the stage the same kind of region map as in `build`.
        std::erase_if(sources, [](const catalog::ModelSource& s) { return s.kind > catalog::kObject; });
        rebuilt = MORVEK_TRY(Meshes::build_regions(assets.vram, pack, graphics, std::move(sources), false, regions));
    }
    // The new materials have no slots yet. Only this set is bound: the others already hold slots,
    // and binding them again would rewrite those as if they were material numbers.
    rebuilt.bind(bind);
    // The old stage's count is swapped for the new one, so this must come before the stage is
    // replaced. With a total of 40, 8 old and 5 new, it becomes 37.
    replaced_total = replaced_total + rebuilt.replaced - stage.replaced;
    stage = std::move(rebuilt);
    keep_alive.push_back(assets.map);
    keep_alive.push_back(assets.objects);
    generation = std::make_shared<const posing::Token>();
    // Each pose names the geometry it was simulated for, and the edit may have replaced that
    // geometry.
    poses.clear();
    return {};
}

std::vector<contact::foliage::Canopy> Models::canopies(const morvek_core::game::Game& game,
                                                       const morvek_core::math::Math& math) const {
    std::vector<contact::foliage::Canopy> out;
    // Canopies are added per placement, so a model visited at two matrices contributes its
    // canopies twice, each time at its own place. Models without canopies add nothing.
    render_mesh::visit_stage(game, math, [&](render_mesh::Geometries geometries, const Matrix& matrix) {
        const Identity id = identity(geometries);
        source(id).visit_canopies(id, matrix, [&](const contact::foliage::Canopy& c) { out.push_back(c); });
    });
    return out;
}

void Models::bind(const Bind& bind) {
    // Binding changes vertex data and drops cached posing sources, so the set gets a new token
    // here too.
    generation = std::make_shared<const posing::Token>();
    actors.bind(bind);
    stage.bind(bind);
    metal_weapons.bind(bind);
    for (auto& e : extra) e.bind(bind);
    for (auto& member : cast.appearances) member.meshes.bind(bind);
    if (player) player->meshes.bind(bind);
}

namespace {

// Appends visited triangles; without `caster`, blended ones are left out.
Visitor appender(std::vector<Vertex>& out, bool caster) {
    // `out` is captured by reference, so the visitor must not outlive the vector.
    return [&out, caster](const Vertex& a, const Vertex& b, const Vertex& c) {
        // The first vertex decides for the whole triangle, as in `Meshes::append_indexed`.
        if (!caster && (a.flags & render_mesh::TRANSLUCENT)) return;
        // Corners are written out without indices: 100 triangles add 300 vertices, behind whatever
        // the vector already holds.
        out.insert(out.end(), {a, b, c});
    };
}

}  // namespace

bool Models::visit_deformed(render_mesh::Geometries geometries, const morvek_core::math::Matrix& matrix, bool fog,
                            uint32_t required, bool caster, std::vector<Vertex>& out) const {
    return visit_deformed(identity(geometries), matrix, fog, required, appender(out, caster));
}

bool Models::visit_part(const interpolation::Part& key, render_mesh::Geometries geometries,
                        const morvek_core::math::Matrix& matrix, bool fog, uint32_t required, bool caster,
                        std::vector<Vertex>& out) const {
    return visit_part(key, identity(geometries), matrix, fog, required, appender(out, caster));
}

bool Models::append_indexed(const interpolation::Part& key, render_mesh::Geometries geometries,
                            const morvek_core::math::Matrix& matrix, render_mesh::Indexed& out) const {
    // This overload has no fog parameter and always passes true, so the vertices are marked as an
    // instance's.
    return append_indexed_part(out, key, identity(geometries), matrix, true);
}

// The caller shares ownership, so the token's address cannot be reused by a later generation while
// it is held.
std::shared_ptr<const posing::Token> Models::skinning_source() const { return generation; }

}  // namespace morvek_pc::visuals::models
