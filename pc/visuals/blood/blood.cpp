#include "pc/visuals/blood/blood.h"

#include "assets/checkpoint.h"

namespace morvek_pc::visuals::blood {

morvek_assets::Status Blood::capture(morvek_assets::checkpoint::Capture& capture) const {
    // No stored mark yet to share between frames.
    return capture.value(*this);
}

void Blood::configure(const settings::blood::Blood& settings) {
    configuration = settings;
    log.add("configure", settings.amount, settings.death_size);
}

void Blood::surface_pool(const std::array<Point, 4>& corners, uint64_t key, const render_effects::QuadTexture& texture,
                         bool player, bool settle) {
    log.add("surface_pool", key, corners[0][0], corners[0][1], corners[0][2], corners[3][0], corners[3][1],
            corners[3][2], int(texture.u), player, settle);
    pool_flags[key] = player;
    if (settle)
        pools.erase(key);
    else
        pools[key] = Pool{corners, player, {}};
}

void Blood::advance_runoff(uint64_t tick, const std::array<render_effects::QuadTexture, 3>& textures, size_t count,
                           const Receivers&, uint16_t limit) {
    log.add("advance_runoff", tick, int(textures[0].u), count, limit);
}

void Blood::start_runoff(const surfaces::Surfaces::Hit& hit, float size) {
    log.add("start_runoff", hit.point[0], hit.point[1], hit.point[2], size);
    runoff.push_back({hit.point, hit.normal, size});
}

std::optional<Mark> Blood::project_contact(const surfaces::Surfaces::Hit& hit, float size, uint32_t seed) const {
    log.add("project_contact", hit.point[0], hit.point[1], hit.point[2], size, seed);
    return Mark{};
}

std::optional<Mark> Blood::project_original(const surfaces::Surfaces::Hit& hit, const Point&, float width,
                                            float height, float radius, float depth,
                                            const render_effects::QuadTexture& texture,
                                            settings::blood::Style style) const {
    log.add("project_original", hit.point[0], hit.point[1], hit.point[2], width, height, radius, depth,
            int(texture.u), int(style));
    return Mark{};
}

void Blood::original_texture(Mark& mark, const render_effects::QuadTexture& texture,
                             settings::blood::Style style) const {
    log.add("original_texture", mark.vertices.size(), int(texture.u), int(style));
}

void Blood::retain(Mark mark, uint16_t limit) {
    log.add("retain", mark.vertices.size(), limit);
    stored.push_back(std::move(mark));
    if (stored.size() > limit) stored.erase(stored.begin(), stored.begin() + ptrdiff_t(stored.size() - limit));
}

}  // namespace morvek_pc::visuals::blood
