/*
 * Turns a selection text into a drawable body: rig parts, the position of each part's parent, and
 * meshes. `build` takes parts, keys, texture image and pack from the library or the mission's
 * models, or hands over to `custom` for a model folder. Whichever way a body comes, its hierarchy
 * is checked before `assemble` skins the meshes and links the parents; `from_parts` joins at that
 * check with meshes built elsewhere. `relocate` and `exported` stand apart: one carries a matrix
 * between joints, the other writes mission models out as body documents.
 */
#include "pc/visuals/appearance/appearance.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/parse.h"
#include "core/game/game.h"
#include "core/motion/pose.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/fitting.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/heroes.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::appearance {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::model::Part;

constexpr std::string_view kDisc = "disc:";
constexpr std::string_view kPack = "pack:";

// "disc:"'s number: an optional sign, then decimal digits inside int16.
std::optional<int16_t> disc_number(std::string_view text) {
    auto value = morvek_assets::parse_int<int16_t>(text);
    if (!value.ok()) return std::nullopt;
    return *value;
}

// One actor source per part, the hero part read from its key.
std::vector<catalog::ModelSource> actor_sources(std::span<const Part> parts, std::span<const std::string> keys,
                                                bool hero_parts) {
    // `keys` is indexed by part position, so it needs at least one key per part. Callers pass
    // `hero_parts` as false for keys that do not name a hero part, which leaves that field empty.
    std::vector<catalog::ModelSource> out;
    out.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& key = keys[i];
        out.push_back({hero_parts ? visuals::heroes::part(key) : std::nullopt, key, std::string(), parts[i].geometry,
                       catalog::kActor});
    }
    return out;
}

// Skinning and parent lookup both read `parts`, so they must come before the move into the result.
Result<Appearance> assemble(std::vector<Part> parts, models::Meshes meshes) {
    meshes.skin(parts);
    auto links = appearance::parents(parts);
    return Appearance{std::move(parts), std::move(links), std::move(meshes)};
}

}  // namespace

Result<std::optional<Appearance>> Appearance::build(const morvek_assets::stage::MissionAssets& assets, const std::string& selection,
                                                    const pack::Pack& pack, const pack::Pack& model_pack,
                                                    const settings::Graphics& graphics,
                                                    const library::Library* library) {
    // An empty selection is a success without a value, which callers must tell apart from an
    // error.
    if (selection.empty()) return std::optional<Appearance>();
    std::vector<Part> parts;
    std::vector<std::string> keys;
    const morvek_assets::texture::Vram* vram = &assets.vram;
    const pack::Pack* textures = &pack;
    std::optional<pack::Pack> own;
    bool from_library = false;
    // The library is asked first: its "disc:" keys win.
    if (const library::Body* body = library ? library->get(selection) : nullptr) {
        const std::vector<catalog::ModelSource> sources = body->sources();
        if (graphics.asset_pack) {
            // `own` is declared outside this block because `textures` points into it until the
            // meshes are built. With pack features off it stays empty and the caller's `pack` is
            // used.
            own = MORVEK_TRY(pack::Pack::model_selection(pack::Selection::from_models(*body->vram, sources), sources));
            textures = &*own;
        }
        // Copied, since the library keeps its body and `parts` is moved into the result below.
        parts = body->parts;
        for (const auto& source : sources) keys.push_back(source.key);
        // A library body is drawn from its own image, not the mission's. The plain pointer relies
        // on the library keeping the body alive during this call.
        vram = body->vram.get();
        from_library = true;
    } else if (selection.size() < 5) {
        // Both prefixes are five bytes long, so nothing shorter can match. A bare "disc:" passes
        // this test and fails below, where its number is read.
        return fail("Unknown player model selection");
    } else if (std::string_view(selection).starts_with(kDisc)) {
        const std::optional<int16_t> number = disc_number(std::string_view(selection).substr(kDisc.size()));
        if (!number) return fail("Invalid disc body");
        const auto& table = assets.character_models();
        const auto model = table.find(*number);
        if (model == table.end()) return fail("Body is unavailable in this mission; choose Original or a model folder");
        parts = model->second;
        // The number is written as unsigned 16 bits, so model -2 gives "actors/fffe/0",
        // "actors/fffe/1" and so on, one key per part in rig order.
        for (size_t i = 0; i < parts.size(); ++i)
            keys.push_back(morvek_assets::format("actors/{:04x}/{}", uint16_t(*number), i));
    } else if (std::string_view(selection).starts_with(kPack)) {
        // Returns at once because `custom` does its own checking and mesh building, from
        // `model_pack` rather than `pack`.
        return std::optional(MORVEK_TRY(custom(std::string_view(selection).substr(kPack.size()), model_pack,
                                               assets.vram, graphics)));
    } else {
        return fail("Unknown player model selection");
    }
    // Only the error matters here; the pose itself is dropped. A broken hierarchy is refused
    // before any mesh work.
    MORVEK_TRY(morvek_core::motion::Pose::create(parts));
    models::Meshes meshes =
        MORVEK_TRY(models::Meshes::build(*vram, *textures, graphics, actor_sources(parts, keys, true), true));
    if (from_library) {
        meshes.detach_textures();
        // `own` exists only when pack features are on; otherwise the library body's meshes are
        // left detached. Replacing must come after detaching.
        if (own) meshes.replace_textures(*own);
    }
    return std::optional(MORVEK_TRY(assemble(std::move(parts), std::move(meshes))));
}

Result<Appearance> Appearance::custom(std::string_view identity, const pack::Pack& folder,
                                      const morvek_assets::texture::Vram& vram, const settings::Graphics& graphics) {
    const auto found = folder.player_models.find(std::string(identity));
    if (found == folder.player_models.end()) return fail("Selected body is missing from the model folder");
    // Must precede `rig_parts`, which narrows parent numbers to int16; validation has by then
    // limited them to 0 to 14.
    MORVEK_TRY(found->second.validate());
    // The folder's files are the body: its pack features are on.
    std::vector<Part> parts = rig_parts(found->second);
    std::vector<std::string> keys;
    for (size_t i = 0; i < parts.size(); ++i) keys.push_back(morvek_assets::format("player/{}/{}", identity, i));
    // A copy, so that forcing the pack on does not reach the caller's settings.
    settings::Graphics settings = graphics;
    settings.asset_pack = true;
    models::Meshes meshes =
        MORVEK_TRY(models::Meshes::build(vram, folder, settings, actor_sources(parts, keys, false), true));
    // The body's validation covered the hierarchy.
    return assemble(std::move(parts), std::move(meshes));
}

// The meshes must have been built for these same parts in the same order, since `assemble` skins
// them against `parts`.
Result<Appearance> Appearance::from_parts(models::Meshes meshes, std::vector<Part> parts) {
    MORVEK_TRY(morvek_core::motion::Pose::create(parts));
    return assemble(std::move(parts), std::move(meshes));
}

// Part numbers need not equal positions: with parts numbered 3 and 7, a parent number of 3 on the
// second gives position 0. When numbers repeat, the first match wins. Cycles are not looked for
// here.
std::vector<std::optional<size_t>> parents(std::span<const morvek_assets::model::Part> parts) {
    std::vector<std::optional<size_t>> out;
    out.reserve(parts.size());
    for (const auto& part : parts) {
        std::optional<size_t> parent;
        if (part.parent >= 0)
            for (size_t j = 0; j < parts.size(); ++j)
                if (parts[j].number == part.parent) {
                    parent = j;
                    break;
                }
        out.push_back(parent);
    }
    return out;
}

morvek_core::math::Matrix relocate(const morvek_core::math::Matrix& matrix, const morvek_core::math::Matrix& source,
                                   const morvek_core::math::Matrix& target) {
    // The general inverse: 4.12 rotations are not exactly orthonormal, and
    // a scaled anchor pair must still carry a hand onto its hand.
    namespace fit = fitting;
    // `turn` is the rotation from source to target. With both joints unrotated, source at (100, 0,
    // 0) and target at (0, 50, 0), a matrix at (110, 0, 0) keeps its offset of 10 and lands at
    // (10, 50, 0). A matrix equal to `source` lands on `target`, up to rounding.
    const fit::Float9 turn = fit::multiply(fit::rotation_of(target), fit::inverse(fit::rotation_of(source)));
    const fit::Float3 local = fit::minus(fit::translation_of(matrix), fit::translation_of(source));
    return fit::to_matrix({fit::multiply(turn, fit::rotation_of(matrix)),
                           fit::plus(fit::times(turn, local), fit::translation_of(target))});
}

std::map<std::string, Body> exported(const morvek_core::game::Game& game) {
    std::map<std::string, Body> out;
    const auto& rows = game.assets.characters;
    for (const auto& [number, parts] : game.assets.character_models()) {
        // `Body::validate` accepts exactly fifteen parts, so a template from any other model could
        // not be used.
        if (parts.size() != 15) continue;
        const auto row = std::ranges::find(rows, number, &morvek_assets::executable::Character::kind);
        // A body document needs a name.
        if (row == rows.end()) continue;
        // The unsigned cast keeps the key at four digits: 26 becomes "001a" and -1 becomes "ffff".
        out.emplace(morvek_assets::format("{:04x}", uint16_t(number)),
                    Body{row->name, template_parts(parts, number, appearance::parents(parts))});
    }
    return out;
}

}  // namespace morvek_pc::visuals::appearance
