// Wounds placed on bodies, their drips and spurts, the death gushes' pulses
// and the second game's one-step advance of them with the drops.
#include "pc/visuals/blood/blood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/vertex_builder.h"

namespace blood_wounds_test {
namespace {

namespace blood = morvek_pc::visuals::blood;
namespace kind = blood::storage::kind;
namespace part = morvek_pc::visuals::interpolation::part;
namespace rm = morvek_pc::render_mesh;
namespace codec = morvek_assets::codec;
using blood::Blood;
using blood::Point;
using morvek_core::math::Matrix;
using morvek_pc::settings::blood::Style;
using Part = morvek_pc::visuals::interpolation::Part;

const Part kChest = part::Actor{7, 70, 900, false};
const Part kArm = part::Actor{7, 71, 900, false};

// A 200 × 200 plate in the plane z = `z` (world space), facing -z, placed
// by `matrix` (its translation only matters for the local frame).
blood::body::BodyPart plate(const Part& key, float z, const Matrix& matrix = Matrix{morvek_core::math::kIdentityRotation, {0, 0, 0}}) {
    // The corners are world coordinates and `matrix` is not applied to them here; it travels with
    // the part, for turning hits into the part's frame. A plate at z 0 with a translation of z 50
    // therefore lies at 0 - 50 = -50 locally.
    morvek_test::VertexBuilder b;
    b.quad({-100, -100, z}, {-100, 100, z}, {100, 100, z}, {100, -100, z});
    return {b.build(), key, matrix};
}

// Drips, stains, spurts and gushes start switched on, and `change` runs last, so a test's own
// values win. An empty function counts as false and is skipped.
Blood bleeding(const std::function<void(morvek_pc::settings::blood::Blood&)>& change = {}) {
    Blood b;
    morvek_pc::settings::blood::Blood g;
    g.drips = Style::Modern;
    g.seconds = 3;
    g.model_stains = true;
    g.spurts = 100;
    g.death_gush = 100;
    g.gush_seconds = 6;
    g.gush_style = Style::Modern;
    g.death = Style::Modern;
    if (change) change(g);
    b.settings = g;
    return b;
}

// The tests replay the random sequence with this step to predict the seed a call leaves behind.
// The constants and the wrap at 32 bits must match the generator under test, or the seed
// comparisons fail.
uint32_t step(uint32_t s) { return s * 1664525u + 1013904223u; }
// The shift keeps 24 bits, which a float holds exactly, and the factor scales them to 0 up to just
// below 1.
float uniform_of(uint32_t s) { return float(s >> 8) * 5.96046448e-08f; }
// Counts the steps leading from one seed to the other, 0 when they are equal. The cap ends the
// search when `to` is not met, and the 10000 it then returns matches no expected count.
uint32_t draws(uint32_t from, uint32_t to) {
    uint32_t n = 0;
    for (; from != to && n < 10000; ++n) from = step(from);
    return n;
}

// ---- Placement ----------------------------------------------------------------

TEST(BloodWoundBody, TheSpotItsGatesAndWhatItLeaves) {
    using Change = std::function<void(morvek_pc::settings::blood::Blood&)>;
    const Change none = [](auto&) {};
    struct Case {
        const char* name;
        Point at;
        std::optional<Point> direction;
        Change settings;
        bool mark, wound;
        uint32_t draws;
    };
    // Mark and wound have separate gates: drips off or 0 seconds drops the wound and keeps the
    // mark, while model stains off does the reverse. Each of these still costs one random draw. A
    // spot too far away costs none, and 1,200 itself is near enough.
    const std::vector<Case> cases = {
        {"on the chest", {0, 0, -10}, std::nullopt, none, true, true, 1},
        {"1,250 away", {0, 0, -1250}, std::nullopt, none, false, false, 0},
        {"exactly 1,200 away", {0, 0, -1200}, std::nullopt, none, true, true, 1},
        {"drips off", {0, 0, -10}, std::nullopt, [](auto& g) { g.drips = Style::Off; }, true, false, 1},
        {"no seconds", {0, 0, -10}, std::nullopt, [](auto& g) { g.seconds = 0; }, true, false, 1},
        {"model stains off", {0, 0, -10}, std::nullopt, [](auto& g) { g.model_stains = false; }, false, true, 1},
        {"from the attacker's side", {0, 0, 30}, Point{0, 0, -1}, none, true, true, 1},
    };
    for (const Case& c : cases) {
        Blood b = bleeding(c.settings);
        b.seed = 99;
        const std::vector<blood::body::BodyPart> parts = {plate(kChest, 0, Matrix{morvek_core::math::kIdentityRotation, {0, 0, 50}})};
        b.wound_body(parts, c.at, c.direction, b.settings);
        EXPECT_EQ(b.marks.count, c.mark ? 1u : 0u) << c.name;
        EXPECT_EQ(b.wounds.size(), c.wound ? 1u : 0u) << c.name;
        EXPECT_EQ(draws(99, b.seed), c.draws) << c.name;
        if (c.mark) {
            ASSERT_EQ(b.marks.attached.size(), 1u) << c.name;
            const auto& m = *b.marks.attached[0].mark;
            EXPECT_EQ(m.kind, blood::storage::Kind(kind::Model{})) << c.name;
            ASSERT_EQ(m.patches.size(), 1u);
            EXPECT_EQ(m.patches[0].part, std::optional<Part>(kChest));
            // In the part's frame: the plate lies at z -50 there.
            for (const auto& v : m.patches[0].vertices) EXPECT_NEAR(v.position[2], -50.0f, 1.0f) << c.name;
        }
        if (c.wound) {
            const auto& w = b.wounds.back();
            EXPECT_EQ(w.part, kChest);
            EXPECT_NEAR(w.offset[2], -50.0f, 1e-3f) << c.name;
            EXPECT_EQ(w.age, 0u);
        }
    }
    // With a direction the ray from the attacker's side picks the nearer
    // plate; the closest point would take the other.
    Blood b = bleeding();
    // From z 35 the chest plate at 40 is 5 away and the arm plate at -40 is 75 away, so choosing
    // by distance gives the chest. A ray coming from the -z side meets -40 first.
    const std::vector<blood::body::BodyPart> two = {plate(kChest, 40), plate(kArm, -40)};
    b.wound_body(two, {0, 0, 35}, Point{0, 0, -1}, b.settings);
    ASSERT_EQ(b.wounds.size(), 1u);
    EXPECT_EQ(b.wounds[0].part, kArm);
    b.wound_body(two, {0, 0, 35}, std::nullopt, b.settings);
    EXPECT_EQ(b.wounds.back().part, kChest);
    // A degenerate part takes no patch and no wound; no parts, nothing.
    Blood d = bleeding();
    // With nine zeros for a rotation this matrix has no inverse, so world points cannot be carried
    // into the part's frame. The attempt still takes one draw, as the seed shows; the empty list
    // further down takes none.
    d.wound_body(std::vector{plate(kChest, 0, Matrix{{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {}})}, {0, 0, -5},
                 std::nullopt, d.settings);
    EXPECT_TRUE(d.wounds.empty());
    EXPECT_EQ(d.marks.count, 0u);
    EXPECT_EQ(draws(0, d.seed), 1u);
    d.wound_body({}, {0, 0, 0}, std::nullopt, d.settings);
    EXPECT_EQ(draws(0, d.seed), 1u);
}

TEST(BloodWoundBody, TheSixtyFifthWoundPushesTheOldestOut) {
    Blood b = bleeding([](auto& g) { g.model_stains = false; });
    const std::vector<blood::body::BodyPart> parts = {plate(kChest, 0)};
    // The x offsets run from -32 to 32, 65 distinct values within the plate's ±100. The list holds
    // 64, so -32 leaves, the front becomes -31 and the newest, 32, is at the back.
    for (int i = 0; i < 65; ++i) b.wound_body(parts, {float(i - 32), 0, -5}, std::nullopt, b.settings);
    ASSERT_EQ(b.wounds.size(), 64u);
    EXPECT_NEAR(b.wounds.front().offset[0], -31.0f, 1e-3f);
    EXPECT_NEAR(b.wounds.back().offset[0], 32.0f, 1e-3f);
}

// ---- Emission -------------------------------------------------------------------

blood::Matrices chest_at(const Matrix& m = Matrix{morvek_core::math::kIdentityRotation, {0, -1000, 0}}) { return {{kChest, m}}; }

TEST(BloodEmitWounds, LifeTransformsAndDrips) {
    // seconds 3: made in update 0, gone in the update its age reaches 90.
    Blood b = bleeding([](auto& g) { g.spurts = 0; });
    b.wounds.push_back({kChest, {0, 0, 0}, {0, 0, -1}, 0});
    for (uint64_t n = 1; n < 90; ++n) {
        b.emit_wounds(n, b.settings, chest_at());
        ASSERT_EQ(b.wounds.size(), 1u) << n;
    }
    // Three seconds at 30 updates each make 90, and reaching that age is enough for removal.
    b.emit_wounds(90, b.settings, chest_at());
    EXPECT_TRUE(b.wounds.empty());
    // A part not drawn this update ends its wound.
    b.wounds.push_back({kChest, {0, 0, 0}, {0, 0, -1}, 0});
    b.emit_wounds(1, b.settings, {});
    EXPECT_TRUE(b.wounds.empty());

    // amount 50: drips on multiples of 8 until the first draw above 0.5.
    Blood d = bleeding([](auto& g) {
        g.spurts = 0;
        g.amount = 50;
    });
    for (int i = 0; i < 10; ++i) d.wounds.push_back({kChest, {float(i), 0, 0}, {0, 0, -1}, 0});
    // A seed whose draws let some wounds drip and stop before the last.
    uint32_t start = 1, s = 0;
    size_t expected = 0;
    // Replays the drip pass for candidate seeds. A wound that drips takes three draws, one for the
    // gate and two more; the first gate draw above 0.5 also ends the pass for the wounds after it.
    // Between 2 and 9 drips are wanted, so that both outcomes occur.
    for (; start < 1000; ++start) {
        s = start;
        expected = 0;
        for (int i = 0; i < 10; ++i) {
            s = step(s);
            if (uniform_of(s) > 0.5f) break;
            s = step(step(s));
            ++expected;
        }
        if (expected >= 2 && expected < 10) break;
    }
    ASSERT_GE(expected, 2u);
    d.seed = start;
    d.emit_wounds(7, d.settings, chest_at());
    EXPECT_TRUE(d.drops.empty());
    EXPECT_EQ(d.seed, start);
    d.emit_wounds(8, d.settings, chest_at());
    EXPECT_EQ(d.seed, s);
    ASSERT_EQ(d.drops.size(), expected);
    // The first wound sits at the part's origin, which the matrix moves by -1000 in y. Positive y
    // points down, so a speed of 12 makes the drip fall.
    EXPECT_EQ(d.drops[0].position, (Point{0, -1000, 0}));
    EXPECT_EQ(d.drops[0].velocity[1], 12.0f);
    EXPECT_EQ(d.drops[0].origin, blood::DropOrigin::Wound);
    EXPECT_EQ(d.drops[0].life, 90u);
}

TEST(BloodEmitWounds, SpurtAttemptsAndTheDropRoom) {
    struct Case {
        uint16_t spurts;
        size_t present;
        int attempts;
    };
    // The attempts fit the spurt level divided by 50, rounded up: 200 gives 4, 150 gives 3 and 1
    // still gives 1. The last two cases start one below the limit of 128 drops and at it.
    for (const Case c : {Case{200, 0, 4}, Case{150, 0, 3}, Case{1, 0, 1}, Case{200, 127, 4}, Case{200, 128, 4}}) {
        SCOPED_TRACE(c.spurts * 1000 + c.present);
        Blood b = bleeding([&](auto& g) { g.spurts = c.spurts; });
        // This normal has length 2, yet the drops are expected 12 from the wound, not 24, so it
        // has to be normalised before use.
        b.wounds.push_back({kChest, {0, 0, 0}, {0, 0, -2}, 0});  // age 1 after ageing: pulsing
        b.drops.assign(c.present, blood::Drop{});
        b.seed = 5;
        // Update 3 is not a multiple of 8, so no drip draws mix into the sequence replayed below.
        b.emit_wounds(3, b.settings, chest_at());
        // With amount 100 and a fresh wound every attempt passes the gate
        // unless its draw lands above √(1 − 1/90).
        uint32_t s = 5;
        size_t made = 0;
        // A passed attempt takes five draws, its gate and four more, and a failed one takes one.
        // Attempts cut off by a full list take none: with 128 drops present the seed must still be
        // 5.
        for (int a = 0; a < c.attempts; ++a) {
            if (c.present + made > 127) break;  // the room is checked before each attempt
            s = step(s);
            if (uniform_of(s) > std::sqrt(1.0f - 1.0f / 90.0f)) continue;
            for (int k = 0; k < 4; ++k) s = step(s);
            ++made;
        }
        EXPECT_EQ(b.seed, s);
        EXPECT_EQ(b.drops.size(), c.present + made);
        for (size_t i = c.present; i < b.drops.size(); ++i) {
            EXPECT_NEAR(b.drops[i].position[2], -12.0f, 1e-4f);  // 12 along the normal
            if (c.spurts >= 150) { EXPECT_LT(b.drops[i].velocity[2], -20.0f); }  // thrown outwards
        }
    }
    // Not on ages 3 to 17 of the pulse.
    Blood b = bleeding();
    b.wounds.push_back({kChest, {0, 0, 0}, {0, 0, -1}, 5});
    b.emit_wounds(3, b.settings, chest_at());
    EXPECT_TRUE(b.drops.empty());
    EXPECT_EQ(b.seed, 0u);
}

TEST(BloodEmitGushes, PulsesWantsAndTheSharedRoom) {
    // gush_seconds 6: emitting e = 0, 1, 2, 30 … 152, stopped when e reaches 180.
    Blood b = bleeding();
    b.gushes[1] = blood::gush::Flowing{kChest, {0, 0, 0}, 0};
    std::vector<int> emitting;
    for (int update = 0; update < 200 && std::holds_alternative<blood::gush::Flowing>(b.gushes[1]); ++update) {
        const size_t before = b.drops.size();
        b.emit_gushes(b.settings, chest_at());
        if (b.drops.size() > before) emitting.push_back(update);
        // Emptying the list gives each update the full room, so the recorded updates depend on the
        // pulse timing alone.
        b.drops.clear();
        if (std::holds_alternative<blood::gush::Stopped>(b.gushes[1])) {
            EXPECT_EQ(update, 180);
            break;
        }
    }
    std::vector<int> expected;
    for (int e = 0; e < 180; ++e)
        if (e % 30 < 3) expected.push_back(e);
    EXPECT_EQ(emitting, expected);
    EXPECT_EQ(expected.size(), 18u);

    // The first pulse wants ⌈20/3⌉ = 7 drops at 100 %, ⌈26.67⌉ = 27 at 200 %.
    for (const auto& entry : std::vector<std::pair<uint16_t, size_t>>{{100, 7}, {200, 27}}) {
        const uint16_t level = entry.first;
        const size_t wanted = entry.second;
        // Both levels are raised, and they multiply: at 200 each, 20/3 becomes 20/3 × 2 × 2 =
        // 26.67, rounded up to 27.
        Blood g = bleeding([&](auto& s) { s.death_gush = s.amount = level; });
        g.gushes[1] = blood::gush::Flowing{kChest, {0, 0, 0}, 0};
        g.seed = 3;
        g.emit_gushes(g.settings, chest_at());
        ASSERT_EQ(g.drops.size(), wanted);
        // A drop costs three draws, so 7 drops move the seed 21 steps and 27 move it 81.
        EXPECT_EQ(draws(3, g.seed), 3 * wanted);
        for (const auto& d : g.drops) {
            EXPECT_EQ(d.origin, blood::DropOrigin::Gush);
            EXPECT_LT(d.velocity[1], -80.0f);  // upwards
        }
    }
    // 120 drops present: the first of two pulsing gushes gets ⌈8 / 2⌉ = 4,
    // the second the other 4; a full list throws nothing but still counts.
    Blood two = bleeding();
    two.gushes[1] = blood::gush::Flowing{kChest, {0, 0, 0}, 0};
    two.gushes[2] = blood::gush::Flowing{kChest, {0, 0, 0}, 0};
    // Either gush alone would want 7 drops, 14 together against 8 free places; without sharing,
    // the first would leave the second just one.
    two.drops.assign(120, blood::Drop{});
    two.emit_gushes(two.settings, chest_at());
    EXPECT_EQ(two.drops.size(), 128u);
    two.emit_gushes(two.settings, chest_at());
    EXPECT_EQ(two.drops.size(), 128u);
    EXPECT_EQ(std::get<blood::gush::Flowing>(two.gushes[2]).elapsed, 2u);
    // A gush whose part is not drawn stops; waiting ones stay.
    Blood w = bleeding();
    w.gushes[1] = blood::gush::Flowing{kArm, {0, 0, 0}, 0};
    w.gushes[2] = blood::gush::Waiting{};
    w.emit_gushes(w.settings, chest_at());
    EXPECT_TRUE(std::holds_alternative<blood::gush::Stopped>(w.gushes[1]));
    EXPECT_TRUE(std::holds_alternative<blood::gush::Waiting>(w.gushes[2]));
}

TEST(BloodAdvanceWounds, ReturnsTheLandingsAndLeavesNoSounds) {
    morvek_test::VertexBuilder v;
    v.quad({-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000});
    const auto floor = morvek_pc::visuals::surfaces::Surfaces::make(v.build());
    Blood b = bleeding([](auto& g) { g.ground = Style::Modern; });
    // The drop starts 3 above the floor at y 0 and has to cross it within this single step. The
    // landing comes back in whole numbers, 5.5 and 7.5 becoming 5 and 7, and its y of 4 lies past
    // the floor instead of on it.
    b.drops.push_back({blood::DropOrigin::Wound, {5.5f, -3, 7.5f}, {5.5f, -3, 7.5f}, {0, 0, 0}, 90});
    b.sound_requests.push_back({{1, 2, 3}, 55});  // an older update's
    const auto landed = b.advance_wounds(12, {}, floor, {});
    EXPECT_EQ(landed, (std::vector<morvek_core::math::Vector3<int32_t>>{{5, 4, 7}}));
    EXPECT_TRUE(b.sound_requests.empty());
    EXPECT_EQ(b.marks.count, 1u);
}

TEST(BloodWoundForms, WoundsAndGushesRoundTripAndAGushPastTwoIsRefused) {
    const blood::wounds::Wound w{kArm, {1, 2, 3}, {0, 0.5f, -1}, 77};
    EXPECT_EQ(codec::decode<blood::wounds::Wound>(codec::encode(w)).value(), w);
    for (const blood::gush::Gush& g : {blood::gush::Gush(blood::gush::Waiting{}),
                                       blood::gush::Gush(blood::gush::Flowing{kChest, {1, 2, 3}, 9}),
                                       blood::gush::Gush(blood::gush::Stopped{})}) {
        const auto bytes = codec::encode(g);
        EXPECT_EQ(codec::decode<blood::gush::Gush>(bytes).value(), g);
    }
    // The first byte of an encoded gush tells which of the three states it is, counted from 0, so
    // Stopped is 2 and 3 names none. Decoding must then report failure.
    auto bad = codec::encode(blood::gush::Gush(blood::gush::Stopped{}));
    bad[0] = 3;
    EXPECT_FALSE(codec::decode<blood::gush::Gush>(bad).ok());
}

}  // namespace
}  // namespace blood_wounds_test
