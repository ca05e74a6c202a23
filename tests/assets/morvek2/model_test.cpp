/*
 * Checks that MDL bytes parse into a mesh and that the mesh turns into rigged parts, a
 * fifteen-part character, scenery, background or stump geometry. Tests describe a model, change
 * the field in question, serialize it and compare the result or the exact error text. Parsing
 * keeps vertices relative to their joint, and the later steps add up the offsets, so cyclic
 * hierarchies and coordinate overflow are reported there and not by parse.
 */
#include "assets/morvek2/model.h"

#include <gtest/gtest.h>

#include "tests/support/asset_bytes.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::model {
namespace {

namespace shared = morvek_assets::model;
using morvek_test::Mdl;
using morvek_test::MdlFace;
using morvek_test::MdlJoint;
using morvek_test::MdlVertex;

// Joint j owns `per_joint` vertices with identities j × per_joint + k at
// (k, j, 0); joint j hangs from parents[j] with offset (10 j, 0, 0).
Mdl jointed(const std::vector<int16_t>& parents, uint16_t per_joint = 3) {
    Mdl m;
    // jointed({-1, 0}) gives identities 0-2 to joint 0 and 3-5 to joint 1, with identity 4 at (1,
    // 1, 0). Tests write these identities into their faces, so the numbering must stay.
    for (size_t j = 0; j < parents.size(); ++j) {
        MdlJoint joint{.parent = parents[j], .offset = {int16_t(10 * j), 0, 0}};
        for (uint16_t k = 0; k < per_joint; ++k)
            joint.vertices.push_back({{int16_t(k), int16_t(j), 0}, uint16_t(j * per_joint + k)});
        m.joints.push_back(joint);
    }
    return m;
}

// One root joint at `offset` owning the positions, identities in order.
Mdl scenery_model(const std::vector<std::array<int16_t, 3>>& positions, std::array<int16_t, 3> offset = {}) {
    Mdl m;
    MdlJoint joint{.parent = -1, .offset = offset};
    for (size_t i = 0; i < positions.size(); ++i) joint.vertices.push_back({positions[i], uint16_t(i)});
    m.joints.push_back(joint);
    return m;
}

// Success becomes the text "parsed", so one table column can hold accepted and refused models
// alike.
std::string error_of(const Mdl& m) {
    const auto mesh = parse(morvek_test::mdl(m));
    return mesh.ok() ? "parsed" : mesh.error();
}

TEST(Morvek2Mdl, ParseRefusals) {
    const auto with = [](auto change) {
        Mdl m = jointed({-1, 0});
        m.faces = {MdlFace::triangle(0, 1, 2)};
        change(m);
        return m;
    };
    // Identities must cover 0 up to the vertex count exactly once. Changing the last vertex from 5
    // to 0 repeats 0 and also leaves 5 unowned, and the repeat is what gets reported. A vertex
    // count of 7 leaves 6 unowned with no repeat.
    const struct {
        const char* what;
        Mdl model;
        const char* message;
    } cases[] = {
        {"valid", with([](Mdl&) {}), "parsed"},
        {"byte 3 0x99", with([](Mdl& m) { m.byte3 = 0x99; }), "parsed"},
        {"byte 3 0x80 before the joint count", with([](Mdl& m) {
             // The zero joint count has a message of its own, so this row also pins the order of
             // the two checks. Since 0x99 passes in the row above, the top bit alone is not what
             // is refused.
             m.byte3 = 0x80;
             m.joint_count = 0;
         }),
         "Expected an unrelocated Morvek 2 MDL"},
        {"relocation word", with([](Mdl& m) { m.relocation = 1; }), "Expected an unrelocated Morvek 2 MDL"},
        {"no joints", with([](Mdl& m) { m.joint_count = 0; }), "Invalid Morvek 2 joint count"},
        {"65 joints", jointed(std::vector<int16_t>(65, -1), 1), "Invalid Morvek 2 joint count"},
        {"64 joints", jointed(std::vector<int16_t>(64, -1), 1), "parsed"},
        {"no vertices", with([](Mdl& m) { m.vertex_count = 0; }), "Invalid Morvek 2 scenery vertex count"},
        {"own parent", with([](Mdl& m) { m.joints[1].parent = 1; }), "Invalid Morvek 2 joint parent"},
        {"parent -2", with([](Mdl& m) { m.joints[1].parent = -2; }), "Invalid Morvek 2 joint parent"},
        {"parent past the joints", with([](Mdl& m) { m.joints[0].parent = 2; }), "Invalid Morvek 2 joint parent"},
        {"each other's parent", with([](Mdl& m) { m.joints[0].parent = 1; }), "parsed"},
        {"more vertices than the model", with([](Mdl& m) { m.joints[0].vertex_count = 7; }),
         "Invalid Morvek 2 joint vertex count"},
        {"identity out of range", with([](Mdl& m) { m.joints[1].vertices[2].identity = 6; }),
         "Invalid Morvek 2 vertex identity"},
        {"identity owned twice", with([](Mdl& m) { m.joints[1].vertices[2].identity = 0; }),
         "Invalid Morvek 2 vertex identity"},
        {"identity owned by none", with([](Mdl& m) { m.vertex_count = 7; }), "Missing Morvek 2 vertex"},
        {"quad reference 0x0009", with([](Mdl& m) {
             // A reference is the identity times eight. 9 is no multiple of eight and is refused,
             // although rounding down would reach vertex 1, which exists. In the next row 6 * 8 is
             // the first multiple past identities 0-5.
             m.faces = {MdlFace::quad(0, 1, 2, 0)};
             m.faces[0].references[3] = 9;
         }),
         "Morvek 2 face references a missing vertex"},
        {"reference past the vertices", with([](Mdl& m) { m.faces[0].references[1] = 6 * 8; }),
         "Morvek 2 face references a missing vertex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of(c.model), c.message);
    }
}

TEST(Morvek2Mdl, FacesBecomeMainGameFaces) {
    Mdl m = jointed({-1});
    // The texture word 0xFE40 comes out as 0x0040, with the bits of 0xFE00 dropped, while the
    // palette word passes through whole.
    MdlFace triangle = MdlFace::triangle(2, 0, 1, 0xFE40);
    triangle.palette = 0x7A31;
    triangle.uv = {{{1, 2}, {3, 4}, {5, 6}, {250, 251}}};
    triangle.grey = {10, 20, 30, 40};
    MdlFace quad = MdlFace::quad(0, 1, 2, 1, 0x001F);
    m.faces = {triangle, quad};
    const Mesh mesh = parse(morvek_test::mdl(m)).value();
    ASSERT_EQ(mesh.faces.size(), 2u);
    const shared::Face& t = mesh.faces[0];
    EXPECT_EQ(t.mode, 0x34);
    EXPECT_EQ(t.flags, 1);
    EXPECT_EQ(t.texture, (shared::Texture{0x0040, 0x7A31}));
    EXPECT_TRUE(t.translucent);
    EXPECT_FALSE(t.double_sided);
    ASSERT_EQ(t.corners.size(), 3u);
    // The corner's single grey level fills all three colour channels, and its second field stays
    // unset.
    EXPECT_EQ(t.corners[0], (shared::Corner{2, std::nullopt, {10, 10, 10}, {1, 2}}));
    EXPECT_EQ(t.corners[2], (shared::Corner{1, std::nullopt, {30, 30, 30}, {5, 6}}));
    EXPECT_EQ(mesh.faces[1].mode, 0x3C);
    EXPECT_EQ(mesh.faces[1].corners.size(), 4u);
    EXPECT_FALSE(mesh.faces[1].translucent);
    // A triangle's fourth pair and grey level are never looked at.
    Mdl other = m;
    other.faces[0].uv[3] = {0, 0};
    other.faces[0].grey[3] = 99;
    EXPECT_EQ(parse(morvek_test::mdl(other)).value(), mesh);
    EXPECT_EQ(mesh.parents, (std::vector<int16_t>{-1}));
    EXPECT_EQ(mesh.positions[1], (Short3{1, 0, 0}));
}

TEST(Morvek2Mdl, TablesMayEndAtTheInputsEnd) {
    Mdl m = jointed({-1, 0});
    m.joints.push_back({.parent = 0});  // owns no vertices
    // Serialized here just to learn the length, which the later offset changes leave as it is.
    Bytes bytes = morvek_test::mdl(m);
    const uint32_t end = uint32_t(bytes.size());
    m.face_offset = end;
    m.joints[2].vertex_offset = end;
    EXPECT_TRUE(parse(morvek_test::mdl(m)).ok());
    // A table of zero entries is still bounds-checked: it may start at the length itself but not
    // one byte past it, hence the +0 in the message.
    m.face_offset = end + 1;
    EXPECT_EQ(error_of(m), "Missing asset bytes " + std::to_string(end + 1) + "+0, length " + std::to_string(end));
    m.face_offset = end;
    m.joints[2].vertex_offset = end + 1;
    EXPECT_EQ(error_of(m), "Missing asset bytes " + std::to_string(end + 1) + "+0, length " + std::to_string(end));
    // Zero faces: empty part geometries and an empty scenery face list.
    m.joints[2].vertex_offset = end;
    const auto rigged = rig(morvek_test::mdl(m)).value();
    ASSERT_EQ(rigged.size(), 3u);
    for (const auto& part : rigged) EXPECT_EQ(part.geometry, std::vector<shared::Geometry>(1));
    EXPECT_TRUE(scenery(morvek_test::mdl(jointed({-1}))).value().faces.empty());
}

TEST(Morvek2Mdl, EveryPrefixGivesOnlyTheReadersMessages) {
    Mdl m = jointed({-1, 0});
    m.faces = {MdlFace::triangle(0, 1, 3), MdlFace::quad(3, 4, 5, 2)};
    const Bytes bytes = morvek_test::mdl(m);
    ASSERT_TRUE(parse(bytes).ok());
    // Cutting even the last byte has to fail, so the file may not end in bytes that parse ignores.
    // A format message here would mean a truncated file was reported as a malformed one.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const auto mesh = parse(ByteSpan(bytes.data(), n));
        ASSERT_FALSE(mesh.ok()) << n;
        EXPECT_TRUE(morvek_test::bounded_read_message(mesh.error())) << n << ": " << mesh.error();
    }
}

TEST(Morvek2Mdl, JointHierarchies) {
    // Two joints naming each other pass parse and fail in parts.
    Mdl cycle = jointed({1, 0});
    EXPECT_EQ(rig(morvek_test::mdl(cycle)).error(), "Cyclic Morvek 2 joint hierarchy");
    Mdl rooted = jointed({-1, 0});
    // The list names the joint that starts each part. It holds joint 1 alone, which leaves joint
    // 0, a root with no parent, without a part.
    EXPECT_EQ(parts(parse(morvek_test::mdl(rooted)).value(), std::vector<uint16_t>{1}).error(),
              "Unmapped Morvek 2 root joint");

    // rig: part k hangs from joint k's parent with joint k's offset.
    const auto chain = rig(morvek_test::mdl(jointed({-1, 0, 1, 1}))).value();
    ASSERT_EQ(chain.size(), 4u);
    for (int16_t k = 0; k < 4; ++k) {
        EXPECT_EQ(chain[k].number, k);
        EXPECT_EQ(chain[k].offset, (Short3{int16_t(10 * k), 0, 0}));
    }
    EXPECT_EQ(chain[0].parent, -1);
    EXPECT_EQ(chain[1].parent, 0);
    EXPECT_EQ(chain[2].parent, 1);
    EXPECT_EQ(chain[3].parent, 1);

    // The same hierarchy with each parent after its child, resolved in later
    // passes: root R, middle M, leaf L with one face each.
    const auto build = [](bool reversed) {
        // Joint numbers change with the order, but identities, offsets and faces follow the role
        // k, so the leaf owns identities 6-8 as joint 2 or as joint 0.
        const int16_t r = reversed ? 2 : 0, mid = 1, leaf = reversed ? 0 : 2;
        Mdl model;
        model.joints.resize(3);
        const std::array<int16_t, 3> role = {r, mid, leaf};
        const std::array<int16_t, 3> parent_role = {-1, r, mid};
        for (size_t k = 0; k < 3; ++k) {
            MdlJoint& joint = model.joints[size_t(role[k])];
            joint.parent = parent_role[k];
            // Offsets add up along the chain: the middle joint lands at (100 + 200, 0 + 1, 7 + 7)
            // = (300, 1, 14) and the leaf at (600, 3, 21).
            joint.offset = {int16_t(100 * (k + 1)), int16_t(k), 7};
            for (uint16_t v = 0; v < 3; ++v) joint.vertices.push_back({{int16_t(v), int16_t(k), 1}, uint16_t(3 * k + v)});
            model.faces.push_back(MdlFace::triangle(uint16_t(3 * k), uint16_t(3 * k + 1), uint16_t(3 * k + 2)));
        }
        // A face across the leaf and the middle joint: two votes for the leaf.
        model.faces.push_back(MdlFace::triangle(6, 7, 3));
        // Listing the roots by role makes part 0 the root joint in both runs, so the two results
        // can be compared whole.
        const std::vector<uint16_t> roots = {uint16_t(r), uint16_t(mid), uint16_t(leaf)};
        return parts(parse(morvek_test::mdl(model)).value(), roots);
    };
    const auto in_order = build(false).value();
    EXPECT_EQ(build(true).value(), in_order);
    // The middle joint's vertex 3 relative to the leaf: (0, 1, 1) + (300, 1, 14) − (600, 3, 21).
    ASSERT_EQ(in_order[2].geometry[0].vertices.size(), 4u);
    EXPECT_EQ(in_order[2].geometry[0].vertices[3], (Short3{-300, -1, -6}));
    // Tags are part numbers, not joint numbers: in the reversed run the leaf is joint 0, yet its
    // result is equal and so carries tag 2.
    EXPECT_EQ(in_order[2].geometry[0].vertex_tags, (std::vector<uint8_t>{2, 2, 2, 1}));
}

TEST(Morvek2Mdl, FacesGoToThePartWithMostCorners) {
    // Eight joints, each its own part; joint j owns identities 3j … 3j + 2.
    const auto face_part = [](std::vector<uint16_t> joints_of_corners) {
        Mdl m = jointed({-1, 0, 0, 0, 0, 0, 0, 0});
        std::vector<uint16_t> ids;
        // Successive corners take different vertices of a joint, and c % 3 brings the fourth
        // corner back to the first one. {2, 2, 5, 5} becomes identities 6, 7, 17 and 15.
        for (size_t c = 0; c < joints_of_corners.size(); ++c) ids.push_back(uint16_t(3 * joints_of_corners[c] + c % 3));
        m.faces = {ids.size() == 4 ? MdlFace::quad(ids[0], ids[1], ids[2], ids[3]) : MdlFace::triangle(ids[0], ids[1], ids[2])};
        const auto rigged = rig(morvek_test::mdl(m)).value();
        for (size_t p = 0; p < rigged.size(); ++p)
            if (!rigged[p].geometry[0].faces.empty()) return int(p);
        return -1;
    };
    EXPECT_EQ(face_part({2, 5, 5}), 5);
    // One corner each gives no majority, and part 7 wins. Here and in the two-against-two case
    // below, the winner has the higher number and the later corner.
    EXPECT_EQ(face_part({2, 5, 7}), 7);
    EXPECT_EQ(face_part({5, 2, 2}), 2);
    EXPECT_EQ(face_part({2, 2, 5, 5}), 5);
    EXPECT_EQ(face_part({7, 1, 1, 3}), 1);
}

TEST(Morvek2Mdl, SharedVerticesAreCopiedIntoEachPart) {
    // Joint 0 at (5, 0, 0) owns 0-2, joint 1 at (5 + 40, 0, 0) owns 3-5.
    Mdl m = jointed({-1, 0});
    m.joints[0].offset = {5, 0, 0};
    m.joints[1].offset = {40, 0, 0};
    // Each face has two corners in one joint and one in the other, so it goes to the majority's
    // part and brings a copy of the foreign vertex. Identities 2 and 5 are in no face and reach
    // neither vertex list.
    m.faces = {MdlFace::triangle(0, 1, 3), MdlFace::triangle(3, 4, 1)};
    const auto rigged = rig(morvek_test::mdl(m)).value();
    const shared::Geometry& first = rigged[0].geometry[0];
    const shared::Geometry& second = rigged[1].geometry[0];
    // Vertex 3 is (0, 1, 0) in joint 1: (40, 1, 0) from joint 0.
    EXPECT_EQ(first.vertices, (std::vector<Short3>{{0, 0, 0}, {1, 0, 0}, {40, 1, 0}}));
    EXPECT_EQ(first.vertex_tags, (std::vector<uint8_t>{0, 0, 1}));
    // Vertex 1 is (1, 0, 0) in joint 0: (−39, 0, 0) from joint 1.
    EXPECT_EQ(second.vertices, (std::vector<Short3>{{0, 1, 0}, {1, 1, 0}, {-39, 0, 0}}));
    EXPECT_EQ(second.vertex_tags, (std::vector<uint8_t>{1, 1, 0}));
    // Corners index the part's own vertex list, where identity 1 stands third.
    EXPECT_EQ(second.faces[0].corners[2].vertex, 2);
    EXPECT_TRUE(first.validate().ok());
    EXPECT_TRUE(second.validate().ok());
    EXPECT_TRUE(second.normals.empty());

    // A copy that leaves the 16-bit range.
    Mdl far = jointed({-1, 0});
    far.joints[1].offset = {30000, 0, 0};
    // Identity 3 is copied into part 0 at 30,000 + 2,768 = 32,768, one above the largest int16_t.
    // With 2,767 it lands on 32,767 and passes.
    far.joints[1].vertices[0].position = {2768, 0, 0};
    far.faces = {MdlFace::triangle(0, 1, 3)};
    EXPECT_EQ(rig(morvek_test::mdl(far)).error(), "Morvek 2 character vertex overflow");
    far.joints[1].vertices[0].position = {2767, 0, 0};
    EXPECT_EQ(rig(morvek_test::mdl(far)).value()[0].geometry[0].vertices[2], (Short3{32767, 0, 0}));
}

TEST(Morvek2Mdl, CharacterHasFifteenParts) {
    // Ten joints in a chain; joint 0 owns the only face.
    Mdl m = jointed({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    m.faces = {MdlFace::triangle(0, 1, 2)};
    const auto body = character(morvek_test::mdl(m)).value();
    ASSERT_EQ(body.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(body[i].number, int16_t(i));
        ASSERT_EQ(body[i].geometry.size(), 1u);
        EXPECT_TRUE(body[i].geometry[0].validate().ok());
        // kCharacterRoots[i] is the joint that starts body part i. A root of 10 or more does not
        // exist in this model, so its part stays empty and hangs from part 0, which keeps the
        // count at fifteen and the index equal to the number.
        if (kCharacterRoots[i] >= 10) {
            EXPECT_EQ(body[i].parent, 0);
            EXPECT_EQ(body[i].offset, (Short3{}));
            EXPECT_EQ(body[i].geometry[0], shared::Geometry{});
        } else {
            EXPECT_EQ(body[i].offset, (Short3{int16_t(10 * kCharacterRoots[i]), 0, 0}));
        }
    }
    // Body part 5 starts at joint 9, whose parent joint 8 is body part 9's root.
    EXPECT_EQ(body[5].parent, 9);
    EXPECT_EQ(body[13].parent, 4);  // joint 5 hangs from joint 4, body part 4
    EXPECT_EQ(body[0].geometry[0].faces.size(), 1u);
}

TEST(Morvek2Mdl, SceneryAndBackground) {
    Mdl m = scenery_model({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}}, {100, -50, 7});
    m.faces = {MdlFace::triangle(0, 1, 2, 0x0040), MdlFace::quad(0, 1, 3, 2, 0x0040), MdlFace::triangle(1, 3, 2)};
    const Bytes bytes = morvek_test::mdl(m);
    EXPECT_TRUE(parse(bytes).value().faces[0].translucent);
    // The root's offset is added into the vertices themselves, so (10, 10, 0) becomes (110, -40,
    // 7).
    const shared::Geometry plain = scenery(bytes).value();
    EXPECT_EQ(plain.vertices, (std::vector<Short3>{{100, -50, 7}, {110, -50, 7}, {100, -40, 7}, {110, -40, 7}}));
    EXPECT_TRUE(plain.vertex_tags.empty());
    EXPECT_TRUE(plain.normals.empty());
    EXPECT_EQ(plain.faces[1].corners[3].vertex, 2);
    for (const auto& face : plain.faces) EXPECT_FALSE(face.translucent);
    const shared::Geometry dome = background(bytes).value();
    // Scenery cleared the mark that parse set on face 0, and background keeps it. The quad with
    // the same texture word comes out opaque.
    EXPECT_TRUE(dome.faces[0].translucent);
    EXPECT_FALSE(dome.faces[1].translucent);
    EXPECT_FALSE(dome.faces[2].translucent);
    EXPECT_TRUE(plain.validate().ok());
    EXPECT_TRUE(dome.validate().ok());

    EXPECT_EQ(scenery(morvek_test::mdl(jointed({-1, 0}))).error(), "Morvek 2 scenery must have one root part");
    // 30,000 + 2,768 passes the upper limit by one, and -32,768 - 1 below passes the lower.
    // Neither model has faces, so the check also covers vertices that no face uses.
    Mdl high = scenery_model({{0, 30000, 0}, {0, 0, 0}, {1, 1, 1}}, {0, 2768, 0});
    EXPECT_EQ(scenery(morvek_test::mdl(high)).error(), "Morvek 2 scenery vertex overflow");
    Mdl low = scenery_model({{-32768, 0, 0}}, {-1, 0, 0});
    EXPECT_EQ(background(morvek_test::mdl(low)).error(), "Morvek 2 scenery vertex overflow");
}

TEST(Morvek2Mdl, StumpKeepsTheFirstThreeGroundFaces) {
    // 0-2 on the ground (y 0), 3 raised, 4 at −2,000, 5-7 above the ground.
    Mdl m = scenery_model({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, -500, 0}, {0, -2000, 0}, {5, -5, 5}, {6, -6, 6},
                           {7, -7, 7}},
                          {0, 3, 0});
    MdlFace touching = MdlFace::quad(3, 4, 0, 5);
    touching.uv = {{{0, 250}, {0, 10}, {0, 20}, {0, 30}}};
    MdlFace fourth_only = MdlFace::quad(5, 6, 7, 0);  // y 0 only at the fourth corner
    // A face is grounded when one of its first three corners has y 0 before the joint's offset of
    // 3 is added. The first triangle has no such corner and fourth_only has it too late. The last
    // triangle qualifies but is the fourth match, which leaves touching, (0, 1, 2) and (1, 5, 6).
    m.faces = {MdlFace::triangle(5, 6, 7), touching, fourth_only, MdlFace::triangle(0, 1, 2), MdlFace::triangle(1, 5, 6),
               MdlFace::triangle(2, 6, 7)};
    const shared::Geometry stumped = stump(morvek_test::mdl(m)).value();
    ASSERT_EQ(stumped.faces.size(), 3u);
    // v + 17 wrapping on the corners off the ground.
    EXPECT_EQ(stumped.faces[0].corners[0].uv, (std::array<uint8_t, 2>{0, 11}));
    EXPECT_EQ(stumped.faces[0].corners[1].uv, (std::array<uint8_t, 2>{0, 27}));
    // This corner is vertex 0, on the ground, so its 20 stays, while corner 0 went from 250 to 267
    // - 256 = 11.
    EXPECT_EQ(stumped.faces[0].corners[2].uv, (std::array<uint8_t, 2>{0, 20}));
    EXPECT_EQ(stumped.faces[0].corners[3].uv, (std::array<uint8_t, 2>{0, 47}));
    EXPECT_EQ(stumped.faces[1].corners[0].uv, (std::array<uint8_t, 2>{0, 0}));
    EXPECT_EQ(stumped.faces[2].corners[0].vertex, 1);
    // y −2,000 becomes −1,000 before the joint's offset is added.
    EXPECT_EQ(stumped.vertices[4], (Short3{0, -997, 0}));
    // -500 gains just the offset. Halving, which would also turn -2,000 into -1,000, would give
    // -247 here.
    EXPECT_EQ(stumped.vertices[3], (Short3{0, -497, 0}));
    EXPECT_TRUE(stumped.validate().ok());

    // With no corner at y 0 the face list is empty, and that is a result, not an error.
    Mdl floating = scenery_model({{0, -1, 0}, {1, -1, 0}, {2, -1, 0}});
    floating.faces = {MdlFace::triangle(0, 1, 2)};
    EXPECT_TRUE(stump(morvek_test::mdl(floating)).value().faces.empty());
}

}  // namespace
}  // namespace morvek_assets::morvek2::model
