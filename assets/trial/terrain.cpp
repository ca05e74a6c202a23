/*
 * Turns a validated mission into a stage, chunk by chunk. Theme::build fills one Mesh per chunk in
 * two passes, corner shades and then visible faces, and adds it to the Terrain followed by the
 * chunk's ornaments. Both passes reach vertices through Mesh::vertex, so a shade set in the first
 * shows on the faces of the second. The random draws depend on the visiting order, so reordering
 * loops or passes changes the shades.
 */
#include "assets/trial/terrain.h"

#include <cstdlib>

#include "assets/format.h"
#include "assets/trial/tables.h"
#include "assets/trial/theme.h"
#include "assets/wrap.h"

namespace morvek_assets::trial::terrain {

// The three lists grow together, so one index serves them all; it is taken before the push and
// names the part being added.
void Terrain::add(std::vector<model::Geometry> geometry, std::string name, stage::Point position, int32_t yaw) {
    const uint32_t index = uint32_t(parts.size());
    parts.push_back(model::Part{-1, wrap::to_i16(index), {}, std::move(geometry)});
    part_names.push_back(std::move(name));
    part_placements.push_back(stage::Placement{index, false, position, yaw});
}

uint16_t Mesh::vertex(std::array<int16_t, 3> position, int16_t scale, random::Random& random) {
    int16_t y = position[1];
    // -6 becomes -8 before the key and the shade are worked out, so both use the changed height.
    if (y == -6) y = -8;
    const model::Short3 key = {wrap::mul16(scale, position[0]), wrap::mul16(scale, y), wrap::mul16(scale, position[2])};
    if (const auto known = positions.find(key); known != positions.end()) return known->second;
    const uint16_t index = uint16_t(vertices.size());
    vertices.push_back(key);
    positions.emplace(key, index);
    // Separate statements fix the order of the draws. Corners farther from height 0 get darker: y
    // = -2, r1 = 10 and r2 = 5 give 64 + 10 - 16 + 16 = 74.
    const int32_t r1 = random.next() & 31;
    const int32_t r2 = random.next() & 0x7FFF;
    const int32_t shade = 64 + r1 - 8 * std::abs(int32_t(y)) + (r2 % 100 != 0 ? 16 : 0);
    shades.push_back(wrap::to_u8(shade));
    return index;
}

}  // namespace morvek_assets::trial::terrain

namespace morvek_assets::trial {

namespace {

using mission::Mission;
using terrain::Mesh;

constexpr int16_t kSide = 32;
constexpr int16_t kChunks = 8;
constexpr std::array<std::array<int16_t, 2>, 4> kCornerPairs = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
constexpr std::array<std::array<int16_t, 2>, 4> kSteps = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};  // x, z by direction

bool in_map(int32_t x, int32_t z) { return x >= 0 && x < kSide && z >= 0 && z < kSide; }

// Needs a kind of 1 to 10, which Theme::load enforces; 0 would index before the table.
const TerrainKind& kind_info(const Tile& tile) { return kTerrainKinds[tile.kind() - 1]; }

struct Builder {
    const Theme& theme;
    const Mission& mission;
    const Tables& tables;
    random::Random& random;

    const Tile* ground(int32_t x, int32_t z) const {
        if (!in_map(x, z)) return nullptr;
        return theme.tile(mission.cell(int16_t(x), int16_t(z))->ground);
    }
    int16_t height(int32_t x, int32_t z, bool with_ornament) const {
        return theme.height(mission, int16_t(x), int16_t(z), with_ornament);
    }

    // What one cell round a corner adds to the corner's flag set.
    uint8_t contribution(int32_t x, int32_t z, int16_t h, bool self) const {
        // This test also keeps the cell reads below on the map. The cell itself may skip it
        // because build visits only cells with ground.
        if (!self && !ground(x, z)) return 1;
        if (const Tile* ornament = theme.tile(mission.cell(int16_t(x), int16_t(z))->ornament))
            if (ornament->flags & kShadingBit) return 2;
        return height(x, z, true) < h ? 4 : 0;
    }

    // Sets the shade of the cell's four top corners from the cell itself and the three others that
    // meet there. A corner without flags is left for faces to create; where cells share one, the
    // last to find a flag wins.
    void shade_corners(Mesh& mesh, int32_t x, int32_t z, int16_t dx, int16_t dz) const {
        const Tile* tile = ground(x, z);
        const int16_t h = height(x, z, false);
        if (std::abs(h) == 99 || kind_info(*tile).walk == Walk::Water) return;
        for (size_t i = 1; i <= 4; ++i) {
            const auto& row = tables.vertices[i - 1];
            const int16_t a = row[0], c = row[2];
            // Corner 1 looks at the cells at x - 1 and z - 1, corner 2 at z - 1 and x + 1, and so
            // on; i % 4 closes the ring.
            const auto [pa, qa] = kCornerPairs[i - 1];
            const auto [pb, qb] = kCornerPairs[i % 4];
            uint8_t set = contribution(x, z, h, true);
            set |= contribution(x + qa, z - pa, h, false);
            set |= contribution(x + qb, z - pb, h, false);
            set |= contribution(x + c, z + a, h, false);
            if (set == 0) continue;
            int32_t shade = 16;
            // Missing ground outweighs the rest and gives 16 without a draw. A shading ornament
            // gives 192 to 207; otherwise a taller cell beside ground at -2 gives 32 to 47.
            if (!(set & 1)) {
                const int32_t r = random.next();
                shade = (set & 2) ? ((r & 15) | 0xC0) : (r & 15) - 8 * std::abs(int32_t(h)) + 48;
            }
            // Map z runs against model z, hence the subtraction. A new vertex still takes its two
            // draws here, though its shade is replaced at once.
            const uint16_t index = mesh.vertex({wrap::add16(c, dx), h, wrap::sub16(dz, a)}, 1000, random);
            mesh.shades[index] = wrap::to_u8(shade);
        }
    }

    // The neighbour heights that decide which faces of a cell show.
    std::array<int16_t, 4> neighbours(int32_t x, int32_t z, const Tile& tile, uint8_t variant) const {
        const TerrainKind& kind = kind_info(tile);
        std::array<int16_t, 4> n{};
        for (uint8_t d = 0; d < 4; ++d) {
            const int32_t nx = x + kSteps[d][0], nz = z + kSteps[d][1];
            n[d] = height(nx, nz, false);
            const Tile* next = ground(nx, nz);
            if (!next) {
                // A pit counts missing ground as more pit, which hides the side facing it. Other
                // kinds keep -99 off the map, which hides the side too, and 0 for an empty cell on
                // it.
                if (kind.walk == Walk::Pit) n[d] = 99;
                continue;
            }
            const bool ramp = kind.walk == Walk::Ramp;
            const bool next_ramp = kind_info(*next).walk == Walk::Ramp;
            const uint8_t vn = mission.cell(int16_t(nx), int16_t(nz))->ground >> 6;
            if (ramp && next_ramp) {
                const bool same = tile.kind() == next->kind() && variant == vn;
                if (same && (variant + d) % 2 == 1) continue;
                if (variant == d && vn == (d + 2) % 4) continue;
                // Of two ramp kinds turned alike, the 2 m ramp sees -1 + 1 = 0 and can show its
                // side, while the 1 m ramp sees -2 + 1 = -1 and hides its own. Other pairings that
                // get here count the neighbour as 0.
                n[d] = (tile.kind() != next->kind() && variant == vn) ? wrap::add16(n[d], 1) : int16_t(0);
            } else if (!ramp && next_ramp) {
                // A ramp counts at its full height only where its variant points back at this
                // cell; elsewhere it counts as 0, so a raised cell shows its side down to the
                // ground.
                if (vn != (d + 2) % 4) n[d] = 0;
            }
        }
        return n;
    }

    void faces(Mesh& mesh, int32_t x, int32_t z, int16_t dx, int16_t dz) const {
        const uint8_t byte = mission.cell(int16_t(x), int16_t(z))->ground;
        const Tile& tile = *ground(x, z);
        const uint8_t v = byte >> 6;
        const int16_t h = height(x, z, false);
        const std::array<int16_t, 4> n = neighbours(x, z, tile, v);
        const bool water = kind_info(tile).walk == Walk::Water;
        for (const TerrainFace& face : tables.faces[tile.kind() - 1]) {
            const size_t s = size_t(((int64_t(v) + face.side) % 4 + 4) % 4);
            bool emit = false;
            // Sides show only above the neighbour: a 3 m ledge beside a 1 m one draws a side whose
            // first corner is at -2, but not one at -1.
            if (h == 99)
                emit = n[s] != 99;
            else
                emit = face.side == 4 || (h < n[s] && tables.vertices[face.corners[0]][1] < n[s]);
            if (!emit) continue;
            std::array<uint16_t, 4> corners{};
            for (size_t k = 0; k < 4; ++k) {
                const auto& t = tables.vertices[turn_corner(face.corners[k], v)];
                // Water takes ten times the position at a tenth of the scale, so x and z match the
                // land while the added 1 lowers the surface by 100 units.
                corners[k] = water ? mesh.vertex({wrap::mul16(10, wrap::add16(t[0], dx)),
                                                  wrap::add16(wrap::mul16(10, t[1]), 1),
                                                  wrap::mul16(10, wrap::add16(t[2], dz))},
                                                 100, random)
                                   : mesh.vertex({wrap::add16(t[0], dx), t[1], wrap::add16(t[2], dz)}, 1000, random);
            }
            const int16_t texture = tile.textures[face.slot];
            // Tested after the corners are made, so an untextured face still adds its new vertices
            // and takes their draws.
            if (texture < 0) continue;
            const texture::Image& image = theme.images[size_t(texture)];
            const int32_t tu = image.uv[0];
            const int32_t t0 = face.mode == 2 ? image.uv[1] + 32 : image.uv[1];
            // Both ends are inclusive: from an image row of 64, mode 0 spans 64 to 127, mode 1 64
            // to 95 and mode 2 96 to 127.
            const int32_t t1 = t0 + 31 + (face.mode == 0 ? 32 : 0);
            const std::array<std::array<int32_t, 2>, 4> uv = {{{tu, t0}, {tu + 63, t0}, {tu, t1}, {tu + 63, t1}}};
            model::Face out;
            out.mode = terrain::kFaceMode;
            out.flags = terrain::kFaceFlags;
            out.texture = model::Texture{image.page, image.clut};
            for (size_t k = 0; k < 4; ++k) {
                const uint8_t shade = mesh.shades[corners[k]];
                out.corners.push_back(model::Corner{
                    corners[k], std::nullopt, {shade, shade, shade}, {wrap::to_u8(uv[k][0]), wrap::to_u8(uv[k][1])}});
            }
            mesh.faces.push_back(std::move(out));
        }
    }

    void ornaments(terrain::Terrain& terrain, int32_t cx, int32_t cz) const {
        for (int32_t z = 4 * cz; z < 4 * cz + 4; ++z) {
            for (int32_t x = 4 * cx; x < 4 * cx + 4; ++x) {
                // The limit counts over the whole stage, and the chunks are walked in turn, so
                // chunk order decides which ornaments are left out.
                if (terrain.ornament_parts.size() >= mission.limits.ornaments) return;
                const uint8_t byte = mission.cell(int16_t(x), int16_t(z))->ornament;
                const Tile* tile = theme.tile(byte);
                if (!tile) continue;
                const int16_t h = height(x, z, false);
                const int32_t y = std::abs(h) == 99 ? 0 : 1000 * h;
                // Recorded before add, while the part count still equals the index the ornament
                // will get.
                terrain.ornament_parts.emplace_back(mission::Point{int16_t(x), int16_t(z)}, terrain.parts.size());
                terrain.add(theme.models[*tile->model], tile->name, {2000 * x + 1000, y, -2000 * z - 1000},
                            1024 * (byte >> 6));
            }
        }
    }
};

}  // namespace

Result<terrain::Terrain> Theme::build(const Mission& mission, const Tables& tables, random::Random& random) const {
    MORVEK_TRY(validate(mission));
    terrain::Terrain out;
    out.collision = MORVEK_TRY(collision(mission));
    const Builder b{*this, mission, tables, random};
    for (int32_t cz = 0; cz < kChunks; ++cz) {
        for (int32_t cx = 0; cx < kChunks; ++cx) {
            Mesh mesh;
            const auto each_cell = [&](auto&& visit) {
                for (int32_t z = 4 * cz; z < 4 * cz + 4; ++z) {
                    for (int32_t x = 4 * cx; x < 4 * cx + 4; ++x) {
                        if (!b.ground(x, z)) continue;
                        visit(x, z, int16_t(2 * (x - 4 * cx - 2)), int16_t(2 * (4 * cz + 2 - z)));
                    }
                }
            };
            // Shades come first because faces copies them into its corners; a later change would
            // not reach a face already made.
            each_cell([&](int32_t x, int32_t z, int16_t dx, int16_t dz) { b.shade_corners(mesh, x, z, dx, dz); });
            each_cell([&](int32_t x, int32_t z, int16_t dx, int16_t dz) { b.faces(mesh, x, z, dx, dz); });
            if (!mesh.faces.empty()) {
                model::Geometry geometry;
                geometry.vertices = std::move(mesh.vertices);
                geometry.faces = std::move(mesh.faces);
                // The origin is the centre of the chunk's third cell each way: chunk 0 lies at x =
                // 5000, and its first cell, with dx = -4, at 5000 - 4000 = 1000.
                out.add({std::move(geometry)}, format("TRIAL_CHUNK_{}_{}", cx, cz),
                        {2000 * (4 * cx + 2) + 1000, 0, -2000 * (4 * cz + 2) - 1000}, 0);
            }
            b.ornaments(out, cx, cz);
        }
    }
    return out;
}

}  // namespace morvek_assets::trial
