#include "pc/visuals/water.h"

#include <cstdio>
#include <cstdlib>

#include "assets/json_read.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::water {

const std::string_view kRules = R"({
  "1f68658396c3266d7ecc51b987a9f15a": "surface",
  "87be7d64948d5f0d88fa353c2a8ab287": "surface",
  "3d1d51df5ce9ae56efa3cc44db4a7e09": "surface",
  "136b5ca5f102d4c4ae6f4c7b4416de5e": "surface",
  "fcee59d586b5327a1ba1ee8d8b601362": "surface",
  "5c0f6524170fbf682675e1f2e19ec80c": "waterfall"
}
)";

Rules rules(const pack::Pack& pack, bool use_pack) {
    auto parsed = morvek_assets::codec::read_json<Rules>(kRules);
    // The table is part of the program; it parses or the program is broken.
    if (!parsed.ok()) {
        std::fprintf(stderr, "morvek: built-in water rules: %s\n", parsed.error().c_str());
        std::abort();
    }
    Rules out = std::move(parsed).value();
    if (use_pack)
        for (const auto& [identity, kind] : pack.water) out.insert_or_assign(identity, kind);
    return out;
}

void prepare(std::vector<render_mesh::Vertex>&, std::span<const models::Material>, const Rules&,
             const settings::water::Water&, uint64_t&) {}

}  // namespace morvek_pc::visuals::water
