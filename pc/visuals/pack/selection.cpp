/*
 * Narrows a manifest to one selection and trims a request by what a cached pack already holds. The
 * order is models(), then use() for the materials of the models that stayed, then textures(),
 * which filters by the two sets use() has grown. Without a selection both filters leave the
 * manifest whole, while use() still records names.
 */
#include "pc/visuals/pack/selection.h"

#include "pc/visuals/pack/manifest.h"

namespace morvek_pc::visuals::pack {

namespace {

template <class Map>
void keep_keys(Map& map, const std::set<std::string>& keys) {
    std::erase_if(map, [&](const auto& entry) { return !keys.contains(entry.first); });
}

}  // namespace

Filters::Filters(const std::optional<Selection>& selection) : selecting_(selection.has_value()) {
    if (!selection) return;
    models_ = selection->models;
    players_ = selection->players;
    wanted_ = selection->textures;
}

void Filters::models(Manifest& manifest) const {
    if (!selecting_) return;
    keep_keys(manifest.model_patches, models_);
    if (!players_) manifest.player_models.clear();
    keep_keys(manifest.models, models_);
}

void Filters::use(const std::string& name, const Material& material) {
    // A name seen before returns here, so only the first material given under it can add a
    // texture.
    if (!used_.insert(name).second) return;
    if (selecting_ && material.texture) wanted_.insert(*material.texture);
}

void Filters::textures(Manifest& manifest) const {
    if (!selecting_) return;
    keep_keys(manifest.water, wanted_);
    keep_keys(manifest.vegetation, wanted_);
    keep_keys(manifest.textures, wanted_);
    keep_keys(manifest.recipes, wanted_);
    keep_keys(manifest.surfaces, wanted_);
    keep_keys(manifest.materials, used_);
}

bool Pack::extend_selected(Selection& request, const Pack& cache) {
    // A request for textures {a, b} against a cache holding {b} shrinks to {a}; a false result
    // means nothing is left to load.
    if (const std::optional<Inputs>& held = cache.selection) {
        std::erase_if(request.textures, [&](const std::string& id) { return held->textures.contains(id); });
        std::erase_if(request.models, [&](const std::string& id) { return held->models.contains(id); });
        if (held->players) request.players = false;
    }
    return !request.textures.empty() || !request.models.empty() || request.players;
}

}  // namespace morvek_pc::visuals::pack
