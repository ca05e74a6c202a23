/*
 * Builds TMD models and MAD archives as bytes, breaks or patches them at known offsets, and checks
 * what tmd_model, archive and the codec make of them. One layout table drives both directions:
 * single packets assembled by hand from its offsets, and whole geometries that the support writer
 * serialises and the reader must return unchanged. The MAD tests embed those same models, so their
 * expectations rest on the TMD ones. Refusal tests compare the full message, which also pins the
 * order in which the reader makes its checks.
 */
#include "assets/codec.h"
#include "assets/model/model.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/model_files.h"

namespace morvek_assets::model {
namespace {

using morvek_test::Bytes;
using morvek_test::put_u16;
using morvek_test::put_u32;
using morvek_test::tmd_object_entry;

// A TMD of one object with `vertices` and `normals` entries and the given raw
// packets (header and data each).
Bytes tmd_with_packets(size_t vertices, size_t normals, const std::vector<Bytes>& packets) {
    // Vertex i is (i, 10i, −i), so vertex 3 is (3, 30, −3). The geometry has no faces, so the
    // writer emits no packets of its own. The packet count is patched in afterwards while the
    // primitive position stays as written, which is why the packets must be appended directly at
    // the end of the model.
    Geometry g;
    for (size_t i = 0; i < vertices; ++i) g.vertices.push_back({int16_t(i), int16_t(10 * i), int16_t(-int(i))});
    for (size_t i = 0; i < normals; ++i) g.normals.push_back({int16_t(i), 4096, 0});
    Bytes out = morvek_test::tmd({g});
    put_u32(out, tmd_object_entry(0) + 20, static_cast<uint32_t>(packets.size()));
    for (const Bytes& p : packets) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The four header bytes are two lengths in 32-bit words, then flags, then mode. The second length
// is the one the short-packet refusal below edits to shrink the data. Data has to be a multiple of
// four bytes, since the division drops a remainder: 12 bytes give 3, while 14 would also give 3
// and leave two bytes outside the packet.
Bytes packet(uint8_t mode, uint8_t flags, const Bytes& data) {
    Bytes p = {uint8_t(data.size() / 4), uint8_t(data.size() / 4), flags, mode};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// The eight accepted layouts, each position written as a + b·N + c·i for
// corner i of N corners; a negative a means the block is absent.
struct Layout {
    const char* name;
    uint8_t mode;
    uint8_t flags;
    // Each triple is {a, b, c} of the formula above, in bytes from the start of the packet data,
    // after the four header bytes. A zero c means that all corners share one stored value.
    std::array<int, 3> t, c, n, v;  // texture coordinates, colour, normal, vertex
    // True where the packet stores no colour and the reader is expected to fill in 128, 128, 128.
    bool grey;
};

// As an example, the vertex triple {2, 4, 4} of the gouraud lit untextured row puts a triangle's
// indices at 2 + 4·3 + 4·i = 14, 18 and 22, and a quad's at 18, 22, 26 and 30. In all eight rows
// the vertex index of the last corner is the field that ends furthest into the data.
const std::vector<Layout> kLayouts = {
    {"flat lit untextured", 0x20, 0, {-1, 0, 0}, {0, 0, 0}, {4, 0, 0}, {6, 0, 2}, false},
    {"gouraud lit untextured", 0x30, 0, {-1, 0, 0}, {0, 0, 4}, {0, 4, 4}, {2, 4, 4}, false},
    {"flat unlit untextured", 0x20, 1, {-1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {4, 0, 2}, false},
    {"gouraud unlit untextured", 0x30, 1, {-1, 0, 0}, {0, 0, 4}, {-1, 0, 0}, {0, 4, 2}, false},
    {"flat lit textured", 0x24, 0, {0, 0, 4}, {-1, 0, 0}, {0, 4, 0}, {2, 4, 2}, true},
    {"gouraud lit textured", 0x34, 0, {0, 0, 4}, {-1, 0, 0}, {0, 4, 4}, {2, 4, 4}, true},
    {"flat unlit textured", 0x24, 1, {0, 0, 4}, {0, 4, 0}, {-1, 0, 0}, {4, 4, 2}, false},
    {"gouraud unlit textured", 0x34, 1, {0, 0, 4}, {0, 4, 4}, {-1, 0, 0}, {0, 8, 2}, false},
};

// Call this only for a block that is present: a of −1 would convert to a huge size_t and index far
// outside the data.
size_t at(const std::array<int, 3>& f, size_t n, size_t i) { return size_t(f[0]) + size_t(f[1]) * n + size_t(f[2]) * i; }

// Each packet is written straight from the offset table and not by the support writer, so the
// reader is checked against the table itself. Every stored value depends on its corner, which
// makes a swapped or shifted field show up as a wrong number.
TEST(TmdModel, EveryLayoutReadsItsFieldsFromThePositionsOfTheTable) {
    for (const Layout& layout : kLayouts) {
        for (const size_t n : {3u, 4u}) {
            SCOPED_TRACE(std::string(layout.name) + (n == 4 ? " quad" : " triangle"));
            // Bit 0x08 of the mode turns a triangle into a quad, so 0x24 becomes 0x2C.
            const uint8_t mode = uint8_t(layout.mode | (n == 4 ? 0x08 : 0));
            const bool textured = layout.t[0] >= 0;
            // 64 bytes hold any row: the longest is the gouraud unlit textured quad, whose last
            // vertex index ends at 8·4 + 2·3 + 2 = 40.
            Bytes data(64, 0);
            // Fields are written from the lowest position up, so a shared
            // block's later corners would overwrite nothing.
            for (size_t i = 0; i < n; ++i) {
                if (textured) {
                    data[at(layout.t, n, i)] = uint8_t(50 + i);
                    data[at(layout.t, n, i) + 1] = uint8_t(60 + i);
                }
                // With a step of zero all corners map to the same offset, so only corner 0 writes
                // there. Otherwise the last corner's values would replace those of corner 0, which
                // the checks below expect.
                if (layout.c[0] >= 0 && (layout.c[2] != 0 || i == 0)) {
                    data[at(layout.c, n, i)] = uint8_t(10 * i + 1);
                    data[at(layout.c, n, i) + 1] = uint8_t(10 * i + 2);
                    data[at(layout.c, n, i) + 2] = uint8_t(10 * i + 3);
                }
                // Normals count up from 1 while vertices count down from n. The highest index of
                // either kind is 4, hence the five vertices and five normals in the model below,
                // and index 0 is never stored, so an unread field left at zero cannot pass.
                if (layout.n[0] >= 0 && (layout.n[2] != 0 || i == 0)) put_u16(data, at(layout.n, n, i), uint16_t(i + 1));
                put_u16(data, at(layout.v, n, i), uint16_t(n - i));
            }
            // Texture coordinates take two bytes out of every four, and the texture's two words
            // sit in the gaps after the first and second pair, at 2 and 6. The expected Texture
            // lists the word at 6 first and the one at 2 second.
            if (textured) {
                put_u16(data, 2, 0x7805);
                put_u16(data, 6, 0x01A5);
            }
            // The data is cut to the end of the last vertex index and rounded up to whole words,
            // because the packet header counts words. A flat unlit textured triangle ends at 4 +
            // 12 + 4 + 2 = 22 and becomes 24 bytes.
            size_t used = 0;
            for (size_t i = 0; i < n; ++i) used = std::max(used, at(layout.v, n, i) + 2);
            data.resize((used + 3) / 4 * 4);

            auto parsed = tmd_model(tmd_with_packets(5, 5, {packet(mode, layout.flags, data)}));
            ASSERT_TRUE(parsed.ok()) << parsed.error();
            ASSERT_EQ(parsed->size(), 1u);
            ASSERT_EQ((*parsed)[0].faces.size(), 1u);
            const Face& face = (*parsed)[0].faces[0];
            EXPECT_EQ(face.mode, mode);
            EXPECT_EQ(face.flags, layout.flags);
            ASSERT_EQ(face.corners.size(), n);
            for (size_t i = 0; i < n; ++i) {
                const Corner& corner = face.corners[i];
                EXPECT_EQ(corner.vertex, n - i) << i;
                // Where one colour serves the whole face, each corner must still carry a copy of
                // it, so the expected values are those written for corner 0.
                const size_t ci = layout.c[2] != 0 ? i : 0;
                if (layout.grey)
                    EXPECT_EQ(corner.colour, (std::array<uint8_t, 3>{128, 128, 128}));
                else
                    EXPECT_EQ(corner.colour,
                              (std::array<uint8_t, 3>{uint8_t(10 * ci + 1), uint8_t(10 * ci + 2), uint8_t(10 * ci + 3)}));
                if (layout.n[0] >= 0)
                    EXPECT_EQ(corner.normal, std::optional<uint16_t>(layout.n[2] != 0 ? i + 1 : 1));
                else
                    EXPECT_EQ(corner.normal, std::nullopt);
                if (textured)
                    EXPECT_EQ(corner.uv, (std::array<uint8_t, 2>{uint8_t(50 + i), uint8_t(60 + i)}));
                else
                    EXPECT_EQ(corner.uv, (std::array<uint8_t, 2>{0, 0}));
            }
            if (textured)
                EXPECT_EQ(face.texture, (Texture{0x01A5, 0x7805}));
            else
                EXPECT_EQ(face.texture, std::nullopt);
        }
    }
}

TEST(TmdModel, FlagBitsAndModeBitsPassThrough) {
    // Mode 0x22: semi-transparent flat triangle; flag 0x02: double-sided; the
    // other bits are kept as stored.
    Bytes data(12, 0);
    // Flag 0xF2 has bit 0 clear, so this is the flat lit layout: the normal index at 4 stays zero
    // and the vertices 0, 1 and 2 follow from 6 on.
    put_u16(data, 6, 0);
    put_u16(data, 8, 1);
    put_u16(data, 10, 2);
    auto parsed = tmd_model(tmd_with_packets(3, 1, {packet(0x23, 0xF2, data)}));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const Face& face = (*parsed)[0].faces[0];
    EXPECT_EQ(face.mode, 0x23);
    EXPECT_EQ(face.flags, 0xF2);
    EXPECT_TRUE(face.double_sided);
    EXPECT_TRUE(face.translucent);

    // The same data with both 0x02 bits clear shows that double_sided comes from the flags and
    // translucent from the mode, and not from the packet's contents.
    auto plain = tmd_model(tmd_with_packets(3, 1, {packet(0x20, 0x00, data)}));
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_FALSE((*plain)[0].faces[0].double_sided);
    EXPECT_FALSE((*plain)[0].faces[0].translucent);
}

// A geometry with one face of every layout, for round trips.
std::vector<Geometry> every_layout() {
    // The faces must be exactly what a reader could produce, or the round trips would differ: a
    // missing normal stays empty, shared colours and normals are equal on all corners, and grey
    // layouts hold 128 since their packets have no room for a colour.
    Geometry g;
    for (int i = 0; i < 6; ++i) g.vertices.push_back({int16_t(100 * i), int16_t(-7 * i), int16_t(i)});
    g.normals = {{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}, {-4096, 0, 0}};
    for (const Layout& layout : kLayouts) {
        for (const size_t n : {3u, 4u}) {
            Face face;
            face.mode = uint8_t(layout.mode | (n == 4 ? 0x08 : 0));
            face.flags = layout.flags;
            const bool textured = layout.t[0] >= 0;
            for (size_t i = 0; i < n; ++i) {
                const size_t shared_c = layout.c[2] != 0 ? i : 0;
                const size_t shared_n = layout.n[2] != 0 ? i : 0;
                Corner c;
                // The index wraps inside the six vertices: triangles use 3, 5, 1 and quads use 4,
                // 0, 2, 4. The repeated vertex of the quad must be kept as it is.
                c.vertex = uint16_t((i * 2 + n) % 6);
                if (layout.n[0] >= 0) c.normal = uint16_t((shared_n + 1) % 4);
                c.colour = layout.grey ? std::array<uint8_t, 3>{128, 128, 128}
                                       : std::array<uint8_t, 3>{uint8_t(20 + shared_c), 40, uint8_t(60 + n)};
                if (textured) c.uv = {uint8_t(i * 31), uint8_t(255 - i)};
                face.corners.push_back(c);
            }
            if (textured) face.texture = Texture{uint16_t(0x0100 | n), 0x7FC0};
            g.faces.push_back(face);
        }
    }
    // An object without any tables sits between two full ones, so the third is found only if the
    // reader follows each object's own positions.
    Geometry empty;
    return {g, empty, g};
}

// Two steps are covered: file bytes to geometry, and geometry to the binary form and back. The
// same parsed objects go into both parts, so the codec has to keep repeated content as separate,
// equal values.
TEST(TmdModel, WrittenModelsReadBackEqualAndSurviveTheBinaryForm) {
    const auto objects = every_layout();
    auto parsed = tmd_model(morvek_test::tmd(objects));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, objects);

    Part part{3, 7, {1, -2, 3}, *parsed};
    const std::vector<Part> model = {part, part};
    auto decoded = codec::decode<std::vector<Part>>(codec::encode(model));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, model);
}

// The end of a model follows from its own tables, not from the length of the input. An embedded
// TMD relies on this, because other data may come after it in an archive.
TEST(TmdModel, BytesAfterTheModelAreIgnored) {
    Bytes file = morvek_test::tmd(every_layout());
    file.insert(file.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    auto parsed = tmd_model(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, every_layout());
}

TEST(TmdModel, Refusals) {
    struct Case {
        const char* name;
        // Edits work in place on a fresh copy of the good file. Those that need an offset capture
        // entry, first or good by reference, so these locals have to outlive the table of cases.
        std::function<void(Bytes&)> edit;
        std::string want;
    };
    // The smallest model that reaches every check: three vertices, one normal and one flat lit
    // triangle. Index 3 is thus the first bad vertex and index 1 the first bad normal.
    Geometry one;
    one.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    one.normals = {{0, 0, 4096}};
    Face tri;
    tri.mode = 0x20;
    tri.corners = {Corner{0, 0, {1, 2, 3}, {}}, Corner{1, 0, {1, 2, 3}, {}}, Corner{2, 0, {1, 2, 3}, {}}};
    one.faces = {tri};
    const Bytes good = morvek_test::tmd({one});
    const size_t entry = tmd_object_entry(0);
    // Offset of the packet's header: its data length is at first + 1, its mode at first + 3 and
    // its data from first + 4.
    const size_t first = morvek_test::tmd_first_packet(good, 0);

    // Positions in an object entry count from byte 12, the end of the header, so b.size() − 12
    // points exactly at the file's end. Expected lengths follow from record sizes: 1000 objects of
    // 28 bytes give 28000, and 60000 vectors of 8 bytes give 480000. Both counts lie within their
    // limits, so the bounded read is what refuses them.
    const std::vector<Case> cases = {
        {"identifier 0x42", [](Bytes& b) { put_u32(b, 0, 0x42); }, "Expected unrelocated TMD"},
        {"relocated flags", [](Bytes& b) { put_u32(b, 4, 1); }, "Expected unrelocated TMD"},
        {"1025 objects", [](Bytes& b) { put_u32(b, 8, 1025); }, "Excessive TMD object count"},
        {"object table cut", [](Bytes& b) { put_u32(b, 8, 1000); },
         "Missing asset bytes 12+28000, length " + std::to_string(good.size())},
        {"scale", [&](Bytes& b) { put_u32(b, entry + 24, 1); }, "Nonzero TMD scale is unsupported"},
        {"65537 vertices", [&](Bytes& b) { put_u32(b, entry + 4, 65537); }, "Excessive TMD vector count"},
        {"65537 normals", [&](Bytes& b) { put_u32(b, entry + 12, 65537); }, "Excessive TMD vector count"},
        {"vertex table past the end", [&](Bytes& b) { put_u32(b, entry, uint32_t(b.size() - 12)); },
         "Missing asset bytes " + std::to_string(good.size()) + "+1, length " + std::to_string(good.size())},
        {"vertex table overlong", [&](Bytes& b) { put_u32(b, entry + 4, 60000); },
         "Missing asset bytes 40+480000, length " + std::to_string(good.size())},
        {"1000001 packets", [&](Bytes& b) { put_u32(b, entry + 20, 1000001); }, "Excessive TMD face count"},
        {"line primitive", [&](Bytes& b) { b[first + 3] = 0x40; }, "Unsupported TMD primitive 0x40"},
        {"sprite primitive", [&](Bytes& b) { b[first + 3] = 0x64; }, "Unsupported TMD primitive 0x64"},
        {"vertex index 3", [&](Bytes& b) { put_u16(b, first + 4 + 6, 3); }, "TMD vertex outside table"},
        {"normal index 1", [&](Bytes& b) { put_u16(b, first + 4 + 4, 1); }, "TMD normal outside table"},
        {"no vertices", [&](Bytes& b) { put_u32(b, entry + 4, 0); }, "TMD vertex outside table"},
        // A gouraud packet of one data word: the first vertex index lies at 14.
        {"packet too short for its kind", [&](Bytes& b) { b[first + 1] = 1; b[first + 3] = 0x30; },
         "Missing asset bytes 14+2, length 4"},
        {"two packets, one present", [&](Bytes& b) { put_u32(b, entry + 20, 2); },
         "Missing asset bytes " + std::to_string(good.size()) + "+4, length " + std::to_string(good.size())},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.edit(b);
        auto r = tmd_model(b);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.want) << c.name;
    }
    // The object count is refused before the object table is looked at.
    Bytes header = {0x41, 0, 0, 0, 0, 0, 0, 0};
    put_u32(header, 8, 1025);
    EXPECT_EQ(tmd_model(header).error(), "Excessive TMD object count");
}

// With a count of zero the stored position has no meaning and must not be checked. These positions
// lie far beyond the file, so touching any of them would end in a missing-bytes message.
TEST(TmdModel, EmptyTablesAreNotLookedAt) {
    Geometry g;
    Bytes b = morvek_test::tmd({g});
    put_u32(b, tmd_object_entry(0), 0xFFFFFFF0);       // vertex position
    put_u32(b, tmd_object_entry(0) + 8, 0xFFFFFFF0);   // normal position
    put_u32(b, tmd_object_entry(0) + 16, 0xFFFFFFF0);  // primitive position
    auto r = tmd_model(b);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, std::vector<Geometry>{Geometry{}});
}

// Corners name vertices with 16-bit indices, so 65536 entries are the most they can reach, 0 to
// 65535. The refusal of 65537 is tested above.
TEST(TmdModel, VectorCountLimitIsInclusive) {
    Geometry g;
    g.vertices.assign(65536, {1, 2, 3});
    auto r = tmd_model(morvek_test::tmd({g}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)[0].vertices.size(), 65536u);
}

// The two signatures must lead to the same result. The parts differ in their numbers and positions
// but share one model, so a swapped order shows in the part fields.
TEST(MadArchive, ReadsPartsInTableOrder) {
    const Bytes model = morvek_test::tmd(every_layout());
    for (uint32_t signature : {kMadSignature, kMadSignatureAlt}) {
        const Bytes file = morvek_test::mad({{-1, 0, {0, -500, 0}, model}, {0, 1, {120, 0, -3}, model}}, signature);
        auto parts = archive(file);
        ASSERT_TRUE(parts.ok()) << parts.error();
        ASSERT_EQ(parts->size(), 2u);
        EXPECT_EQ((*parts)[0], (Part{-1, 0, {0, -500, 0}, every_layout()}));
        EXPECT_EQ((*parts)[1], (Part{0, 1, {120, 0, -3}, every_layout()}));
    }
}

TEST(MadArchive, CountsAndPositions) {
    // A MAD file starts with an 8-byte header, whose part count is the 16-bit value at 4. Without
    // parts it is a complete file and gives an empty list.
    Bytes empty = morvek_test::mad({});
    ASSERT_EQ(empty.size(), 8u);
    EXPECT_EQ(archive(empty).value(), std::vector<Part>{});

    // 4096 parts sharing one TMD are accepted; each gets its own geometry.
    Geometry g;
    g.vertices = {{5, 6, 7}};
    const Bytes one = morvek_test::tmd({g});
    Bytes many = morvek_test::mad({});
    put_u16(many, 4, 4096);
    many.resize(8 + 16 * 4096);
    for (size_t i = 0; i < 4096; ++i) {
        // A table entry takes 16 bytes, with the part's number at 2 and the TMD position at 12.
        // That position counts from byte 8, so 16 · 4096 points just past the table, where the
        // single model is appended.
        put_u16(many, 8 + 16 * i + 2, uint16_t(i));
        put_u32(many, 8 + 16 * i + 12, 16 * 4096);
    }
    many.insert(many.end(), one.begin(), one.end());
    auto parts = archive(many);
    ASSERT_TRUE(parts.ok()) << parts.error();
    ASSERT_EQ(parts->size(), 4096u);
    EXPECT_EQ((*parts)[4095].number, 4095);
    EXPECT_EQ((*parts)[4095].geometry, std::vector<Geometry>{g});

    // 4097 is refused before any table read.
    Bytes too_many = morvek_test::mad({});
    // The file is only 8 bytes long, so a reader that went to the table first would report missing
    // bytes instead.
    put_u16(too_many, 4, 4097);
    EXPECT_EQ(archive(too_many).error(), "Excessive MAD part count");
}

TEST(MadArchive, Refusals) {
    const Bytes model = morvek_test::tmd(every_layout());
    // With one part the table spans bytes 8 to 23. Its TMD position is therefore at 20 and the
    // model's identifier at 24, the two offsets edited below.
    const Bytes good = morvek_test::mad({{-1, 0, {}, model}});
    const std::string length = std::to_string(good.size());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        std::string want;
    };
    // The overflow case needs the position to be added in 64 bits: 0xFFFFFFFF + 8 is 4294967303,
    // while a 32-bit sum would wrap to 7 and land inside the file.
    const std::vector<Case> cases = {
        {"signature", [](Bytes& b) { put_u32(b, 0, 0x96102600); }, "Invalid MAD signature"},
        {"table cut", [](Bytes& b) { put_u16(b, 4, 3000); }, "Missing asset bytes 8+48000, length " + length},
        {"TMD at the file's end", [&](Bytes& b) { put_u32(b, 20, uint32_t(b.size() - 8)); },
         "Missing asset bytes " + length + "+1, length " + length},
        {"TMD position overflowing", [&](Bytes& b) { put_u32(b, 20, 0xFFFFFFFF); },
         "Missing asset bytes 4294967303+1, length " + length},
        {"broken TMD", [&](Bytes& b) { put_u32(b, 24, 0x40); }, "Expected unrelocated TMD"},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.edit(b);
        auto r = archive(b);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.want) << c.name;
    }
    // Even the header is read piece by piece. Two bytes fail on the signature, while five bytes
    // pass it and fail on the count at 4.
    EXPECT_EQ(archive(Bytes{0x00, 0x25}).error(), "Missing asset bytes 0+4, length 2");
    EXPECT_EQ(archive(Bytes{0x00, 0x25, 0x10, 0x96, 0x01}).error(), "Missing asset bytes 4+2, length 5");
}

// Cutting even one byte off the end has to fail, because the last object, and in the archive the
// last part, uses the data up to there. The lengths in the messages are those of the prefix, since
// the reader sees only the span.
TEST(ModelReaders, EveryPrefixGivesABoundedReadMessage) {
    const Bytes model = morvek_test::tmd(every_layout());
    const Bytes mad = morvek_test::mad({{-1, 0, {}, model}, {0, 1, {1, 2, 3}, model}});
    for (size_t n = 0; n < model.size(); ++n) {
        auto r = tmd_model(ByteSpan(model).first(n));
        ASSERT_FALSE(r.ok()) << "TMD prefix " << n;
        ASSERT_TRUE(morvek_test::bounded_read_message(r.error())) << n << ": " << r.error();
    }
    for (size_t n = 0; n < mad.size(); ++n) {
        auto r = archive(ByteSpan(mad).first(n));
        ASSERT_FALSE(r.ok()) << "MAD prefix " << n;
        ASSERT_TRUE(morvek_test::bounded_read_message(r.error())) << n << ": " << r.error();
    }
}

// Pins the stored bytes, so reordering fields or changing their widths breaks this test. Integers
// wider than a byte are varints of seven bits, lowest first: 300 becomes AC 02 and 128 becomes 80
// 01. Signed ones are zigzagged first, so −1 is 01, 3 is 06 and −4 is 07. An optional has a
// presence byte before its value, and a list starts with its count.
TEST(ModelRecords, BinaryFormFollowsTheFieldOrder) {
    const Corner corner{300, 2, {1, 2, 3}, {4, 5}};
    EXPECT_EQ(codec::encode(corner), (Bytes{0xAC, 0x02, 0x01, 0x02, 1, 2, 3, 4, 5}));
    const Face face{0x24, 0x01, {}, Texture{0x10, 0x80}, true, false};
    EXPECT_EQ(codec::encode(face), (Bytes{0x24, 0x01, 0x00, 0x01, 0x10, 0x80, 0x01, 0x01, 0x00}));
    const Part part{-1, 2, {3, -4, 5}, {}};
    EXPECT_EQ(codec::encode(part), (Bytes{0x01, 0x04, 0x06, 0x07, 0x0A, 0x00}));
}

// Encoding accepts all the broken values below; the checks are made on decoding. The intact
// geometry is decoded first, so each refusal comes from the single change made to it.
TEST(ModelRecords, DecodingRefusesBrokenData) {
    const Face face{0x20, 0, {Corner{0, 0, {}, {}}, Corner{1, 0, {}, {}}, Corner{2, 0, {}, {}}}, {}, false, false};
    Geometry g{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 0, 1}}, {face}};
    ASSERT_TRUE(codec::decode<Geometry>(codec::encode(g)).ok());

    Bytes presence = codec::encode(face);
    // An absent texture takes only its presence byte, and the two bools follow it, which puts that
    // byte third from the end.
    presence[presence.size() - 3] = 2;  // the texture's presence byte
    EXPECT_EQ(codec::decode<Face>(presence).error(), "Invalid option byte 2");
    Bytes flag = codec::encode(face);
    flag.back() = 2;
    EXPECT_EQ(codec::decode<Face>(flag).error(), "Invalid bool byte 2");

    Geometry far = g;
    // The table holds vertices 0 to 2, so 3 is the first index outside it.
    far.faces[0].corners[2].vertex = 3;
    EXPECT_EQ(codec::decode<Geometry>(codec::encode(far)).error(), "Model corner vertex outside table");
    Geometry no_normal = g;
    no_normal.faces[0].corners[0].normal = 1;
    EXPECT_EQ(codec::decode<Geometry>(codec::encode(no_normal)).error(), "Model corner normal outside table");
    Geometry two = g;
    two.faces[0].corners.pop_back();
    EXPECT_EQ(codec::decode<Geometry>(codec::encode(two)).error(), "Invalid model face corner count");
}

}  // namespace
}  // namespace morvek_assets::model
