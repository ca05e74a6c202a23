/*
 * Turns second-game player data into first-game shapes: a body on the library's joints, and
 * weapons attached to those joints. appearance picks the source of the body and leaves the rig
 * case to body, which has joints fold the rig and then builds meshes from the folded parts.
 * equipment decides whether weapons are wanted and passes the player's weapon set to weapons. The
 * tables to_native and to_override link rig indices and joint indices, so the two numberings must
 * not be mixed. No state is kept between calls, and failures come back as Results.
 */
#include "pc/morvek2/native/render/dravel/player.h"

#include <array>
#include <limits>
#include <memory>
#include <string>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/motion/pose.h"
#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/morvek2/native/session.h"
#include "pc/visuals/heroes.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::render::dravel::player {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::model::Part;
using custom::kJoints;
using custom::to_native;
using custom::to_override;
using Position = std::array<int32_t, 3>;

// Holster slot → first-game mount number.
constexpr std::array<size_t, 5> kMounts = {0, 1, 4, 2, 3};
// Used only in the names body makes up when the assets list no sources, for example
// morvek2/actors/override-player/3 for rig part 3.
constexpr std::string_view kGroup = "actors/";

// Both ends count as fitting, -32768 and 32767. The 64-bit parameter lets callers combine 32-bit
// positions first and test the exact result before a narrowing cast.
bool fits16(int64_t value) {
    return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

morvek_assets::Error missing_model(std::string_view name) {
    return fail(morvek_assets::format("Missing Morvek 2 model {}", name));
}

// The draw style of a weapon set: bits 8 to 11.
morvek_assets::weapon::Draw style(int16_t set) {
    // A set of 0x0203 yields 2 and so Twin; 0x0503 yields 5 and, like 0, falls to Fixed.
    switch ((uint16_t(set) >> 8) & 0xF) {
        case 1: return morvek_assets::weapon::Draw::Single;
        case 2: return morvek_assets::weapon::Draw::Twin;
        default: return morvek_assets::weapon::Draw::Fixed;
    }
}

bool override_empty(const native::models::Override& override_) {
    const native::models::Selection& s = override_.selection;
    return s.body.empty() && s.moveset.empty() && s.weapon.empty() && !override_.custom;
}

}  // namespace

Result<std::optional<visuals::appearance::Appearance>> appearance(const Session& session,
                                                                  const settings::Graphics& graphics) {
    const auto& assets = session.assets;
    // A custom override whose pack is absent does not fail here; it falls through to the imported
    // rig, and then to none.
    if (const auto& custom = session.player_model.custom; custom && custom->pack) {
        // Drawn against the image the gameplay drawing samples.
        const morvek_assets::texture::Vram image = sprites::with_sprite_texels(*assets.level.vram, assets.sprites.vram);
        return std::optional(
            MORVEK_TRY(visuals::appearance::Appearance::custom(custom->name, *custom->pack, image, graphics)));
    }
    // Testing for the rig first keeps its absence an ordinary empty result, where body would
    // report a missing model.
    if (assets.rigs.contains(std::string(kOverrideRig)))
        return std::optional(MORVEK_TRY(body(session, kOverrideRig, graphics)));
    return std::optional<visuals::appearance::Appearance>();
}

// Works in three passes: find the absolute position and nearest joint of each rig part, place the
// joints relative to each other, then move the geometry. The rig is only read, and one failure
// discards the whole result.
Result<std::vector<Part>> joints(std::span<const Part> rig) {
    // The hierarchy must hold together; the pose is not kept.
    MORVEK_TRY(morvek_core::motion::Pose::create(rig));
    const auto parents = visuals::appearance::parents(rig);

    // Absolute positions and the joint each part follows. The hierarchy
    // has no loop, so every chain ends within the rig's length.
    std::vector<Position> absolute(rig.size());
    std::vector<size_t> joint(rig.size());
    for (size_t i = 0; i < rig.size(); ++i) {
        Position sum{};
        std::optional<size_t> mapped;
        // One walk to the root serves both results. The sum takes the whole chain, while mapped
        // keeps the first part, starting with i itself, whose index is below kJoints. If part 17
        // hangs from 16 and 16 from 4, part 17 lands on to_override[4] but still adds up the
        // offsets of all its ancestors.
        for (std::optional<size_t> at = i; at; at = parents[*at]) {
            for (size_t c = 0; c < 3; ++c) sum[c] = morvek_assets::wrap::add32(sum[c], rig[*at].offset[c]);
            if (!mapped && *at < kJoints) mapped = to_override[*at];
        }
        // Reached when neither the part nor an ancestor has an index below kJoints, so no joint
        // could carry its geometry.
        if (!mapped) return fail("Cinematic body has an unmapped root");
        absolute[i] = sum;
        joint[i] = *mapped;
    }

    // The override joints.
    std::vector<Part> out(kJoints);
    for (size_t k = 0; k < kJoints; ++k) {
        const size_t s = to_native[k];
        // Has to precede the lookups below, since parents and absolute have only rig.size()
        // entries.
        if (rig.size() <= s) return fail("Incomplete cinematic body rig");
        Part& part = out[k];
        part.number = int16_t(k);
        Position base{};
        // The new parent is the joint the rig parent was folded into. With this joint at 120 and
        // the new parent at 100 on one axis, the offset becomes 20. A part without a parent keeps
        // a zero base, so its offset is its absolute position.
        if (const std::optional<size_t> p = parents[s]) {
            part.parent = int16_t(joint[*p]);
            base = absolute[to_native[joint[*p]]];
        }
        for (size_t c = 0; c < 3; ++c) {
            const int64_t offset = int64_t(absolute[s][c]) - int64_t(base[c]);
            if (!fits16(offset)) return fail("Cinematic joint position overflow");
            part.offset[c] = int16_t(offset);
        }
    }

    // The geometry, moved into its joint's frame.
    for (size_t i = 0; i < rig.size(); ++i) {
        const size_t j = joint[i];
        const Position& origin = absolute[to_native[j]];
        for (const morvek_assets::model::Geometry& source : rig[i].geometry) {
            morvek_assets::model::Geometry moved = source;
            for (auto& vertex : moved.vertices)
                for (size_t c = 0; c < 3; ++c) {
                    // Changes the frame without moving the vertex in the rest position: vertex 5
                    // of a part at 130, taken by a joint at 100, becomes 35.
                    const int64_t shifted = int64_t(vertex[c]) + int64_t(absolute[i][c]) - int64_t(origin[c]);
                    if (!fits16(shifted)) return fail("Cinematic vertex position overflow");
                    vertex[c] = int16_t(shifted);
                }
            // Tags index rig parts, so they need the same renumbering as the geometry. The bound
            // is tested before joint is read with the tag.
            for (uint8_t& tag : moved.vertex_tags) {
                if (tag >= rig.size()) return fail("Invalid cinematic joint");
                tag = uint8_t(joint[tag]);
            }
            out[j].geometry.push_back(std::move(moved));
        }
    }
    return out;
}

Result<visuals::appearance::Appearance> body(const Session& session, std::string_view rig,
                                            const settings::Graphics& graphics) {
    const auto& assets = session.assets;
    const auto found = assets.rigs.find(std::string(rig));
    if (found == assets.rigs.end()) return missing_model(rig);
    std::vector<Part> parts = MORVEK_TRY(joints(found->second->parts));

    // One source per joint, named as the rig part it stands for.
    const auto identities = assets.model_sources.find(std::string(rig));
    std::vector<ModelSource> sources;
    sources.reserve(kJoints);
    for (size_t k = 0; k < kJoints; ++k) {
        std::string identity;
        if (identities != assets.model_sources.end()) {
            if (to_native[k] >= identities->second.size()) return missing_model(rig);
            identity = identities->second[to_native[k]];
        } else {
            identity = morvek_assets::format("morvek2/{}{}/{}", kGroup, rig, to_native[k]);
        }
        // The slot is looked up before identity is moved into the key, after which the string can
        // no longer be relied on.
        const auto slot = visuals::heroes::part(identity);
        sources.push_back({.player_part = slot,
                           .key = std::move(identity),
                           .label = std::string(),
                           .geometry = parts[k].geometry,
                           .kind = 2});
    }
    Meshes meshes = MORVEK_TRY(build(found->second->vram, std::move(sources), graphics));
    return visuals::appearance::Appearance::from_parts(std::move(meshes), std::move(parts));
}

Result<morvek_assets::weapon::Equipment> weapons(const Session& session, int16_t set) {
    const auto& assets = session.assets;
    // One shared copy of the weapons' image for every model made here.
    const auto vram = std::make_shared<const morvek_assets::texture::Vram>(assets.weapon_textures);
    const std::string_view prefix =
        assets.resources.registry.edition == morvek_assets::morvek2::edition::Edition::Japan ? "morvek2-jp:"
                                                                                            : "morvek2:";
    morvek_assets::weapon::Equipment out;
    for (const morvek_assets::morvek2::weapons::Part& part : assets.resources.weapons.parts) {
        // The whole set number is compared, draw-style bits included. A set that no part matches
        // gives no entries but still a draw style, without an error.
        if (part.id != set || !part.model) continue;
        const std::string& name = *part.model;
        const auto model_parts = assets.weapon_models.find(name);
        if (model_parts == assets.weapon_models.end()) return missing_model(name);
        // An attachment holds one model and one offset, so a weapon of several parts has nowhere
        // to keep its hierarchy.
        if (model_parts->second.size() != 1 || model_parts->second.front().parent != -1)
            return fail(morvek_assets::format("Unsupported articulated cinematic weapon: {}", name));
        const Part& single = model_parts->second.front();
        std::shared_ptr<const morvek_assets::weapon::ImportedModel> model;
        if (const auto imported = assets.imported_models.find(name); imported != assets.imported_models.end())
            model = imported->second;
        else
            model = std::make_shared<const morvek_assets::weapon::ImportedModel>(morvek_assets::weapon::ImportedModel{
                .key = morvek_assets::format("{}weapons/{}", prefix, name),
                .name = morvek_assets::format("morvek2/weapons/{}/0", name),
                .geometry = single.geometry,
                .vram = vram});
        if (part.joint >= kJoints) return fail("Unsupported cinematic weapon attachment bone");
        // The registry reader keeps holster slots within the table.
        const size_t mount = part.kind < kMounts.size() ? kMounts[part.kind] : size_t(part.kind);
        // The slot reorders the first five kinds, so kind 2 becomes mount 4, while a kind of 5 or
        // more passes unchanged. The grip is 1 for a positive radius, else 0.
        out.entries.push_back({.model = std::move(model),
                               .attachment = to_override[part.joint],
                               .slot = mount,
                               .offset = single.offset,
                               .grip = int8_t(part.radius > 0 ? 1 : 0)});
    }
    out.draw = style(set);
    return out;
}

Result<std::optional<morvek_assets::weapon::Equipment>> equipment(const Session& session) {
    if (override_empty(session.player_model)) return std::optional<morvek_assets::weapon::Equipment>();
    const auto& agents = session.world.agents;
    const size_t player = session.world.player_id;
    // A player id outside the agents and an actor kind without a definition both end in the null
    // case below.
    const auto* definition =
        player < agents.size()
            ? session.assets.resources.registry.actor(agents[player].actor.definition_kind())
            : nullptr;
    if (definition == nullptr) return fail("Missing imported cinematic player definition");
    return std::optional(MORVEK_TRY(weapons(session, definition->weapon())));
}

}  // namespace morvek_pc::morvek2::native::render::dravel::player
