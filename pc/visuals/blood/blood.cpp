#include "pc/visuals/blood/blood.h"

#include <string>

#include "assets/checkpoint.h"
#include "pc/visuals/blood/describe.h"

namespace morvek_pc::visuals::blood {

morvek_assets::Status Blood::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(configuration));
    MORVEK_TRY(capture.value(pools));
    MORVEK_TRY(capture.value(pool_flags));
    MORVEK_TRY(marks.capture(capture));
    MORVEK_TRY(capture.value(wounds));
    MORVEK_TRY(capture.value(gushes));
    MORVEK_TRY(capture.value(weapons));
    MORVEK_TRY(capture.value(drops));
    MORVEK_TRY(capture.value(runoff));
    MORVEK_TRY(capture.value(runoff_tick));
    return capture.value(random);
}

std::vector<renderer::decals::Page> Blood::projected_pages() const {
    std::vector<renderer::decals::Page> pages;
    pages.reserve(marks.pages.size());
    for (const storage::Page& page : marks.pages) pages.push_back({page.vertices, *page.sources});
    return pages;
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
    log.add("original_texture", mark.len(), int(texture.u), int(style));
}

void Blood::retain_gushes(const std::function<bool(uint64_t, const gush::Gush&)>& keep) {
    std::erase_if(gushes, [&](const auto& entry) { return !keep(entry.first, entry.second); });
    log.add("retain_gushes", gushes.size());
}

void Blood::start_gush(uint64_t actor, const interpolation::Part& part, const Point& offset) {
    log.add("start_gush", actor, describe::part(part), describe::vec(offset));
    gushes.try_emplace(actor, gush::Flowing{part, offset, 0});
}

void Blood::retain_attached_parts(const std::function<bool(const interpolation::Part&)>&) {
    log.add("retain_attached_parts");
}

std::vector<interpolation::Part> Blood::wound_parts() const {
    std::vector<interpolation::Part> parts;
    for (const wounds::Wound& wound : wounds) parts.push_back(wound.part);
    return parts;
}

std::vector<interpolation::Part> Blood::attached_parts() const { return {}; }

void Blood::wound_body(std::span<const body::BodyPart> parts, const Point& at, const std::optional<Point>& direction,
                       const settings::blood::Blood&) {
    log.add("wound_body", parts.size(), describe::vec(at), direction ? describe::vec(*direction) : "none");
}

void Blood::emit_severed_sources(std::span<const severed::Source> sources, const Matrices& matrices,
                                 const settings::blood::Blood&) {
    log.add("emit_severed_sources", sources.size(), matrices.size());
}

std::vector<morvek_core::math::Vector3<int32_t>> Blood::advance_wounds(
    uint64_t tick, const Matrices& matrices, const surfaces::Surfaces&,
    std::span<const morvek_assets::texture::Image> images) {
    log.add("advance_wounds", tick, matrices.size(), images.size());
    return {};
}

void Blood::append_attached(const std::optional<glm::mat4>&, const std::map<interpolation::Part, Attached>& parts,
                            const std::map<interpolation::Part, motion::Pose>*,
                            std::vector<render_mesh::Vertex>&) const {
    log.add("append_attached", parts.size());
}

void Blood::append_drops(const morvek_core::math::Matrix&, float blend, const morvek_assets::texture::Image&,
                         std::vector<render_mesh::Vertex>&) const {
    log.add("append_drops", drops.size(), blend);
}

}  // namespace morvek_pc::visuals::blood
