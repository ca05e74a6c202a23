/*
 * Checks a Pose from its building out of model parts to its use in a scene. Pose::create turns
 * part numbers into parent indexes and refuses missing parents and cycles, and matrices composes
 * each part onto its parent, starting from a given root. bind adds a scene model for each part,
 * and publish later copies rotations and translations into those models, so bind comes first and
 * its returned list is what publish takes. Both routes to a part's placement, matrices and the
 * bound scene, must agree. Decoding a stored pose checks the hierarchy again.
 */
#include "core/motion/pose.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/printers.h"

namespace morvek_core::motion {
namespace {

using morvek_assets::model::Part;
using morvek_test::part;
using morvek_test::part_chain;
namespace codec = morvek_assets::codec;

const math::Math& m() { return morvek_test::synthetic_math(); }

// With the identity rotation, composing two of these just adds their translations, which keeps
// expected values easy to work out by hand.
Matrix at(int32_t x, int32_t y, int32_t z) { return Matrix{math::kIdentityRotation, {x, y, z}}; }

TEST(Pose, LinksParentsByPartNumber) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        std::vector<std::optional<size_t>> parents;
    };
    const std::optional<size_t> none;
    // A part is given as number, parent number, offset, while the expected parents are positions
    // in the list. In the children first case the part numbered 2 names parent 1, found at
    // position 1, which names parent 0, found at position 2. A negative parent, -7 as well as -1,
    // marks a root.
    const Case cases[] = {
        {"numbers, not positions", {part(10, -1, {}), part(20, 10, {}), part(30, 20, {})}, {none, 0, 1}},
        {"duplicate numbers link to the first",
         {part(5, -1, {}), part(5, -1, {}), part(7, 5, {}), part(8, 5, {})},
         {none, none, 0, 0}},
        {"children first", {part(2, 1, {}), part(1, 0, {}), part(0, -7, {})}, {1, 2, none}},
        {"two roots", {part(0, -1, {}), part(1, -1, {}), part(2, 1, {})}, {none, none, 1}},
    };
    for (const auto& c : cases) {
        auto pose = Pose::create(c.parts);
        ASSERT_TRUE(pose.ok()) << c.name << ": " << pose.error();
        EXPECT_EQ(pose->parents, c.parents) << c.name;
    }
}

TEST(Pose, RefusesBrokenHierarchies) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        const char* message;
    };
    // In the third case part 0 leads into the loop between parts 1 and 2 without belonging to it,
    // so a walk that only watched for its own starting part would never end.
    const Case cases[] = {
        {"own parent", {part(0, -1, {}), part(1, 1, {})}, "Cyclic model hierarchy"},
        {"two-part loop", {part(0, 1, {}), part(1, 0, {})}, "Cyclic model hierarchy"},
        {"loop above the start", {part(0, 1, {}), part(1, 2, {}), part(2, 1, {})}, "Cyclic model hierarchy"},
        {"unknown parent", {part(0, -1, {}), part(1, 9, {})}, "Missing model parent"},
        // The missing parent decides even though part 0 loops.
        {"missing beats a cycle", {part(0, 0, {}), part(1, -1, {}), part(2, 3, {})}, "Missing model parent"},
    };
    for (const auto& c : cases) {
        auto pose = Pose::create(c.parts);
        ASSERT_FALSE(pose.ok()) << c.name;
        EXPECT_EQ(pose.error(), c.message) << c.name;
    }
}

TEST(Pose, RestValues) {
    // Offsets at both ends of the 16-bit range must arrive unchanged in the wider translations.
    // root_height is the y of the first part's offset.
    const std::vector<Part> parts = {part(0, -1, {3, -500, 4}), part(1, 0, {-32768, 32767, 0})};
    const Pose pose = Pose::create(parts).value();
    EXPECT_EQ(pose.translations, (std::vector<Vector3<int32_t>>{{3, -500, 4}, {-32768, 32767, 0}}));
    EXPECT_EQ(pose.rotations, (std::vector<Vector3<int16_t>>(2)));
    EXPECT_EQ(pose.root_height, -500);

    // A model without parts is valid: root_height is 0, as there is no first part to take it from,
    // and matrices gives an empty list.
    const Pose empty = Pose::create({}).value();
    EXPECT_TRUE(empty.translations.empty() && empty.rotations.empty() && empty.parents.empty());
    EXPECT_EQ(empty.root_height, 0);
    EXPECT_TRUE(empty.matrices(m(), Matrix::identity()).empty());
}

TEST(Pose, NewPoseMatricesAreTheRestPose) {
    // A chain of offsets plus a second root: each part sits at the sum of
    // its chain's offsets from the root matrix.
    const std::vector<Part> parts = {part(0, -1, {10, -100, 0}), part(1, 0, {0, -50, 5}), part(2, 1, {1, 2, 3}),
                                     part(3, -1, {7, 7, 7})};
    const Pose pose = Pose::create(parts).value();
    const auto got = pose.matrices(m(), at(1000, 0, -1000));
    ASSERT_EQ(got.size(), 4u);
    // Part 2 adds up its chain: x 1000 + 10 + 0 + 1 = 1011, y 0 - 100 - 50 + 2 = -148, z -1000 + 0
    // + 5 + 3 = -992. Part 3 is a root of its own and adds only 7, 7, 7 to the root matrix.
    EXPECT_EQ(got[0], at(1010, -100, -1000));
    EXPECT_EQ(got[1], at(1010, -150, -995));
    EXPECT_EQ(got[2], at(1011, -148, -992));
    EXPECT_EQ(got[3], at(1007, 7, -993));
}

// A pose with some turns, so composition order shows.
Pose turned(std::vector<Part> parts) {
    Pose pose = Pose::create(parts).value();
    // Part 0 turns by (0, 1024, 0), part 1 by (100, 724, -50), and so on. Turns about different
    // axes do not commute, so swapping the operands of a composition changes the result.
    for (size_t j = 0; j < pose.rotations.size(); ++j)
        pose.rotations[j] = {int16_t(100 * j), int16_t(1024 - 300 * int(j)), int16_t(-50 * int(j))};
    return pose;
}

TEST(Pose, MatricesOfChildrenFirstModels) {
    // The same four-part chain listed root first and leaf first.
    const std::vector<Part> forward = {part(0, -1, {0, -300, 0}), part(1, 0, {100, 0, 0}), part(2, 1, {0, 200, 0}),
                                       part(3, 2, {0, 0, 400})};
    // Position j here is position 3 - j in forward. Part numbers travel with the parts, so the
    // chain is the same, but each child now stands before its parent and matrices cannot rely on
    // list order.
    const std::vector<Part> backward = {forward[3], forward[2], forward[1], forward[0]};
    Pose a = turned(forward);
    Pose b = Pose::create(backward).value();
    for (size_t j = 0; j < 4; ++j) b.rotations[j] = a.rotations[3 - j];

    const Matrix root{m().rotate_yxz({0, 512, 0}), {5000, -20, 300}};
    const auto ma = a.matrices(m(), root);
    const auto mb = b.matrices(m(), root);
    ASSERT_EQ(mb.size(), 4u);
    for (size_t j = 0; j < 4; ++j) EXPECT_EQ(mb[j], ma[3 - j]) << j;
    // Down the chain each step composes on the parent's side.
    Matrix want = root;
    for (size_t j = 0; j < 4; ++j) {
        want = Matrix::compose(want, Matrix{m().rotate_yxz(a.rotations[j]), a.translations[j]});
        EXPECT_EQ(ma[j], want) << j;
    }
}

TEST(Pose, BindMatchesMatrices) {
    const std::vector<Part> parts = {part(4, -1, {0, -300, 0}), part(9, 4, {100, 0, 0}), part(6, 9, {0, 200, 0}),
                                     part(1, 4, {0, 0, 400}), part(2, -1, {50, 50, 50})};
    const Pose pose = turned(parts);
    scene::Scene scene;
    const Matrix root{m().rotate_yxz({300, -700, 20}), {-800, 40, 1200}};
    const size_t holder = scene.add(0, root);
    const auto models = pose.bind(scene, holder, m());
    ASSERT_EQ(models.size(), 5u);
    // bind appends the models in part order right behind the holder, so part j is model holder + 1
    // + j. The two roots, parts 0 and 4, hang from the holder itself.
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(models[j], holder + 1 + j);
    EXPECT_EQ(scene.models[models[0]].parent, holder);
    EXPECT_EQ(scene.models[models[1]].parent, models[0]);
    EXPECT_EQ(scene.models[models[2]].parent, models[1]);
    EXPECT_EQ(scene.models[models[3]].parent, models[0]);
    EXPECT_EQ(scene.models[models[4]].parent, holder);

    const auto want = pose.matrices(m(), root);
    for (size_t j = 0; j < 5; ++j) EXPECT_EQ(scene.world(models[j]).value(), want[j]) << j;
}

struct Published {
    scene::Scene scene;
    Pose pose;
    std::vector<size_t> models;

    explicit Published(size_t parts) : pose(Pose::create(part_chain(parts, {0, -10, 0})).value()) {
        models = pose.bind(scene, 0, m());
        // Asking for each world matrix leaves a nonzero tick on the models. The pose then gets
        // translations the scene does not have yet, (1, 0, 0) for part 0 and (2, 0, 0) for part 1,
        // so a tick of 0 marks a model that publish has written since.
        for (size_t n = 0; n < scene.models.size(); ++n) EXPECT_TRUE(scene.world(n).ok());
        for (size_t j = 0; j < parts; ++j) pose.translations[j] = {int32_t(j) + 1, 0, 0};
    }
    // The parts whose model took the new translation and lost its stamp.
    std::vector<size_t> written() const {
        std::vector<size_t> out;
        // Goes over all bound models and not just those handed to publish, so a write outside the
        // list, mask or count shows up too.
        for (size_t j = 0; j < models.size(); ++j) {
            const auto& model = scene.models[models[j]];
            if (model.tick == 0) {
                EXPECT_EQ(model.local.translation, pose.translations[j]) << j;
                out.push_back(j);
            }
        }
        return out;
    }
};

TEST(Pose, PublishFollowsMaskAndCount) {
    struct Case {
        const char* name;
        size_t parts;
        uint32_t mask;
        size_t count;
        size_t listed;  // models handed over
        std::vector<size_t> written;
    };
    // A part is written if its mask bit is set and its index lies below both the count and the
    // length of the model list. A count of 5 with three models writes parts 0 to 2 and is no
    // error; part 32 shares bit 0 with part 0.
    const Case cases[] = {
        {"all", 3, 0xFFFFFFFFu, 3, 3, {0, 1, 2}},
        {"mask 0", 3, 0, 3, 3, {}},
        {"count 0", 3, 0xFFFFFFFFu, 0, 3, {}},
        {"count below the parts", 3, 0xFFFFFFFFu, 2, 3, {0, 1}},
        {"list shorter than the count", 5, 0xFFFFFFFFu, 5, 3, {0, 1, 2}},
        {"bit j mod 32", 33, 1, 33, 33, {0, 32}},
        {"odd bits", 4, 0xAu, 4, 4, {1, 3}},
    };
    for (const auto& c : cases) {
        Published p(c.parts);
        const std::span<const size_t> list(p.models.data(), c.listed);
        ASSERT_TRUE(p.pose.publish(p.scene, list, m(), c.mask, c.count).ok()) << c.name;
        EXPECT_EQ(p.written(), c.written) << c.name;
    }

    // The rotation goes in as well, and parent links stay.
    Published p(2);
    // Set after binding, so the scene can receive this turn only through publish.
    p.pose.rotations[1] = {0, 1024, 0};
    ASSERT_TRUE(p.pose.publish(p.scene, p.models, m(), 0xFFFFFFFFu, 2).ok());
    EXPECT_EQ(p.scene.models[p.models[1]].local.rotation, m().rotate_yxz({0, 1024, 0}));
    EXPECT_EQ(p.scene.models[p.models[1]].parent, p.models[0]);
}

TEST(Pose, PublishRefusesModelsOutsideTheSceneOrPose) {
    Published p(3);
    const scene::Scene before = p.scene;
    std::vector<size_t> stored = p.models;
    // One past the last model. Parts 0 and 1 have good indexes, yet the scene must stay as it was,
    // so the indexes have to be checked before the first write.
    stored[2] = p.scene.models.size();
    auto outside = p.pose.publish(p.scene, stored, m(), 0xFFFFFFFFu, 3);
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(outside.error(), "Missing coordinate");
    EXPECT_EQ(p.scene, before);
    // Masked out, the bad index is never used.
    EXPECT_TRUE(p.pose.publish(p.scene, stored, m(), 0x3u, 3).ok());

    // A stored model list longer than the pose.
    std::vector<size_t> longer = p.models;
    // Index 0 is a model of the scene, so the refusal comes from part 3, which a pose of three
    // parts does not have.
    longer.push_back(0);
    auto past = p.pose.publish(p.scene, longer, m(), 0xFFFFFFFFu, 4);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), "Model part outside the pose");
}

TEST(Pose, StoredForm) {
    const Pose pose = turned({part(0, -1, {1, -2, 3}), part(1, 0, {4, 5, 6}), part(2, 0, {7, 8, 9})});
    auto back = codec::decode<Pose>(codec::encode(pose));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, pose);

    struct Case {
        const char* name;
        Pose pose;
        const char* message;
    };
    // Each variant is a copy of the valid pose with one rule broken, so the message can be traced
    // to that rule. encode writes them without complaint; the refusal comes from decode.
    Pose outside = pose;
    outside.parents[1] = 7;
    Pose loop = pose;
    // Parts 1 and 2 name each other while part 0 remains a proper root, so finding one root is not
    // enough to accept the pose.
    loop.parents[1] = 2;
    loop.parents[2] = 1;
    Pose self = pose;
    self.parents[0] = 0;
    Pose short_rotations = pose;
    short_rotations.rotations.pop_back();
    Pose short_parents = pose;
    short_parents.parents.pop_back();
    const Case cases[] = {
        {"parent outside", outside, "Pose parent outside its parts"},
        {"two-part loop", loop, "Cyclic model hierarchy"},
        {"own parent", self, "Cyclic model hierarchy"},
        {"fewer rotations", short_rotations, "Pose lists differ in length"},
        {"fewer parents", short_parents, "Pose lists differ in length"},
    };
    for (const auto& c : cases) {
        auto refused = codec::decode<Pose>(codec::encode(c.pose));
        ASSERT_FALSE(refused.ok()) << c.name;
        EXPECT_EQ(refused.error(), c.message) << c.name;
    }
}

}  // namespace
}  // namespace morvek_core::motion
