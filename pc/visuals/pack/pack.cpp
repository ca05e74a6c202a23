/*
 * Builds the selections that say which textures and models a load wants, picks the game whose pack
 * serves them, and grows an editor cache by further selections. A selection carries the original
 * pictures keyed by content identity, and its wanted textures are exactly those keys. Loading
 * itself goes through load_selected, directly or by way of configured. Where no pack is configured
 * the result is an empty Pack, not an error.
 */
#include "pc/visuals/pack/pack.h"

#include <functional>
#include <unordered_set>

#include "assets/stage/mission_assets.h"
#include "pc/visuals/pack/load.h"
#include "pc/visuals/pack/location.h"

namespace morvek_pc::visuals::pack {

namespace {

// Each identity's picture once, in the map's order; regions that share an
// identity share its picture, so the first one stands.
std::map<std::string, pixels::Image> pictures(const catalog::Vram& vram, const catalog::Regions& regions) {
    std::map<std::string, pixels::Image> out;
    for (const auto& [region, identity] : regions) {
        // Tested first so that the pixels of a repeated identity are not extracted again.
        if (out.contains(identity)) continue;
        out.emplace(identity, pixels::Image{region.width, region.height, region.original_pixels(vram)});
    }
    return out;
}

// Expects a map in ascending key order: each key then belongs at the end, and the hint makes the
// insertion constant time.
template <class Map>
std::set<std::string> keys_of(const Map& map) {
    std::set<std::string> out;
    for (const auto& entry : map) out.insert(out.end(), entry.first);
    return out;
}

// Sources that share a key collapse into one entry.
std::set<std::string> source_keys(std::span<const catalog::ModelSource> sources) {
    std::set<std::string> out;
    for (const catalog::ModelSource& source : sources) out.insert(source.key);
    return out;
}

// "morvek2/a" and "stages/morvek2/a" match; a key with the word further inside, such as
// "player/morvek2/0", does not.
bool second_game(std::string_view key) { return key.starts_with("morvek2/") || key.starts_with("stages/morvek2/"); }

// The editor cache grown by one selection: only what it was not asked for
// before is loaded, the union kept within the budget, and the cache changed
// only once every check has passed.
Result<bool> extend(Pack& cache, Selection selection, const std::function<Result<Pack>(const Selection&)>& load) {
    // Copied before extend_selected gets the selection to work on, so that the full request can be
    // recorded at the end.
    const std::set<std::string> textures = selection.textures;
    const std::set<std::string> models = selection.models;
    const bool players = selection.players;
    // False tells the caller that nothing was loaded and the cache is as it was.
    if (!Pack::extend_selected(selection, cache)) return false;
    Pack loaded = MORVEK_TRY(load(selection));

    // Counts by address, so a picture used under several identities or as a height image is
    // charged once.
    std::unordered_set<const pixels::Image*> counted;
    uint64_t total = 0;
    const auto count = [&](const pixels::Image* image) {
        // Four bytes make one pixel: a 256 by 256 picture holds 262,144 bytes and adds 65,536.
        if (image && counted.insert(image).second) total += image->pixels.size() / 4;
    };
    for (const Pack* pack : {&cache, &loaded}) {
        for (const auto& [identity, image] : pack->images) count(image.get());
        for (const auto& [identity, surface] : pack->surfaces)
            if (const pixels::SharedImage* height = height_image(surface)) count(height->get());
    }
    if (total > kSelectionBudget) return morvek_assets::fail("Editor artwork cache reached its decoded pixel budget");

    // For a key in both, the newly loaded value wins. Values are moved out, so loaded is spent
    // afterwards.
    const auto merge = [](auto& into, auto& from) {
        for (auto& [key, value] : from) into.insert_or_assign(key, std::move(value));
    };
    merge(cache.textures, loaded.textures);
    merge(cache.surfaces, loaded.surfaces);
    merge(cache.water, loaded.water);
    merge(cache.vegetation, loaded.vegetation);
    merge(cache.motion, loaded.motion);
    merge(cache.images, loaded.images);
    merge(cache.models, loaded.models);
    merge(cache.skins, loaded.skins);
    merge(cache.model_patches, loaded.model_patches);
    merge(cache.materials, loaded.materials);
    // Lights are one optional list without keys, so the new list replaces the old one whole, also
    // when the new load has none.
    cache.lights = std::move(loaded.lights);
    merge(cache.player_models, loaded.player_models);

    // A cache without a record starts an empty one. Recording the whole request, including keys
    // the pack had nothing for, keeps them from counting as new next time.
    Inputs& asked = cache.selection ? *cache.selection : cache.selection.emplace();
    asked.textures.insert(textures.begin(), textures.end());
    asked.models.insert(models.begin(), models.end());
    // Can turn the flag on but not off, since player data already merged stays in the cache.
    if (players) asked.players = true;
    return true;
}

}  // namespace

Selection Selection::mission(const morvek_assets::stage::MissionAssets& assets) {
    Selection selection;
    selection.originals = pictures(assets.vram, catalog::regions(assets));
    // Sprites are added to the pictures of the regions; one with an identity already present
    // replaces an entry of the same content.
    for (const morvek_assets::texture::Image& image : assets.images) {
        const catalog::Region region = catalog::Region::sprite(assets.vram, image);
        std::vector<uint8_t> pixels = region.original_pixels(assets.vram);
        // Needs the pixels before the next statement moves them away.
        std::string identity = catalog::image_id({region.width, region.height}, pixels);
        selection.originals.insert_or_assign(std::move(identity),
                                             pixels::Image{region.width, region.height, std::move(pixels)});
    }
    // Taken once the sprites are in, or their textures would not be asked for.
    selection.textures = keys_of(selection.originals);
    selection.models = source_keys(catalog::models(assets));
    selection.budget = kSelectionBudget;
    selection.players = true;
    return selection;
}

Selection Selection::from_models(const morvek_assets::texture::Vram& vram, std::span<const catalog::ModelSource> sources) {
    Selection selection;
    selection.originals = pictures(vram, catalog::model_regions(vram, sources));
    selection.textures = keys_of(selection.originals);
    selection.models = source_keys(sources);
    selection.budget = kSelectionBudget;
    selection.players = false;
    return selection;
}

Result<Pack> Pack::from_env(const morvek_assets::stage::MissionAssets& assets) {
    return configured(Selection::mission(assets));
}

Result<Pack> Pack::for_models(const morvek_assets::texture::Vram& vram, std::span<const catalog::ModelSource> sources) {
    return model_selection(Selection::from_models(vram, sources), sources);
}

// One source of the second game decides for the whole list, and the selection is then loaded from
// that game's pack alone. A list without such a source, also an empty one, uses the main game's
// pack.
Result<Pack> Pack::model_selection(const Selection& selection, std::span<const catalog::ModelSource> sources) {
    for (const catalog::ModelSource& source : sources) {
        if (!second_game(source.key)) continue;
        const auto path = location::configured(true);
        if (!path) return Pack{};
        return load_selected(*path, selection);
    }
    return configured(selection);
}

Result<Pack> Pack::morvek2_interface(const std::map<std::string, pixels::Image>& originals) {
    // Asked first, so the originals are not copied when there is no pack.
    const auto path = location::configured(true);
    if (!path) return Pack{};
    Selection selection;
    selection.budget = kInterfaceBudget;
    selection.originals = originals;
    selection.textures = keys_of(originals);
    selection.players = false;
    return load_selected(*path, selection);
}

// An empty path means no custom bodies and gives an empty pack. Otherwise the whole pack is loaded
// without a selection, so other faults in it are reported before the missing bodies.
Result<std::shared_ptr<const Pack>> Pack::bodies(const std::filesystem::path& folder) {
    if (folder.empty()) return std::make_shared<const Pack>();
    Pack pack = MORVEK_TRY(load_selected(folder, std::nullopt));
    if (pack.player_models.empty())
        return morvek_assets::fail("This folder contains no player_models; export assets to create a template");
    return std::make_shared<const Pack>(std::move(pack));
}

Result<bool> Pack::extend_models(Pack& cache, const morvek_assets::texture::Vram& vram,
                                 std::span<const catalog::ModelSource> sources) {
    // The callback gets the reduced selection but the full list of sources, so the choice of game
    // does not depend on what the cache already holds.
    return extend(cache, Selection::from_models(vram, sources),
                  [&](const Selection& selection) { return model_selection(selection, sources); });
}

Result<bool> Pack::extend_mission(Pack& cache, const morvek_assets::stage::MissionAssets& assets) {
    // Missions are served from the main game's pack, as in from_env.
    return extend(cache, Selection::mission(assets), [](const Selection& selection) { return configured(selection); });
}

}  // namespace morvek_pc::visuals::pack
