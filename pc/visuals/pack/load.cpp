/*
 * Turns a pack path into a checked Pack held in memory. The path is first resolved to a folder,
 * pack.json is parsed into a Manifest, and decode then checks the sections, reads the files they
 * name and moves the results into the Pack. Meshes are read before pictures, because the materials
 * their triangles use are reported to the filters before the texture sections are filtered.
 * Textures and height images of one load go through a single Register, so they share one pixel
 * budget. The first fault ends the load with a message, and no partly filled Pack is returned.
 */
#include "pc/visuals/pack/load.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "assets/format.h"
#include "assets/json_pull.h"
#include "assets/utf8.h"
#include "pc/visuals/pack/archive.h"
#include "pc/visuals/pack/location.h"
#include "pc/visuals/pack/manifest.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/pack/png.h"
#include "pc/visuals/pack/read.h"
#include "pc/visuals/pack/selection.h"

namespace morvek_pc::visuals::pack {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Status;
namespace codec = morvek_assets::codec;

namespace {

// Every distinct picture of one load, by content identity: identical
// pictures share one image and count once against the budget.
class Register {
public:
    explicit Register(uint64_t budget) : budget_(budget) {}

    // `id` is the image's content identity; `loading` names it in the message.
    Result<pixels::SharedImage> add(pixels::Image image, const std::string& id, const std::string& loading) {
        // A known picture returns before the count is touched, so a repeat costs nothing and the
        // newly decoded copy is dropped.
        if (auto known = seen_.find(id); known != seen_.end()) return known->second;
        // The cast makes the product 64 bits wide. A 1024 by 1024 picture adds 1,048,576, which is
        // one unit of the "million" in the message below; a total equal to the budget still
        // passes.
        count_ += uint64_t(image.width) * image.height;
        if (count_ > budget_)
            return fail(format("Texture pack exceeds {} million unique decoded pixels while loading {}",
                               budget_ / 1048576, loading));
        auto shared = std::make_shared<const pixels::Image>(std::move(image));
        seen_.emplace(id, shared);
        return pixels::SharedImage(shared);
    }

    // Taken from the size and the pixels, not from the file name, so two files that decode to the
    // same picture get one identity.
    static std::string identity(const pixels::Image& image) {
        return catalog::image_id({uint16_t(image.width), uint16_t(image.height)}, image.pixels);
    }

private:
    uint64_t budget_;
    uint64_t count_ = 0;
    std::map<std::string, pixels::SharedImage> seen_;
};

}  // namespace

Result<pixels::Image> read_image(const fs::path& root, const std::string& file) {
    const morvek_assets::Bytes bytes = MORVEK_TRY(read(root, file, kImageLimit));
    auto image = decode_png(bytes);
    if (!image.ok()) return fail(file + ": " + image.error());
    return std::move(image).value();
}

namespace {

// An empty text passes, since all_of holds on an empty range; both callers therefore test for
// emptiness themselves.
bool identity_characters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Player body names become model identities "player/{name}/{part}".
bool valid_body_name(std::string_view name) { return !name.empty() && identity_characters(name); }

}  // namespace

bool valid_identity(std::string_view identity) {
    return !identity.empty() && identity.size() <= 128 && identity_characters(identity);
}

// Without a selection there are no original textures to work from, so a recipe that reaches the
// picture loop of decode fails the load.
Result<Pack> Pack::load_selected(const fs::path& path, const std::optional<Selection>& selection) {
    const fs::path root = MORVEK_TRY(archive::directory(path));
    const morvek_assets::Bytes text = MORVEK_TRY(read(root, "pack.json", kManifestLimit));
    Manifest manifest = MORVEK_TRY(Manifest::read(text));
    return decode(std::move(manifest), root, selection);
}

Result<Pack> Pack::load(const fs::path& path) { return load_selected(path, std::nullopt); }

// Having no pack configured is not an error: the caller gets an empty Pack. A path that is
// configured but cannot be loaded is an error.
Result<Pack> Pack::configured(const Selection& selection) {
    const auto path = location::configured(false);
    if (!path) return Pack{};
    return load_selected(*path, selection);
}

// The keys of the originals double as the wanted textures, so a recipe for one of them finds its
// original. No models are asked for.
Result<Pack> Pack::interface_from_env(const std::map<std::string, pixels::Image>& originals) {
    Selection selection;
    selection.budget = kInterfaceBudget;
    selection.originals = originals;
    for (const auto& [identity, image] : originals) selection.textures.insert(identity);
    selection.players = false;
    return configured(selection);
}

// The manifest is taken by value because its sections are moved into the pack one after another; a
// section must not be read again after its move.
Result<Pack> Pack::decode(Manifest manifest, const fs::path& root, const std::optional<Selection>& selection) {
    if (manifest.version != 1) return fail(format("Unsupported asset pack version {}", manifest.version));
    // Checked before the filters exist, so a faulty recipe fails the load even when the selection
    // would not want it. Refusing a key in both tables also leaves one source per identity for the
    // picture loop.
    for (const auto& [key, recipe] : manifest.recipes) {
        if (manifest.textures.contains(key)) return fail("Texture " + key + " declares both a PNG and a recipe");
        if (Status s = recipe.validate(); !s.ok()) return fail("Texture " + key + ": " + s.error());
    }

    Pack pack;
    Filters filters(selection);
    // Keeps what was asked for, without originals or budget; extending an editor cache later adds
    // to this record. A load of the whole pack leaves it unset.
    if (selection) pack.selection = Inputs{selection->textures, selection->models, selection->players};

    // Lights, motion rules and model patches are all validated before filtering, so a bad rule for
    // an unselected model is reported too.
    if (manifest.lights)
        for (const lights::Rule& rule : *manifest.lights) MORVEK_TRY(rule.validate());
    pack.lights = std::move(manifest.lights);
    for (const auto& [model, rules] : manifest.motion) {
        if (rules.size() > kMaxMotionRules) return fail("A model part supports at most four secondary-motion rules");
        for (const motion::Rule& rule : rules) MORVEK_TRY(rule.validate());
    }
    pack.motion = std::move(manifest.motion);
    for (const auto& [model, patches] : manifest.model_patches) {
        if (patches.size() > kMaxModelPatches) return fail("A model supports at most 4096 triangle patches");
        for (const model_patch::Patch& patch : patches) MORVEK_TRY(patch.validate());
    }

    // Has to run while the manifest still holds its models and patches, as the statements below
    // move both out.
    filters.models(manifest);
    pack.model_patches = std::move(manifest.model_patches);

    // Player bodies: their parts' meshes join the pack's models, loaded in
    // one identity order with them.
    std::map<std::string, std::string> meshes = std::move(manifest.models);
    // Summed over the parts of all bodies: two skins of 600,000 and 400,000 entries just fit, and
    // one entry more fails.
    uint64_t influences = 0;
    for (const auto& [name, body] : manifest.player_models) {
        if (!valid_body_name(name)) return fail("Invalid player model identity " + codec::quoted(name));
        MORVEK_TRY(body.validate());
        for (size_t number = 0; number < body.parts.size(); ++number) {
            const appearance::BodyPart& part = body.parts[number];
            // Parts are numbered from zero, so the third part of the body "guard" becomes
            // "player/guard/2". Skin and mesh are filed under this same identity, which is how the
            // mesh loop finds the skin again.
            const std::string identity = "player/" + name + "/" + std::to_string(number);
            if (part.skin) {
                const morvek_assets::Bytes bytes = MORVEK_TRY(read(root, *part.skin, kSkinLimit));
                auto skin = appearance::skin::decode(bytes);
                if (!skin.ok()) return fail(*part.skin + ": " + skin.error());
                influences += skin->size();
                if (influences > kMaxSkinWeights) return fail("Asset pack exceeds one million skin weights");
                pack.skins.insert_or_assign(identity, std::move(skin).value());
            }
            // A part's mesh replaces a "models" entry of the same identity.
            if (part.file)
                meshes.insert_or_assign(identity, *part.file);
            else
                pack.models.insert_or_assign(identity, std::vector<obj::Triangle>{});
        }
    }
    // Moved after the loop, which reads the bodies in place.
    pack.player_models = std::move(manifest.player_models);

    uint64_t triangles = 0;
    // The map is walked in key order, so with several faulty files the one reported does not
    // depend on their order in pack.json.
    for (const auto& [model, file] : meshes) {
        const morvek_assets::Bytes bytes = MORVEK_TRY(read(root, file, kObjLimit));
        // The view borrows from bytes, which lives until the end of this pass.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (auto fault = morvek_assets::utf8::validate(text)) return fail(file + ": " + fault->description());
        auto decoded = obj::decode(text);
        if (!decoded.ok()) return fail(file + ": " + decoded.error());
        // Every material named by a triangle must be declared, and is reported to the filters
        // here, ahead of filters.textures below.
        for (const obj::Triangle& triangle : *decoded) {
            const auto material = manifest.materials.find(triangle.material);
            if (material == manifest.materials.end())
                return fail(file + ": unknown material " + codec::quoted(triangle.material) +
                            "; declare it in pack.json");
            filters.use(triangle.material, material->second);
        }
        // Keeps the corner vertices usable as indexes into the skin: with 100 entries, vertex 99
        // passes and vertex 100 fails. A model without a skin skips the test.
        if (const auto skin = pack.skins.find(model); skin != pack.skins.end())
            for (const obj::Triangle& triangle : *decoded)
                for (const obj::Corner& corner : triangle.corners)
                    if (corner.vertex >= skin->second.size())
                        return fail(file + ": missing skin weights for an OBJ vertex");
        triangles += decoded->size();
        if (triangles > kMaxModelTriangles) return fail("Asset pack exceeds one million model triangles");
        // Also replaces the empty triangle list of a body part without a file, when a "models"
        // entry carries that part's identity.
        pack.models.insert_or_assign(model, std::move(decoded).value());
    }

    // Comes after the last mesh has reported its materials and before the texture and recipe keys
    // are gathered.
    filters.textures(manifest);
    pack.water = std::move(manifest.water);
    pack.vegetation = std::move(manifest.vegetation);
    Register images(selection ? selection->budget : kSelectionBudget);

    // Merges both tables into one sorted order of identities, so pictures are loaded and charged
    // to the budget in the same order on every run.
    std::set<std::string> identities;
    for (const auto& entry : manifest.textures) identities.insert(entry.first);
    for (const auto& entry : manifest.recipes) identities.insert(entry.first);
    const auto reader = [&](const std::string& file) { return read_image(root, file); };
    for (const std::string& identity : identities) {
        if (!valid_identity(identity)) return fail("Invalid texture identity " + codec::quoted(identity));
        pixels::Image image;
        if (const auto recipe = manifest.recipes.find(identity); recipe != manifest.recipes.end()) {
            // Points into the caller's selection, which outlives this call, so the original is not
            // copied.
            const pixels::Image* original = nullptr;
            if (selection)
                if (const auto found = selection->originals.find(identity); found != selection->originals.end())
                    original = &found->second;
            if (!original) return fail("Texture recipe " + identity + " needs its original disc texture");
            auto applied = recipe->second.apply(*original, reader);
            if (!applied.ok()) return fail("Texture " + identity + ": " + applied.error());
            image = std::move(applied).value();
        } else {
            // The lookup cannot miss: an identity that is not among the recipes came from the
            // textures table.
            image = MORVEK_TRY(reader(manifest.textures.at(identity)));
        }
        // Computed before the image is moved into the register on the next line.
        const std::string content = Register::identity(image);
        pixels::SharedImage shared = MORVEK_TRY(images.add(std::move(image), content, identity));
        // Texture identities are content identities of the original pictures. When the pack's
        // picture has the very same identity it changes nothing, so it is listed in images but not
        // as a replacement in textures.
        if (content != identity) pack.textures.emplace(identity, shared);
        pack.images.emplace(identity, std::move(shared));
    }

    for (const auto& [identity, rule] : manifest.surfaces) {
        const double strength = rule.strength;
        // The finite test is needed on its own: a NaN compares false with both bounds and would
        // otherwise pass.
        if (!std::isfinite(strength) || strength < 0 || strength > 2)
            return fail("Surface " + identity + ": strength must be 0–2");
        relief::Surface surface;
        if (rule.world_tile) {
            const auto& [x, z] = *rule.world_tile;
            // Both periods are tested as doubles: 1 and 1,000,000 pass, 0.5 fails, and infinities
            // and NaN are refused first.
            for (const double period : {double(x), double(z)})
                if (!std::isfinite(period) || period < 1 || period > kMaxWorldTile)
                    return fail("Surface " + identity + ": world tile periods must be 1–1,000,000 units");
            surface.world_tile = {x, z};
        }
        // Height images are charged to the same register, so one that equals a loaded texture is
        // shared and costs nothing more. A budget message names the file here, not the surface.
        if (rule.height) {
            pixels::Image image = MORVEK_TRY(reader(*rule.height));
            const std::string content = Register::identity(image);
            surface.height = MORVEK_TRY(images.add(std::move(image), content, *rule.height));
        }
        surface.strength = rule.strength;
        surface.uv_tile = rule.uv_tile;
        surface.snow = rule.snow;
        pack.surfaces.emplace(identity, std::move(surface));
    }

    // Runs last because it looks textures up in pack.images, which the picture loop fills. A
    // material without a texture is accepted; blend modes are 0 to 4.
    for (const auto& [name, material] : manifest.materials) {
        if (material.blend > 4 || (material.texture && !pack.images.contains(*material.texture)))
            return fail("Invalid blend mode or missing texture in material " + name);
    }
    pack.materials = std::move(manifest.materials);
    return pack;
}

}  // namespace morvek_pc::visuals::pack
