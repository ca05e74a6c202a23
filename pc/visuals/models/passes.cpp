// The passes over built meshes: placing instances into indexed meshes,
// posing them on the CPU, and the three texture passes.
#include <algorithm>
#include <cmath>

#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/posing.h"

namespace morvek_pc::visuals::models {

using render_mesh::Vertex;

namespace {

using Vec = std::array<float, 3>;
using Rows = std::array<Vec, 3>;

// Matrix rotation entries are fixed point with 4096 as one, so an entry of 2048 becomes 0.5.
constexpr float kUnit = 1.0f / 4096.0f;

Rows rows_of(const Matrix& m) {
    Rows r;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) r[i][j] = float(m.rotation[i][j]) * kUnit;
    return r;
}

Vec times(const Rows& r, const Vec& v) {
    return {r[0][0] * v[0] + r[0][1] * v[1] + r[0][2] * v[2], r[1][0] * v[0] + r[1][1] * v[1] + r[1][2] * v[2],
            r[2][0] * v[0] + r[2][1] * v[1] + r[2][2] * v[2]};
}

// The inverse transpose: cofactors over the determinant. A singular matrix
// gives NaNs, which the normalisation turns into a zero normal.
Rows inverse_transpose(const Rows& r) {
    // The cofactors stay untransposed, so dividing by the determinant gives the inverse transpose
    // directly. For a diagonal of 2, 1, 1 they are 1, 2, 2 and the determinant is 2, which leaves
    // 0.5, 1, 1: normals shrink along the stretched axis and stay perpendicular to the surface.
    Rows c;
    c[0] = {r[1][1] * r[2][2] - r[1][2] * r[2][1], r[1][2] * r[2][0] - r[1][0] * r[2][2],
            r[1][0] * r[2][1] - r[1][1] * r[2][0]};
    c[1] = {r[0][2] * r[2][1] - r[0][1] * r[2][2], r[0][0] * r[2][2] - r[0][2] * r[2][0],
            r[0][1] * r[2][0] - r[0][0] * r[2][1]};
    c[2] = {r[0][1] * r[1][2] - r[0][2] * r[1][1], r[0][2] * r[1][0] - r[0][0] * r[1][2],
            r[0][0] * r[1][1] - r[0][1] * r[1][0]};
    const float det = r[0][0] * c[0][0] + r[0][1] * c[0][1] + r[0][2] * c[0][2];
    for (auto& row : c)
        for (float& x : row) x /= det;
    return c;
}

Vec normalised_or_zero(const Vec& n) {
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negated comparison so that a NaN length fails it too; the division below then
    // sees a positive, finite length.
    if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f};
    return {n[0] / length, n[1] / length, n[2] / length};
}

void set_fog(Vertex& v, bool instance) {
    // The bit is overwritten both ways, so whatever fog flag the built vertex carried does not
    // survive.
    v.flags = instance ? (v.flags | render_mesh::FOG) : (v.flags & ~render_mesh::FOG);
}

}  // namespace

vegetation::botanical::Variant variant(const vegetation::botanical::Shape& shape, const Matrix& matrix) {
    // Negative coordinates wrap when cast, -1 becoming 4294967295. The variant depends on the
    // shape and the position alone, which lets transform and visit_canopies arrive at the same
    // plant separately.
    return shape.variant(uint32_t(matrix.translation.x), uint32_t(matrix.translation.y),
                         uint32_t(matrix.translation.z));
}

std::array<float, 9> rotation(const Matrix& matrix) {
    std::array<float, 9> out;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) out[i * 3 + j] = float(matrix.rotation[i][j]) * kUnit;
    return out;
}

// Decides whether a mesh follows the skinned pose or its own matrix. Without a pose nothing does,
// and a mesh with no part number recorded counts as attached.
bool Meshes::pose_applies(const Mesh& mesh) const {
    if (!pose) return false;
    if (!mesh.pose_part) return true;
    // Bit n of the mask marks part n as severed: with only bit 2 set, part 2 falls back to its
    // matrix. Part numbers from 64 up skip the mask, because the shift would be undefined for a
    // 64-bit value.
    return *mesh.pose_part >= 64 || !(pose->severed >> *mesh.pose_part & 1);
}

// Returns false only when the identity is unknown; a mesh that ends up adding nothing still
// returns true.
bool Meshes::append_indexed(render_mesh::Indexed& out, Identity id, const Matrix& matrix, bool instance,
                            const motion::Deformation* deformation, std::span<const motion::BoundRule> rules) const {
    const auto found = meshes.find(id);
    if (found == meshes.end()) return false;
    const Mesh& mesh = found->second;
    const size_t first = out.vertices.size();
    const uint32_t base = uint32_t(first);
    const bool drop_blended = (mesh.flags & render_mesh::TRANSLUCENT) != 0;
    const size_t indices_before = out.indices.size();
    for (const auto& triangle : mesh.triangles) {
        // The first vertex decides for the whole triangle, and its index is checked before it is
        // used to read the flags.
        if (drop_blended && triangle[0] < mesh.vertices.size() &&
            (mesh.vertices[triangle[0]].flags & render_mesh::TRANSLUCENT))
            continue;
        // Triangles count from the mesh's own first vertex, so with 100 vertices already in the
        // output, 0, 1, 2 becomes 100, 101, 102.
        out.indices.insert(out.indices.end(), {triangle[0] + base, triangle[1] + base, triangle[2] + base});
    }
    // With every triangle dropped the vertices are not copied either, so none are left behind that
    // no index uses.
    if (out.indices.size() == indices_before) return true;
    out.vertices.insert(out.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    // Taken after the insert, because growth may move the vector's storage; a span made earlier
    // could dangle.
    const std::span<Vertex> appended = std::span<Vertex>(out.vertices).subspan(first);

    const bool posed = pose_applies(mesh);
    // Posing can be handed to the output's collector unless the mesh has a plant shape, which
    // transform has to apply, or is skinned but cut off from the pose. Those cases are placed by
    // transform instead.
    if (out.pose && !shapes.contains(id) && (posed || !mesh.skin)) {
        // The source is made from the built vertices and the given rules on first use and kept for
        // later appends, so changing the vertices calls for a reset, as bind does.
        if (!mesh.source) {
            mesh.source = std::make_shared<const posing::Source>(
                mesh.skin ? posing::Source::skinned(mesh.vertices, rules, *mesh.skin, mesh.joint_offset)
                          : posing::Source::create(mesh.vertices, rules));
        }
        // An unskinned mesh passes an empty span of bones.
        const std::span<const appearance::skin::Transform> bones =
            posed && mesh.skin ? pose->transforms() : std::span<const appearance::skin::Transform>();
        // When the push is accepted, the appended vertices keep their built positions and only get
        // the fog flag. When it is refused, control falls through to transform.
        if (out.pose->push(mesh.source, matrix, deformation, first, bones)) {
            for (Vertex& v : appended) set_fog(v, instance);
            return true;
        }
    }
    transform(id, mesh, matrix, instance, deformation, appended);
    return true;
}

void Meshes::transform(Identity id, const Mesh& mesh, const Matrix& matrix, bool instance,
                       const motion::Deformation* deformation, std::span<Vertex> vertices) const {
    // The plant variant works on the built coordinates, so it has to come before the matrix moves
    // them.
    if (const auto shape = shapes.find(id); shape != shapes.end()) {
        const auto plant = variant(shape->second, matrix);
        for (Vertex& v : vertices) plant.vertex(v);
    }
    size_t skinned = 0;
    if (mesh.skin && pose_applies(mesh)) {
        const auto transforms = pose->transforms();
        // The skin list may be shorter than the vertices. With 10 vertices and 8 entries, the
        // first 8 follow the pose and the last 2 are placed by the matrix below.
        skinned = std::min(vertices.size(), mesh.skin->size());
        for (size_t i = 0; i < skinned; ++i)
            appearance::skin::vertex(vertices[i], (*mesh.skin)[i], mesh.joint_offset, transforms);
    }
    if (skinned < vertices.size()) {
        const Rows r = rows_of(matrix);
        const Rows n = inverse_transpose(r);
        const Vec t{float(matrix.translation.x), float(matrix.translation.y), float(matrix.translation.z)};
        for (Vertex& v : vertices.subspan(skinned)) {
            const Vec p = times(r, v.position);
            v.position = {p[0] + t[0], p[1] + t[1], p[2] + t[2]};
            v.normal = normalised_or_zero(times(n, v.normal));
        }
    }
    // Deformation comes last because it expects placed vertices: it subtracts the translation and
    // applies the inverse rotation to get back to model space.
    for (Vertex& v : vertices) {
        set_fog(v, instance);
        if (deformation) deformation->vertex(v);
    }
}

void Meshes::skin(std::span<const morvek_assets::model::Part> parts) {
    // A set without skinned meshes gets no pose, which turns pose_applies and pose_skin into early
    // exits.
    if (std::none_of(meshes.begin(), meshes.end(), [](const auto& entry) { return entry.second.skin.has_value(); }))
        return;
    auto made = appearance::skin::Pose::create(parts);
    // Ties each mesh to its part number and resting joint offset. If two parts share a geometry,
    // the later one wins. The rest offsets are read before the pose is moved into place.
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto found = meshes.find(identity(parts[i].geometry));
        if (found == meshes.end()) continue;
        found->second.pose_part = i;
        found->second.joint_offset = made.rest[i];
    }
    pose = std::move(made);
}

void Meshes::pose_skin(std::span<const Matrix> matrices, std::optional<size_t> excluded) {
    if (!pose) return;
    std::optional<appearance::skin::Pose::Severed> severed;
    // An excluded part outside the matrices is ignored, and the pose is set with nothing severed.
    if (excluded && *excluded < matrices.size()) severed = {{*excluded, matrices[*excluded]}};
    pose->set(matrices, severed);
}

std::span<const motion::BoundRule> Meshes::motion_rules(Identity id) const {
    const auto found = bound_rules.find(id);
    if (found == bound_rules.end()) return {};
    return found->second;
}

std::optional<motion::Deformation> Meshes::deformation(const Poses& poses, const interpolation::Part& part,
                                                       Identity id, const Matrix& matrix) const {
    const auto pose_of = poses.find(part);
    // The identity must match as well as the part: offsets sampled while the part showed another
    // model belong to that model's rules.
    if (pose_of == poses.end() || pose_of->second.identity != id) return std::nullopt;
    const auto rules = bound_rules.find(id);
    if (rules == bound_rules.end()) return std::nullopt;
    return motion::Deformation::create(rules->second, pose_of->second.offsets, matrix);
}

void Meshes::detach_textures() {
    for (auto& [id, mesh] : meshes) {
        for (Vertex& v : mesh.vertices) {
            // The build never names a material past the list; such a vertex
            // keeps its coordinates.
            if (v.material == 0 || v.material > materials.size()) continue;
            const auto& region = materials[v.material - 1].region;
            if (!region) continue;
            // Turns texture memory coordinates into fractions of the region, keeping the
            // half-texel convention. With region u 64 and width 32, a coordinate of 80 gives 16.5
            // / 32 - 0.5 = 0.015625.
            v.uv = {(v.uv[0] + 0.5f - float(region->u)) / float(region->width) - 0.5f,
                    (v.uv[1] + 0.5f - float(region->v)) / float(region->height) - 0.5f};
        }
    }
    // Dropped only once all vertices are converted. A second call then finds no regions and
    // changes nothing.
    for (Material& m : materials) m.region.reset();
}

void Meshes::replace_textures(const pack::Pack& pack) {
    for (Material& m : materials)
        if (const auto found = pack.textures.find(m.identity); found != pack.textures.end()) m.image = found->second;
}

void Meshes::inherit_palette_blending(const catalog::Vram& vram) {
    // With nothing authored over the texture memory there is no blending to carry over.
    if (vram.authored.empty()) return;
    for (Material& m : materials) {
        if (!m.region || !m.image) continue;
        const auto current = m.region->read_pixels(vram, false);
        bool opaque = false;
        // Every fourth byte from index 3 is alpha. One current pixel above 128 is enough to leave
        // the material alone.
        for (size_t i = 3; i < current.size(); i += 4) opaque = opaque || current[i] > 128;
        if (opaque) continue;
        const auto original = m.region->original_pixels(vram);
        bool was_opaque = false;
        for (size_t i = 3; i < original.size(); i += 4) was_opaque = was_opaque || original[i] == 255;
        // Only a material that had a fully opaque pixel originally and has none now goes on to be
        // capped.
        if (!was_opaque) continue;
        // The cap is applied to a copy, since other holders may share the image. Alpha 255 becomes
        // 128, while 40 stays 40.
        auto copy = std::make_shared<pixels::Image>(*m.image);
        for (size_t i = 3; i < copy->pixels.size(); i += 4) copy->pixels[i] = std::min<uint8_t>(copy->pixels[i], 128);
        m.image = std::move(copy);
    }
}

}  // namespace morvek_pc::visuals::models

namespace morvek_pc::visuals::models {

bool Meshes::visit(Identity id, const Matrix& matrix, bool instance, uint32_t required,
                   const motion::Deformation* deformation, const Visitor& visitor) const {
    const auto found = meshes.find(id);
    if (found == meshes.end()) return false;
    const Mesh& mesh = found->second;
    // A mesh lacking a required flag is skipped before the cost of copying and posing it, yet
    // still counts as found. A mask of 0 lets everything through.
    if ((mesh.flags & required) != required) return true;
    std::vector<Vertex> posed = mesh.vertices;
    transform(id, mesh, matrix, instance, deformation, posed);
    for (const auto& t : mesh.triangles) {
        if (t[0] >= posed.size() || t[1] >= posed.size() || t[2] >= posed.size()) continue;
        // Flags are tested on the built vertices, because transform rewrites the fog bit in the
        // posed copy.
        if ((mesh.vertices[t[0]].flags & required) != required) continue;
        visitor(posed[t[0]], posed[t[1]], posed[t[2]]);
    }
    return true;
}

void Meshes::visit_canopies(Identity id, const Matrix& matrix,
                            const std::function<void(const contact::foliage::Canopy&)>& visit) const {
    const auto found = canopies.find(id);
    if (found == canopies.end()) return;
    std::optional<vegetation::botanical::Variant> plant;
    // The same matrix gives the same variant as in transform, so the canopies match the plant as
    // drawn.
    if (const auto shape = shapes.find(id); shape != shapes.end()) plant = variant(shape->second, matrix);
    const auto flat = rotation(matrix);
    const std::array<std::array<float, 3>, 3> rows{
        {{flat[0], flat[1], flat[2]}, {flat[3], flat[4], flat[5]}, {flat[6], flat[7], flat[8]}}};
    const std::array<float, 3> t{float(matrix.translation.x), float(matrix.translation.y),
                                 float(matrix.translation.z)};
    for (const auto& canopy : found->second) visit(contact::foliage::Canopy::transformed(canopy, rows, t, plant));
}

void Meshes::bind(const Bind& bind) {
    std::vector<uint32_t> slots;
    slots.reserve(materials.size());
    for (const Material& m : materials) slots.push_back(bind(m));
    // Material numbers are one-based. With slots 7 and 3, material 2 becomes 3; zero and numbers
    // past the list pass through unchanged.
    const auto slot = [&](uint32_t number) { return number != 0 && number <= slots.size() ? slots[number - 1] : number; };
    for (auto& [id, rules] : bound_rules)
        for (auto& rule : rules)
            if (rule.materials) {
                for (uint32_t& m : *rule.materials) m = slot(m);
                // Renumbering can break the order that the binary search in BoundRule::affects
                // relies on: 1, 2 may turn into 7, 3 and must be stored as 3, 7.
                std::sort(rule.materials->begin(), rule.materials->end());
            }
    for (auto& [id, mesh] : meshes) {
        // A cached source was made from the old material numbers, so it is dropped and the next
        // append rebuilds it.
        mesh.source.reset();
        for (Vertex& v : mesh.vertices) v.material = slot(v.material);
    }
}

}  // namespace morvek_pc::visuals::models
