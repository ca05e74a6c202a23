/*
 * Reads actor models from the volume's actor folder into rigs and builds the character list. load
 * opens the volume, gathers the registry's actors into one definition per model name, adds the
 * aliases, applies the filter, and only then collects the wanted clips and reads the models
 * through read_model. rig takes the same read_model path for a single name but asks for the rigged
 * form, with a volume of its own. hero is a plain table lookup that needs no disc.
 */
#include "assets/morvek2/characters.h"

#include <array>
#include <map>
#include <utility>

#include "assets/model/arc.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/names.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/texture.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::characters {

namespace {

struct HeroName {
    std::string_view name;
    uint8_t hero = 0;
};

constexpr std::array<HeroName, 13> kHeroNames = {{
    {"venda", 0},
    {"vend2", 0},
    {"vend3", 0},
    {"venda2", 0},
    {"venda3", 0},
    {"vendaryo", 0},
    {"quira", 1},
    {"quiraa", 1},
    {"brena", 2},
    {"bren2", 2},
    {"brena_m", 2},
    {"bren2_m", 2},
    {"brenomar", 2},
}};

// Asset stems the game draws its heroes with, each standing in for the
// character of a registry model name whose clip it borrows; in the order
// they are added.
struct Alias {
    std::string_view stem;
    std::string_view registry_name;
};

constexpr std::array<Alias, 5> kAliases = {{
    {"venda", "vendaryo"},
    {"quiraa", "quira"},
    {"brena", "brenomar"},
    {"brena_m", "brenomar"},
    {"bren2_m", "bren2"},
}};

// A character while the list is built.
struct Definition {
    std::string name;
    std::vector<int16_t> kinds;
    std::optional<int16_t> clip;  // motion 0's, of the first kind
};

std::string file_name(std::string_view name, std::string_view extension) {
    std::string file(name);
    file += extension;
    return file;
}

// Looks up the hashed folder and name in the directory alone, so asking about a file reads none of
// its data.
bool holds(const volume::Volume& volume, std::string_view folder, std::string_view name) {
    return volume.directory().contains(volume::Key{volume::hash(folder), volume::hash(name)});
}

// No filter keeps everything. A filter that is present but empty keeps nothing, and an alias,
// whose kinds are empty, fails every filter.
bool kept(const Definition& definition, const std::optional<std::set<int16_t>>& filter) {
    if (!filter) return true;
    for (const int16_t kind : definition.kinds)
        if (filter->contains(kind)) return true;
    return false;
}

}  // namespace

std::optional<uint8_t> hero(std::string_view name) {
    for (const HeroName& entry : kHeroNames)
        if (entry.name == name) return entry.hero;
    return std::nullopt;
}

Result<Rig> rig(const DiscInput& input, std::string_view name) {
    if (name.size() > kMaxNameBytes || !model_name(name)) return fail("Invalid Morvek 2 model name");
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    return read_model(volume, name, true);
}

Result<Rig> read_model(const volume::Volume& volume, std::string_view name, bool rigged) {
    const Bytes mdl = MORVEK_TRY(volume.read(kActorFolder, file_name(name, ".mdl")));
    Rig out;
    if (rigged)
        out.parts = MORVEK_TRY(model::rig(mdl));
    else
        out.parts = MORVEK_TRY(model::character(mdl));
    const Bytes archive = MORVEK_TRY(volume.read(kActorFolder, file_name(name, ".arc")));
    // Wraps the member call in the same shape as texture::upload, so either one can serve as the
    // placement function of upload_archive.
    const auto plain = [](morvek_assets::texture::Vram& vram, ByteSpan tim) { return vram.upload_tim(tim); };
    MORVEK_TRY(texture::upload_archive(out.vram, archive, "Excessive Morvek 2 character textures",
                                       rigged ? texture::Placement(texture::upload) : texture::Placement(plain)));
    // Has to follow the upload, because it consults the image that the archive has just filled.
    model::resolve_transparency(out.parts, out.vram);
    return out;
}

Result<std::vector<Character>> load(const DiscInput& input, const std::optional<std::set<int16_t>>& filter) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const registry::Registry registry = MORVEK_TRY(registry::Registry::read(volume));

    // The map's key order is what gives the result its ascending name order.
    std::map<std::string, Definition> definitions;
    for (const registry::Actor& actor : registry.actors) {
        const auto found = definitions.find(actor.model);
        // Kinds that share a model become one character. If kinds 4 and 9 name the same model in
        // that order, the entry ends with kinds {4, 9} and the clip of kind 4, since later actors
        // only add their kind.
        if (found != definitions.end()) {
            found->second.kinds.push_back(actor.kind);
            continue;
        }
        definitions.emplace(actor.model, Definition{actor.model, {actor.kind}, registry.clip(actor.kind, 0)});
    }

    for (const Alias& alias : kAliases) {
        if (!holds(volume, kActorFolder, file_name(alias.stem, ".mdl"))) continue;
        const auto named = definitions.find(std::string(alias.registry_name));
        // Reached only when the disc holds the alias's model, so an absent alias file is skipped
        // while a present one without its registry character fails the whole load.
        if (named == definitions.end()) return fail("Missing Morvek 2 character " + std::string(alias.registry_name));
        Definition definition{std::string(alias.stem), {}, named->second.clip};
        // An entry already under this name is replaced, so a name appears once in the list.
        definitions.insert_or_assign(std::string(alias.stem), std::move(definition));
    }

    // The pointers refer to map nodes and stay valid because definitions is not changed from here
    // on.
    std::vector<const Definition*> chosen;
    // A set, so a clip shared by an alias and its registry character is requested once.
    std::set<int16_t> clips;
    for (const auto& [name, definition] : definitions) {
        if (!kept(definition, filter)) continue;
        chosen.push_back(&definition);
        if (definition.clip) clips.insert(*definition.clip);
    }
    const motions::Clips poses = MORVEK_TRY(motions::collect_from(volume, std::move(clips)));

    std::vector<Character> out;
    out.reserve(chosen.size());
    for (const Definition* definition : chosen) {
        Rig body = MORVEK_TRY(read_model(volume, definition->name, false));
        Character character{definition->name, definition->kinds, std::move(body), std::nullopt};
        if (definition->clip) {
            const auto clip = poses.find(*definition->clip);
            // A clip that was not collected leaves the pose empty instead of failing the load.
            if (clip != poses.end()) character.pose = clip->second.dravel_pose();
        }
        out.push_back(std::move(character));
    }
    return out;
}

}  // namespace morvek_assets::morvek2::characters
