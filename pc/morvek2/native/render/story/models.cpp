/*
 * Turns a loaded cutscene into resources bound to the renderer, then poses its actors on request.
 * Models::create uploads video memory first, binds sprites and stage scenery, and then walks the
 * scene's models, weapons, player overrides and attachments, filling the maps that the later calls
 * read. Models::actor joins one of those mesh sets with the story's joint matrices, swapping in an
 * override body where one was built. Models::motion_inputs poses the actors through the same
 * method, and both name joints through joint_key, so their keys agree. A failing step returns its
 * error at once and no partial set.
 */
#include "pc/morvek2/native/render/story/models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/morvek2/actor.h"
#include "pc/morvek2/native/render/background.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/lamps.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/morvek2/native/story.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/motion.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/heroes.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::morvek2::native::render::story::models {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::model::Part;
using morvek_core::math::Matrix;
using visuals::catalog::ModelSource;
using visuals::models::Meshes;
namespace resources = morvek_assets::morvek2::story::resources;

// An override body has its joints in its own order; custom::to_native maps each of these to the
// cutscene's joint number.
constexpr size_t kOverrideJoints = custom::kJoints;
constexpr std::string_view kOwnIdentity = "morvek2/";

morvek_assets::Error missing_model(int16_t id) {
    return fail(morvek_assets::format("Missing Morvek 2 cutscene model {}", id));
}
morvek_assets::Error invalid_override() { return fail("Invalid Morvek 2 cutscene override"); }
morvek_assets::Error missing_actor() { return fail("Missing Morvek 2 story actor"); }

// Two separate intervals, 0 to 105 and 290 to 293. Ids outside both and outside the weapon range,
// such as 250, are treated as event models.
bool actor_range(int16_t id) { return (id >= 0 && id <= kLastActor) || (id >= kFirstExtraActor && id <= kLastExtraActor); }
bool weapon_range(int16_t id) { return id >= kFirstWeapon && id <= kLastWeapon; }

// The model whose image a cutscene model is prepared with: a proxy wears
// the image of the model the first actor showing it names as its owner.
int16_t image_model(const native::story::Story& story, int16_t id) {
    // Id 290 is an extra actor but lies below the first proxy, so it keeps its own image; the
    // script is searched only from 291 up.
    if (id < kFirstProxy || weapon_range(id)) return id;
    for (const auto& actor : story.resources.script.actors)
        if (actor.model == id) return actor.clothing_owner;
    // A proxy that no scripted actor shows has no owner to borrow from and falls back to its own
    // id.
    return id;
}

// Packs four bytes into each value and drops an incomplete tail. The copy goes through memcpy
// because a byte buffer need not be aligned for 32-bit reads, and is skipped when empty, where
// data() may be null.
std::vector<uint32_t> texels(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> out(bytes.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// The region's extent in 16-bit video-memory texels: left, right, top,
// bottom.
std::array<int32_t, 4> extent(const visuals::catalog::Region& region) {
    // Bits 7 and 8 of the page give the colour depth, which decides how many texels share one
    // 16-bit word: mode 0 packs four (shift 2), mode 1 two (shift 1), modes 2 and 3 one. Example:
    // page 0x95, u 32, v 10, width 64, height 64 has mode 1, so left is 16 + 320 = 336, right 336
    // + 32 = 368, top 10 + 256 = 266 and bottom 330.
    const uint32_t mode = (uint32_t(region.page) >> 7) & 3;
    const int32_t shift = 2 - int32_t(std::min<uint32_t>(mode, 2));
    const int32_t left = (int32_t(region.u) >> shift) + 64 * int32_t(region.page & 0xF);
    const int32_t right = left + (int32_t(region.width) >> shift);
    const int32_t top = int32_t(region.v) + 256 * int32_t((region.page >> 4) & 1);
    const int32_t bottom = top + int32_t(region.height);
    return {left, right, top, bottom};
}

// Both rectangles are half-open, so touching edges do not count: a region ending at 368 misses a
// patch that starts at x 368.
bool overlaps(const std::array<int32_t, 4>& e, const morvek_assets::morvek2::story::faces::Patch& patch) {
    const int32_t x = patch.x, y = patch.y, w = patch.width, h = patch.height;
    return e[2] < y + h && x < e[1] && e[0] < x + w && y < e[3];
}

// The plain route for meshes the cutscene does not animate, used for weapons and equipment. A
// failing prepare returns before the renderer is touched.
Result<Meshes> bound(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> list,
                     const settings::Graphics& graphics, renderer::Renderer& renderer) {
    Meshes meshes = MORVEK_TRY(prepare(vram, std::move(list), graphics));
    meshes.detach_textures();
    renderer.bind_meshes(meshes);
    return meshes;
}

std::vector<ModelSource> model_sources(int16_t id, const resources::Model& model) {
    // The range picks both the path prefix and the kind: 40 gives "actors/" with the actor kind,
    // 120 "weapons/" and 250 "event/", both with the model kind.
    if (actor_range(id)) return sources(morvek_assets::format("actors/{}", model.name), model.parts, kActorKind);
    const char* group = weapon_range(id) ? "weapons" : "event";
    return sources(morvek_assets::format("{}/{}", group, model.name), model.parts, kModelKind);
}

// One model's meshes bound, the materials a face patch of `image` writes
// into keyed as the cutscene's own; those are returned.
Result<std::vector<AnimatedMaterial>> bind_animated(Meshes& meshes,
                                                    const std::vector<std::optional<visuals::catalog::Region>>& regions,
                                                    const std::vector<morvek_assets::morvek2::story::faces::Patch>* patches,
                                                    const morvek_assets::texture::Vram& image, uint16_t event,
                                                    int16_t id, renderer::Renderer& renderer) {
    std::vector<AnimatedMaterial> animated;
    // One slot per material, in material order. Each path through the loop must push exactly one,
    // because the slots are handed out by position at the end.
    std::vector<uint32_t> slots;
    slots.reserve(meshes.materials.size());
    for (size_t i = 0; i < meshes.materials.size(); ++i) {
        const visuals::models::Material& material = meshes.materials[i];
        // The conditional yields a temporary copy, kept alive by the const reference until the
        // iteration ends. A material without an entry counts as having no region and is bound
        // plainly.
        const std::optional<visuals::catalog::Region>& region = i < regions.size() ? regions[i] : std::nullopt;
        const morvek_assets::morvek2::story::faces::Patch* hit = nullptr;
        if (region && patches) {
            const auto e = extent(*region);
            for (const auto& patch : *patches)
                if (overlaps(e, patch)) {
                    // Only whether some patch touches the region matters, so the first hit ends
                    // the search.
                    hit = &patch;
                    break;
                }
        }
        if (!hit) {
            slots.push_back(renderer.materials.bind_style(material, kPlainStyle));
            continue;
        }
        std::vector<uint32_t> pixels = texels(region->read_pixels(image, false));
        visuals::models::Material copy = material;
        // Event, model and material index together make the key unique within the cutscene: event
        // 12, model 3, material 0 gives "morvek2/event/12/actor/3/0". Without it, models using the
        // same source material would share a texture that only one of them should animate.
        copy.identity = morvek_assets::format("morvek2/event/{}/actor/{}/{}", event, id, i);
        slots.push_back(renderer.materials.bind_style(copy, kPlainStyle));
        // Baseline and last start out as the same texels, so nothing counts as changed until a
        // patch is written.
        animated.push_back(AnimatedMaterial{copy, pixels, pixels, copy.image, *region});
    }
    size_t next = 0;
    // The callback ignores its argument and relies on being called once per material in list
    // order. A call beyond the list gets slot 0.
    meshes.bind([&](const visuals::models::Material&) { return next < slots.size() ? slots[next++] : 0u; });
    return animated;
}

// The parts' triangles posed at the matrices, visited corner by corner.
void visit_posed(const Meshes& meshes, std::span<const Part> parts, std::span<const Matrix> matrices,
                 const visuals::models::Visitor& visit) {
    // Surplus parts or surplus matrices are left out instead of being read past the end.
    const size_t count = std::min(parts.size(), matrices.size());
    for (size_t i = 0; i < count; ++i)
        meshes.visit(visuals::models::identity(parts[i].geometry), matrices[i], false, 0, nullptr, visit);
}

}  // namespace

// The joint is in the cutscene's numbering, so a joint of an override body has to go through
// custom::to_native before it is passed here.
visuals::interpolation::Part joint_key(size_t actor, size_t joint, int16_t model) {
    return visuals::interpolation::part::Actor{actor, joint, model, false};
}

float pose_bottom(const Meshes& meshes, std::span<const Part> parts, std::span<const Matrix> matrices) {
    float bottom = -std::numeric_limits<float>::infinity();
    // A mesh set with a pose must receive the matrices before its triangles are visited, or the
    // result would describe an earlier pose. The pose is not put back afterwards.
    if (meshes.pose) meshes.pose->set(matrices);
    visit_posed(meshes, parts, matrices,
                [&](const render_mesh::Vertex& a, const render_mesh::Vertex& b, const render_mesh::Vertex& c) {
                    bottom = std::max({bottom, a.position[1], b.position[1], c.position[1]});
                });
    return bottom;
}

Result<Models> Models::create(const native::story::Story& story, const settings::Graphics& graphics,
                              renderer::Renderer& renderer) {
    const auto& level = story.stage;
    const auto& scene = story.resources;
    // The effect sprites (the blob shadows' among them) beside the
    // stage's texels.
    const morvek_assets::texture::Vram image = sprites::with_sprite_texels(*level.vram, story.sprites.vram);
    MORVEK_TRY(renderer.update_vram(image));

    std::map<int16_t, sprites::Sprites> sprite_bindings;
    for (const auto& [id, sprite] : scene.sprites) {
        // A sprite without an image gets no entry, so an id known to the scene can be absent from
        // the bindings.
        if (!sprite || !sprite->image) continue;
        sprite_bindings.insert_or_assign(
            id, sprites::Sprites::create(std::span(&sprite->image->placement, 1), sprite->image->vram,
                                         renderer.materials));
    }

    const uint64_t map = level.index;
    // Terrain, background and props go into one list, so the lamps are prepared from the whole
    // stage in a single pass.
    std::vector<ModelSource> list = sources(morvek_assets::format("map{}/terrain", map), *level.scenery, kTerrainKind);
    for (ModelSource& source : background::sources(level)) list.push_back(std::move(source));
    for (ModelSource& source : sources(morvek_assets::format("map{}/props", map), *level.object_models, kPropKind))
        list.push_back(std::move(source));
    lamps::Prepared prepared = MORVEK_TRY(lamps::prepare(*level.vram, std::move(list), graphics));
    // The renderer gets the emitters and meshes before both are moved into the result; after those
    // moves `prepared` must not be read.
    renderer.set_emitters(prepared.emitters);
    prepared.meshes.detach_textures();
    renderer.bind_meshes(prepared.meshes);

    Models out;
    out.scenery = std::move(prepared.meshes);
    out.emitters = std::move(prepared.emitters);
    out.sprites = std::move(sprite_bindings);

    // 4 to 7.
    for (const auto& [id, model] : scene.models) {
        // Extra actors and the shadowless model are passed over. The size is half width plus half
        // depth, so 60 and 45 give 105; a sum of zero is not stored, which means no shadow.
        if (id >= 0 && id <= kLastActor && id != kShadowless) {
            const auto bounds = MORVEK_TRY(morvek_core::morvek2::actor::model_bounds(model.parts));
            const auto size = static_cast<int16_t>(bounds.half_width + bounds.half_depth);
            if (size != 0) out.shadow_sizes.insert_or_assign(id, size);
        }
        // Geometry comes from the model itself, texels from the chosen one: proxy 291 owned by 3
        // keeps its own parts but is prepared with the image of 3.
        const int16_t chosen = image_model(story, id);
        const auto source = scene.models.find(chosen);
        if (source == scene.models.end()) return missing_model(chosen);
        Meshes meshes = MORVEK_TRY(prepare(source->second.vram, model_sources(id, model), graphics));
        meshes.skin(model.parts);
        std::vector<std::optional<visuals::catalog::Region>> regions;
        regions.reserve(meshes.materials.size());
        // Copied out before the textures are detached, so that bind_animated does not depend on
        // what detaching leaves in the materials.
        for (const auto& material : meshes.materials) regions.push_back(material.region);
        meshes.detach_textures();
        // Looked up under the image's id, so a proxy follows its owner's face patches. With none,
        // all materials are bound plainly.
        const auto faces = scene.faces.find(chosen);
        std::vector<AnimatedMaterial> animated =
            MORVEK_TRY(bind_animated(meshes, regions, faces == scene.faces.end() ? nullptr : &faces->second,
                                     source->second.vram, story.event, id, renderer));
        out.models.insert_or_assign(id, std::move(meshes));
        // Records the id whose image changes, not the id drawn. The empty revision marks that no
        // refresh has happened yet.
        if (!animated.empty()) out.animated.push_back(AnimatedTextures{chosen, std::nullopt, std::move(animated)});
    }

    for (const auto& [name, model] : scene.weapon_models)
        out.weapons.insert_or_assign(
            name, MORVEK_TRY(bound(model.vram, sources(morvek_assets::format("weapons/{}", name), model.parts,
                                                       kModelKind),
                                   graphics, renderer)));

    const auto& replaced = story.player_model;
    // A replaced id must exist in the scene even when neither a custom body nor a skin is given.
    // When both are, the custom body wins.
    for (const int16_t id : replaced.models) {
        const auto model = scene.models.find(id);
        if (model == scene.models.end()) return missing_model(id);
        if (!replaced.custom && !replaced.skin) continue;
        if (model->second.parts.empty()) return invalid_override();
        std::optional<visuals::appearance::Appearance> appearance;
        if (replaced.custom) {
            if (!replaced.custom->pack) return invalid_override();
            appearance = MORVEK_TRY(visuals::appearance::Appearance::custom(replaced.custom->name,
                                                                            *replaced.custom->pack, image, graphics));
        } else {
            const auto& skin = *replaced.skin;
            if (!skin.vram) return invalid_override();
            std::vector<ModelSource> body;
            for (size_t i = 0; i < skin.parts.size(); ++i) {
                // The identity list may be shorter than the part list; the remaining parts get an
                // empty key instead of an out-of-range read.
                const std::string key = i < skin.identities.size() ? skin.identities[i] : std::string();
                body.push_back({.player_part = visuals::heroes::part(key),
                                .key = key,
                                .label = {},
                                .geometry = skin.parts[i].geometry,
                                .kind = kActorKind});
            }
            Meshes meshes = MORVEK_TRY(prepare(*skin.vram, std::move(body), graphics));
            meshes.detach_textures();
            appearance = MORVEK_TRY(visuals::appearance::Appearance::from_parts(std::move(meshes), skin.parts));
        }
        // The player is built against this cutscene model's parts, so each replaced id needs its
        // own, even when they all wear the same body.
        out.players.insert_or_assign(
            id, MORVEK_TRY(custom::Player::from_appearance(std::move(*appearance), model->second.parts, renderer)));
    }

    for (const auto& [actor, pieces] : replaced.attachments) {
        std::vector<Equipment> carried;
        for (const auto& piece : pieces) {
            if (!piece.model) return invalid_override();
            Equipment equipment;
            equipment.geometries = piece.model->geometry;
            std::vector<ModelSource> one{{.player_part = std::nullopt,
                                          .key = piece.model->name,
                                          .label = {},
                                          .geometry = equipment.geometries,
                                          .kind = kModelKind}};
            equipment.meshes = MORVEK_TRY(bound(*piece.model->vram, std::move(one), graphics, renderer));
            equipment.offset = piece.offset;
            equipment.joint = piece.part;
            const std::string& name = piece.model->name;
            // The prefix decides the draw style: a name beginning "morvek2/" is drawn with the
            // ramp style, any other with the plain one.
            equipment.model_class = name.size() >= kOwnIdentity.size() && name.starts_with(kOwnIdentity) ? kRampStyle
                                                                                                         : kPlainStyle;
            carried.push_back(std::move(equipment));
        }
        out.equipment.insert_or_assign(actor, std::move(carried));
    }
    return out;
}

Result<std::optional<Actor>> Models::actor(const native::story::Story& story, size_t index,
                                           const visuals::interpolation::Frame* interpolated) const {
    const auto& actors = story.resources.script.actors;
    // An index outside the script is an error, while a model missing from the scene or a pose the
    // story does not supply gives an empty result that callers skip.
    if (index >= actors.size()) return missing_actor();
    const int16_t id = actors[index].model;
    const auto meshes = models.find(id);
    const auto model = story.resources.models.find(id);
    if (meshes == models.end() || model == story.resources.models.end()) return std::optional<Actor>{};
    std::optional<std::vector<Matrix>> posed = MORVEK_TRY(story.matrices(index));
    if (!posed) return std::optional<Actor>{};
    std::vector<Matrix> matrices = std::move(*posed);
    // Joints are replaced one by one, and a joint the frame does not hold keeps the story's
    // matrix. This comes before any reordering because the keys use the cutscene's joint numbers.
    if (interpolated)
        for (size_t j = 0; j < matrices.size(); ++j)
            if (const auto found = interpolated->parts.find(joint_key(index, j, id)); found != interpolated->parts.end())
                matrices[j] = found->second;
    if (const auto player = players.find(id); player != players.end()) {
        const custom::Player& body = player->second;
        // The reordering below indexes the story's matrices through to_native, so too few joints
        // must be refused first.
        if (model->second.parts.empty() || matrices.size() < kOverrideJoints) return invalid_override();
        std::vector<Matrix> ordered(kOverrideJoints);
        for (size_t i = 0; i < kOverrideJoints; ++i) ordered[i] = matrices[custom::to_native[i]];
        std::vector<Matrix> retargeted = visuals::appearance::retarget(
            body.appearance, body.rig, ordered, custom::story_anchor(body.rig, ordered.front()), std::nullopt);
        // The override body may have other proportions, so its lowest point is moved to that of
        // the replaced model. As y grows downwards, an own bottom of 200 and a drawn bottom of 212
        // give a lift of -12, raising the body by 12.
        const float own = pose_bottom(meshes->second, model->second.parts, matrices);
        const float drawn = pose_bottom(body.appearance.meshes, body.appearance.parts, retargeted);
        // A model with nothing posed reports minus infinity, which lround cannot turn into a
        // usable number; the body then stays where retargeting put it.
        if (std::isfinite(own) && std::isfinite(drawn)) {
            const auto lift = static_cast<int32_t>(std::lround(own - drawn));
            for (Matrix& m : retargeted) m.translation.y += lift;
        }
        // The parts and meshes point into this Models object, which must outlive the returned
        // actor. Keeping the cutscene matrices as the source is also what marks the actor as an
        // override body.
        return std::optional<Actor>{Actor{std::move(retargeted), std::move(matrices), body.appearance.parts,
                                          &body.appearance.meshes, id, kPlainStyle}};
    }
    // Here the parts view the story's own model data, so the story has to stay alive as well as
    // this object.
    return std::optional<Actor>{
        Actor{std::move(matrices), std::nullopt, model->second.parts, &meshes->second, id, kRampStyle}};
}

Result<std::vector<visuals::motion::Input>> Models::motion_inputs(const native::story::Story& story,
                                                                  const settings::motion::Motion& settings) const {
    std::vector<visuals::motion::Input> inputs;
    if (settings.strength == 0 || (!settings.hair && !settings.cloth && !settings.equipment)) return inputs;
    for (size_t index = 0; index < story.resources.script.actors.size(); ++index) {
        // Posed without an interpolated frame, so the inputs follow the story's own pose and not
        // an in-between one.
        const std::optional<Actor> posed = MORVEK_TRY(actor(story, index, nullptr));
        if (!posed || posed->meshes->bound_rules.empty()) continue;
        const size_t count = std::min(posed->matrices.size(), posed->parts.size());
        const bool body = posed->source.has_value();
        for (size_t i = 0; i < count; ++i) {
            const visuals::models::Identity identity = visuals::models::identity(posed->parts[i].geometry);
            const auto rules = posed->meshes->motion_rules(identity);
            if (rules.empty()) continue;
            // Checked only for parts that have motion rules; an override part beyond the mapped
            // joints has no cutscene joint to be keyed by.
            if (body && i >= kOverrideJoints) return invalid_override();
            // Part i of an override body was posed from cutscene joint to_native[i], so the key
            // goes back to that number and matches the one actor() looks up. The matrix stays the
            // retargeted one at i.
            const size_t joint = body ? custom::to_native[i] : i;
            visuals::motion::Input::append(inputs, joint_key(index, joint, posed->model), identity,
                                           posed->matrices[i], rules, settings);
        }
    }
    return inputs;
}

}  // namespace morvek_pc::morvek2::native::render::story::models
