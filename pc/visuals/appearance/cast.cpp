/*
 * Joins bodies and actors into one cast and records which body owns each part geometry, so that a
 * geometry leads back to its appearance's meshes.
 */
#include "pc/visuals/appearance/cast.h"

#include <algorithm>
#include <utility>

namespace morvek_pc::visuals::appearance::cast {

Cast Cast::create(std::vector<Appearance> appearances, std::map<uint64_t, Actor> actors) {
    std::vector<std::pair<models::Identity, size_t>> pairs;
    for (size_t i = 0; i < appearances.size(); ++i)
        for (const auto& part : appearances[i].parts) pairs.emplace_back(models::identity(part.geometry), i);
    // The stable sort keeps equal identities in appearance order, and insert_or_assign keeps the
    // last: a geometry in appearances 0 and 2 is recorded under 2.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Cast out;
    for (const auto& [identity, index] : pairs) out.sources.insert_or_assign(identity, index);
    out.appearances = std::move(appearances);
    out.actors = std::move(actors);
    return out;
}

const models::Meshes* Cast::source(models::Identity identity) const {
    const auto found = sources.find(identity);
    // A map entry past the appearances owns nothing.
    if (found == sources.end() || found->second >= appearances.size()) return nullptr;
    return &appearances[found->second].meshes;
}

}  // namespace morvek_pc::visuals::appearance::cast
