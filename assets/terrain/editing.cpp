/*
 * Applies a batch of surface edits to an area map and returns a new map, leaving the one it is
 * called on unchanged. The first pass checks each edit against the stored nodes and groups real
 * changes by row; a failure there ends the call before a copy is built. The second pass picks the
 * row each replacement goes to, and the third rebuilds every touched row. Rebuilt node lists are
 * appended to the byte buffer, so offsets held by untouched rows stay valid.
 */
#include "assets/terrain/editing.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace morvek_assets::terrain {

namespace editing {

Status validate(const Node& node) {
    // Summed in 32 bits so that the far end cannot wrap: y 32000 with dy 1000 gives 33000 and is
    // refused.
    const int32_t top = int32_t(node.y) + int32_t(node.dy);
    if (node.y < -32000 || node.y > 32000 || top < -32000 || top > 32000 || node.x_min() > node.x_max() ||
        node.z_min() > node.z_max())
        return fail("Edited terrain exceeds the supported coordinate range");
    return {};
}

}  // namespace editing

Result<AreaMap> AreaMap::edited(std::span<const editing::SurfaceEdit> edits) const {
    std::set<std::pair<uint64_t, uint64_t>> seen;
    // Source row → surface → (stored, replacement).
    std::map<uint64_t, std::map<uint64_t, std::pair<Node, Node>>> changes;
    for (const editing::SurfaceEdit& e : edits) {
        if (!seen.emplace(e.row, e.surface).second) return fail("Duplicate terrain surface edit");
        if (e.row >= rows.size()) return fail("Missing terrain row");
        const Row& row = rows[e.row];
        if (e.surface >= row.count) return fail("Missing terrain surface");
        const Node stored = MORVEK_TRY(node(row.node_offset(e.surface)));
        if (e.node.bounds != stored.bounds)
            return fail("Keep the source surface footprint when editing a terrain layer");
        MORVEK_TRY(editing::validate(e.node));
        // An edit equal to the stored surface is checked but not recorded, so it causes no row
        // rewrite.
        if (e.node.y == stored.y && e.node.dy == stored.dy && e.node.attributes == stored.attributes &&
            e.node.division == stored.division)
            continue;
        changes[e.row][e.surface] = {stored, e.node};
    }
    if (changes.empty()) return *this;

    AreaMap out;
    out.bytes = bytes;
    out.rows = rows;
    out.grid = grid;
    std::map<uint64_t, std::vector<Node>> incoming;
    for (const auto& [source, surfaces] : changes) {
        // Creates the entry even when every changed surface leaves this row, so that the rebuild
        // below still drops them from it.
        incoming[source];
        for (const auto& [number, change] : surfaces) {
            const auto& [stored, replacement] = change;
            uint64_t target = source;
            if (!grid && (replacement.y != stored.y || replacement.dy != stored.dy)) {
                // The surface's higher end plus 2: y 100 with dy 30 gives 132, with dy -30 gives
                // 102. The range check keeps it at 32002 or less, so it fits int16_t.
                const int32_t key = int32_t(replacement.y) + std::max<int32_t>(replacement.dy, 0) + 2;
                const auto found = std::find_if(out.rows.begin(), out.rows.end(),
                                                [&](const Row& r) { return r.level >= key; });
                if (found != out.rows.end()) {
                    target = uint64_t(found - out.rows.begin());
                } else {
                    out.rows.push_back(Row{int16_t(key), replacement.bounds, 0, 0, std::nullopt});
                    target = out.rows.size() - 1;
                }
            }
            incoming[target].push_back(replacement);
        }
    }

    for (auto& [number, arriving] : incoming) {
        Row& row = out.rows[number];
        std::vector<Node> nodes;
        const auto changed = changes.find(number);
        // Rows appended above have no stored nodes; kept ones are read from this map, whose bytes
        // do not move as out.bytes grows.
        if (number < rows.size()) {
            nodes.reserve(row.count + arriving.size());
            for (uint32_t n = 0; n < rows[number].count; ++n) {
                if (changed != changes.end() && changed->second.contains(n)) continue;
                nodes.push_back(MORVEK_TRY(node(rows[number].node_offset(n))));
            }
        }
        nodes.insert(nodes.end(), arriving.begin(), arriving.end());
        // Stable, so nodes with equal z_min keep their stored order, with arriving ones after
        // them.
        std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.z_min() < b.z_min(); });
        if (nodes.size() > 32767) return fail("Too many surfaces in one terrain layer");
        row.count = uint32_t(nodes.size());
        row.offset = uint32_t(out.bytes.size());
        row.index.reset();
        // Grid rows and emptied rows keep the bounds they had.
        if (!grid && !nodes.empty()) {
            std::array<int16_t, 4> b = nodes.front().bounds;
            for (const Node& n : nodes) {
                b[0] = std::min(b[0], n.x_min());
                b[1] = std::min(b[1], n.z_min());
                b[2] = std::max(b[2], n.x_max());
                b[3] = std::max(b[3], n.z_max());
            }
            row.bounds = b;
        }
        const size_t at = out.bytes.size();
        out.bytes.resize(at + nodes.size() * Node::kSize);
        for (size_t i = 0; i < nodes.size(); ++i) nodes[i].store(out.bytes.data() + at + i * Node::kSize);
    }
    return out;
}

}  // namespace morvek_assets::terrain
