// An artwork pack after loading: the decoded replacement images, relief
// surfaces, motion rules, model materials and skin weights that survived
// the selection; and the selection that names what a mission or a model
// list needs, so that a load decodes only that. The empty pack, used when
// no pack is configured, has no selection and only empty maps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/model_patch.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/obj.h"
#include "pc/visuals/pixels.h"
#include "pc/visuals/relief.h"
#include "pc/visuals/vegetation.h"
#include "pc/visuals/water.h"

namespace morvek_assets::stage {
struct MissionAssets;
}

namespace morvek_assets::codec {
class Writer;
class Reader;
}  // namespace morvek_assets::codec

namespace morvek_pc::visuals::pack {

using morvek_assets::Result;

struct Manifest;

// Decoded pixels interface artwork may hold: 32 × 2^20.
inline constexpr uint64_t kInterfaceBudget = uint64_t{32} << 20;

// Decoded pixels a mission or model selection may hold: 16 × 2^20.
inline constexpr uint64_t kSelectionBudget = uint64_t{16} << 20;

// One material of the pack's models.
struct Material {
    std::optional<std::string> texture;  // a pack image's identity; none samples no image
    uint8_t blend = 0;                   // 0 opaque; 1 to 4 semi-transparency mode + 1
    bool double_sided = false;
    MORVEK_FIELDS(texture, blend, double_sided)
    static constexpr std::string_view json_name = "Material";
    static constexpr bool json_defaults = true;
    static constexpr bool json_deny_unknown = true;
    bool operator==(const Material&) const = default;
};

// What a pack was loaded for, as it was asked.
struct Inputs {
    std::set<std::string> textures;
    std::set<std::string> models;
    bool players = false;
    bool operator==(const Inputs&) const = default;
};

struct Selection {
    uint64_t budget = kSelectionBudget;                 // unique decoded pixels the load may hold
    std::map<std::string, pixels::Image> originals;     // the disc's pixels, the recipes' input
    std::set<std::string> textures;
    std::set<std::string> models;
    bool players = false;                               // the pack's player bodies too

    // The textures and models of a whole mission, with its player bodies.
    static Selection mission(const morvek_assets::stage::MissionAssets& assets);
    // The textures and models a list of model sources needs, their faces
    // read against `vram`.
    static Selection from_models(const morvek_assets::texture::Vram& vram, std::span<const catalog::ModelSource> sources);
};

struct Pack {
    std::optional<Inputs> selection;  // none when loaded without one
    std::map<std::string, pixels::SharedImage> textures;  // replacements: images that differ from the disc's
    std::map<std::string, relief::Surface> surfaces;
    water::Rules water;
    vegetation::Rules vegetation;
    std::map<std::string, std::vector<motion::Rule>> motion;
    std::map<std::string, pixels::SharedImage> images;  // every loaded image, changed or not; models draw from here
    std::map<std::string, std::vector<obj::Triangle>> models;  // replacement models by model identity
    std::map<std::string, std::vector<appearance::skin::Influence>> skins;  // one per OBJ "v" statement
    model_patch::Patches model_patches;
    std::map<std::string, Material> materials;
    std::optional<std::vector<lights::Rule>> lights;  // none: the built-in rules
    std::map<std::string, appearance::Body> player_models;  // empty unless player bodies were asked for

    // The stored form in save states and rewind captures: every field but
    // `selection`, each image in full wherever it stands. A missing image or
    // one whose bytes do not match its size is refused before anything of it
    // is written.
    morvek_assets::Status codec_write(morvek_assets::codec::Writer& w) const;
    // Reads into a fresh record and replaces this one only when all of it,
    // with the loader's bounds and invariants, is sound; `selection` is left
    // absent, so a pack read back asks for everything again.
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);

    // Removes from `request` what `cache` was already loaded for; whether
    // anything is left to load. A cache loaded without a selection removes
    // nothing.
    static bool extend_selected(Selection& request, const Pack& cache);

    // The configured main-game pack restricted to the selection; the empty
    // pack when none is configured.
    static Result<Pack> configured(const Selection& selection);
    // The configured pack for the whole mission, as a mission's artwork is
    // loaded again.
    static Result<Pack> from_env(const morvek_assets::stage::MissionAssets& assets);
    // The pack in a folder; without a selection, everything in it.
    // The selection loaded from the pack of the sources' game (the sources
    // are read for their keys only); the empty pack when none is configured.
    static Result<Pack> model_selection(const Selection& selection, std::span<const catalog::ModelSource> sources);
    // Adds what the sources need from the configured pack, the editor's
    // artwork cache growing with an edited map. Not in this build: nothing
    // is added.
    static morvek_assets::Status extend_models(Pack& pack, const morvek_assets::texture::Vram& vram,
                                               std::span<const catalog::ModelSource> sources);
    // Adds what an edited mission's new terrain needs from the configured
    // pack; whether the pack changed. Not in this build: nothing is added.
    Result<bool> extend_mission(const morvek_core::game::Game&) { return false; }
    // The pack at a path (a folder or a .tar.zst archive) with only what the
    // selection names decoded; without one, everything in it, within the
    // default budget and with no originals. Any fault fails the whole load.
    static Result<Pack> load_selected(const std::filesystem::path& path, const std::optional<Selection>& selection);
    static Result<Pack> load(const std::filesystem::path& path);
    // The main game's pack for interface artwork: these originals, a budget
    // of kInterfaceBudget, no models, no player bodies.
    static Result<Pack> interface_from_env(const std::map<std::string, pixels::Image>& originals);
    // The pack from its parsed manifest, its files read under `root`.
    static Result<Pack> decode(Manifest manifest, const std::filesystem::path& root,
                               const std::optional<Selection>& selection);
    // The custom player bodies of a model folder, shared by every model set;
    // an empty pack for no folder. Not in this build: any folder is
    // refused as holding no bodies.
    static Result<std::shared_ptr<const Pack>> bodies(const std::filesystem::path& folder);
};

// Whether two packs hold the same resources: their stored forms compared
// byte for byte; a pack that cannot be written is the answer.
Result<bool> same_bytes(const Pack& a, const Pack& b);

}  // namespace morvek_pc::visuals::pack
