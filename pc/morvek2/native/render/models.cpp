/*
 * Turns the assets of a session into sets of renderer meshes and appends a frame's loose items to
 * the drawing. A build first lists the model sources with their identity keys, then prepares each
 * list into meshes, and moves the finished sets into one result; the first error ends it and drops
 * that result. The table of held weapon models is filled last, because it is rebuilt by the same
 * method that later weapon changes need. Drawing loose items changes none of these sets: it picks
 * a model number and a matrix for each item, then hands the parts to the frame's builder.
 */
#include "pc/morvek2/native/render/models.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "assets/format.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "core/scene.h"
#include "pc/morvek2/native/interpolation.h"
#include "pc/morvek2/native/render/background.h"
#include "pc/morvek2/native/render/lamps.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/heroes.h"

namespace morvek_pc::morvek2::native::render {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Matrix;
using morvek_core::morvek2::world::World;
using morvek_core::morvek2::world::assets::Assets;
namespace items = morvek_core::morvek2::items;

// The flame of a burning arrow cycles over these four effect cells.
constexpr size_t kFlameCells = 16;
// A multiple of four, so that a frame number from 0 to 3 can be put into its low bits with a plain
// OR.
constexpr size_t kFlameFirstCell = 12;
// Divided by the projected depth to give the sprite's scale: at depth 2400 the factor is 1, at
// 4800 it is 0.5.
constexpr float kFlameScale = 2400.0f;
// Item models past this one are not drawn.
constexpr uint8_t kLastItemModel = 36;
// Tried when an item's number has no model of its own; when this one is absent too, the item is
// left out without an error.
constexpr uint8_t kFallbackItemModel = 4;

morvek_assets::Error missing_model(std::string_view name) {
    return fail(morvek_assets::format("Missing Morvek 2 model {}", name));
}

// Takes the list by value and moves it on into the preparation. A failed preparation returns
// before the renderer is touched, so the renderer is handed complete sets with their textures
// already detached.
Result<Meshes> bound(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> list,
                     const settings::Graphics& graphics, renderer::Renderer& renderer) {
    Meshes meshes = MORVEK_TRY(prepare(vram, std::move(list), graphics));
    meshes.detach_textures();
    renderer.bind_meshes(meshes);
    return meshes;
}

// The drawn model and its matrix of one entry; none when it is not drawn.
struct Loose {
    // The item number before the replacements and the fallback that loose_items applies to it.
    uint8_t model = 0;
    Matrix matrix;
    // An extra turn in the item's own axes, applied before `matrix` places it; zero for items
    // whose matrix already holds their whole attitude.
    std::array<int16_t, 3> angles{};
    // Handed on to the builder with the parts; set for pickups and for no other kind of item.
    bool grounded = false;
};

// For items that keep a bare position: the rotation stays at the default of Matrix.
Matrix placed_at(const morvek_core::math::Vector3<int32_t>& position) {
    Matrix m;
    m.translation = position;
    return m;
}

// The burning arrow's flame: a four-frame cycle over the effect cells from
// kFlameFirstCell, drawn in screen space only in front of the camera.
Status flame(const Assets& assets, const World& world, const morvek_core::math::Vector3<int32_t>& position,
             Builder& builder) {
    const auto& cells = assets.sprites.effects;
    // The highest index used below is 15, so sixteen cells are enough. A shorter table is an error
    // even for an arrow behind the camera, because the test comes before the projection.
    if (cells.size() < kFlameCells) return fail("Morvek 2 effect sprite table too short");
    const std::array<float, 3> point = builder.project(position);
    // Written as a negation so that a depth that is not a number is turned away along with zero
    // and negative ones; the division below relies on it.
    if (!(point[2] > 0.0f)) return {};
    // Tick 1 shows cell 12, tick 4 cell 15, and tick 5 is back at cell 12.
    const morvek_assets::texture::Image& image = cells[((world.tick - 1) & 3) | kFlameFirstCell];
    const float scale = kFlameScale / point[2];
    builder.screen_sprite(point, {float(image.width), float(image.height)}, {scale, scale}, 0, {1.0f, 1.0f, 1.0f},
                          image, kAdd);
    return {};
}

}  // namespace

// The order of the three groups is part of the result: on a converted stage the names are derived
// from a source's position in the list, so a group added or moved here changes the identities of
// those behind it.
std::vector<ModelSource> static_sources(const Assets& assets, uint64_t map) {
    const auto& level = assets.level;
    std::vector<ModelSource> out = sources(morvek_assets::format("map{}/terrain", map), *level.scenery, kTerrainKind);
    // Taken before the other groups are appended; it marks where the numbering of the objects
    // starts again from zero.
    const size_t terrain = out.size();
    for (ModelSource& source : background::sources(level)) out.push_back(std::move(source));
    for (ModelSource& source : sources(morvek_assets::format("map{}/props", map), *level.object_models, kPropKind))
        out.push_back(std::move(source));
    if (level.stage) {
        const std::string& stage = level.stage->folder;
        for (size_t i = 0; i < out.size(); ++i) {
            if (i < terrain) {
                out[i].key = morvek_assets::format("stages/{}/map/{}", stage, i);
                continue;
            }
            // Background and prop sources share one count. With 10 terrain and 2 background
            // sources, the first prop has i = 12 and so j = 2, and that is the number looked up in
            // the imported names.
            const size_t j = i - terrain;
            const auto named = assets.imported_part_names.find(uint32_t(j));
            out[i].key = named != assets.imported_part_names.end()
                             ? named->second
                             : morvek_assets::format("stages/{}/objects/{}", stage, j);
        }
    }
    return out;
}

// Each part first gets a key under the rig's own name, which stays in place where the identity
// list does not reach.
std::vector<ModelSource> rig_sources(const Assets& assets, const std::string& name,
                                     std::span<const morvek_assets::model::Part> parts) {
    std::vector<ModelSource> out = sources(morvek_assets::format("actors/{}", name), parts, kActorKind);
    if (const auto identities = assets.model_sources.find(name); identities != assets.model_sources.end()) {
        // The two lengths may differ: a rig of 15 parts with a list of 12 keeps its own keys for
        // the last three, and surplus identities are ignored.
        const size_t k = std::min(out.size(), identities->second.size());
        for (size_t i = 0; i < k; ++i) {
            out[i].key = identities->second[i];
            // The list names parts as the first game numbers them.
            out[i].player_part = visuals::heroes::part(out[i].key);
        }
    }
    return out;
}

// Several steps depend on what came before: the stumps must be in the list before the lamps are
// prepared from it, the scrolling is bound to the scene meshes before they are moved away, and the
// weapon table needs the finished object.
Result<Models> Models::create(const Assets& assets, const World& world, const settings::Graphics& graphics,
                              renderer::Renderer& renderer) {
    const uint64_t map = world.area;
    std::vector<ModelSource> list = static_sources(assets, map);
    // Stump identities stay as they are.
    for (const auto& [key, part] : assets.level.stumps)
        for (ModelSource& source :
             sources(morvek_assets::format("map{}/stump{}", map, key), std::span(&part, 1), kPropKind))
            list.push_back(std::move(source));
    // The list is moved in here, so a scene source has to be appended before this call to get its
    // meshes and lamps.
    lamps::Prepared prepared = MORVEK_TRY(lamps::prepare(*assets.level.vram, std::move(list), graphics));
    Meshes scene = std::move(prepared.meshes);
    visuals::lights::Emitters emitters = std::move(prepared.emitters);
    // Done while later steps can still fail, which is why a failed build may leave the renderer
    // with the new tables.
    renderer.set_emitters(emitters);
    scrolling::Scrolling scrolls = scrolling::Scrolling::bind(scene, world.environment.scrolls, renderer.materials);

    std::map<std::string, Meshes> actors;
    for (const auto& [name, rig] : assets.rigs) {
        Meshes meshes = MORVEK_TRY(prepare(rig->vram, rig_sources(assets, name, rig->parts), graphics));
        meshes.detach_textures();
        // Skinning comes between the preparation and the binding, so the renderer receives the set
        // already skinned; this is why the rigs do not go through `bound`.
        meshes.skin(rig->parts);
        renderer.bind_meshes(meshes);
        actors.insert_or_assign(name, std::move(meshes));
    }

    std::vector<ModelSource> own_weapons;
    for (const auto& [name, parts] : assets.weapon_models) {
        // An imported weapon brings its own texture memory, so its parts cannot share the set that
        // is prepared from `weapon_textures`.
        if (assets.imported_models.contains(name)) continue;
        for (ModelSource& source : sources(morvek_assets::format("weapons/{}", name), parts, kModelKind))
            own_weapons.push_back(std::move(source));
    }
    Meshes weapons = MORVEK_TRY(bound(assets.weapon_textures, std::move(own_weapons), graphics, renderer));

    std::map<std::string, Meshes> imported;
    for (const auto& [name, model] : assets.imported_models) {
        const auto parts = assets.weapon_models.find(name);
        // An imported weapon needs both its parts and its model; one that lacks either fails the
        // whole build.
        if (parts == assets.weapon_models.end() || !model) return missing_model(name);
        std::vector<ModelSource> list_of = sources(morvek_assets::format("weapons/{}", name), parts->second, kModelKind);
        // All parts of an imported weapon share the one name of its model as their identity, in
        // place of the numbered keys under `weapons/`.
        for (ModelSource& source : list_of) source.key = model->name;
        imported.insert_or_assign(name, MORVEK_TRY(bound(*model->vram, std::move(list_of), graphics, renderer)));
    }

    std::vector<ModelSource> item_list;
    for (const auto& [number, parts] : assets.items.models)
        for (ModelSource& source : sources(morvek_assets::format("items/{}", number), parts,
                                           number == 0 ? kFirstItemKind : kModelKind))
            item_list.push_back(std::move(source));
    Meshes item_meshes = MORVEK_TRY(bound(assets.items.vram, std::move(item_list), graphics, renderer));

    hud::Artwork artwork = MORVEK_TRY(hud::Artwork::create(assets.sprites, graphics, renderer.materials));

    Models out{.player = std::nullopt,
               .scene = std::move(scene),
               .emitters = std::move(emitters),
               .scrolling = std::move(scrolls),
               .actors = std::move(actors),
               .weapons = std::move(weapons),
               .imported_weapons = std::move(imported),
               .items = std::move(item_meshes),
               .weapon_names = {},
               .artwork = std::move(artwork),
               .semi_effects = {},
               .semi_items = {}};
    // The level's texture memory with the sprites' texels laid in; both tables below are judged
    // against this one image.
    const morvek_assets::texture::Vram image = sprites::with_sprite_texels(*assets.level.vram, assets.sprites.vram);
    out.semi_effects = sprites::semi_transparent(assets.sprites.effects, image);
    out.semi_items = sprites::semi_transparent(assets.sprites.items, image);
    MORVEK_TRY(out.rebind_weapons(assets, world));
    return out;
}

// Clears the table first, so weapons no longer held drop out. After an error it holds just the
// entries made up to that point.
Status Models::rebind_weapons(const Assets& assets, const World& world) {
    weapon_names.clear();
    const size_t count = std::min(world.agents.size(), world.instances.size());
    for (size_t i = 0; i < count; ++i) {
        const auto& actor = world.agents[i].actor;
        const interpolation::Weapons held = MORVEK_TRY(interpolation::weapons(actor, world.instances[i], assets));
        // The lookup above has found the definition.
        const auto* definition = assets.resources.registry.actor(actor.definition_kind());
        if (definition == nullptr) return fail("Missing native actor definition");
        // Pairs the held nodes with the weapon's parts by order: the first matching part that has
        // a model names the first node, the second names the second. For nodes 40 and 52 and parts
        // with ids 5, 7, 5, a definition with weapon 5 gives part 0 to node 40 and part 2 to node
        // 52. Nodes left over stay unnamed.
        size_t next = 0;
        for (const auto& part : assets.resources.weapons.parts) {
            if (next == held.nodes.size()) break;
            if (part.id != definition->weapon() || !part.model) continue;
            weapon_names.insert_or_assign(held.nodes[next++], *part.model);
        }
    }
    return {};
}

Status Models::loose_items(const World& world, const Assets& assets, morvek_core::scene::Scene& scene,
                           Builder& builder) const {
    const auto& math = assets.resources.math;
    for (const items::Entry& entry : world.items.entries) {
        // Stays empty for an item that has nothing to draw this frame, such as an invisible
        // grenade or a kind without a branch below.
        std::optional<Loose> loose;
        std::visit(
            [&](const auto& item) {
                using T = std::decay_t<decltype(item)>;
                (void)item;
                if constexpr (std::is_same_v<T, items::projectile::Projectile>) {
                    loose = Loose{item.kind == items::projectile::Kind::Kunai ? uint8_t(30) : uint8_t(4),
                                  item.transform, item.rotation, false};
                } else if constexpr (std::is_same_v<T, items::grenade::Grenade>) {
                    if (item.visible) loose = Loose{6, item.transform, {}, false};
                } else if constexpr (std::is_same_v<T, items::mine::Mine>) {
                    loose = Loose{7, item.transform, {}, false};
                } else if constexpr (std::is_same_v<T, items::smoke::Smoke>) {
                    loose = Loose{10, item.transform, {}, false};
                } else if constexpr (std::is_same_v<T, items::caltrop::Caltrop>) {
                    loose = Loose{5, placed_at(item.flight.position), {}, false};
                } else if constexpr (std::is_same_v<T, items::rice::Rice>) {
                    loose = Loose{11, item.transform, {}, false};
                } else if constexpr (std::is_same_v<T, items::sleep_bomb::SleepBomb>) {
                    loose = Loose{18, item.transform, {}, false};
                } else if constexpr (std::is_same_v<T, items::marker::Marker>) {
                    // Marker colours follow one another from model 32, so colour 4 gives 36, the
                    // last number drawn.
                    const uint8_t m = uint8_t(32 + item.color);
                    if (m <= kLastItemModel) loose = Loose{m, placed_at(item.position), {}, false};
                } else if constexpr (std::is_same_v<T, items::resurrection::Resurrection>) {
                    loose = Loose{20, item.transform, {}, false};
                } else if constexpr (std::is_same_v<T, items::trap::Spear>) {
                    loose = Loose{24, item.transform, {}, false};
                } else if constexpr (std::is_same_v<T, items::pickup::Pickup>) {
                    if (item.item <= kLastItemModel) loose = Loose{item.item, item.transform, {}, true};
                }
            },
            entry.state);

        // Arrows are handled outside the visitor because their branch can return an error or go on
        // to the next entry, which the lambda cannot do for the loop.
        if (const auto* arrow = std::get_if<items::arrow::Arrow>(&entry.state)) {
            // Comes before the test for the exploding phase, so a burning arrow still shows its
            // flame while its model is already gone.
            if (arrow->flame) MORVEK_TRY(flame(assets, world, arrow->flight.position, builder));
            Matrix matrix = arrow->transform;
            if (std::holds_alternative<items::arrow::phase::Exploding>(arrow->phase)) continue;
            // The transform of an arrow stuck in a node is relative to that node, so the node's
            // current world matrix is put in front of it. Without a parent the transform is used
            // as it stands.
            if (const auto* stuck = std::get_if<items::arrow::phase::Embedded>(&arrow->phase); stuck && stuck->parent)
                matrix = Matrix::compose(MORVEK_TRY(scene.world(size_t(*stuck->parent))), arrow->transform);
            loose = Loose{22, matrix, arrow->rotation, false};
        }
        if (!loose) continue;

        uint8_t m = loose->model;
        // Two numbers borrow another item's model before the lookup: a pickup of item 12 is drawn
        // as 7, the mine's model, and one of item 9 as 22, the arrow's.
        if (m == 12) m = 7;
        else if (m == 9) m = 22;
        auto model = assets.items.models.find(m);
        if (model == assets.items.models.end()) model = assets.items.models.find(kFallbackItemModel);
        if (model == assets.items.models.end()) continue;
        Matrix turn;
        turn.rotation = math.rotate_yxz({loose->angles[0], loose->angles[1], loose->angles[2]});
        // The turn is the inner factor, so the item rotates about its own origin and is then
        // placed by its matrix.
        const Matrix drawn = Matrix::compose(loose->matrix, turn);
        MORVEK_TRY(builder.parts(items, model->second, model->second.size(), drawn, math, loose->grounded));
    }
    return {};
}

}  // namespace morvek_pc::morvek2::native::render
