// The blood drawn every frame (pools, coats, marks on moving parts, drops
// and kept billboards), the attached marks' listing and retention, and the
// severed limbs' sources and bleeding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "core/game/game.h"
#include "pc/settings/blood.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/effects/retained_blood.h"
#include "pc/visuals/models/models.h"
#include "tests/support/blood_pages.h"
#include "tests/support/mission_kit.h"

namespace blood_animated_test {
namespace {

namespace blood = morvek_pc::visuals::blood;
namespace severed = blood::severed;
namespace storage = blood::storage;
namespace part = morvek_pc::visuals::interpolation::part;
namespace rm = morvek_pc::render_mesh;
using morvek_core::actor::Actor;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using morvek_pc::settings::blood::Style;
using morvek_pc::visuals::interpolation::Part;
using morvek_test::MarkBuilder;
using Point = std::array<float, 3>;

// The posed kit game, its player's part 1 as drawn by the walk.
struct Scene {
    Game game = morvek_test::posed_game();
    morvek_pc::visuals::models::Models models;
    blood::Blood blood;

    Actor& player() { return *game.roster.slots.at(game.player); }
    // The blood key and matrix of the player's body part `k`.
    std::pair<Part, Matrix> player_part(size_t k) {
        // The models entry names the node that the visit's keys carry, so the part is found by
        // node and owner together; matching the node alone would not tie it to this actor.
        const size_t node = player().models.at(k);
        std::optional<std::pair<Part, Matrix>> found;
        morvek_pc::visuals::appearance::visit_parts(game, false, nullptr, nullptr,
                                                    [&](const Part& key, rm::Geometries, const Matrix& m) {
                                                        const auto* a = std::get_if<part::Actor>(&key);
                                                        // The key is normalised before it is stored because
                                                        // marks and coatings in these tests are looked up by
                                                        // that form. If the visit gives the part more than
                                                        // once, the last matrix is the one returned.
                                                        if (a && a->node == node && a->owner == player().id)
                                                            found = {blood::body::normalised(key), m};
                                                    });
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. The next line therefore needs a fallback, an empty pair, for
        // when the part is not found.
        EXPECT_TRUE(found.has_value());
        return found.value_or(std::pair<Part, Matrix>{});
    }
    void attach(const storage::Mark& mark) { blood.marks.insert(mark, 8192); }
    // The defaults mean no view matrix and no interpolation frame: nothing is culled, and the
    // drops are drawn with the game's own camera.
    morvek_pc::render_effects::Geometry draw(const blood::FrameView& view = {},
                                             const morvek_pc::visuals::interpolation::Frame* frame = nullptr) {
        return blood.animated_geometry(game, models, frame, view, {});
    }
};

// The expected placement, worked out apart from the code under test. Rotation entries are fixed
// point with 4096 as 1.0, so an entry of 8192 doubles a coordinate; the translation is added
// unscaled, after the rotation.
Point placed(const Matrix& m, const Point& p) {
    Point out{};
    for (size_t i = 0; i < 3; ++i)
        out[i] = float(m.rotation[i][0]) / 4096.0f * p[0] + float(m.rotation[i][1]) / 4096.0f * p[1] +
                 float(m.rotation[i][2]) / 4096.0f * p[2] + float(m.translation[i]);
    return out;
}

// A view that sees x and y within ±100 around the origin, looking down -z
// from z 500.
glm::mat4 box_view() {
    // With near 1 and far 1000 from an eye at z 500, the box holds z from 499 down to -500.
    // Anything placed further along +z needs another view.
    return glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, 1.0f, 1000.0f) *
           glm::lookAt(glm::vec3(0, 0, 500), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
}

blood::Drop drop_at(const Point& p) { return {blood::DropOrigin::Wound, p, p, {0, 5, 0}, 90}; }

// ---- Geometry ---------------------------------------------------------------

TEST(BloodAnimatedGeometry, NothingIsOneEmptyBatch) {
    Scene s;
    const auto g = s.draw({box_view(), std::nullopt, 1.0f, 0.0f});
    EXPECT_TRUE(g.vertices.empty());
    // Having nothing to draw still gives one batch over the range 0 to 0. The ASSERT ends the test
    // before the next line can index an empty list.
    ASSERT_EQ(g.batches.size(), 1u);
    EXPECT_EQ(g.batches[0], (morvek_pc::render_effects::Batch{{0, 0}, 5}));
}

TEST(BloodAnimatedGeometry, AttachedPatchesFollowTheirPartAndWorldOnesStayAsTheyAre) {
    Scene s;
    const auto [key, matrix] = s.player_part(1);
    // One mark holds both sorts of patch: the first is tied to the part, the second has no part.
    // Their x values, 7 and 9, differ so that a mix-up would show.
    const storage::Mark mark = MarkBuilder(storage::kind::Model{}).patch(3, 7.0f, key).patch(3, 9.0f).build();
    s.attach(mark);
    const auto g = s.draw();
    ASSERT_EQ(g.vertices.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        const Point want = placed(matrix, mark.patches[0].vertices[i].position);
        // The attached patch goes through float matrix arithmetic, so it is compared within a
        // tolerance. The world patch is copied, so the next line can demand whole vertices,
        // normals and all, to be equal.
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(g.vertices[i].position[c], want[c], 1e-3f) << i;
        EXPECT_EQ(g.vertices[3 + i], mark.patches[1].vertices[i]);
    }
    // Both patches share a single batch of 3 + 3 = 6 vertices; the attached one does not open a
    // batch of its own.
    EXPECT_EQ(g.batches, (std::vector<morvek_pc::render_effects::Batch>{{{0, 6}, 5}}));
}

TEST(BloodAnimatedGeometry, APartNotDrawnDrawsNothingUntilItIsDrawnAgain) {
    Scene s;
    const auto [key, matrix] = s.player_part(1);
    s.attach(MarkBuilder(storage::kind::Model{}).patch(3, 7.0f, key).build());
    // The copy keeps the slot's content so that the same actor, with the same id and nodes, can be
    // put back. The mark is not attached a second time: it has to stay stored while its part is
    // missing from the walk.
    const auto held = s.game.roster.slots.at(s.game.player);
    s.game.roster.slots.at(s.game.player).reset();
    EXPECT_TRUE(s.draw().vertices.empty());
    s.game.roster.slots.at(s.game.player) = held;
    EXPECT_EQ(s.draw().vertices.size(), 3u);
}

TEST(BloodAnimatedGeometry, CullingKeepsTheMarginAndNothingIsCulledWithoutAView) {
    struct Case {
        const char* name;
        float x;
        float wind;
        bool view;
        bool drawn;
    };
    // The view ends at x 100. Without wind the limit is 102, so 101 is kept and 104 is dropped.
    // With wind 0.5 the limit lies somewhere between 140 and 160. The last case would fail any
    // view test, which shows that a missing view skips the test altogether.
    const std::vector<Case> cases = {
        {"inside", 50, 0, true, true},         {"within the margin of 2", 101, 0, true, true},
        {"beyond the margin", 104, 0, true, false}, {"the wind widens it", 140, 0.5f, true, true},
        {"beyond the wind's margin", 160, 0.5f, true, false}, {"far away without a view", 100000, 0, false, true},
    };
    // A part placed at the origin unturned: the patch lies where it was made.
    const Part key = part::Actor{1, 2, 3, false};
    const std::map<Part, blood::Attached> placed{{key, blood::Attached{nullptr, 0, Matrix{}}}};
    for (const Case& c : cases) {
        // Each case starts from a fresh store; a mark left from an earlier case would add its own
        // three vertices to the count.
        blood::Blood b;
        b.marks.insert(MarkBuilder(storage::kind::Model{}).patch(3, c.x, key).build(), 100);
        std::optional<glm::mat4> view;
        if (c.view) view = box_view();
        std::vector<rm::Vertex> out;
        b.append_attached(view, placed, nullptr, out, c.wind);
        EXPECT_EQ(out.size(), c.drawn ? 3u : 0u) << c.name;
    }
}

TEST(BloodAnimatedGeometry, MirroredPartsDrawCollapsedOnesDoNotAndNormalsTurnByTheInverseTranspose) {
    const Part key = part::Actor{1, 2, 3, false};
    struct Case {
        const char* name;
        std::array<int16_t, 3> diagonal;
        bool drawn;
        Point normal;  // of the input normal (1, 1, 0) normalised by √2
    };
    const float h = 1.0f / std::sqrt(2.0f);
    // Normals take the inverse transpose, so a stretch by 8192 / 4096 = 2 along x halves the
    // normal's x: (0.707, 0.707, 0) becomes (0.354, 0.707, 0), of length about 0.79 and left at
    // that. A mirror flips the sign of x only. A zero on the diagonal leaves the matrix without an
    // inverse, so the part is dropped.
    const std::vector<Case> cases = {
        {"a stretched part: the normal not renormalised", {8192, 4096, 4096}, true, {h / 2, h, 0}},
        {"a mirrored part", {-4096, 4096, 4096}, true, {-h, h, 0}},
        {"a collapsed part", {4096, 4096, 0}, false, {}},
    };
    for (const Case& c : cases) {
        blood::Blood b;
        storage::Mark mark = MarkBuilder(storage::kind::Model{}).patch(3, 10.0f, key).build();
        for (auto& v : mark.patches[0].vertices) v.normal = {h, h, 0};
        b.marks.insert(mark, 8192);
        Matrix m;
        // The rotation is cleared first so that only the diagonal written below is set, whatever
        // the default holds.
        m.rotation = {};
        for (size_t i = 0; i < 3; ++i) m.rotation[i][i] = c.diagonal[i];
        m.translation = {100, 0, 0};
        std::vector<rm::Vertex> out;
        b.append_attached(std::nullopt, {{key, blood::Attached{nullptr, 0, m}}}, nullptr, out);
        ASSERT_EQ(out.size(), c.drawn ? 3u : 0u) << c.name;
        // A collapsed part leaves the output empty, so reading vertex 1 below would run past its
        // end.
        if (!c.drawn) continue;
        // The scale applies before the translation: x 10 lands at 100 + 20 = 120 when stretched
        // and at 100 - 10 = 90 when mirrored.
        EXPECT_FLOAT_EQ(out[1].position[0], 100.0f + 10.0f * float(c.diagonal[0]) / 4096.0f) << c.name;
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[1].normal[k], c.normal[k], 1e-6f) << c.name;
    }
}

TEST(BloodAnimatedGeometry, DropsTakeTheFramesCameraAndBillboardsTheGames) {
    Scene s;
    // 62 entries make indexes 0 to 61 valid. The drops' texture is taken from entry 0 further
    // down.
    s.game.assets.images.edit().assign(62, {});
    for (auto& image : s.game.assets.images.edit()) image.width = image.height = 16;
    s.game.view.rotation = morvek_core::math::kIdentityRotation;
    s.game.view.translation = {0, 0, 0};
    morvek_pc::visuals::interpolation::Frame frame;
    // A quarter turn about y, while the game's view stays unturned. The two cameras have to
    // differ, or the test would pass even with the drops and the billboards drawn by the wrong
    // one.
    frame.view.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    s.blood.settings.drips = Style::Modern;
    s.blood.drops.push_back(drop_at({0, 0, 1000}));
    morvek_core::effects::Billboard billboard;
    billboard.position = {0, 0, 1000};
    billboard.scale = {4096, 4096};
    billboard.graphic = morvek_core::effects::BloodImage{0};
    billboard.colour = {128, 128, 128};
    s.blood.billboards.push_back(billboard);

    const auto g = s.draw({}, &frame);
    std::vector<rm::Vertex> drops;
    // The expected drops are built by a direct call with the frame's view; the kept billboard
    // below is built with the game's view. Finding each run in the combined list, one after the
    // other, proves both the camera and the order.
    s.blood.append_drops(frame.view, 1.0f, morvek_pc::render_effects::QuadTexture::of(s.game.assets.images[0]),
                         drops);
    ASSERT_FALSE(drops.empty());
    ASSERT_GE(g.vertices.size(), drops.size());
    EXPECT_TRUE(std::equal(drops.begin(), drops.end(), g.vertices.begin()));
    morvek_pc::render_effects::style::Style style;
    style.blood = s.blood.settings;
    const auto kept = morvek_pc::render_effects::retained_blood(s.game, s.game.view, style, {&billboard, 1});
    ASSERT_FALSE(kept.vertices.empty());
    EXPECT_TRUE(std::equal(kept.vertices.begin(), kept.vertices.end(), g.vertices.begin() + long(drops.size())));
    ASSERT_EQ(g.batches.size(), 1 + kept.batches.size());
    // The first batch covers the drops alone. The billboard's batches follow it and have their
    // ranges moved up by the number of drop vertices, since on their own they would start at 0.
    EXPECT_EQ(g.batches[0], (morvek_pc::render_effects::Batch{{0, uint32_t(drops.size())}, 5}));
    EXPECT_EQ(g.batches[1].range.start, uint32_t(drops.size()));
}

TEST(BloodAnimatedGeometry, KeptBillboardsAreBoxedByTheirSpriteAndSkippedWithoutOne) {
    struct Case {
        const char* name;
        uint8_t selector;
        bool images;
        bool other_graphic;
        bool drawn;
    };
    // At x 150 the box reaches the view only when its half size passes 50.
    const std::vector<Case> cases = {
        {"selector 3 sized by entry 56", 3, true, false, true},
        {"selector 0 too small to reach", 0, true, false, false},
        {"a list lacking entry 56", 3, false, false, false},
        {"not a blood sprite", 3, true, true, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.game.view.rotation = morvek_core::math::kIdentityRotation;
        s.game.view.translation = {0, 0, 0};
        // With only 10 entries, index 56 does not exist, so the sprite of selector 3 has no size
        // and the billboard is skipped.
        s.game.assets.images.edit().assign(c.images ? 62 : 10, {});
        for (auto& image : s.game.assets.images.edit()) image.width = image.height = 16;
        // The size of 60 brings the box's near edge to 150 - 60 = 90, inside the view's limit of
        // 100. The other images keep a width of 16, far too small to bridge the gap of 50.
        if (c.images) s.game.assets.images.edit()[56].width = 1024;  // s = 1 × 1024 / 1024 × 60
        morvek_core::effects::Billboard b;
        b.position = {150, 0, 1000};
        b.scale = {60, -60};
        b.graphic = morvek_core::effects::BloodImage{c.selector};
        if (c.other_graphic) b.graphic = morvek_core::effects::Plain{};
        b.colour = {128, 128, 128};
        s.blood.billboards.push_back(b);
        // This camera looks along +z with y pointing down, and its depth reaches 2000, so the
        // billboard at z 1000 lies in front of it. box_view would cut that depth off, and every
        // case would come out as not drawn.
        const glm::mat4 view = glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, 1.0f, 2000.0f) *
                               glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, -1, 0));
        const auto g = s.draw({view, std::nullopt, 1.0f, 0.0f});
        // The vertex blood's batch is there even when it is empty, so a drawn billboard shows as a
        // second batch, not as the first.
        EXPECT_EQ(g.batches.size() > 1, c.drawn) << c.name;
    }
}

TEST(BloodAnimatedGeometry, PoolsCoatsAttachedMarksAndDropsComeInThatOrder) {
    Scene s;
    const auto [key, matrix] = s.player_part(1);
    blood::Pool pool;
    // The pool, coat and mark use x 1, 2 and 3, so that layers of equal vertex count can still be
    // told apart.
    pool.patches.push_back(MarkBuilder().patch(3, 1.0f).build().patches[0]);
    s.blood.pools[5] = pool;
    blood::weapons::Coating coat;
    coat.vertices = MarkBuilder().patch(3, 2.0f).build().patches[0].vertices;
    coat.amount = 1.0f;
    coat.wetness = 1.0f;
    s.blood.weapons.coatings[key] = coat;
    s.attach(MarkBuilder(storage::kind::Model{}).patch(3, 3.0f, key).build());
    s.blood.drops.push_back(drop_at({0, 0, 1000}));
    s.blood.settings.weapons = true;
    s.blood.settings.drips = Style::Modern;
    const auto g = s.draw();

    // Each layer is rebuilt by its own call and the results are joined in the expected order. The
    // pool needs no call, as its vertices are expected unchanged.
    std::vector<rm::Vertex> coats, attached, drops;
    s.blood.weapons.append(coats, {{key, matrix}}, s.blood.settings, 1.0f);
    s.blood.append_attached(std::nullopt, {{key, blood::Attached{nullptr, 0, matrix}}}, nullptr, attached);
    // No frame was given to the draw above, so the game's own view is the one that the drops must
    // have used.
    s.blood.append_drops(s.game.view, 1.0f, std::nullopt, drops);
    ASSERT_FALSE(coats.empty());
    ASSERT_EQ(attached.size(), 3u);
    ASSERT_FALSE(drops.empty());
    std::vector<rm::Vertex> want = pool.patches[0].vertices;
    // The whole list is compared, so a swapped layer, a missing one or a stray vertex all fail
    // here.
    for (const auto* part : {&coats, &attached, &drops}) want.insert(want.end(), part->begin(), part->end());
    EXPECT_EQ(g.vertices, want);
}

// ---- Attached marks ---------------------------------------------------------

TEST(BloodAttachedMarks, TheyAreListedAndAFailingPatchTakesItsWholeMark) {
    const Part a = part::Actor{1, 10, 3, false};
    const Part b = part::Actor{2, 20, 3, false};
    blood::Blood blood;
    // This mark counts as attached although its middle patch has no part; that patch is left out
    // of the listing but belongs to the mark. The three marks hold 3 + 3 + 2 = 8, 4 + 4 = 8 and 5
    // vertices, 21 together.
    blood.marks.insert(MarkBuilder(storage::kind::Model{}).patch(3, 1, a).patch(3, 2).patch(2, 3, b).build(), 100);
    blood.marks.insert(MarkBuilder(storage::kind::Model{}).patch(4, 4, a).patch(4, 5, a).build(), 100);
    blood.marks.insert(MarkBuilder(storage::kind::Model{}).patch(5, 6).build(), 100);  // no part: a page's
    // The listing goes patch by patch in order of insertion and keeps repeats: the second mark
    // gives `a` twice.
    EXPECT_EQ(blood.attached_parts(), (std::vector<Part>{a, b, a, a}));

    // One patch on `b` takes its mark's other patches with it.
    blood.retain_attached_parts([&](const Part& p) { return p != b; });
    ASSERT_EQ(blood.marks.attached.size(), 1u);
    // An x of 4 identifies the survivor as the second mark. The running totals must follow the
    // removal: 21 - 8 = 13 vertices in 2 marks, the mark without parts included.
    EXPECT_EQ(blood.marks.attached[0].mark->patches[0].vertices[0].position[0], 4.0f);
    EXPECT_EQ(blood.marks.count, 2u);
    EXPECT_EQ(blood.marks.vertices, 13u);

    // A mark without parts stays whatever the predicate says.
    blood.retain_attached_parts([](const Part&) { return false; });
    EXPECT_TRUE(blood.marks.attached.empty());
    EXPECT_EQ(blood.marks.count, 1u);
    EXPECT_EQ(blood.marks.vertices, 5u);
    EXPECT_TRUE(blood.marks.validate().ok());
}

// ---- Severed limbs ----------------------------------------------------------

const Part kPiece = part::Actor{1, 10, 3, false};
const Part kStump = part::Actor{1, 11, 3, false};

// Three seconds come to 90 updates in the tests below, 30 to a second. At strength 100 a piece
// throws one drop at a time and a fresh stump three.
morvek_pc::settings::blood::Blood bleeding(uint16_t strength = 100) {
    morvek_pc::settings::blood::Blood s;
    s.severed = strength;
    s.severed_seconds = 3;
    s.severed_style = Style::Modern;
    return s;
}

// Every source names the same two parts, whatever actor number is given. Only `actor` separates
// the bleeding counters, so two cuts throw from the same spot but count apart.
severed::Source cut(uint64_t actor, bool loose) {
    severed::Source s;
    s.part = kPiece;
    if (loose) s.stump = kStump;
    s.joint.translation = {0, 30, 0};
    s.actor = actor;
    s.direction = {0, 1, 0};
    return s;
}

// The piece at the origin, the stump 1,000 along x: a drop's start tells
// which threw it.
const blood::Matrices kPlaced = {{kPiece, Matrix{}}, {kStump, Matrix{morvek_core::math::kIdentityRotation, {1000, 0, 0}}}};

struct Thrown {
    size_t piece = 0;
    size_t stump = 0;
};

// The threshold of 500 lies midway between the two placed parts. It only works on drops that have
// just been thrown, before any movement.
Thrown thrown(const blood::Blood& b) {
    Thrown t;
    for (const blood::Drop& d : b.drops) (d.position[0] > 500 ? t.stump : t.piece)++;
    return t;
}

TEST(BloodSevered, ALooseCutDripsEveryFifthUpdateAndItsStumpSpurtsThreeInTwelveThenStops) {
    for (const bool loose : {true, false}) {
        blood::Blood b;
        std::vector<size_t> piece_updates, stump_updates;
        // 120 updates run 30 past the end of the bleeding, so that a source which failed to stop
        // would show up.
        for (size_t c = 0; c < 120; ++c) {
            // Clearing the drops makes each count belong to one update and keeps the limit on live
            // drops from holding any back.
            b.drops.clear();
            const std::vector<severed::Source> sources{cut(7, loose)};
            b.emit_severed_sources(sources, kPlaced, bleeding());
            const Thrown t = thrown(b);
            if (t.piece) piece_updates.push_back(c);
            if (t.stump) stump_updates.push_back(c);
            EXPECT_LE(t.piece, 1u);
        }
        // The piece throws at 0, 5, up to 85, which is 18 updates. The stump throws at 0, 1, 2,
        // then 12, 13, 14, up to 84, 85, 86, which is 8 bursts of 3, or 24. A cut that is not
        // loose has no stump, so that list stays empty.
        std::vector<size_t> want_piece, want_stump;
        for (size_t c = 0; c < 90; c += 5) want_piece.push_back(c);
        for (size_t c = 0; c < 90; ++c)
            if (c % 12 < 3 && loose) want_stump.push_back(c);
        EXPECT_EQ(piece_updates, want_piece) << loose;
        EXPECT_EQ(stump_updates, want_stump) << loose;
        EXPECT_EQ(want_piece.size(), 18u);
        if (loose) { EXPECT_EQ(want_stump.size(), 24u); }
        // The counter rests at 90 while the source remains listed. It neither runs on to 120 nor
        // wraps to start the bleeding again.
        EXPECT_EQ(b.severed.at(7), 90);
    }
}

TEST(BloodSevered, TheStumpWantsFewerDropsAsTheBleedingFades) {
    blood::Blood b;
    std::map<size_t, size_t> stump;
    for (size_t c = 0; c < 90; ++c) {
        b.drops.clear();
        const std::vector<severed::Source> sources{cut(7, true)};
        b.emit_severed_sources(sources, kPlaced, bleeding());
        stump[c] = thrown(b).stump;
        // The piece's share is rounded up, so it still throws one drop at every fifth update while
        // the stump's share shrinks.
        if (c % 5 == 0) { EXPECT_EQ(thrown(b).piece, 1u) << c; }
    }
    // 3 × √(1 − c / 90) passes 2 before 50 and 1 before 80.
    EXPECT_EQ(stump[0], 3u);
    // The value is rounded up: update 48 gives 3 × √(42 / 90) ≈ 2.05, so 3; 60 gives 1.73, so 2;
    // 74 gives 1.26, so 2; 84 gives 0.77, so 1. All of these updates fall within the first three
    // of a twelve, where the stump spurts at all.
    EXPECT_EQ(stump[48], 3u);
    EXPECT_EQ(stump[60], 2u);
    EXPECT_EQ(stump[74], 2u);
    EXPECT_EQ(stump[84], 1u);
}

TEST(BloodSevered, PointsShareTheRoomLeftUnder128DropsAndDrawAsTheyThrow) {
    blood::Blood b;
    // 125 live drops leave room for 3, while the two pieces together want 4, so one wanted drop
    // has to be given up.
    for (int i = 0; i < 125; ++i) b.drops.push_back(drop_at({0, -100000, 0}));
    // Strength 200: each piece wants ⌈2 × 1 × 1⌉ = 2.
    const std::vector<severed::Source> sources{cut(1, false), cut(2, false)};
    // The copy is taken before anything is thrown, so both start from the same seed. Stepping it
    // by hand shows how many random numbers were used: 9, with none spent on the drop that found
    // no room.
    blood::Blood stepped = b;
    b.emit_severed_sources(sources, kPlaced, bleeding(200));
    EXPECT_EQ(b.drops.size(), 128u);
    // Three drops of three draws each.
    for (int i = 0; i < 9; ++i) stepped.draw();
    EXPECT_EQ(b.seed, stepped.seed);
    for (size_t i = 125; i < 128; ++i) {
        EXPECT_EQ(b.drops[i].origin, blood::DropOrigin::Severed);
        EXPECT_EQ(b.drops[i].life, 90);
        // Out of the cut end (away from the mean at +y): 12 along it and 12 up.
        EXPECT_EQ(b.drops[i].position, (Point{0, -24, 0}));
    }

    // A stump drop takes four draws.
    blood::Blood spurt;
    const std::vector<severed::Source> loose{cut(3, true)};
    blood::Blood copy = spurt;
    spurt.emit_severed_sources(loose, kPlaced, bleeding());
    const Thrown t = thrown(spurt);
    ASSERT_EQ(t.piece, 1u);
    ASSERT_EQ(t.stump, 3u);
    // One piece drop at 3 draws and three stump drops at 4 draws make 15 in all.
    for (size_t i = 0; i < 3 + 4 * 3; ++i) copy.draw();
    EXPECT_EQ(spurt.seed, copy.seed);
    // The stump point sits at the joint's translation, thrown along R × direction.
    EXPECT_EQ(spurt.drops[1].position, (Point{1000, 30, 0}));
}

TEST(BloodSevered, CountersGoWithTheirSourcesAndNothingBleedsWhenSwitchedOff) {
    blood::Blood b;
    const std::vector<severed::Source> both{cut(1, false), cut(2, false)};
    b.emit_severed_sources(both, kPlaced, bleeding());
    b.emit_severed_sources(both, kPlaced, bleeding());
    EXPECT_EQ(b.severed, (std::map<uint64_t, uint16_t>{{1, 2}, {2, 2}}));
    const std::vector<severed::Source> one{cut(2, false)};
    b.emit_severed_sources(one, kPlaced, bleeding());
    // Actor 1 is no longer among the sources and loses its counter, while actor 2 goes on from 2
    // to 3. Callers must therefore pass the full list at each update, or a cut left out once would
    // start bleeding afresh.
    EXPECT_EQ(b.severed, (std::map<uint64_t, uint16_t>{{2, 3}}));

    // A part without a transform throws nothing but counts.
    blood::Blood unplaced;
    unplaced.emit_severed_sources(one, {}, bleeding());
    EXPECT_TRUE(unplaced.drops.empty());
    EXPECT_EQ(unplaced.severed.at(2), 1);

    // Three separate switches are tried: strength 0, the style set to off, and an overall amount
    // of 0. The lambdas run on the spot to change one setting each. Unlike a part without a
    // transform, a switched-off cut leaves no counter behind.
    for (const auto& off : {bleeding(0), [] {
                                auto s = bleeding();
                                s.severed_style = Style::Off;
                                return s;
                            }(),
                            [] {
                                auto s = bleeding();
                                s.amount = 0;
                                return s;
                            }()}) {
        blood::Blood quiet;
        quiet.emit_severed_sources(both, kPlaced, off);
        EXPECT_TRUE(quiet.drops.empty());
        EXPECT_TRUE(quiet.severed.empty());
    }
}

TEST(BloodSevered, TheCutDirectionIsTheMeanOfThePartsVertices) {
    struct Case {
        const char* name;
        std::vector<std::vector<morvek_assets::model::Short3>> geometries;
        Point want;
    };
    // A mean of length zero has no direction, so (0, -1, 0) stands in. In the last case the sum is
    // (60, 0, -60), which normalises to equal parts of x and -z; counting the repeated vertex once
    // would tilt the result towards -z.
    const std::vector<Case> cases = {
        {"no vertices", {}, {0, -1, 0}},
        {"an empty geometry", {{}}, {0, -1, 0}},
        {"a mean at the origin", {{{10, 0, 0}, {-10, 0, 0}}}, {0, -1, 0}},
        {"normalised", {{{0, 10, 0}, {0, 30, 0}}}, {0, 1, 0}},
        {"a vertex listed twice counts twice", {{{30, 0, 0}}, {{30, 0, 0}, {0, 0, -60}}}, {0.707106769f, 0, -0.707106769f}},
    };
    for (const Case& c : cases) {
        morvek_assets::model::Part p;
        for (const auto& vertices : c.geometries) {
            morvek_assets::model::Geometry g;
            g.vertices = vertices;
            p.geometry.push_back(g);
        }
        const Point d = severed::cut_direction(p);
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(d[k], c.want[k], 1e-6f) << c.name;
    }
}

TEST(BloodSevered, SourcesComeFromTheDismemberedActorsOfTheGame) {
    Game game = morvek_test::posed_game();
    Actor& a = *game.roster.slots.at(game.player);
    // A number unlike the actor's id, so the check on `actor` below proves that the counters' key
    // comes from root_model.
    a.root_model = 4242;
    // The pose needs an entry for each model, or the cut at index 2 would have no joint to read.
    // Only entry 2 is given values, so reading a neighbour by mistake would fail the joint checks.
    a.motion.pose.translations.assign(a.models.size(), {});
    a.motion.pose.rotations.assign(a.models.size(), {});
    a.motion.pose.translations[2] = {5, -40, 7};
    a.motion.pose.rotations[2] = {0, 1024, 0};
    morvek_core::game::dismemberment::Part cut;
    cut.index = 2;
    // A parent node is what makes the cut loose: it becomes the stump's node, while the piece's
    // node comes from the models entry at the cut's index.
    cut.parent = a.models[1];
    a.severed = cut;

    const std::vector<severed::Source> loose = severed::sources(game);
    ASSERT_EQ(loose.size(), 1u);
    const severed::Source& s = loose[0];
    EXPECT_EQ(s.part, (Part{part::Actor{a.id, a.models[2], a.drawn_mesh_kind, false}}));
    EXPECT_EQ(s.stump, (Part{part::Actor{a.id, a.models[1], a.drawn_mesh_kind, false}}));
    EXPECT_EQ(s.joint.translation, (morvek_core::math::Vector3<int32_t>{5, -40, 7}));
    EXPECT_EQ(s.joint.rotation, game.math.rotate_yxz({0, 1024, 0}));
    EXPECT_EQ(s.actor, 4242u);
    // The direction comes from the mesh of the drawn kind at the cut's own index, not from the
    // parent's mesh.
    EXPECT_EQ(s.direction, severed::cut_direction(game.assets.character_models().at(a.drawn_mesh_kind)[2]));
    EXPECT_EQ(s.parts(), (std::vector<Part>{s.part, *s.stump}));

    // Not loose: no stump.
    a.severed->parent.reset();
    const auto fixed = severed::sources(game);
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_FALSE(fixed[0].stump.has_value());

    // A restored state naming a part, pose or model the game lacks bleeds nothing.
    a.severed->parent = a.models[1];
    // Two rotations leave index 2 just past the end, although the translations still have it: both
    // lists have to reach the index.
    a.motion.pose.rotations.resize(2);
    EXPECT_TRUE(severed::sources(game).empty());
    // Each fault is put right before the next one is made, so every empty result has a single
    // cause.
    a.motion.pose.rotations.assign(a.models.size(), {});
    a.severed->index = 99;
    EXPECT_TRUE(severed::sources(game).empty());
    a.severed->index = 2;
    a.drawn_mesh_kind = 12345;
    EXPECT_TRUE(severed::sources(game).empty());
}

}  // namespace
}  // namespace blood_animated_test
