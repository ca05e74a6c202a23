/*
 * Turns lists of nodes into the bytes of an ACM file, and also builds maps from nodes without
 * going through a file. write_acm lays down a fixed table first and appends each row's data behind
 * it, so the offsets it stores count from the start of the buffer. layered_map feeds such bytes
 * back through AreaMap::parse, while terrain_map hands its rows straight to AreaMap::from_nodes.
 */
#include "tests/support/acm_writer.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/asset_bytes.h"

namespace morvek_test {

using morvek_assets::Bytes;
using morvek_assets::terrain::AreaMap;
using morvek_assets::terrain::Node;

AcmRow plain_row(uint16_t level_word, std::vector<Node> nodes) {
    AcmRow row;
    row.level_word = level_word;
    row.nodes = std::move(nodes);
    return row;
}

// The presence of an index is all that sets the indexed form apart; write_acm then stores a
// negative count and an extra record.
AcmRow indexed_row(uint16_t level_word, std::vector<Node> nodes, const std::array<uint16_t, 16>& index) {
    AcmRow row = plain_row(level_word, std::move(nodes));
    row.index = index;
    return row;
}

// The table has one 16-byte entry more than there are rows, and that entry stays zero as the
// terminator. With two rows the table takes 48 bytes, so the first row's data starts at offset 48.
Bytes write_acm(const std::vector<AcmRow>& rows) {
    Bytes out((rows.size() + 1) * 16, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const AcmRow& row = rows[i];
        const size_t entry = 16 * i;
        // The limits start inside out so that the first node replaces all four. A row without
        // nodes keeps them, unless it brings bounds of its own.
        std::array<int16_t, 4> bounds{32767, 32767, -32768, -32768};
        for (const Node& n : row.nodes) {
            bounds[0] = std::min(bounds[0], n.x_min());
            bounds[1] = std::min(bounds[1], n.z_min());
            bounds[2] = std::max(bounds[2], n.x_max());
            bounds[3] = std::max(bounds[3], n.z_max());
        }
        if (row.bounds) bounds = *row.bounds;
        // An explicit count wins over the sign rule. Otherwise 16 indexed nodes are stored as -16,
        // which is 0xFFF0 in the file, and 16 plain ones as 16.
        const int16_t count = row.stored_count ? *row.stored_count
                              : row.index      ? int16_t(-int32_t(row.nodes.size()))
                                               : int16_t(row.nodes.size());
        put_u16(out, entry, row.level_word);
        put_u16(out, entry + 2, uint16_t(count));
        for (int k = 0; k < 4; ++k) put_u16(out, entry + 8 + 2 * k, uint16_t(bounds[k]));
        if (row.index) {
            // The entry points at the record and the record at the nodes right behind it. Its 36
            // bytes are a 4-byte offset and 16 start positions of 2 bytes each.
            const size_t record = out.size();
            put_u32(out, entry + 4, uint32_t(record));
            out.resize(record + 36);
            put_u32(out, record, uint32_t(record + 36));
            for (int c = 0; c < 16; ++c) put_u16(out, record + 4 + 2 * c, (*row.index)[c]);
        } else {
            // No record here: the entry points straight at the nodes, which the loop below appends
            // at the present end.
            put_u32(out, entry + 4, uint32_t(out.size()));
        }
        for (const Node& n : row.nodes) {
            // The position is kept as an index because resize may move the buffer; the pointer is
            // taken afresh after it.
            const size_t at = out.size();
            out.resize(at + Node::kSize);
            n.store(out.data() + at);
        }
    }
    return out;
}

Node flat_node(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, uint16_t attributes, uint16_t division,
               int16_t dy) {
    Node n;
    n.y = y;
    n.dy = dy;
    n.bounds = {x0, z0, x1, z1};
    n.attributes = attributes;
    n.division = division;
    return n;
}

AreaMap terrain_map(const std::vector<std::pair<int16_t, std::vector<Node>>>& rows) {
    auto map = AreaMap::from_nodes(rows);
    if (!map.ok()) {
        // ADD_FAILURE marks the test as failed without leaving the function, so the caller goes on
        // with an empty map.
        ADD_FAILURE() << "terrain map: " << map.error();
        return {};
    }
    return std::move(map).value();
}

morvek_assets::terrain::AreaMap layered_map() {
    using morvek_assets::terrain::Node;
    std::vector<AcmRow> rows;
    for (int r = 0; r < 4095; ++r) {
        // The levels run from -8,000 for row 0 to 8,376 for row 4,094, which fits 16 bits.
        const int16_t word = int16_t(r * 4 - 8000);
        std::vector<Node> nodes;
        std::array<uint16_t, 16> index{};
        for (int band = 0; band < 4; ++band)
            for (int column = 0; column < 4; ++column) {
                // Each cell names the first node of its band, 0, 4, 8 or 12, so the nodes have to
                // be pushed band by band with four columns each.
                index[size_t(column + 4 * band)] = uint16_t(band * 4);
                nodes.push_back(flat_node(int16_t(column * 250), int16_t(band * 250), int16_t(column * 250 + 249),
                                          int16_t(band * 250 + 249), int16_t(word - 1 - column),
                                          uint16_t(r & 0x0F00), uint16_t(r % 5 == 0 ? 0x7BDE : 0xFFFF)));
            }
        rows.push_back(indexed_row(uint16_t(word), nodes, index));
    }
    auto map = morvek_assets::terrain::AreaMap::parse(write_acm(rows));
    if (!map.ok()) std::abort();
    return std::move(map).value();
}

}  // namespace morvek_test
