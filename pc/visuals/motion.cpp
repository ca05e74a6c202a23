#include "pc/visuals/motion.h"

#include <algorithm>

#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::motion {

std::optional<BoundRule> BoundRule::create(const Rule& rule, std::span<const models::Material> materials) {
    if (rule.materials.empty()) return BoundRule{rule, std::nullopt};
    std::vector<uint32_t> matched;
    for (size_t i = 0; i < materials.size(); ++i)
        if (std::find(rule.materials.begin(), rule.materials.end(), materials[i].identity) != rule.materials.end())
            matched.push_back(uint32_t(i + 1));
    if (matched.empty()) return std::nullopt;
    return BoundRule{rule, std::move(matched)};
}

bool BoundRule::affects(uint32_t material) const {
    return !materials || std::binary_search(materials->begin(), materials->end(), material);
}

std::optional<Deformation> Deformation::create(std::span<const BoundRule>, const Offsets&,
                                               const morvek_core::math::Matrix&) {
    return std::nullopt;
}

bool Deformation::vertex(render_mesh::Vertex&) const { return true; }

Rules rules(const pack::Pack& pack, bool use_pack) {
    Rules out;
    if (use_pack)
        for (const auto& [key, list] : pack.motion) out.insert_or_assign(key, list);
    return out;
}

}  // namespace morvek_pc::visuals::motion
