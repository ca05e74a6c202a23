/*
 * Decodes MAD archives into parts and the TMD models inside them into geometry. archive hands each
 * part's bytes to tmd_model, which reads an object's vertex and normal tables before its face
 * packets, because primitive checks the corner indices against them while decoding. The first
 * error abandons the whole file. Geometry::validate repeats the index checks on geometry that is
 * already built.
 */
#include "assets/model/model.h"

#include "assets/format.h"

namespace morvek_assets::model {

Status Geometry::validate() const {
    for (const Face& face : faces) {
        if (face.corners.size() < 3 || face.corners.size() > 4) return fail("Invalid model face corner count");
        for (const Corner& corner : face.corners) {
            if (corner.vertex >= vertices.size()) return fail("Model corner vertex outside table");
            if (corner.normal && *corner.normal >= normals.size()) return fail("Model corner normal outside table");
        }
    }
    return {};
}

// A row is 16 bytes, counted from offset 8: parent, number, three offset components and, at byte
// 12, the position of the part's TMD. Row 2 starts at 40, so its position field is at 52.
Result<std::vector<Part>> archive(ByteSpan file) {
    const uint32_t signature = MORVEK_TRY(u32_le(file, 0));
    if (signature != kMadSignature && signature != kMadSignatureAlt) return fail("Invalid MAD signature");
    const uint16_t count = MORVEK_TRY(u16_le(file, 4));
    if (count > kMaxMadParts) return fail("Excessive MAD part count");
    const ByteSpan table = MORVEK_TRY(slice(file, 8, 16 * uint64_t(count)));

    std::vector<Part> parts;
    parts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t entry = 8 + 16 * uint64_t(i);
        const uint64_t position = MORVEK_TRY(relative(file, 8, entry + 12));
        const uint8_t* p = table.data() + 16 * i;
        Part part;
        part.parent = load_i16_le(p);
        part.number = load_i16_le(p + 2);
        part.offset = {load_i16_le(p + 4), load_i16_le(p + 6), load_i16_le(p + 8)};
        // The row stores no length, so the TMD gets the rest of the file and its own counts decide
        // where reading ends.
        part.geometry = MORVEK_TRY(tmd_model(file.subspan(static_cast<size_t>(position))));
        parts.push_back(std::move(part));
    }
    return parts;
}

namespace {

// A vertex or normal table: count entries of x, y, z and an ignored word.
Result<std::vector<Short3>> vector_table(ByteSpan tmd, uint64_t entry_field, uint32_t count) {
    std::vector<Short3> out;
    // Returning here leaves the position field unread, so an empty table may carry any value
    // there.
    if (count == 0) return out;
    if (count > kMaxTmdVectors) return fail("Excessive TMD vector count");
    const uint64_t start = MORVEK_TRY(relative(tmd, 12, entry_field));
    const ByteSpan table = MORVEK_TRY(slice(tmd, start, 8 * uint64_t(count)));
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = table.data() + 8 * size_t(i);
        out[i] = {load_i16_le(p), load_i16_le(p + 2), load_i16_le(p + 4)};
    }
    return out;
}

// Reads 16-bit fields of a packet's data block; when the block is known to
// hold every field of its layout the per-read bounds test is skipped.
struct Block {
    ByteSpan data;
    // May be true only if data covers the last field of the layout, since the reads below then go
    // unchecked.
    bool whole;
    Result<uint16_t> u16(uint64_t at) const {
        if (whole) return load_u16_le(data.data() + at);
        return u16_le(data, at);
    }
    Result<ByteSpan> bytes(uint64_t at, uint64_t n) const {
        if (whole) return data.subspan(static_cast<size_t>(at), static_cast<size_t>(n));
        return slice(data, at, n);
    }
};

// A data block holds texture coordinates, then colours, then indices, and the size of these areas
// follows from mode and flags. A lit triangle of mode 0x34 has 12 bytes of coordinates, no
// colours, normals at 12, 16 and 20 and vertices at 14, 18 and 22, so 24 bytes in all.
Result<Face> primitive(ByteSpan data, uint8_t mode, uint8_t flags, const Geometry& geometry) {
    const bool lit = (flags & 0x01) == 0;
    const bool gouraud = (mode & 0x10) != 0;
    const bool textured = (mode & 0x04) != 0;
    const uint64_t n = (mode & 0x08) ? 4 : 3;

    const uint64_t uv_size = textured ? 4 * n : 0;
    const uint64_t colour_size = (textured && lit) ? 0 : (gouraud ? 4 * n : 4);
    const uint64_t index_area = uv_size + colour_size;
    // Lit gouraud faces alternate normal and vertex; lit flat faces have one normal before all
    // their vertices, and unlit faces have vertices alone.
    const uint64_t stride = (gouraud && lit) ? 4 : 2;
    // The last vertex index is the field that lies furthest in every layout.
    const uint64_t vertex_base = index_area + (lit ? 2 : 0);
    const Block block{data, data.size() >= vertex_base + (n - 1) * stride + 2};

    Face face;
    face.mode = mode;
    face.flags = flags;
    face.corners.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
        Corner corner;
        corner.vertex = MORVEK_TRY(block.u16(vertex_base + i * stride));
        if (corner.vertex >= geometry.vertices.size()) return fail("TMD vertex outside table");
        if (lit) {
            // A flat face reads the same normal for each corner.
            const uint16_t normal = MORVEK_TRY(block.u16(index_area + (gouraud ? 4 * i : 0)));
            if (normal >= geometry.normals.size()) return fail("TMD normal outside table");
            corner.normal = normal;
        }
        if (textured && lit) {
            // These packets carry no colour, and 128 leaves texture brightness unchanged on the
            // PlayStation.
            corner.colour = {128, 128, 128};
        } else {
            const ByteSpan c = MORVEK_TRY(block.bytes(uv_size + (gouraud ? 4 * i : 0), 3));
            corner.colour = {c[0], c[1], c[2]};
        }
        if (textured) {
            const ByteSpan t = MORVEK_TRY(block.bytes(4 * i, 2));
            corner.uv = {t[0], t[1]};
        }
        face.corners.push_back(corner);
    }
    if (textured) {
        Texture texture;
        // Page and palette fill the upper halves of the first two 4-byte coordinate slots, whose
        // lower halves hold u and v.
        texture.page = MORVEK_TRY(block.u16(6));
        texture.clut = MORVEK_TRY(block.u16(2));
        face.texture = texture;
    }
    face.double_sided = (flags & 0x02) != 0;
    face.translucent = (mode & 0x02) != 0;
    return face;
}

}  // namespace

Result<std::vector<Geometry>> tmd_model(ByteSpan tmd) {
    const uint32_t id = MORVEK_TRY(u32_le(tmd, 0));
    if (id != kTmdId) return fail("Expected unrelocated TMD");
    const uint32_t flags = MORVEK_TRY(u32_le(tmd, 4));
    if (flags != 0) return fail("Expected unrelocated TMD");
    const uint32_t count = MORVEK_TRY(u32_le(tmd, 8));
    if (count > kMaxTmdObjects) return fail("Excessive TMD object count");
    const ByteSpan table = MORVEK_TRY(slice(tmd, 12, 28 * uint64_t(count)));

    std::vector<Geometry> objects;
    objects.reserve(count);
    for (uint32_t o = 0; o < count; ++o) {
        const uint64_t entry = 12 + 28 * uint64_t(o);
        const uint8_t* e = table.data() + 28 * size_t(o);
        if (load_u32_le(e + 24) != 0) return fail("Nonzero TMD scale is unsupported");

        Geometry geometry;
        geometry.vertices = MORVEK_TRY(vector_table(tmd, entry, load_u32_le(e + 4)));
        geometry.normals = MORVEK_TRY(vector_table(tmd, entry + 8, load_u32_le(e + 12)));

        const uint32_t packets = load_u32_le(e + 20);
        if (packets > kMaxTmdPackets) return fail("Excessive TMD face count");
        if (packets != 0) {
            uint64_t position = MORVEK_TRY(relative(tmd, 12, entry + 16));
            // The cap keeps a huge count in a small file from reserving memory the faces could not
            // fill. An accepted packet takes more than 8 bytes, so the cap is not too small for a
            // valid file.
            geometry.faces.reserve(std::min<size_t>(packets, tmd.size() / 8));
            for (uint32_t k = 0; k < packets; ++k) {
                const ByteSpan header = MORVEK_TRY(slice(tmd, position, 4));
                // Header byte 1 counts 4-byte words: 6 means 24 data bytes, and the next packet
                // starts 28 bytes on.
                const uint64_t length = 4 * uint64_t(header[1]);
                const ByteSpan block = MORVEK_TRY(slice(tmd, position + 4, length));
                const uint8_t flag_byte = header[2];
                const uint8_t mode = header[3];
                if ((mode >> 5) != 1) return fail(format("Unsupported TMD primitive 0x{:x}", mode));
                geometry.faces.push_back(MORVEK_TRY(primitive(block, mode, flag_byte, geometry)));
                // Moves by the stated length, so data beyond the fields that primitive reads is
                // skipped.
                position += 4 + length;
            }
        }
        objects.push_back(std::move(geometry));
    }
    return objects;
}

}  // namespace morvek_assets::model
