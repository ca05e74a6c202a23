// The decal list: replacement by identity, source numbers, the composition
// decision and direct drawing.
#include "pc/renderer/decals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pc/renderer/decals/cache.h"
#include "pc/renderer/decals/composite.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::renderer {

using render_mesh::Vertex;

namespace decals {

// Turns pages of marks into a list of decals and decides how they reach the screen. A new list is
// matched to the current one by the address of each page's vertex list, so a page that comes back
// keeps its mesh and only an unknown one is measured and uploaded. The boxes and identities made
// at that point feed the later choice between composition and direct drawing. Both the choice and
// the drawing use the cache's leftover ranges when their number matches the list, and then skip a
// decal that has none left.
bool usable(projected::Range range, size_t count) {
    return range.start <= range.end && range.end <= count && range.end - range.start >= 3;
}

// Compares each opacity with the range's first, not with its neighbour, so a slow drift along the
// range is caught. The negated test also turns a NaN into 0.
uint8_t uniform(projected::Range range, std::span<const Vertex> vertices) {
    if (!usable(range, vertices.size())) return 0;
    const float first = vertices[range.start].opacity;
    for (uint32_t i = range.start + 1; i < range.end; ++i)
        if (!(std::fabs(vertices[i].opacity - first) < kUniformOpacity)) return 0;
    return 1;
}

bool is_stain(const Vertex& v) {
    using namespace render_mesh;
    constexpr uint32_t kNeeded = SCENERY | ALPHA | STAIN | SOFT;
    constexpr uint32_t kExcluded = SCREEN | DEBUG | UI | EMITTER | SKY | WATER | FOOTPRINT | WET_CONTACT | UNLIT;
    if ((v.flags & kNeeded) != kNeeded || (v.flags & kExcluded) != 0) return false;
    return !(v.flags & WEAPON_COAT) || (v.flags & FOLIAGE);
}

culling::Aabb bounds(std::span<const Vertex> vertices) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first vertex replaces both corners whatever its sign.
    culling::Aabb box{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
    for (const auto& v : vertices)
        for (int k = 0; k < 3; ++k) {
            box.min[k] = std::min(box.min[k], v.position[k]);
            box.max[k] = std::max(box.max[k], v.position[k]);
        }
    return box;
}

uint32_t SourceNumbers::number(const std::shared_ptr<const projected::Source>& source) {
    if (!source) return 0;
    if (const auto found = entries.find(source); found != entries.end()) return found->second;
    // Comes after the lookup, so receivers already numbered keep their number once the range is
    // used up. When 0x3FFFFF has been given, `next` is 0x400000 and every new receiver gets 0, the
    // value that also marks vertices outside all ranges.
    if (next > kLastSourceNumber) return 0;
    const uint32_t n = next++;
    entries.emplace(source, n);
    return n;
}

// Numbering starts again at 1, so call this only when no listed decal holds identities made from
// the old numbers. Otherwise two different receivers could carry the same one.
void SourceNumbers::clear() {
    entries.clear();
    next = 1;
}

bool composition(std::span<const Decal> decals, const glm::mat4& view_projection,
                 const std::vector<std::vector<projected::Range>>* uncached) {
    const auto frustum = culling::Frustum::create(view_projection);
    // Ranges prepared for another list say nothing of this one.
    if (uncached && uncached->size() != decals.size()) uncached = nullptr;
    uint32_t pieces = 0;
    uint64_t area = 0;
    std::optional<culling::Rect> united;
    for (size_t i = 0; i < decals.size(); ++i) {
        const Decal& decal = decals[i];
        // Culling comes before the stain test below, so a decal out of view cannot rule
        // composition out.
        if (!frustum.contains(decal.bounds, kMargin)) continue;
        if (uncached && (*uncached)[i].empty()) continue;
        // Stored marks can make a decal the composition cannot draw.
        if (!decal.stain || !decal.identities) return false;
        for (const auto& piece : decal.pieces) {
            const auto r = culling::Rect::projected(piece, view_projection, kCompositionGrid, 0.0f);
            // Each piece adds its full rectangle, so cells shared by several pieces count several
            // times. That surplus over the bounding rectangle is what the final test measures.
            area += uint64_t(r.x1 - r.x0) * (r.y1 - r.y0);
            if (!united)
                united = r;
            else
                united->union_with(r);
            ++pieces;
        }
    }
    // Past this line at least one piece was visited, so `united` holds a value.
    if (pieces <= kCompositionPieces) return false;
    const uint64_t union_area = uint64_t(united->x1 - united->x0) * (united->y1 - united->y0);
    // With a union of the full 256 by 256 grid (65,536 cells), the sum must exceed 131,072. 128
    // pieces of 32 by 32 cells reach exactly that and are refused, while 129 give 132,096 and
    // pass.
    return area > union_area + kCompositionOverdraw;
}

}  // namespace decals

// Replaces the whole list, whichever setter called it, and returns how many decals had to be
// built. The new list follows the order of `pages`, leaving out null and empty ones.
uint32_t Renderer::replace_decals(std::span<const decals::Page> pages, bool projected) {
    // Identities and pieces are made only for what can use them.
    const bool measured = blood_composite.has_value() || blood_cache.has_value();
    // The current list, keyed by identity.
    std::unordered_map<const std::vector<Vertex>*, decals::Decal> previous;
    previous.reserve(decals.size());
    for (auto& decal : decals) {
        // Read before the move, which empties `geometry`. The moved decal goes on holding the
        // vertex list, so the address stays a valid key while `previous` lives.
        const auto* key = decal.geometry.get();
        previous.emplace(key, std::move(decal));
    }
    decals.clear();
    uint32_t built = 0;
    for (const auto& page : pages) {
        if (!page.geometry || page.geometry->empty()) continue;
        const std::span<const Vertex> vertices(*page.geometry);
        decals::Decal d;
        if (const auto found = previous.find(page.geometry.get()); found != previous.end()) {
            // An unchanged page costs nothing.
            d = std::move(found->second);
            // The entry is hollow after the move and must go. A second page with the same list
            // then finds nothing and is built as its own decal.
            previous.erase(found);
        } else {
            d.mesh = upload(vertices);
            d.bounds = decals::bounds(vertices);
            d.sources.assign(page.sources.begin(), page.sources.end());
            d.uniform.reserve(d.sources.size());
            for (const auto& s : d.sources) d.uniform.push_back(decals::uniform(s.range, vertices));
            d.stain = std::all_of(vertices.begin(), vertices.end(), decals::is_stain);
            d.geometry = page.geometry;
            d.serial = ++decal_serial;
            d.projected = projected;
            ++built;
        }
        // Also for a stain kept from before composition or the cache
        // came on.
        if (measured && d.stain && !d.identities) {
            std::vector<uint32_t> ids(vertices.size(), 0);
            for (const auto& s : d.sources) {
                const auto r = s.range;
                // A reversed, empty or outside range takes no part.
                if (!(r.start < r.end && r.end <= vertices.size())) continue;
                d.pieces.push_back(decals::bounds(vertices.subspan(r.start, r.end - r.start)));
                const uint32_t n = projected_sources.number(s.source);
                // Where ranges overlap, the later one's number stays.
                std::fill(ids.begin() + r.start, ids.begin() + r.end, n);
            }
            d.identities = device.create_buffer(
                {"Blood receiver identities", ids.size() * sizeof(uint32_t),
                 gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst},
                {reinterpret_cast<const uint8_t*>(ids.data()), ids.size() * sizeof(uint32_t)});
        }
        decals.push_back(std::move(d));
    }
    // The leftovers go with `previous`. 4.
    if (decals.empty()) {
        // With no decal left, no identities buffer in the list refers to the old numbers, so they
        // can start over. The composition's targets are let go too, and `choose_blood_composition`
        // makes them again when needed.
        projected_sources.clear();
        if (blood_composite) blood_composite->targets.reset();
    }
    return built;
}

uint32_t Renderer::set_projected_decals(std::span<const decals::Page> pages) { return replace_decals(pages, true); }

uint32_t Renderer::set_decals(std::span<const decals::Page> source) { return replace_decals(source, false); }

void Renderer::draw_decals(gpu::RenderPass& pass, const glm::mat4& view_projection) {
    const auto frustum = culling::Frustum::create(view_projection);
    const bool snow = snow_on_blood(graphics, weather);
    // The cache's ranges hold only for the list it was prepared from.
    const auto* cache = blood_cache ? &*blood_cache : nullptr;
    if (cache) cache->draw(pass, snow);
    const bool ranged = cache && cache->uncached.size() == decals.size();
    // Has to follow the cache's draw, which sets a pipeline of its own. It also matches the
    // starting value of `drawn_projected`, so the loop switches only where the kind of decal
    // changes, and list order is kept.
    pass.set_pipeline(pipelines.layered[5]);
    bool drawn_projected = false;
    for (size_t i = 0; i < decals.size(); ++i) {
        const auto& decal = decals[i];
        if (decal.mesh.count == 0 || !frustum.contains(decal.bounds, decals::kMargin)) continue;
        if (ranged && cache->uncached[i].empty()) continue;
        if (decal.projected != drawn_projected) {
            pass.set_pipeline(!decal.projected ? pipelines.layered[5]
                              : snow           ? pipelines.snow_blood
                                               : pipelines.ground_blood);
            drawn_projected = decal.projected;
        }
        decal.mesh.bind(pass);
        if (ranged) {
            for (const auto& r : cache->uncached[i]) decal.mesh.draw(pass, r.start, r.end);
        } else {
            decal.mesh.draw(pass, 0, decal.mesh.count);
        }
    }
}

// Answers whether this frame goes through composition, and on true guarantees that its targets
// exist. They are made on the first such frame and kept for later ones.
bool Renderer::choose_blood_composition(const glm::mat4& view_projection) {
    if (!blood_composite) return false;
    const auto* uncached = blood_cache ? &blood_cache->uncached : nullptr;
    if (!decals::composition(decals, view_projection, uncached)) return false;
    auto& c = *blood_composite;
    if (!c.targets) c.make_targets(device, size);
    return true;
}

}  // namespace morvek_pc::renderer
