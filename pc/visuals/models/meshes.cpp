/*
 * Turns model sources into indexed meshes, with one material list and side tables keyed by
 * geometry identity. Each source that some rule or setting concerns becomes a flat triangle list,
 * from the disc's faces or a pack's replacement, and the passes then edit that list in a fixed
 * order before equal vertices are merged. Vertices name their material by a 1-based index into the
 * shared list, and influences run parallel to the vertices until the merge. Some materials show
 * other pixels while the build runs, so the store has to be restored before the result is handed
 * out. The first error abandons the whole build.
 */
#include "pc/visuals/models/meshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

#include "assets/format.h"
#include "core/math/math.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/footprints.h"
#include "pc/visuals/heroes.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/model_patch.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/posing.h"
#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"
#include "pc/visuals/vegetation.h"
#include "pc/visuals/water.h"
#include "pc/visuals/weapons.h"

namespace morvek_pc::visuals::models {

namespace {

using appearance::skin::Influence;
using catalog::ModelSource;
using catalog::Region;
using morvek_assets::fail;
using morvek_assets::format;
using render_mesh::Vertex;

// A skinned disc model names joints 0 to 63.
constexpr uint8_t kMaxJoint = 63;

// The rule tables and counters of one build.
struct Tables {
    std::vector<lights::Rule> lights;
    water::Rules water;
    std::set<std::string> snow;
    vegetation::Rules vegetation;
    motion::Rules motion;
    const model_patch::Patches* corrections = nullptr;
    std::map<std::string, Region> by_identity;  // the last region of each identity
    // The three budgets belong to the build, not to a source: each pass is handed the same one for
    // source after source, so the order of the sources can matter.
    size_t refine_budget = kRefineBudget;
    size_t vegetation_budget = kVegetationBudget;
    uint64_t water_budget = kWaterBudget;
};

// One material per (identity, region) over the whole build.
class MaterialStore {
public:
    // Both references must outlive the store. While it is in use, materials may only be appended,
    // because the indices already written into vertices and the positions kept for restore() count
    // from the start of the list.
    MaterialStore(const catalog::Vram& vram, std::vector<Material>& materials) : vram_(vram), materials_(materials) {}

    // The 1-based index of a disc face's material; with `original`, a new
    // material shows the region as authored until the build ends.
    uint32_t disc(const std::string& identity, const Region& region, bool original) {
        // Both the identity and the region make the key: the same picture at two places in texture
        // memory gives two materials, since uvs, palette and scroll entry depend on the place.
        const auto key = std::make_pair(identity, std::optional<Region>(region));
        if (const auto found = index_.find(key); found != index_.end()) return found->second;
        Material m;
        m.identity = identity;
        m.region = region;
        m.image = image_of(region, region.pixels(vram_));
        if (original) {
            // The size before add() is the 0-based position the new material will take: with four
            // materials present, 4 is noted here and add() returns 5.
            swapped_.emplace_back(materials_.size(), m.image);
            m.image = image_of(region, region.original_pixels(vram_));
        }
        for (const auto& scroll : vram_.scrolls) {
            const auto& r = scroll.image;
            // Bits 5 and 6 of the page, where pack_vertices puts the blend mode, are left out of
            // the comparison, so pages 0x05 and 0x25 count as the same place. Everything else has
            // to match exactly, and the first matching entry wins.
            if ((r.page & ~0x60u) == (region.page & ~0x60u) && r.clut == region.palette && r.uv[0] == region.u &&
                r.uv[1] == region.v && r.width == region.width && r.height == region.height) {
                m.scroll = scroll;
                break;
            }
        }
        return add(key, std::move(m));
    }

    // A pack material's, drawing on the pack's model texture.
    Result<uint32_t> pack(const std::string& identity, const std::optional<Region>& region, const pack::Pack& p) {
        // The region may be absent here, when the pack's texture stands for no region of the disc;
        // such a material gets a key of its own.
        const auto key = std::make_pair(identity, region);
        if (const auto found = index_.find(key); found != index_.end()) return found->second;
        const auto image = p.images.find(identity);
        // The message begins with a colon because pack_vertices puts the source's key in front of
        // it.
        if (image == p.images.end()) return fail(format(": missing model texture {}", identity));
        Material m;
        m.identity = identity;
        m.region = region;
        m.image = image->second;
        return add(key, std::move(m));
    }

    // The images shown as authored during the build get their own back.
    void restore() {
        // The noted positions are 0-based, unlike the indices in vertices. The images are moved
        // out and the list cleared, so a second call changes nothing.
        for (auto& [index, image] : swapped_) materials_[index].image = std::move(image);
        swapped_.clear();
    }

private:
    static pixels::SharedImage image_of(const Region& region, std::vector<uint8_t> bytes) {
        return std::make_shared<const pixels::Image>(pixels::Image{region.width, region.height, std::move(bytes)});
    }

    uint32_t add(const std::pair<std::string, std::optional<Region>>& key, Material material) {
        materials_.push_back(std::move(material));
        // Read after the push, the size is the 1-based index of the new material, which leaves 0
        // free to mean untextured.
        const auto index = uint32_t(materials_.size());
        index_.emplace(key, index);
        return index;
    }

    const catalog::Vram& vram_;
    std::vector<Material>& materials_;
    std::map<std::pair<std::string, std::optional<Region>>, uint32_t> index_;
    std::vector<std::pair<size_t, pixels::SharedImage>> swapped_;
};

// Null stands for an untextured vertex or an index past the end. The pointer goes stale as soon as
// the store appends a material, so it must not be kept across a call to disc() or pack().
const Material* material_of(const Vertex& v, std::span<const Material> materials) {
    if (v.material == 0 || v.material - 1 >= materials.size()) return nullptr;
    return &materials[v.material - 1];
}

// The disc faces as the console draws them, rigidly skinned when the model
// carries joint tables.
Result<std::pair<std::vector<Vertex>, std::vector<Influence>>> disc_vertices(
    const ModelSource& source, const catalog::Vram& vram, const catalog::Regions& regions, MaterialStore& store,
    bool foliage, const vegetation::Rules& vegetation_rules) {
    // One geometry with joint tags makes the whole model skinned. Every geometry must then have
    // exactly one tag per vertex, or the build fails; a geometry with no vertices passes with no
    // tags.
    const bool skinned =
        std::any_of(source.geometry.begin(), source.geometry.end(), [](const auto& g) { return !g.vertex_tags.empty(); });
    if (skinned) {
        for (const auto& g : source.geometry) {
            if (g.vertex_tags.size() != g.vertices.size() ||
                std::any_of(g.vertex_tags.begin(), g.vertex_tags.end(), [](uint8_t j) { return j > kMaxJoint; }))
                return fail(source.key + ": invalid vertex joints");
        }
    }
    // With the identity matrix the vertices stay in the part's own coordinates, which the corners
    // of a patch are compared with exactly.
    const morvek_core::math::Matrix identity{morvek_core::math::kIdentityRotation, {0, 0, 0}};
    std::vector<Vertex> vertices;
    std::vector<Influence> influences;
    for (const auto& geometry : source.geometry) {
        for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
            const size_t first = vertices.size();
            render_mesh::append_face(vertices, geometry, face, identity, true);
            const size_t added = vertices.size() - first;
            // A face may add no vertices at all; it then gets neither influences nor a material.
            if (added == 0) continue;
            if (skinned) {
                // Must follow the order in which append_face emits corners: a triangle uses the
                // first three entries, a quad all six as triangles 0, 1, 2 and 1, 3, 2. The fifth
                // vertex of a quad thus takes the joint of corner 3.
                static constexpr std::array<size_t, 6> kCorners{0, 1, 2, 1, 3, 2};
                for (size_t i = 0; i < added; ++i) {
                    const uint8_t joint = geometry.vertex_tags[face.corners[kCorners[i]].vertex];
                    // Full weight on one joint. This comes before the region test below, so that
                    // untextured faces have their influences too and both lists stay equally long.
                    influences.push_back({{joint, 0, 0, 0}, {1, 0, 0, 0}});
                }
            }
            const auto region = catalog::face_region(vram, face);
            if (!region) continue;
            const auto found = regions.find(*region);
            // A map made elsewhere may lack the region: its identity is what
            // the catalog would give it.
            const std::string identity = found != regions.end()
                                             ? found->second
                                             : catalog::image_id({region->width, region->height},
                                                                 region->original_pixels(vram));
            // Plant textures show their original pixels during a foliage build, so the canopy and
            // vegetation passes, which are given the materials, work from those and not from
            // authored replacements. store.restore() swaps the replacements back in at the end.
            const bool original = foliage && vegetation_rules.contains(identity) && !vram.authored.empty();
            const uint32_t material = store.disc(identity, *region, original);
            for (size_t i = first; i < vertices.size(); ++i) vertices[i].material = material;
        }
    }
    return std::make_pair(std::move(vertices), std::move(influences));
}

// The pack's replacement triangles, their uvs placed in the region the
// material's texture stands for.
Result<std::vector<Vertex>> pack_vertices(const ModelSource& source, const std::vector<obj::Triangle>& triangles,
                                          const pack::Pack& pack, const Tables& tables, MaterialStore& store) {
    // Three vertices per triangle, in the order of the pack's corners. The skin step of
    // build_regions walks the same corners again and relies on that order.
    std::vector<Vertex> out;
    out.reserve(triangles.size() * 3);
    for (const auto& triangle : triangles) {
        const auto named = pack.materials.find(triangle.material);
        if (named == pack.materials.end()) return fail(format("{}: unknown material {}", source.key, triangle.material));
        const pack::Material& material = named->second;
        uint32_t index = 0;
        std::optional<Region> region;
        if (material.texture) {
            // If the texture is one the disc also has, the uvs are placed in its region, and page
            // and palette come from there. Otherwise the region stays empty and both are left
            // without a base.
            if (const auto r = tables.by_identity.find(*material.texture); r != tables.by_identity.end())
                region = r->second;
            index = MORVEK_TRY_CONTEXT(source.key, store.pack(*material.texture, region, pack));
        }
        // A pack counts blend modes from 1 and uses 0 for opaque. Blend 3 becomes mode 2, which
        // sets 0x40 in the page below, and turns on TRANSLUCENT; blend 0 also gives mode 0 but
        // without that flag, so only the flag tells it from blend 1.
        const uint32_t blend_mode = material.blend != 0 ? uint32_t(material.blend - 1) : 0;
        const uint32_t flags = (material.double_sided ? render_mesh::DOUBLE_SIDED : 0) |
                               (material.blend != 0 ? render_mesh::TRANSLUCENT : 0) | render_mesh::FOG |
                               (index != 0 ? render_mesh::TEXTURED : 0);
        for (const auto& corner : triangle.corners) {
            Vertex v;
            v.position = corner.position;
            v.normal = corner.normal;
            v.color = corner.color;
            const float u = corner.uv[0];
            const float w = 1.0f - corner.uv[1];
            // The pack's v runs upwards, hence w. In a region 64 wide at u 128, a u of 0.25
            // becomes 16 + 128 - 0.5 = 143.5.
            if (region)
                v.uv = {u * float(region->width) + float(region->u) - 0.5f,
                        w * float(region->height) + float(region->v) - 0.5f};
            else
                v.uv = {u - 0.5f, w - 0.5f};
            v.page = blend_mode << 5 | (region ? region->page : 0u);
            v.palette = region ? region->palette : 0u;
            v.flags = flags;
            v.material = index;
            v.opacity = 1.0f;
            out.push_back(v);
        }
    }
    return out;
}

// Whole triangles whose normal points sideways (or cannot be found) glow
// with the lamp; caps too when the rule asks.
void mark_emitters(std::vector<Vertex>& vertices, std::span<const Material> materials, const lights::Rule& rule) {
    for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
        // The first vertex's material decides for the whole triangle. A rule without a texture
        // considers every triangle, untextured ones included.
        if (rule.texture) {
            const Material* m = material_of(vertices[t], materials);
            if (!m || m->identity != *rule.texture) continue;
        }
        const auto& a = vertices[t].position;
        const auto& b = vertices[t + 1].position;
        const auto& c = vertices[t + 2].position;
        const std::array<float, 3> e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const std::array<float, 3> e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const std::array<float, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
        // A triangle without area has length 0, so the inverse is infinite; a length that
        // overflows gives 0. Both count as degenerate, and such triangles glow.
        const float inverse = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const bool degenerate = !std::isfinite(inverse) || inverse == 0;
        // Below 0.5, the normal lies within 30 degrees of the horizontal, so the face is a side. A
        // flat triangle with edges (10, 0, 0) and (0, 0, 10) has the normal (0, -100, 0), scaled
        // to a y of -1: a cap, marked only with emit_caps.
        if (rule.emit_caps || degenerate || std::fabs(n[1] * inverse) < 0.5f)
            for (size_t i = 0; i < 3; ++i) vertices[t + i].flags |= render_mesh::EMITTER;
    }
}

// Exact vertex bytes and influence, as one hash key.
struct VertexKey {
    // Comparing bytes merges only exact copies: a difference in flags, material or opacity, or 0.0
    // against -0.0, keeps two vertices apart.
    std::array<uint8_t, sizeof(Vertex)> bytes{};
    Influence::Key influence{};
    bool operator==(const VertexKey&) const = default;
};

// Equal keys must hash alike, which holds because both parts of the hash come only from what the
// comparison reads. Keys that collide are still told apart by operator==.
struct VertexKeyHash {
    size_t operator()(const VertexKey& k) const {
        // FNV-1a over the bytes, mixed with the influence's own hash.
        uint64_t h = 0xcbf29ce484222325ull;
        for (const uint8_t b : k.bytes) h = (h ^ b) * 0x100000001b3ull;
        return size_t(h ^ (k.influence.hash() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)));
    }
};

// Merges equal vertices and leaves the triangles in their order. Influences must be empty or
// exactly as many as the vertices, which the caller checks first.
Mesh indexed(const std::vector<Vertex>& vertices, const std::vector<Influence>& influences) {
    Mesh mesh;
    // Rounds down to whole triangles: of 8 vertices, 6 are used. With fewer than 3 the mesh comes
    // back empty, without flags or skin.
    const size_t whole = vertices.size() / 3 * 3;
    if (whole < 3) return mesh;
    const bool skinned = !influences.empty();
    std::unordered_map<VertexKey, uint32_t, VertexKeyHash> seen;
    seen.reserve(whole);
    std::vector<Influence> skin;
    mesh.triangles.reserve(whole / 3);
    for (size_t t = 0; t < whole; t += 3) {
        // The mesh's flags are the union over the first vertex of each triangle, so a flag set
        // only on a second or third vertex would not show up here.
        mesh.flags |= vertices[t].flags;
        std::array<uint32_t, 3> triangle{};
        for (size_t i = 0; i < 3; ++i) {
            VertexKey key;
            std::memcpy(key.bytes.data(), &vertices[t + i], sizeof(Vertex));
            if (skinned) key.influence = influences[t + i].key();
            // The index offered is the one the vertex would get if new; for a known key emplace
            // ignores it and returns the older one. A quad whose shared corners are identical goes
            // from 6 vertices to 4, with triangles 0, 1, 2 and 1, 3, 2.
            const auto [at, fresh] = seen.emplace(key, uint32_t(mesh.vertices.size()));
            if (fresh) {
                mesh.vertices.push_back(vertices[t + i]);
                // Pushed together with its vertex, so entry i of the skin always belongs to entry
                // i of mesh.vertices.
                if (skinned) skin.push_back(influences[t + i]);
            }
            triangle[i] = at->second;
        }
        mesh.triangles.push_back(triangle);
    }
    if (skinned) mesh.skin = std::move(skin);
    return mesh;
}

// The plant shape of a model with vertices, for crown variation.
std::optional<vegetation::botanical::Shape> shape_of(const std::vector<Vertex>& vertices) {
    if (vertices.empty()) return std::nullopt;
    return vegetation::botanical::Shape::create(vertices);
}

}  // namespace

// Works out the regions from the sources themselves. That has to happen before the sources are
// moved into build_regions.
Result<Meshes> Meshes::build(const catalog::Vram& vram, const pack::Pack& pack, const settings::Graphics& graphics,
                             std::vector<catalog::ModelSource> sources, bool all) {
    const auto regions = catalog::model_regions(vram, sources);
    return build_regions(vram, pack, graphics, std::move(sources), all, regions);
}

// For callers that already have a region map. A region absent from it still gets its identity,
// computed in disc_vertices, but by_identity will not know it, so a pack texture of that identity
// is placed without a region.
Result<Meshes> Meshes::build_regions(const catalog::Vram& vram, const pack::Pack& pack,
                                     const settings::Graphics& graphics, std::vector<catalog::ModelSource> sources,
                                     bool all, const catalog::Regions& regions) {
    // Preparation.
    const bool use_pack = graphics.asset_pack;
    Tables tables;
    tables.lights = lights::rules(pack.lights, use_pack);
    tables.water = water::rules(pack, use_pack);
    tables.snow = footprints::snow_materials(pack, use_pack);
    tables.vegetation = vegetation::rules(pack, use_pack);
    tables.motion = motion::rules(pack, use_pack);
    const auto& corrections = model_patch::corrections();
    if (!corrections.ok()) return fail(corrections.error());
    tables.corrections = &corrections.value();
    // Turns the map around. Where several regions share an identity the last one visited stays,
    // and pack uvs are placed in that one.
    for (const auto& [region, identity] : regions) tables.by_identity.insert_or_assign(identity, region);
    const auto& motion_settings = graphics.motion;
    // Motion needs a strength other than zero and at least one of the three groups switched on.
    const bool motion_off =
        motion_settings.strength == 0 || !(motion_settings.hair || motion_settings.cloth || motion_settings.equipment);
    const auto& effects = graphics.effects;
    const auto& models_settings = graphics.models;
    const bool foliage_wanted =
        models_settings.variation || effects.leaves || effects.scatter || models_settings.foliage != 0;

    Meshes out;
    // Writes straight into out.materials, so the passes below see each material as soon as a face
    // has asked for it.
    MaterialStore store(vram, out.materials);
    for (const ModelSource& source : sources) {
        // 1 to 7: what applies to this source.
        const auto correction = tables.corrections->find(source.key);
        const bool corrected = correction != tables.corrections->end();
        const lights::Rule* light = lights::select(tables.lights, source, vram, regions);
        const std::vector<obj::Triangle>* pack_model = nullptr;
        const std::vector<model_patch::Patch>* pack_patches = nullptr;
        if (use_pack) {
            if (const auto m = pack.models.find(source.key); m != pack.models.end()) pack_model = &m->second;
            if (const auto p = pack.model_patches.find(source.key); p != pack.model_patches.end())
                pack_patches = &p->second;
        }
        const bool metal = weapons::metal_weapon(source.key);
        // Hero shaping is fitted to the disc's own part, so a pack model switches it off; an empty
        // value also means the source is no player part.
        const std::optional<size_t> hero =
            models_settings.heroes && !pack_model ? source.player_part : std::optional<size_t>();
        // Relies on the order of the source kinds: all those numbered below kActor count as stage,
        // and water, baked snow, foliage and wind are limited to them.
        const bool stage = source.kind < catalog::kActor;
        const bool grapple = source.kind == catalog::kGrapple && models_settings.grapple;
        const bool disc_actor = source.kind == catalog::kActor && !pack_model;
        const bool water = graphics.water.enabled && stage;
        const bool snow = graphics.weather.baked_snow && stage;
        const bool foliage = foliage_wanted && stage;
        const bool wind = motion_settings.wind != 0 && stage;
        const bool refined_actor = models_settings.characters != 0 && disc_actor;
        const auto motion_rules = tables.motion.find(source.key);
        // Rules for a key apply to a pack model only if the pack itself has motion for that key,
        // because rules for the disc's model need not suit a replacement.
        const bool motion = !motion_off && motion_rules != tables.motion.end() &&
                            (!pack_model || pack.motion.contains(source.key));

        // 8 and 9: sources no rule touches keep the disc's faces.
        const bool processed = pack_model || light || pack_patches || all || corrected || graphics.smooth_models ||
                               (graphics.model_detail != 0 && disc_actor) || water || snow || foliage ||
                               refined_actor || hero || motion || grapple || wind;
        // A skipped source leaves no mesh and no side table under its identity.
        if (!processed) continue;
        // An empty list has the null identity, which must never key a mesh. For a disc model that
        // is simply nothing to do, but a pack that replaces it is an error.
        if (source.geometry.empty()) {
            if (pack_model) return fail(source.key + " has no replaceable geometry");
            continue;
        }

        // 10: the vertex list.
        std::vector<Vertex> vertices;
        std::vector<Influence> influences;
        if (pack_model) {
            ++out.replaced;
            // The influences stay empty on this path until step 22, so the shaping passes treat a
            // pack model as unskinned.
            vertices = MORVEK_TRY(pack_vertices(source, *pack_model, pack, tables, store));
        } else {
            auto disc = MORVEK_TRY(disc_vertices(source, vram, regions, store, foliage, tables.vegetation));
            vertices = std::move(disc.first);
            influences = std::move(disc.second);
        }

        // 11 to 14: metal, snow, patches and corrections, lamps.
        if (metal) weapons::mark_metal(vertices, vram, out.materials);
        if (snow) {
            for (auto& v : vertices) {
                const Material* m = material_of(v, out.materials);
                if (m && tables.snow.contains(m->identity)) v.flags |= render_mesh::SNOW;
            }
        }
        // Before shaping, because corners are matched by exact position and shaping may move or
        // split them. The pack's patches go first and the built-in ones then see the moved
        // vertices; if each moves the same texture by 256, the triangle ends up 512 away.
        if (!pack_model) {
            if (pack_patches)
                for (const auto& patch : *pack_patches) patch.apply(vertices, out.materials);
            if (corrected)
                for (const auto& patch : correction->second) patch.apply(vertices, out.materials);
        }
        if (light) mark_emitters(vertices, out.materials, *light);

        // 15: shaping, the first case that applies.
        if (grapple) {
            refine::refine(vertices, 2, 0.015f, tables.refine_budget, false, influences);
        } else if (hero) {
            heroes::prepare(vertices, *hero, tables.refine_budget, influences);
        } else if (refined_actor) {
            refine::refine(vertices, models_settings.characters, 0.025f, tables.refine_budget, false, influences);
        } else {
            // Curve detail is for the disc's actors; everything else asks for level 0 and is left
            // with smooth_models alone.
            const auto detail = smooth::detail(disc_actor ? graphics.model_detail : 0);
            smooth::curve_skinned(vertices, graphics.smooth_models, detail.segments, detail.strength,
                                  std::numeric_limits<float>::infinity(), influences);
        }

        // 16 to 21: canopies, foliage, water, wind, motion, plant shape.
        const Identity id = identity(source.geometry);
        // Canopies are taken from the shaped model before vegetation::prepare gets to change its
        // foliage.
        if (effects.leaves || effects.scatter) {
            auto canopies = contact::foliage::Canopy::local(vertices, out.materials, tables.vegetation);
            if (!canopies.empty()) out.canopies.insert_or_assign(id, std::move(canopies));
        }
        // At least one vertex has to be foliage proper. A model whose only plant material is of
        // kind Trunk gives false and gets no foliage, wind or plant shape.
        const bool has_foliage = std::any_of(vertices.begin(), vertices.end(), [&](const Vertex& v) {
            const Material* m = material_of(v, out.materials);
            if (!m) return false;
            const auto kind = tables.vegetation.find(m->identity);
            return kind != tables.vegetation.end() && kind->second != vegetation::Kind::Off &&
                   kind->second != vegetation::Kind::Trunk;
        });
        if (has_foliage && models_settings.foliage != 0 && foliage)
            vegetation::prepare(vertices, out.materials, tables.vegetation, models_settings.foliage,
                                tables.vegetation_budget);
        if (water) water::prepare(vertices, out.materials, tables.water, graphics.water, tables.water_budget);
        // After vegetation::prepare, so that the foliage it leaves behind is what receives the
        // wind.
        if (has_foliage && (wind || effects.leaves || effects.scatter))
            vegetation::wind(vertices, out.materials, tables.vegetation);
        if (motion) {
            std::vector<motion::BoundRule> bound;
            // A rule that cannot be bound to the materials gathered so far is dropped without an
            // error, and a source left with none gets no entry.
            for (const auto& rule : motion_rules->second)
                if (auto b = motion::BoundRule::create(rule, out.materials)) bound.push_back(std::move(*b));
            if (!bound.empty()) out.bound_rules.insert_or_assign(id, std::move(bound));
        }
        if (has_foliage && models_settings.variation && source.kind == catalog::kObject)
            if (const auto shape = shape_of(vertices)) out.shapes.insert_or_assign(id, *shape);

        // 22: a pack model's skin, one influence per OBJ position.
        if (pack_model) {
            // Replaces the influences with one per corner, in the order of pack_vertices: two
            // triangles give six. This fits only if the passes above kept the number of vertices,
            // which the check below enforces.
            if (const auto skin = pack.skins.find(source.key); skin != pack.skins.end()) {
                influences.clear();
                influences.reserve(pack_model->size() * 3);
                for (const auto& triangle : *pack_model) {
                    for (const auto& corner : triangle.corners) {
                        if (corner.vertex >= skin->second.size())
                            return fail(source.key + ": missing skin weights for an OBJ vertex");
                        influences.push_back(skin->second[corner.vertex]);
                    }
                }
            }
        }
        // No influences means an unskinned mesh and is fine. Any other difference would have
        // indexed() pair vertices with the wrong joints or read past the end.
        if (!influences.empty() && influences.size() != vertices.size())
            return fail(source.key + ": skin does not match prepared geometry");

        // 23: indexed, replacing an earlier mesh of the same geometry.
        out.meshes.insert_or_assign(id, indexed(vertices, influences));
    }
    // Only after the last source, since materials are shared and a later source may still need the
    // original pixels.
    store.restore();
    return out;
}

}  // namespace morvek_pc::visuals::models
