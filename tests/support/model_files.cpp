/*
 * Turns in-memory geometry into little-endian model files for tests, and builds small geometries
 * to feed into them. packet_data() lays out one face, tmd() joins the packets of all objects
 * behind a table, and mad() and arc() wrap finished files in their own offset tables. The writers
 * share one method: reserve the table first, then append each body and store its offset as the
 * output grows. Offsets count from the end of a fixed header, not from the start of the file.
 */
#include "tests/support/model_files.h"

#include <algorithm>
#include <stdexcept>

namespace morvek_test {

using morvek_assets::model::Face;
using morvek_assets::model::Geometry;

namespace {

// The data block of one packet, laid out as the console's TMD primitives.
Bytes packet_data(const Face& face) {
    // Bit 0 of the flags means unlit, so a clear bit selects the layout with normals.
    const bool lit = (face.flags & 0x01) == 0;
    const bool gouraud = (face.mode & 0x10) != 0;
    const bool textured = (face.mode & 0x04) != 0;
    const size_t n = (face.mode & 0x08) ? 4 : 3;
    // Mode 0x34 has bit 3 clear and needs three corners, while 0x3C needs four. Any other count
    // throws before a byte is written.
    if (face.corners.size() != n) throw std::invalid_argument("corner count does not match the mode");

    const size_t uv_size = textured ? 4 * n : 0;
    const size_t colour_size = (textured && lit) ? 0 : (gouraud ? 4 * n : 4);
    // Texture coordinates come first, then colours, then the indices. A lit 0x34 face has 12 bytes
    // of coordinates and no colours, so its normals sit at 12, 16 and 20 and its vertices at 14,
    // 18 and 22. With a single normal or none, the vertex numbers follow each other two bytes
    // apart.
    const size_t index_area = uv_size + colour_size;
    const size_t stride = (gouraud && lit) ? 4 : 2;

    Bytes data;
    if (textured) {
        for (size_t i = 0; i < n; ++i) {
            put_u8(data, 4 * i, face.corners[i].uv[0]);
            put_u8(data, 4 * i + 1, face.corners[i].uv[1]);
        }
        const auto texture = face.texture.value_or(morvek_assets::model::Texture{});
        // The palette and page words fill the two spare bytes beside the coordinates of corners 0
        // and 1. A face without a texture stores zeros or the defaults of Texture here.
        put_u16(data, 2, texture.clut);
        put_u16(data, 6, texture.page);
    }
    if (colour_size != 0) {
        for (size_t i = 0; i < (gouraud ? n : 1); ++i) {
            const auto& c = face.corners[i].colour;
            put_u8(data, uv_size + 4 * i, c[0]);
            put_u8(data, uv_size + 4 * i + 1, c[1]);
            put_u8(data, uv_size + 4 * i + 2, c[2]);
            put_u8(data, uv_size + 4 * i + 3, face.mode);
        }
    }
    if (lit) {
        for (size_t i = 0; i < (gouraud ? n : 1); ++i)
            put_u16(data, index_area + (gouraud ? 4 * i : 0), face.corners[i].normal.value_or(0));
    }
    for (size_t i = 0; i < n; ++i) put_u16(data, index_area + (lit ? 2 : 0) + i * stride, face.corners[i].vertex);
    // Pads to whole words, because the packet header gives the length in words. A flat unlit
    // untextured triangle ends at byte 10 and grows to 12.
    data.resize((data.size() + 3) / 4 * 4);
    return data;
}

// A vector takes eight bytes: three coordinates and a zero halfword that keeps the next one
// aligned.
void put_vectors(Bytes& out, const std::vector<morvek_assets::model::Short3>& vectors) {
    for (const auto& v : vectors) {
        push_i16(out, v[0]);
        push_i16(out, v[1]);
        push_i16(out, v[2]);
        push_i16(out, 0);
    }
}

}  // namespace

Bytes tmd(const std::vector<Geometry>& objects) {
    Bytes out;
    push_u32(out, morvek_assets::model::kTmdId);
    push_u32(out, 0);
    push_u32(out, static_cast<uint32_t>(objects.size()));
    // The whole table is reserved before any data, so tmd_object_entry() gives positions that stay
    // fixed while the bodies are appended.
    out.resize(12 + 28 * objects.size());
    for (size_t o = 0; o < objects.size(); ++o) {
        const Geometry& g = objects[o];
        const size_t entry = tmd_object_entry(o);
        // Offsets count from byte 12. With a single object the vertices start at byte 40, so 28 is
        // stored.
        put_u32(out, entry, static_cast<uint32_t>(out.size() - 12));
        put_u32(out, entry + 4, static_cast<uint32_t>(g.vertices.size()));
        put_vectors(out, g.vertices);
        put_u32(out, entry + 8, static_cast<uint32_t>(out.size() - 12));
        put_u32(out, entry + 12, static_cast<uint32_t>(g.normals.size()));
        put_vectors(out, g.normals);
        put_u32(out, entry + 16, static_cast<uint32_t>(out.size() - 12));
        put_u32(out, entry + 20, static_cast<uint32_t>(g.faces.size()));
        put_u32(out, entry + 24, 0);
        for (const Face& face : g.faces) {
            const Bytes data = packet_data(face);
            // Both length bytes hold the data size in words without this four-byte header. The
            // longest layout, an unlit textured gouraud quad, is 40 bytes, so the value stays at
            // 10 or below.
            out.push_back(static_cast<uint8_t>(data.size() / 4));
            out.push_back(static_cast<uint8_t>(data.size() / 4));
            out.push_back(face.flags);
            out.push_back(face.mode);
            out.insert(out.end(), data.begin(), data.end());
        }
    }
    return out;
}

// Adds back the 12 bytes that tmd() subtracted. The object must exist, as nothing here checks the
// index, and for an object without faces the result is just the end of its normals.
size_t tmd_first_packet(const Bytes& tmd, size_t object) {
    const size_t at = tmd_object_entry(object) + 16;
    return 12 + morvek_assets::load_u32_le(tmd.data() + at);
}

Bytes mad(const std::vector<MadPart>& parts, uint32_t signature) {
    Bytes out;
    push_u32(out, signature);
    push_u16(out, static_cast<uint16_t>(parts.size()));
    push_u16(out, 0);
    out.resize(8 + 16 * parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // Each entry is 16 bytes, with bytes 10 and 11 left zero. Offsets count from byte 8, so a
        // single part whose data starts at byte 24 stores 16.
        const size_t entry = 8 + 16 * i;
        put_i16(out, entry, parts[i].parent);
        put_i16(out, entry + 2, parts[i].number);
        put_i16(out, entry + 4, parts[i].offset[0]);
        put_i16(out, entry + 6, parts[i].offset[1]);
        put_i16(out, entry + 8, parts[i].offset[2]);
        put_u32(out, entry + 12, static_cast<uint32_t>(out.size() - 8));
        out.insert(out.end(), parts[i].tmd.begin(), parts[i].tmd.end());
    }
    return out;
}

Bytes arc(const std::vector<Bytes>& entries) {
    Bytes out;
    push_u16(out, static_cast<uint16_t>(entries.size()));
    push_u16(out, 0);
    out.resize(4 + 4 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Offsets count from byte 4. Two entries put the first body at byte 12 and store 8, and an
        // empty entry shares its offset with the one after it.
        put_u32(out, 4 + 4 * i, static_cast<uint32_t>(out.size() - 4));
        out.insert(out.end(), entries[i].begin(), entries[i].end());
    }
    return out;
}

Geometry strip_geometry(size_t faces) {
    Geometry g;
    // A strip needs two more vertices than triangles. Past the cap the corner numbers below wrap
    // round and reuse vertices, so the face count can keep growing.
    const size_t vertices = std::min<size_t>(faces + 2, morvek_assets::model::kMaxTmdVectors);
    for (size_t i = 0; i < vertices; ++i)
        g.vertices.push_back({static_cast<int16_t>(i % 1000), static_cast<int16_t>((i & 1) * 100),
                              static_cast<int16_t>(i / 1000)});
    g.normals = {{0, -4096, 0}, {0, 4096, 0}};
    for (size_t f = 0; f < faces; ++f) {
        Face face;
        face.mode = 0x34;  // gouraud textured triangle
        face.flags = 0;
        face.texture = morvek_assets::model::Texture{0x0185, 0x7800};
        for (size_t c = 0; c < 3; ++c) {
            morvek_assets::model::Corner corner;
            corner.vertex = static_cast<uint16_t>((f + c) % vertices);
            corner.normal = static_cast<uint16_t>((f + c) & 1);
            corner.colour = {128, 128, 128};
            corner.uv = {static_cast<uint8_t>(c * 16), static_cast<uint8_t>(f)};
            face.corners.push_back(corner);
        }
        g.faces.push_back(face);
    }
    return g;
}

Face polygon_face(uint8_t kind, const std::vector<uint16_t>& vertices, bool lit) {
    Face face;
    // Kind 5, textured and gouraud, becomes 0x20 | 0x14 = 0x34. The corner count is not checked
    // here; a mismatch throws later in packet_data().
    face.mode = static_cast<uint8_t>(0x20 | ((kind & 7) << 2));
    face.flags = lit ? 0 : 1;
    for (const uint16_t v : vertices) {
        morvek_assets::model::Corner corner;
        corner.vertex = v;
        face.corners.push_back(corner);
    }
    return face;
}

std::array<std::array<morvek_assets::model::Short3, 4>, 5> box_sides(morvek_assets::model::Short3 low,
                                                                     morvek_assets::model::Short3 high) {
    // Nothing sorts the corners, so `low` must be the smaller on each axis for the sides to face
    // as marked. There is no bottom side.
    const int16_t x0 = low[0], y0 = low[1], z0 = low[2], x1 = high[0], y1 = high[1], z1 = high[2];
    return {{
        {{{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}},  // facing -z
        {{{x1, y0, z1}, {x0, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},  // facing +z
        {{{x0, y0, z1}, {x0, y0, z0}, {x0, y1, z1}, {x0, y1, z0}}},  // facing -x
        {{{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z0}, {x1, y1, z1}}},  // facing +x
        {{{x0, y0, z1}, {x1, y0, z1}, {x0, y0, z0}, {x1, y0, z0}}},  // the top
    }};
}

std::vector<morvek_assets::model::Short3> square_vertices(int16_t half) {
    const auto low = static_cast<int16_t>(-half);
    return {{low, low, 0}, {half, low, 0}, {low, half, 0}, {half, half, 0}};
}

std::vector<bool> translucent_marks(const std::vector<morvek_assets::model::Part>& parts) {
    std::vector<bool> out;
    for (const auto& part : parts)
        for (const auto& geometry : part.geometry)
            for (const auto& face : geometry.faces) out.push_back(face.translucent);
    return out;
}

}  // namespace morvek_test
