/*
 * Steps a small prepared story through its host interface and checks what each update leaves
 * behind: face frames copied into model images, revision counts, recorded contacts, interpolation
 * snapshots and actor matrices. Each test takes a new Story from story_host(), so edits to its
 * resources or playback stay within that test or case. step() moves the playback on by one frame,
 * and the other records follow from the result. Several tests stop one frame before an event,
 * change the data it needs and then take the deciding step themselves.
 */
#include "pc/morvek2/native/story.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::story {
namespace {

namespace codec = morvek_assets::codec;
namespace effects = morvek_core::morvek2::effects;
using morvek_test::host_texel;
using morvek_test::kHostFaced;
using morvek_test::kHostFrameAt;
using morvek_test::kHostPlain;

// Texels per image row: texel (x, y) lies at y * 1024 + x, so (3, 2) is element 2051.
constexpr size_t kRow = 1024;

// Steps until the playback shows `frame`.
void step_to(Story& s, int16_t frame) {
    while (s.playback.frame < frame) ASSERT_TRUE(s.step(true).ok()) << s.playback.frame;
}

// Hands out a reference to the live image, so a test that needs the earlier content has to copy it
// before stepping.
const std::vector<uint16_t>& image(const Story& s, int16_t model) { return s.resources.models.at(model).vram.pixels; }

uint16_t texel_at(const Story& s, size_t x, size_t y) { return image(s, kHostFaced)[y * kRow + x]; }

TEST(Morvek2StoryHost, ATextureEventCopiesItsFrameAndCountsOnce) {
    Story s = morvek_test::story_host();
    step_to(s, morvek_test::kHostSecondFrame - 1);
    EXPECT_EQ(s.revisions[kHostFaced], 1u);  // frame 0's event
    // Only the difference across the event's step is checked, so the image's starting number does
    // not matter.
    const uint64_t image_revision = s.resources.models.at(kHostFaced).vram.revision;
    ASSERT_TRUE(s.step(true).ok());
    const size_t x = kHostFrameAt[0], y = kHostFrameAt[1];
    for (size_t row = 0; row < 2; ++row)
        for (size_t column = 0; column < 2; ++column)
            EXPECT_EQ(texel_at(s, x + column, y + row), host_texel(1, column, row)) << column << "," << row;
    // The border stays as it was.
    for (const auto& [bx, by] : {std::pair{x - 1, y}, std::pair{x + 2, y}, std::pair{x, y - 1}, std::pair{x + 1, y + 2}})
        EXPECT_EQ(texel_at(s, bx, by), 0u) << bx << "," << by;
    EXPECT_EQ(s.revisions[kHostFaced], 2u);
    EXPECT_EQ(s.resources.models.at(kHostFaced).vram.revision, image_revision + 1);
    // count() is used because operator[] would add a zero entry for the model that had no event.
    EXPECT_EQ(s.revisions.count(kHostPlain), 0u);

    // Two events in one update: both count, the last one shows.
    step_to(s, morvek_test::kHostTwoEvents);
    EXPECT_EQ(s.revisions[kHostFaced], 4u);
    EXPECT_EQ(texel_at(s, x + 1, y + 1), host_texel(1, 1, 1));
}

TEST(Morvek2StoryHost, AnEmptyFrameCopiesNothingButCounts) {
    Story s = morvek_test::story_host();
    step_to(s, morvek_test::kHostSecondFrame - 1);
    auto& frame = s.resources.faces.at(kHostFaced)[1];
    // Height and texel list are emptied together: a rectangle of no rows needs 0 texels, and a
    // list shorter than its rectangle would be refused.
    frame.height = 0;
    frame.pixels.clear();
    const auto before = image(s, kHostFaced);
    ASSERT_TRUE(s.step(true).ok());
    EXPECT_EQ(image(s, kHostFaced), before);
    EXPECT_EQ(s.revisions[kHostFaced], 2u);
}

// Each case spoils one thing the second event relies on. The step must then report the error and
// leave images and counts as they were, yet the playback has already moved to the new frame, so a
// caller cannot take a failed step for one that did nothing.
TEST(Morvek2StoryHost, AnEventThatDoesNotFitIsRefusedWithTheImagesIntact) {
    struct Case {
        std::string name;
        void (*change)(morvek_assets::morvek2::story::resources::Resources&);
    };
    using Resources = morvek_assets::morvek2::story::resources::Resources;
    // The frame is 2 x 2 texels. At x = 1023 its second column would be 1024, one past the last;
    // at y = 511 its second row would be 512; and 3 texels are one short of the 4 the rectangle
    // needs. With the list cut to one entry, the event's index 1 no longer exists.
    const std::vector<Case> cases = {
        {"no animation list", [](Resources& r) { r.faces.erase(kHostFaced); }},
        {"a frame beyond the list", [](Resources& r) { r.faces.at(kHostFaced).resize(1); }},
        {"the model not loaded", [](Resources& r) { r.models.erase(kHostFaced); }},
        {"past the right edge", [](Resources& r) { r.faces.at(kHostFaced)[1].x = 1023; }},
        {"past the bottom", [](Resources& r) { r.faces.at(kHostFaced)[1].y = 511; }},
        {"fewer texels than the rectangle", [](Resources& r) { r.faces.at(kHostFaced)[1].pixels.resize(3); }},
    };
    for (const Case& c : cases) {
        Story s = morvek_test::story_host();
        step_to(s, morvek_test::kHostSecondFrame - 1);
        c.change(s.resources);
        // Copied after the change, because one case removes the model itself; the comparison is
        // about what the step does.
        const auto images = s.resources.models;
        const auto revisions = s.revisions;
        const auto stepped = s.step(true);
        ASSERT_FALSE(stepped.ok()) << c.name;
        EXPECT_EQ(stepped.error(), "Invalid Morvek 2 story texture animation") << c.name;
        EXPECT_EQ(s.resources.models, images) << c.name;
        EXPECT_EQ(s.revisions, revisions) << c.name;
        EXPECT_EQ(s.playback.frame, morvek_test::kHostSecondFrame) << c.name;  // the cutscene went on
    }
}

TEST(Morvek2StoryHost, ContactsOfTheUpdateAndOnlyTheDecalsWithoutEffects) {
    Story s = morvek_test::story_host();
    ASSERT_TRUE(s.step(true).ok());
    ASSERT_EQ(s.contacts.contacts.size(), 1u);
    EXPECT_EQ(s.contacts.contacts.back().first, s.playback.effects.tick);
    EXPECT_EQ(s.contacts.contacts.back().second, s.playback.effects.frame.contacts);
    // Without effects the playback keeps its last frame: of it only the
    // decals are recorded.
    effects::surface::Quad decal;
    decal.mark = effects::surface::Mark::Splat;
    decal.corners = {{{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}}};
    decal.blend = effects::surface::Blend::Mode1;
    // A contact left over in the kept frame. The step without effects must not record it, but
    // still adds an entry for its tick, with an empty list.
    s.playback.effects.frame.contacts = {effects::contact::Ripple{{1, 2, 3}, 4}};
    s.playback.effects.frame.quads = {decal};
    ASSERT_TRUE(s.step(false).ok());
    ASSERT_EQ(s.contacts.contacts.size(), 2u);
    EXPECT_EQ(s.contacts.contacts.back().first, s.playback.effects.tick);
    EXPECT_TRUE(s.contacts.contacts.back().second.empty());
    EXPECT_EQ(s.contacts.blood.marks.size(), 1u);
}

// Switching on takes a seed snapshot as current, with no previous; the next step moves it to
// previous and takes a new current. With the seed at tick t, one step leaves t and t + 1.
TEST(Morvek2StoryHost, InterpolationOnKeepsItsHistoryAndOffDropsIt) {
    Story s = morvek_test::story_host();
    ASSERT_TRUE(s.step(true).ok());
    ASSERT_TRUE(s.interpolate(true).ok());
    ASSERT_TRUE(s.interpolation);
    EXPECT_FALSE(s.interpolation->previous);
    ASSERT_TRUE(s.interpolation->current);
    EXPECT_EQ(s.interpolation->current->tick, s.playback.effects.tick);
    EXPECT_FALSE(s.interpolation->current->parts.empty());
    ASSERT_TRUE(s.step(true).ok());
    const auto kept = *s.interpolation;
    ASSERT_TRUE(kept.previous);  // the seed became the previous snapshot
    ASSERT_TRUE(s.interpolate(true).ok());
    // Asking for interpolation that is already on must not seed again, or the previous snapshot
    // would be lost.
    EXPECT_EQ(*s.interpolation, kept);

    ASSERT_TRUE(s.interpolate(false).ok());
    EXPECT_FALSE(s.interpolation);
    ASSERT_TRUE(s.step(true).ok());
    EXPECT_FALSE(s.interpolation);
    ASSERT_TRUE(s.interpolate(true).ok());
    ASSERT_TRUE(s.interpolation);
    EXPECT_FALSE(s.interpolation->previous);
    const auto seed = s.interpolation->current;
    ASSERT_TRUE(s.step(true).ok());
    EXPECT_EQ(s.interpolation->previous, seed);
    ASSERT_TRUE(s.interpolation->current);
    EXPECT_EQ(s.interpolation->current->tick, seed->tick + 1);
}

TEST(Morvek2StoryHost, AFailingSnapshotLeavesTheHistoryAbsentAndTheCutsceneStepped) {
    Story s = morvek_test::story_host();
    ASSERT_TRUE(s.interpolate(true).ok());
    // A part hanging from a part the model lacks cannot be posed.
    s.resources.models.at(kHostFaced).parts.back().parent = 99;
    const int16_t frame = s.playback.frame;
    const auto stepped = s.step(true);
    EXPECT_FALSE(stepped.ok());
    EXPECT_FALSE(s.interpolation);
    EXPECT_EQ(s.playback.frame, frame + 1);
    // Switching it on again fails the same way and stays off.
    EXPECT_FALSE(s.interpolate(true).ok());
    EXPECT_FALSE(s.interpolation);
}

// matrices() has three outcomes: matrices for a posed actor, success without a value when the
// actor's model is not loaded, and an error when the actor or its motion state is missing.
TEST(Morvek2StoryHost, MatricesOfPosedAndUnposedActors) {
    Story s = morvek_test::story_host();
    ASSERT_TRUE(s.step(true).ok());
    const auto posed = s.matrices(0);
    ASSERT_TRUE(posed.ok()) << posed.error();
    ASSERT_TRUE(posed->has_value());
    EXPECT_EQ((*posed)->size(), s.resources.models.at(kHostFaced).parts.size());
    // Rooted at the identity: the first part's matrix is the pose's own.
    const auto pose = s.playback.actors[0].pose(s.resources.models.at(kHostFaced).parts);
    ASSERT_TRUE(pose.ok());
    EXPECT_EQ(**posed, pose->matrices(s.math, morvek_core::math::Matrix::identity()));

    s.resources.models.erase(kHostFaced);
    const auto unloaded = s.matrices(0);
    ASSERT_TRUE(unloaded.ok());
    EXPECT_FALSE(unloaded->has_value());

    const auto beyond = s.matrices(1);
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error(), "Missing Morvek 2 story actor");
    s.playback.actors.clear();  // an actor without a motion state
    const auto motionless = s.matrices(0);
    ASSERT_FALSE(motionless.ok());
    EXPECT_EQ(motionless.error(), "Missing Morvek 2 story actor");
}

TEST(Morvek2StoryHost, TexturesByAscendingModel) {
    Story s = morvek_test::story_host();
    // A negative id shows that the order is by signed value; read as unsigned 16-bit, -5 would be
    // 65531 and come last.
    s.resources.models[-5] = s.resources.models.at(kHostPlain);
    std::vector<int16_t> ids;
    for (const auto& [id, vram] : s.textures()) {
        ids.push_back(id);
        EXPECT_EQ(vram, &s.resources.models.at(id).vram);
    }
    EXPECT_EQ(ids, (std::vector<int16_t>{-5, kHostPlain, kHostFaced}));
}

TEST(Morvek2StoryHost, ThreeHundredStepsRepeatExactly) {
    const auto run = [] {
        Story s = morvek_test::story_host(300);
        // Turned on so that the snapshots are part of the comparison between the two runs.
        EXPECT_TRUE(s.interpolate(true).ok());
        for (int i = 0; i < 300; ++i) {
            const auto stepped = s.step(true);
            EXPECT_TRUE(stepped.ok()) << i << ": " << stepped.error();
        }
        return s;
    };
    const Story a = run(), b = run();
    EXPECT_EQ(codec::encode(a.playback), codec::encode(b.playback));
    EXPECT_EQ(codec::encode(a.contacts), codec::encode(b.contacts));
    EXPECT_EQ(a.resources.models, b.resources.models);
    EXPECT_EQ(a.revisions, b.revisions);
    EXPECT_EQ(a.interpolation, b.interpolation);
    EXPECT_EQ(a.playback.frame, 299);  // from -1
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::story
