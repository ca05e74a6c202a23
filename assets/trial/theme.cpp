/*
 * Loads a tile theme, checks missions against it and turns a mission's map into collision layers.
 * Theme::collision makes up to two nodes per cell, joins flat neighbours through merge and sorts
 * the rest into layers by height, with 100 units to the metre and negative up. It relies on
 * validate having passed, and merge relies on the order in which the cells were walked.
 * Theme::tile and Theme::height are the lookups that the mesh building shares.
 */
#include "assets/trial/theme.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "assets/format.h"

namespace morvek_assets::trial {

namespace {

constexpr size_t kRecord = 24;
constexpr size_t kMaxDefinitions = 1560;
constexpr int16_t kMapSide = 32;
constexpr int16_t kCell = 200;  // collision units per cell
constexpr uint16_t kWhole = 0xFFFF;

int16_t clamp99(int32_t v) { return int16_t(std::clamp(v, -99, 99)); }

const TerrainKind& kind_of(const Tile& t) { return kTerrainKinds[t.kind() - 1]; }

}  // namespace

const Tile* Theme::tile(uint8_t byte) const {
    // 0xFF means no tile before the mask is applied, so tile 63 cannot be used with variant 3.
    if (byte == 0xFF) return nullptr;
    const size_t index = byte & 0x3F;
    return index < tiles.size() ? &tiles[index] : nullptr;
}

Result<Theme> Theme::load(const AssetReader& assets, uint64_t n) {
    if (n > 11) return fail("Unknown trial theme");
    const Bytes definitions = MORVEK_TRY(assets.asset(format("TRIAL/THEME/THEME{}.LND", n)));
    // The strict bound lets through at most 64 records (1536 bytes), as many as six bits can
    // number.
    if (definitions.size() % kRecord != 0 || definitions.size() >= kMaxDefinitions)
        return fail("Invalid trial tile definitions");
    Theme theme;
    const Bytes pack = MORVEK_TRY(assets.asset(format("TRIAL/THEME/THEME{}.TPD", n)));
    theme.images = MORVEK_TRY(theme.vram.upload_tpd_images(pack));
    for (size_t at = 0; at < definitions.size(); at += kRecord) {
        const ByteSpan record = ByteSpan(definitions).subspan(at, kRecord);
        Tile tile;
        tile.flags = load_u16_le(record.data());
        if (tile.kind() < 1 || tile.kind() > 10) return fail("Invalid trial terrain kind");
        tile.textures.fill(-1);
        // From byte 4 a record holds either a 20-byte model name or ten 16-bit image numbers; the
        // ornament bits decide which.
        if (tile.ornament()) {
            tile.name = MORVEK_TRY(text(record.subspan(4, 20)));
            const Bytes model = MORVEK_TRY(assets.asset(format("TRIAL/THEME/{}.TMD", tile.name)));
            theme.models.push_back(MORVEK_TRY(model::tmd_model(model)));
            // Counts ornaments only: if tile 5 is the second ornament, its model is 1.
            tile.model = theme.models.size() - 1;
        } else {
            for (size_t slot = 0; slot < tile.textures.size(); ++slot) {
                const int16_t image = load_i16_le(record.data() + 4 + 2 * slot);
                if (image < -1 || (image >= 0 && size_t(image) >= theme.images.size()))
                    return fail("Trial face texture outside theme");
                tile.textures[slot] = image;
            }
            tile.name = std::string(kind_of(tile).label);
        }
        theme.tiles.push_back(std::move(tile));
    }
    return theme;
}

Status Theme::validate(const mission::Mission& mission) const {
    MORVEK_TRY(mission.validate());
    for (const mission::Cell& c : mission.map) {
        const Tile* ground = tile(c.ground);
        const Tile* ornament = tile(c.ornament);
        // 0xFF is allowed in both layers; another byte must name a tile of the right sort, which
        // is why build can use an ornament's model without a test.
        if ((c.ground != 0xFF && (!ground || ground->ornament())) ||
            (c.ornament != 0xFF && (!ornament || !ornament->ornament())))
            return fail("A map tile is unavailable in this theme or layer");
    }
    return {};
}

int16_t Theme::height(const mission::Mission& mission, int16_t x, int16_t z, bool with_ornament) const {
    const mission::Cell* c = mission.cell(x, z);
    if (!c) return -99;
    // Empty ground counts as 0 and an ornament adds its kind's height: -2 and -1 give -3, while a
    // wall's -99 and -1 are clamped back to -99.
    int32_t h = 0;
    if (const Tile* ground = tile(c->ground)) h = kind_of(*ground).height;
    if (with_ornament)
        if (const Tile* ornament = tile(c->ornament)) h += kind_of(*ornament).height;
    return clamp99(h);
}

Result<morvek_assets::terrain::AreaMap> Theme::collision(const mission::Mission& mission) const {
    MORVEK_TRY(validate(mission));
    std::vector<morvek_assets::terrain::Node> nodes;
    // Map z falls while x rises, so nodes come in growing collision z, then x. merge looks only
    // for later nodes that lie beyond an earlier one, so it needs this order.
    for (int16_t z = kMapSide - 1; z >= 0; --z) {
        for (int16_t x = 0; x < kMapSide; ++x) {
            const mission::Cell& cell = *mission.cell(x, z);
            const Tile* ground = tile(cell.ground);
            if (!ground) continue;
            const TerrainKind& kind = kind_of(*ground);
            int16_t y = 0, dy = 0;
            uint16_t attributes = 0x2001;
            switch (kind.walk) {
                // A wall gives no node; this continue moves the loop on to the next cell.
                case Walk::Wall: continue;
                case Walk::Pit:
                    y = 3000;
                    attributes = 0x2200;
                    break;
                case Walk::Ramp: {
                    // A 1 m ramp gets y 0 and dy -100 for variants 0 and 1, and y -100 and dy 100
                    // for 2 and 3. The variant's low bit picks the attributes.
                    const int16_t rise = int16_t(-100 * kind.height);
                    y = (cell.ground & 0x80) ? int16_t(-rise) : int16_t(0);
                    dy = (cell.ground & 0x80) ? rise : int16_t(-rise);
                    attributes = (cell.ground & 0x40) ? 0x6001 : 0xA001;
                    break;
                }
                case Walk::Water:
                case Walk::Flat:
                    y = int16_t(100 * kind.height);
                    attributes = kind.walk == Walk::Water ? 0x2004 : 0x2001;
                    break;
            }
            const std::array<int16_t, 4> bounds = {int16_t(kCell * x), int16_t(-kCell * (z + 1)),
                                                   int16_t(kCell * x + kCell), int16_t(-kCell * z)};
            const auto node = [&](int16_t ny, int16_t ndy, uint16_t nattributes, uint16_t division) {
                nodes.push_back(morvek_assets::terrain::Node{ny, ndy, bounds, nattributes, division});
            };
            const Tile* ornament = tile(cell.ornament);
            if (!ornament) {
                node(y, dy, attributes, kWhole);
            } else if (ornament->flags & kCoverBit) {
                node(y, dy, attributes, kWhole);
                // The second floor lies at 0 whatever the ground's height, and its 0x1000 bit
                // keeps merge from joining it.
                node(0, dy, 0x3001, kWhole);
            } else if (ornament->flags & kBlockBit) {
                // The mask splits the cell into 4 × 4 parts, a nibble per step in z and a bit per
                // step in x. 0x0660 is the centre four and each side can add its strip: x + 1
                // alone gives 0x8EE8, all four give 0xFFFF.
                uint16_t s = 0x0660;
                const struct {
                    int16_t dx, dz;
                    uint16_t mask;
                } sides[] = {{0, -1, 0xF000}, {1, 0, 0x8888}, {0, 1, 0x000F}, {-1, 0, 0x1111}};
                for (const auto& side : sides) {
                    const int16_t nx = int16_t(x + side.dx), nz = int16_t(z + side.dz);
                    const mission::Cell* next = mission.cell(nx, nz);
                    int32_t value = -9900;
                    if (next) {
                        const Tile* other = tile(next->ornament);
                        // A neighbour that is itself such a block, on ground no higher than this
                        // cell's, leaves the strip between them out.
                        if (other && (other->flags & kBlockBit) && 100 * height(mission, nx, nz, false) >= y)
                            continue;
                        value = 100 * height(mission, nx, nz, true);
                    }
                    // Less is higher, so a taller neighbour raises the strip beside it, as does
                    // the map's edge at -9900.
                    if (value < y) s |= side.mask;
                }
                uint16_t upper = attributes;
                // The parts outside the mask become their own node at ground height, such as
                // 0xF99F for 0x0660. A fully raised cell has no such node and keeps the ground's
                // attributes.
                if (s != kWhole) {
                    node(y, dy, attributes, uint16_t(~s));
                    upper = 0x2001;
                }
                const int16_t t = height(mission, x, z, true);
                if (std::abs(t) != 99) node(int16_t(100 * t), dy, upper, s);
            } else {
                const int16_t t = height(mission, x, z, true);
                if (std::abs(t) != 99) node(int16_t(100 * t), dy, 0x2001, kWhole);
            }
        }
    }
    // Equal sizes join first and build larger rectangles; the second call then joins neighbours
    // that differ in length.
    morvek_assets::terrain::merge(nodes, true);
    morvek_assets::terrain::merge(nodes, false);

    std::vector<std::pair<int16_t, std::vector<morvek_assets::terrain::Node>>> layers;
    std::vector<bool> taken(nodes.size(), false);
    // Level 0 follows the negative levels because it takes whatever is left with y at or below 0,
    // ramps included; taken stops a node from entering twice. Level 30 matches the pits' y of
    // 3000.
    for (int16_t level : {-8, -7, -6, -5, -4, -3, -2, -1, 0, 30}) {
        const int16_t layer_y = int16_t(100 * level);
        std::vector<morvek_assets::terrain::Node> layer;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const morvek_assets::terrain::Node& n = nodes[i];
            if (taken[i] || n.division == 0) continue;
            if (level != 0 ? (n.y != layer_y || n.dy != 0) : n.y > 0) continue;
            morvek_assets::terrain::Node copy = n;
            // Lowered in the copy, after the layer is chosen: water at 0 becomes 10, a height
            // level 0 would refuse.
            if (n.attributes & 0x0004) copy.y = int16_t(copy.y + 10);
            if (level != 0) copy.dy = 0;
            layer.push_back(copy);
            taken[i] = true;
        }
        layers.emplace_back(layer_y, std::move(layer));
    }
    return morvek_assets::terrain::AreaMap::from_nodes(layers);
}

}  // namespace morvek_assets::trial

namespace morvek_assets::terrain {

void merge(std::vector<Node>& nodes, bool same_size) {
    // Besides slopes and 0x1000 floors, this shuts out partly filled cells and nodes already
    // absorbed, whose division is 0.
    const auto mergeable = [](const Node& n) { return n.division == 0xFFFF && !(n.attributes & 0x1000) && n.dy == 0; };
    const auto width = [](const Node& n) { return n.x_max() - n.x_min(); };
    const auto depth = [](const Node& n) { return n.z_max() - n.z_min(); };
    // With same_size, a lone 2 × 2 square of cells becomes two 400 × 200 nodes in pass 0 and one
    // 400 × 400 node in pass 1.
    for (size_t pass = 0;; ++pass) {
        bool merged = false;
        for (size_t a = 0; a < nodes.size(); ++a) {
            Node& first = nodes[a];
            if (!mergeable(first)) continue;
            for (size_t b = a + 1; b < nodes.size(); ++b) {
                Node& next = nodes[b];
                if (!mergeable(next) || next.attributes != first.attributes || next.y != first.y) continue;
                const bool along_row =
                    next.z_min() == first.z_min() && depth(next) == depth(first) && next.x_min() == first.x_max();
                const bool along_column =
                    next.x_min() == first.x_min() && next.z_min() == first.z_max() && width(next) == width(first);
                bool row = false, column = false;
                if (same_size) {
                    if (width(next) != width(first) || depth(next) != depth(first)) continue;
                    row = pass % 2 == 0 && along_row;
                    column = pass % 2 == 1 && along_column;
                } else {
                    row = along_row;
                    column = !along_row && along_column;
                }
                if (!row && !column) continue;
                if (row)
                    first.bounds[2] = next.bounds[2];
                else
                    first.bounds[3] = next.bounds[3];
                next.division = 0;
                merged = true;
                // One join per node and pass, so the grown node is compared by its new size in the
                // next pass.
                break;
            }
        }
        if (!merged) return;
    }
}

}  // namespace morvek_assets::terrain
