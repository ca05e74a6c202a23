/*
 * Turns MDL bytes into the shared model types in two stages. First parse checks the file and
 * yields a Mesh whose face corners name vertices by identity; then parts splits it into body parts
 * with their own vertex lists, or scenery_mesh keeps it whole. The second stage indexes the Mesh
 * without checking again, so it depends on what parse has proved. Translucency marks start as a
 * guess from the page bits, and resolve_transparency settles them later against the texture's
 * pixels.
 */
#include "assets/morvek2/model.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace morvek_assets::morvek2::model {

namespace shared = morvek_assets::model;

namespace {

// Marks a vertex no joint has claimed yet. Joint numbers stay below 64, so it cannot be mistaken
// for one.
constexpr uint16_t kNoOwner = 0xFFFF;

Error unrelocated() { return fail("Expected an unrelocated Morvek 2 MDL"); }

bool fits_i16(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

}  // namespace

Result<Mesh> parse(ByteSpan mdl) {
    const uint32_t word = MORVEK_TRY(u32_le(mdl, 0));
    if ((word >> 24) != 0xA0 && (word >> 24) != 0x99) return unrelocated();
    if (MORVEK_TRY(u16_le(mdl, 4)) != 0) return unrelocated();
    const uint16_t joints = MORVEK_TRY(u16_le(mdl, 6));
    if (joints == 0 || joints > kMaxJoints) return fail("Invalid Morvek 2 joint count");
    const uint16_t vertices = MORVEK_TRY(u16_le(mdl, 8));
    if (vertices == 0) return fail("Invalid Morvek 2 scenery vertex count");

    Mesh mesh;
    mesh.positions.assign(vertices, Short3{});
    mesh.owners.assign(vertices, kNoOwner);
    const ByteSpan table = MORVEK_TRY(slice(mdl, kHeaderSize, kJointSize * joints));
    for (uint16_t j = 0; j < joints; ++j) {
        const uint8_t* joint = &table[kJointSize * j];
        const int16_t parent = load_i16_le(joint + 6);
        // A parent may stand later in the file than its child. Only a joint that is its own parent
        // is caught here; longer loops are found in parts.
        if (parent == j || parent < -1 || parent >= joints) return fail("Invalid Morvek 2 joint parent");
        mesh.parents.push_back(parent);
        mesh.offsets.push_back({load_i16_le(joint), load_i16_le(joint + 2), load_i16_le(joint + 4)});
        const uint32_t owned = load_u32_le(joint + 8);
        // Bounding the count first keeps the slice size below at no more than 65,535 records of 8
        // bytes.
        if (owned > vertices) return fail("Invalid Morvek 2 joint vertex count");
        const ByteSpan records = MORVEK_TRY(slice(mdl, load_u32_le(joint + 12), kVertexSize * owned));
        for (uint32_t k = 0; k < owned; ++k) {
            const uint8_t* record = &records[kVertexSize * k];
            const uint16_t identity = load_u16_le(record + 6);
            // The owner entry doubles as a "seen" flag, so an identity claimed twice is refused,
            // whether by one joint or by two.
            if (identity >= vertices || mesh.owners[identity] != kNoOwner)
                return fail("Invalid Morvek 2 vertex identity");
            mesh.owners[identity] = j;
            mesh.positions[identity] = {load_i16_le(record), load_i16_le(record + 2), load_i16_le(record + 4)};
        }
    }
    // Together with the refusal of duplicates, this proves that every vertex has exactly one owner
    // and one position, which lets later code index by identity unchecked.
    for (uint16_t owner : mesh.owners)
        if (owner == kNoOwner) return fail("Missing Morvek 2 vertex");

    const uint16_t face_count = MORVEK_TRY(u16_le(mdl, 10));
    const uint32_t face_offset = MORVEK_TRY(u32_le(mdl, 12));
    const ByteSpan faces = MORVEK_TRY(slice(mdl, face_offset, kFaceSize * face_count));
    mesh.faces.reserve(face_count);
    for (uint16_t f = 0; f < face_count; ++f) {
        const uint8_t* record = &faces[kFaceSize * f];
        const uint16_t palette = load_u16_le(record);
        const uint16_t page = load_u16_le(record + 2);
        // Byte 26 is where the fourth corner's reference sits (20 + 2 * 3); the triangle marker
        // there means the face has three corners.
        const bool quad = load_u16_le(record + 26) != kTriangleReference;
        shared::Face face;
        face.mode = quad ? 0x3C : 0x34;
        face.flags = 1;
        const size_t corners = quad ? 4 : 3;
        for (size_t c = 0; c < corners; ++c) {
            const uint16_t reference = load_u16_le(record + 20 + 2 * c);
            // References count in steps of 8, so 40 names vertex 5, and a value with any of its
            // low three bits set is malformed.
            if ((reference & 7) != 0 || (reference >> 3) >= vertices)
                return fail("Morvek 2 face references a missing vertex");
            // A corner stores one grey byte, repeated in all three channels; the stage's shade
            // table later uses the red one as its index.
            const uint8_t grey = record[12 + 2 * c];
            face.corners.push_back(
                {uint16_t(reference >> 3), std::nullopt, {grey, grey, grey}, {record[4 + 2 * c], record[5 + 2 * c]}});
        }
        face.texture = shared::Texture{uint16_t(page & 0x1FF), palette};
        face.double_sided = false;
        // Provisional: either of page bits 5 and 6 sets the mark, and resolve_transparency may
        // clear it once the texture is known.
        face.translucent = (page & 0x60) != 0;
        mesh.faces.push_back(std::move(face));
    }
    return mesh;
}

// Runs in three passes: place every joint and give it a part, lay out the parts, then hand each
// face to one part. The mesh is taken by value because its faces are renumbered and moved out.
Result<std::vector<shared::Part>> parts(Mesh mesh, std::span<const uint16_t> roots) {
    const size_t joints = mesh.parents.size();
    using Position = std::array<int32_t, 3>;
    std::vector<bool> done(joints, false);
    std::vector<Position> absolute(joints, Position{});
    std::vector<int16_t> part_of(joints, 0);
    // Joints may come in any order, so each sweep settles those whose parent is already done. A
    // sweep that settles none means the remaining joints form or hang from a loop.
    for (size_t remaining = joints; remaining > 0;) {
        size_t marked = 0;
        for (size_t j = 0; j < joints; ++j) {
            if (done[j]) continue;
            const int16_t parent = mesh.parents[j];
            if (parent >= 0 && !done[size_t(parent)]) continue;
            const Position base = parent >= 0 ? absolute[size_t(parent)] : Position{};
            // The sums are 32-bit because a chain of 64 joints with 16-bit offsets can reach about
            // 2.1 million.
            for (size_t a = 0; a < 3; ++a) absolute[j][a] = base[a] + mesh.offsets[j][a];
            const auto listed = std::find(roots.begin(), roots.end(), j);
            // A listed joint starts its own part and an unlisted one joins its parent's. An
            // unlisted root has no part to join, so it is an error.
            if (listed != roots.end()) {
                part_of[j] = int16_t(listed - roots.begin());
            } else if (parent < 0) {
                return fail("Unmapped Morvek 2 root joint");
            } else {
                part_of[j] = part_of[size_t(parent)];
            }
            done[j] = true;
            ++marked;
        }
        if (marked == 0) return fail("Cyclic Morvek 2 joint hierarchy");
        remaining -= marked;
    }

    std::vector<shared::Part> out(roots.size());
    for (size_t i = 0; i < roots.size(); ++i) {
        shared::Part& part = out[i];
        const size_t root = roots[i];
        part.number = int16_t(i);
        part.geometry.resize(1);
        if (root < joints) {
            const int16_t parent = mesh.parents[root];
            // The link goes to the part that holds the parent joint, not to the joint's own
            // number.
            part.parent = parent < 0 ? int16_t(-1) : part_of[size_t(parent)];
            part.offset = mesh.offsets[root];
        } else {
            // Joint 0 exists because parse refuses a model without joints.
            part.parent = part_of[0];
            part.offset = {};
        }
    }

    // Per part, vertex identity → local index; made when the part gets a face.
    constexpr uint32_t kAbsent = 0xFFFFFFFF;
    std::vector<std::vector<uint32_t>> local(roots.size());
    for (shared::Face& face : mesh.faces) {
        // A face has at most four corners, so four slots are enough even when each corner belongs
        // to a different part.
        std::array<uint8_t, 4> votes_of{};
        std::array<int16_t, 4> voted{};
        size_t candidates = 0;
        for (const shared::Corner& corner : face.corners) {
            const int16_t part = part_of[mesh.owners[corner.vertex]];
            size_t k = 0;
            while (k < candidates && voted[k] != part) ++k;
            if (k == candidates) voted[candidates++] = part;
            ++votes_of[k];
        }
        int16_t winner = voted[0];
        uint8_t most = votes_of[0];
        // Corners in parts 2, 2, 5, 5 tie at two votes and part 5 wins; with 2, 2, 2, 5 part 2
        // wins by count.
        for (size_t k = 1; k < candidates; ++k)
            if (votes_of[k] > most || (votes_of[k] == most && voted[k] > winner)) {
                winner = voted[k];
                most = votes_of[k];
            }

        shared::Geometry& geometry = out[size_t(winner)].geometry[0];
        std::vector<uint32_t>& map = local[size_t(winner)];
        if (map.empty()) map.assign(mesh.positions.size(), kAbsent);
        // A winning part owns at least one joint, so its root is a real joint and this lookup
        // stays in range, even though roots may list numbers past the joint count.
        const Position& root = absolute[roots[size_t(winner)]];
        for (shared::Corner& corner : face.corners) {
            uint32_t& index = map[corner.vertex];
            // A vertex is copied once into each part whose faces use it; later corners in the same
            // part reuse the index.
            if (index == kAbsent) {
                const uint16_t owner = mesh.owners[corner.vertex];
                Short3 position{};
                for (size_t a = 0; a < 3; ++a) {
                    // The owner's absolute place takes the vertex into model space and subtracting
                    // the root makes it local to the part: 10 with an owner at 300 and a root at
                    // 250 becomes 60.
                    const int32_t value = int32_t(mesh.positions[corner.vertex][a]) + absolute[owner][a] - root[a];
                    if (!fits_i16(value)) return fail("Morvek 2 character vertex overflow");
                    position[a] = int16_t(value);
                }
                if (geometry.vertices.size() >= kMaxPartVertices) return fail("Too many Morvek 2 vertices");
                index = uint32_t(geometry.vertices.size());
                geometry.vertices.push_back(position);
                // The tag keeps the part of the joint that owns the vertex, which differs from the
                // part receiving it when the face was outvoted.
                geometry.vertex_tags.push_back(uint8_t(part_of[owner] & 0xFF));
            }
            corner.vertex = uint16_t(index);
        }
        geometry.faces.push_back(std::move(face));
    }
    return out;
}

Result<std::vector<shared::Part>> rig(ByteSpan mdl) {
    Mesh mesh = MORVEK_TRY(parse(mdl));
    std::vector<uint16_t> roots(mesh.parents.size());
    // With every joint listed none inherits a part, so joint j always becomes part j.
    for (size_t j = 0; j < roots.size(); ++j) roots[j] = uint16_t(j);
    return parts(std::move(mesh), roots);
}

// Joints from 15 up join their parent's part, so a model with a second root among them fails.
Result<std::vector<shared::Part>> character(ByteSpan mdl) {
    return parts(MORVEK_TRY(parse(mdl)), kCharacterRoots);
}

Result<shared::Geometry> scenery_mesh(Mesh mesh, bool background) {
    // With a single joint every vertex belongs to it, so the owners can be ignored and offsets[0]
    // applies to all.
    if (mesh.parents.size() != 1 || mesh.parents[0] != -1) return fail("Morvek 2 scenery must have one root part");
    for (shared::Face& face : mesh.faces) face.translucent = background && face.translucent && face.corners.size() == 3;
    shared::Geometry geometry;
    geometry.vertices.reserve(mesh.positions.size());
    for (const Short3& p : mesh.positions) {
        Short3 moved{};
        for (size_t a = 0; a < 3; ++a) {
            const int32_t value = int32_t(p[a]) + mesh.offsets[0][a];
            if (!fits_i16(value)) return fail("Morvek 2 scenery vertex overflow");
            moved[a] = int16_t(value);
        }
        geometry.vertices.push_back(moved);
    }
    // The vertices kept their order, so corner identities already serve as indexes into this
    // geometry.
    geometry.faces = std::move(mesh.faces);
    return geometry;
}

Result<shared::Geometry> scenery(ByteSpan mdl) { return scenery_mesh(MORVEK_TRY(parse(mdl)), false); }

Result<shared::Geometry> background(ByteSpan mdl) { return scenery_mesh(MORVEK_TRY(parse(mdl)), true); }

Result<shared::Geometry> stump(ByteSpan mdl) {
    Mesh mesh = MORVEK_TRY(parse(mdl));
    constexpr size_t kStumpFaces = 3;
    constexpr int16_t kDeepY = -2000, kRaisedY = -1000;
    constexpr uint8_t kStumpRows = 17;
    std::vector<shared::Face> kept;
    for (shared::Face& face : mesh.faces) {
        if (kept.size() == kStumpFaces) break;
        bool grounded = false;
        // Only the first three corners are tested, so a quad that touches the ground at its fourth
        // corner alone does not count. Heights are compared before the joint's offset is added.
        for (size_t c = 0; c < 3 && c < face.corners.size(); ++c)
            grounded = grounded || mesh.positions[face.corners[c].vertex][1] == 0;
        if (!grounded) continue;
        // The addition wraps within a byte: v 250 becomes 11.
        for (shared::Corner& corner : face.corners)
            if (mesh.positions[corner.vertex][1] != 0) corner.uv[1] = uint8_t(corner.uv[1] + kStumpRows);
        kept.push_back(std::move(face));
    }
    // Only faces are dropped. All vertices stay, which keeps the corner identities of the kept
    // faces valid.
    mesh.faces = std::move(kept);
    for (Short3& p : mesh.positions)
        if (p[1] == kDeepY) p[1] = kRaisedY;
    return scenery_mesh(std::move(mesh), false);
}

namespace {

// Holds a reference to the VRAM, so an instance must not outlive it.
class VramTexels final : public Texels {
public:
    explicit VramTexels(const morvek_assets::texture::Vram& vram) : vram_(vram) {}
    uint16_t colour(uint16_t page, uint16_t clut, uint8_t u, uint8_t v) const override {
        return vram_.texel(page, clut, u, v);
    }

private:
    const morvek_assets::texture::Vram& vram_;
};

}  // namespace

void resolve_transparency(std::span<const PartRef> parts, const Texels& texels) {
    // (page, palette, min u, min v, max u, max v)
    using Key = std::tuple<uint16_t, uint16_t, uint8_t, uint8_t, uint8_t, uint8_t>;
    // Faces sharing page, palette and box share one scan, since the answer depends on nothing
    // else.
    std::map<Key, bool> decided;
    for (shared::Part& part : parts)
        for (shared::Geometry& geometry : part.geometry)
            for (shared::Face& face : geometry.faces) {
                if (!face.translucent || !face.texture) continue;
                // The box starts inverted, so a face without corners leaves max below min and is
                // never scanned; its mark is cleared.
                uint8_t min_u = 255, min_v = 255, max_u = 0, max_v = 0;
                for (const shared::Corner& corner : face.corners) {
                    min_u = std::min(min_u, corner.uv[0]);
                    max_u = std::max(max_u, corner.uv[0]);
                    min_v = std::min(min_v, corner.uv[1]);
                    max_v = std::max(max_v, corner.uv[1]);
                }
                const Key key{face.texture->page, face.texture->clut, min_u, min_v, max_u, max_v};
                auto [it, fresh] = decided.try_emplace(key, false);
                if (fresh && max_v >= min_v && max_u >= min_u) {
                    // The counters are wider than a byte because a box may end at 255, where a
                    // uint8_t would wrap to 0 and never finish. One texel with bit 15 ends both
                    // loops.
                    for (uint32_t v = min_v; v <= max_v && !it->second; ++v)
                        for (uint32_t u = min_u; u <= max_u; ++u)
                            if (texels.colour(face.texture->page, face.texture->clut, uint8_t(u), uint8_t(v)) &
                                0x8000) {
                                it->second = true;
                                break;
                            }
                }
                face.translucent = it->second;
            }
}

void resolve_transparency(std::span<const PartRef> parts, const morvek_assets::texture::Vram& vram) {
    resolve_transparency(parts, VramTexels(vram));
}

void resolve_transparency(std::vector<shared::Part>& parts, const morvek_assets::texture::Vram& vram) {
    // The list holds references, so the marks change in the caller's own parts.
    const std::vector<PartRef> refs(parts.begin(), parts.end());
    resolve_transparency(refs, vram);
}

}  // namespace morvek_assets::morvek2::model
