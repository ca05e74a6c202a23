/*
 * Pins the fixed-point projection, the flag word it reports and the visibility classes that rest
 * on the same arithmetic, mostly through tables of inputs with exact results. The projection tests
 * climb from the bare transform, geometry, to point, which adds the depth cue and summary bits,
 * then to triangle, which combines three vertices, and area, which works on projected points. The
 * visibility tests first settle project and clip, then use the full forms as the reference for
 * shortcuts over generated frames. Those frames come from fixed seeds, so a failing one turns up
 * again on the next run.
 */
#include "core/projection.h"

#include <gtest/gtest.h>

#include <limits>

#include "assets/wrap.h"
#include "core/scene.h"
#include "core/visibility.h"
#include "tests/support/printers.h"

namespace morvek_core::projection {
namespace {

namespace w = morvek_assets::wrap;

// Identity rotation: the vertex lands at translation + vertex in view space.
Matrix at(int32_t x, int32_t y, int32_t z) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

// Index 256 is read too, so the table needs at least 257 entries.
TEST(Projection, ReciprocalTableEnds) {
    const auto& t = reciprocal_table();
    EXPECT_EQ(t[0], 0xFF);
    EXPECT_EQ(t[1], 0xFD);
    EXPECT_EQ(t[256], 0);
}

// The quotient is 300 · 65536 / depth, rounded, with the depth first clamped to 0..65535; depth
// 600 gives 32768. At 150 it would reach 131072, so it is held at 0x1FFFF and kNear is set, while
// 151 still fits. point.z keeps the depth from before the clamp, and kDepth appears only when the
// clamp changed it.
TEST(Projection, QuotientByDepth) {
    struct Case {
        int32_t depth;
        uint32_t q;
        uint16_t sz;
        uint32_t flags;  // of geometry() at screen centre
    };
    const Case cases[] = {
        {150, 0x1FFFF, 150, flag::kNear},
        {151, 130204, 151, 0},
        {300, 65536, 300, 0},
        {600, 32768, 600, 0},
        {4096, 4800, 4096, 0},
        {32767, 600, 32767, 0},
        {65535, 300, 65535, flag::kZRange},
        {70000, 300, 65535, flag::kZRange | flag::kDepth},
        {0, 0x1FFFF, 0, flag::kNear},
        {-5, 0x1FFFF, 0, flag::kNear | flag::kDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const Projected p = geometry(at(0, 0, c.depth), {0, 0, 0});
        EXPECT_EQ(p.quotient, c.q);
        EXPECT_EQ(p.point.sz, c.sz);
        EXPECT_EQ(p.point.z, c.depth);
        EXPECT_EQ(p.point.flags, c.flags);
        EXPECT_EQ(p.point.xy, 0u);
    }
}

// A screen coordinate is the view coordinate times the quotient, shifted right by 16 and clamped
// to -1024..1023. The flag marks a real clamp, so the two limits themselves set none. At depth 600
// the quotient is 32768 and 1000 becomes 500. The point's x and y keep the view value, even the
// 40000 that enters the product as 32767.
TEST(Projection, ScreenCoordinatesClampWithTheirFlags) {
    struct Case {
        int32_t depth, x, y;
        int16_t sx, sy;
        uint32_t flags;
    };
    const Case cases[] = {
        {300, 300, 0, 300, 0, 0},
        {300, 1000, 0, 1000, 0, 0},
        {300, 1100, 0, 1023, 0, flag::kScreenX},
        {300, -1100, 0, -1024, 0, flag::kScreenX},
        {300, -1024, 1023, -1024, 1023, 0},
        {300, 0, 1024, 0, 1023, flag::kScreenY},
        {600, 1000, -1000, 500, -500, 0},
        // 32767 · 0x1FFFF overflows the 32-bit screen product.
        {100, 32767, -32768, 1023, -1024, flag::kNear | flag::kProductHigh | flag::kProductLow |
                                              flag::kScreenX | flag::kScreenY},
        // View x beyond 16 bits saturates before the product.
        {600, 40000, 0, 1023, 0, flag::kXRange | flag::kScreenX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.x << " " << c.y);
        const Point p = geometry(at(c.x, c.y, c.depth), {0, 0, 0}).point;
        EXPECT_EQ(p.screen_x(), c.sx);
        EXPECT_EQ(p.screen_y(), c.sy);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.flags, c.flags);
    }
}

// Each row sums translation · 4096 and its products in 44 signed bits, and the coordinate is that
// sum shifted right by 12. kMin · 4096 is -2^43, the lowest value that fits; a further -4096 wraps
// it to 2^43 - 4096, which reads back as kMax.
TEST(Projection, AccumulatorsOverflowAt44Bits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* what;
        math::Vector3<int32_t> translation;
        Vertex v;
        uint32_t accumulator_flags;  // bits 30..25
        int32_t x, y, z;
    };
    const Case cases[] = {
        // 2^43 - 4096 + 4096 = 2^43: over, then sign-extended to -2^43.
        {"x over", {kMax, 0, 1000}, {1, 0, 0}, flag::kXHigh, kMin, 0, 1000},
        {"x under", {kMin, 0, 1000}, {-1, 0, 0}, flag::kXLow, kMax, 0, 1000},
        {"y over", {0, kMax, 1000}, {0, 1, 0}, flag::kYHigh, 0, kMin, 1000},
        {"z under", {0, 0, kMin}, {0, 0, -1}, flag::kZLow, 0, 0, kMax},
        // Exactly the limits: no flag.
        {"x at -2^43", {kMin, 0, 1000}, {0, 0, 0}, 0, kMin, 0, 1000},
        {"x near 2^43", {kMax, 0, 1000}, {0, 0, 0}, 0, kMax, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix m;
        m.translation = c.translation;
        const Point p = geometry(m, c.v).point;
        // The mask leaves only the accumulator bits, since coordinates this large raise range and
        // screen flags as well.
        EXPECT_EQ(p.flags & 0x7E000000u, c.accumulator_flags);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.z, c.z);
    }
}

TEST(Projection, AccumulatorIsCheckedAfterEachAddition) {
    // The first product pushes the sum past 2^43 - 1, where it wraps to the
    // negative side; the second brings it back inside the range. The flag
    // stays, and the value is the wrapped one.
    Matrix m;
    m.rotation = {{{32767, 32767, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    m.translation = {2147483647, 0, 1000};
    const Point p = geometry(m, {32767, 32767, 0}).point;
    EXPECT_EQ(p.flags & 0x7E000000u, flag::kXHigh);
    const int64_t first = int64_t(2147483647) * 4096 + int64_t(32767) * 32767;
    // Taking off 2^44 does what sign extension from bit 43 does. The first product is 1073676289,
    // so the wrapped sum is -2^43 + 1073672193; adding the second product and shifting gives
    // -2146959393.
    const int64_t wrapped = first - (int64_t{1} << 44);
    EXPECT_EQ(p.x, int32_t((wrapped + int64_t(32767) * 32767) >> 12));
    EXPECT_LT(p.x, 0);
}

// Translations up to ±2^30 can never push a row out of the accumulator,
// however large the products; just past that the rows are checked, with
// the same values where nothing overflows.
TEST(Projection, RowsAtTheLargestTranslationsThatCannotOverflow) {
    // 2^30 · 4096 is 2^42, and three products add at most 3 · 2^30 in magnitude, so every partial
    // sum stays well inside ±2^43.
    constexpr int32_t kLimit = 1 << 30;
    struct Case {
        const char* what;
        int32_t translation;
        int16_t entry;   // every entry of the x row
        int16_t vertex;  // every vertex component
    };
    const Case cases[] = {
        {"2^30, largest products", kLimit, -32768, -32768},
        {"-2^30, most negative products", -kLimit, -32768, 32767},
        {"past 2^30", kLimit + 1, -32768, -32768},
        {"past -2^30", -kLimit - 1, 32767, -32768},
        {"2^30, mixed signs", kLimit, 32767, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix m;
        m.rotation = {{{c.entry, c.entry, c.entry}, {0, 4096, 0}, {0, 0, 4096}}};
        m.translation = {c.translation, c.translation, c.translation};
        const Point p = geometry(m, {c.vertex, c.vertex, c.vertex}).point;
        EXPECT_EQ(p.flags & 0x7E000000u, 0u);
        // Far inside 32 bits: the translation plus the three products' floor.
        EXPECT_EQ(p.x, int32_t(c.translation + ((int64_t(c.entry) * c.vertex * 3) >> 12)));
        // The y and z rows hold a single 4096, which stands for 1.0, so each adds its vertex
        // component unchanged.
        EXPECT_EQ(p.y, w::add32(c.translation, c.vertex));
        EXPECT_EQ(p.z, w::add32(c.translation, c.vertex));
        EXPECT_TRUE(p.flags & flag::kXRange);
    }
}

// The cue is computed from the quotient. At depth 291 that is about 67563 and the cue product
// still fits; at 290 it is about 67796 and the product falls below the 32-bit range, which sets
// kProductLow. kCue reports a cue value out of range and does not raise kError by itself.
TEST(Projection, PointAddsTheDepthCueAndSummary) {
    struct Case {
        const char* what;
        int32_t depth, x, y;
        uint32_t flags;
    };
    const Case cases[] = {
        {"cue value in range", 13000, 0, 0, 0},
        {"cue value alone sets no summary", 3000, 0, 0, flag::kCue},
        {"screen x", 300, 1100, 0, flag::kScreenX | flag::kCue | flag::kError},
        {"screen y", 300, 0, -1100, flag::kScreenY | flag::kCue | flag::kError},
        {"quotient at the cue limit", 291, 0, 0, flag::kCue},
        {"quotient over the cue limit", 290, 0, 0, flag::kProductLow | flag::kCue | flag::kError},
        {"too near", 150, 0, 0, flag::kNear | flag::kProductLow | flag::kCue | flag::kError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix m = at(c.x, c.y, c.depth);
        EXPECT_EQ(point(m, {0, 0, 0}).flags, c.flags);
        // The transform alone never carries the cue or summary bits.
        EXPECT_EQ(geometry(m, {0, 0, 0}).point.flags & (flag::kError | flag::kCue), 0u);
    }
}

// The cue uses the quotient of the last vertex alone, while transform flags from an earlier vertex
// still count. The vertex at 3000 - 2800 = 200 is therefore harmless in first place but sets
// kProductLow in last place, although its own transform raises no flag.
TEST(Projection, TriangleCuesOnlyTheThirdVertex) {
    const Matrix m = at(0, 0, 3000);
    // a lies at depth 200, whose quotient is over the cue limit; c at 3000.
    const Triangle near_first = triangle(m, {0, 0, -2800}, {10, 0, 0}, {0, 10, 0});
    EXPECT_EQ(near_first.flags, flag::kCue);
    EXPECT_EQ(near_first.points[0].sz, 200);

    const Triangle near_last = triangle(m, {10, 0, 0}, {0, 10, 0}, {0, 0, -2800});
    EXPECT_EQ(near_last.flags, flag::kProductLow | flag::kCue | flag::kError);
    // Each point keeps its own transform flags.
    EXPECT_EQ(near_last.points[2].flags, 0u);

    // An off-screen first vertex reaches the combined word and its summary.
    const Triangle wide = triangle(at(0, 0, 300), {1100, 0, 0}, {0, 0, 0}, {0, 10, 0});
    EXPECT_EQ(wide.flags, flag::kScreenX | flag::kCue | flag::kError);
    EXPECT_EQ(wide.points[0].flags, flag::kScreenX);
}

// At depth 300 the scale is exactly 1, so the corners land on (0, 0), (10, 0) and (0, 10). The
// cross product is 10 · 10 = 100, twice the geometric area. Swapping two corners flips the sign
// and a repeated corner gives 0.
TEST(Projection, AreaIsPositiveForFacingTriangles) {
    const Matrix m = at(0, 0, 300);
    const Point a = point(m, {0, 0, 0});
    const Point b = point(m, {10, 0, 0});
    const Point c = point(m, {0, 10, 0});
    EXPECT_EQ(area(a, b, c), 100);
    EXPECT_EQ(area(a, c, b), -100);
    EXPECT_EQ(area(a, a, c), 0);
}

}  // namespace
}  // namespace morvek_core::projection

namespace morvek_core::visibility {
namespace {

// The helper of the same name above sits in an unnamed namespace inside morvek_core::projection,
// so a plain call from this namespace would not find it.
Matrix at(int32_t x, int32_t y, int32_t z) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

TEST(Visibility, ProjectMatchesTheEngineWithoutFlags) {
    struct Case {
        int32_t depth, x;
        int16_t sx;
        uint32_t sz;
    };
    // The shift rounds toward minus infinity: at depth 150 the quotient is 131071, so x 1 stays at
    // 1 but -1 becomes -2. Behind the viewer the quotient keeps that cap, which puts -5 at -10.
    const Case cases[] = {
        {300, 300, 300, 300},     {600, 1000, 500, 600},  {300, 1100, 1023, 300}, {300, -1100, -1024, 300},
        {150, 1, 1, 150},         {150, -1, -2, 150},     {151, 1, 1, 151},       {-20, -5, -10, 0},
        {70000, 20000, 91, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.x);
        const Screen s = project(at(c.x, 0, c.depth), {0, 0, 0});
        EXPECT_EQ(s.screen_x(), c.sx);
        EXPECT_EQ(s.sz, c.sz);
        // The same rule holds for y.
        EXPECT_EQ(project(at(0, c.x, c.depth), {0, 0, 0}).xy, uint32_t(uint16_t(c.sx)) << 16);
    }
}

// The number is the translation depth divided by 16 and rounded down, with negative depths giving
// 0. 4799 gives 299, and 4800 gives 300, where Far begins. 1250 is still Far; 20016 / 16 = 1251 is
// Hidden and reports 0.
TEST(Visibility, ClassByTranslationDepth) {
    struct Case {
        int32_t tz;
        Visibility expected;
    };
    const Case cases[] = {
        {4799, {299, Class::Near}},  {4800, {300, Class::Far}}, {20015, {1250, Class::Far}},
        {20016, {0, Class::Hidden}}, {-40, {0, Class::Near}},   {0, {0, Class::Near}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        EXPECT_EQ(clip(at(0, 0, c.tz), 0, {0, 0, 0}), c.expected);
    }
}

// The class comes from the depth of the translation, but the tests chosen by the options look at
// the projected vertex. A frame at 20000 is Far by itself, yet kInRange hides it once the vertex
// adds 16, because 20016 / 16 is 1251.
TEST(Visibility, Options) {
    struct Case {
        const char* what;
        Matrix m;
        uint16_t options;
        Vertex v;
        Class expected;
    };
    // kNotBehind works in steps of 16 as well, so 1000 - 985 = 15 counts as depth 0. The kOnScreen
    // cases sit at depth 300, where view and screen units match, so 240 and 241 are the screen
    // positions tested.
    const Case cases[] = {
        {"always hidden", at(0, 0, 1000), option::kHidden, {0, 0, 0}, Class::Hidden},
        {"behind with depth test", at(0, 0, 1000), option::kNotBehind, {0, 0, -1200}, Class::Hidden},
        {"behind without depth test", at(0, 0, 1000), 0, {0, 0, -1200}, Class::Near},
        {"depth test, distance only", at(0, 0, 1000), option::kNotBehind | option::kDistanceOnly, {0, 0, -1200},
         Class::Near},
        {"depth 15 counts as 0", at(0, 0, 1000), option::kNotBehind, {0, 0, -985}, Class::Hidden},
        {"depth 16 is in front", at(0, 0, 1000), option::kNotBehind, {0, 0, -984}, Class::Near},
        {"x 240 on screen", at(240, 0, 300), option::kOnScreen, {0, 0, 0}, Class::Near},
        {"x 241 off screen", at(241, 0, 300), option::kOnScreen, {0, 0, 0}, Class::Hidden},
        {"y -181 off screen", at(0, -181, 300), option::kOnScreen, {0, 0, 0}, Class::Hidden},
        {"y 180 on screen", at(0, 180, 300), option::kOnScreen, {0, 0, 0}, Class::Near},
        {"range 1250", at(0, 0, 20000), option::kInRange, {0, 0, 15}, Class::Far},
        {"range 1251", at(0, 0, 20000), option::kInRange, {0, 0, 16}, Class::Hidden},
        {"range without the option", at(0, 0, 20000), 0, {0, 0, 16}, Class::Far},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(clip(c.m, c.options, c.v).class_, c.expected);
    }
}

// The origin and rotation-only projections and the origin clip leave out
// only terms that are 0, so they agree with the full forms everywhere:
// extreme and ordinary frames, every option set.
TEST(Visibility, ShortcutsAgreeWithTheFullProjection) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    std::vector<Matrix> frames = {at(0, 0, 0),          at(240, -180, 300),   at(-1, 1, 150),
                                  at(0, 0, 151),        at(5, 5, 65535),      at(5, 5, 65536),
                                  at(kMax, kMin, kMax), at(kMin, kMax, kMin), at(40000, -40000, 20016)};
    uint32_t seed = 7;
    // Unsigned arithmetic wraps by definition, so the sequence does not depend on the platform.
    const auto draw = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed;
    };
    for (int n = 0; n < 4000; ++n) {
        Matrix m;
        for (auto& r : m.rotation)
            for (int16_t& e : r) e = int16_t(draw());
        // Mostly within view, sometimes anywhere.
        const bool wide = draw() % 4 == 0;
        // Ordinary coordinates fall in -20000..39999, which puts frames both behind the viewer and
        // past the Hidden limit of 20016. A wide frame takes any 32-bit value.
        const auto coordinate = [&] { return wide ? int32_t(draw()) : int32_t(draw() % 60000) - 20000; };
        // A braced list is evaluated left to right, so the draws reach x, y and z in a fixed
        // order.
        m.translation = {coordinate(), coordinate(), coordinate()};
        frames.push_back(m);
    }
    const Vertex extremes[] = {{0, 0, 0}, {-32768, -32768, -32768}, {32767, 32767, 32767}, {100, -200, 300}};
    for (const Matrix& m : frames) {
        SCOPED_TRACE(debug_text(m));
        EXPECT_EQ(project_origin(m), project(m, {0, 0, 0}));
        // project_turned takes no translation, so its reference is the same rotation with a zero
        // one.
        const Matrix turn{m.rotation, {}};
        for (const Vertex& v : extremes) EXPECT_EQ(project_turned(m.rotation, v), project(turn, v));
        for (uint16_t options = 0; options < 32; ++options) {
            // Starts out filled, so the check below fails if clip_origin leaves an old value in
            // place when it takes no projection.
            std::optional<Screen> taken{Screen{1, 2}};
            EXPECT_EQ(clip_origin(m, options, taken), clip(m, options, {0, 0, 0})) << options;
            // A projection is needed only if a vertex test is asked for and neither kHidden nor
            // kDistanceOnly makes that test pointless.
            const bool tested = !(options & (option::kHidden | option::kDistanceOnly)) &&
                                (options & (option::kNotBehind | option::kOnScreen | option::kInRange));
            EXPECT_EQ(taken.has_value(), tested) << options;
            if (taken) {
                EXPECT_EQ(*taken, project_origin(m)) << options;
            }
        }
    }
}

// The composed origin reads the product's translation alone: it agrees with
// projecting the whole product for identity, narrow and wide rotations on
// either side, and for translations at 2^30 and beyond, where the product
// splits its arithmetic.
TEST(Visibility, ComposedOriginAgreesWithTheComposedFrame) {
    constexpr int32_t kLarge = 1 << 30;
    uint32_t seed = 11;
    const auto draw = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed;
    };
    // Entries fall in -range..range with both ends included: for 4096 the remainder runs from 0 to
    // 8192 before 4096 is taken off.
    const auto turned = [&](int16_t range) {
        Matrix m;
        for (auto& r : m.rotation)
            for (int16_t& e : r) e = int16_t(int32_t(draw() % (2 * uint32_t(range) + 1)) - range);
        return m;
    };
    std::vector<Matrix> frames = {at(0, 0, 0), at(300, -200, 4000), at(kLarge, -kLarge, kLarge + 5),
                                  at(-kLarge - 1, kLarge - 1, std::numeric_limits<int32_t>::max())};
    for (int n = 0; n < 600; ++n) {
        // Identity, narrow (within ±16384) and anywhere, by turns.
        Matrix m = n % 3 == 0 ? Matrix{} : turned(n % 3 == 1 ? 4096 : 32767);
        const bool wide = draw() % 5 == 0;
        const auto coordinate = [&] { return wide ? int32_t(draw()) : int32_t(draw() % 40000) - 20000; };
        m.translation = {coordinate(), coordinate(), coordinate()};
        frames.push_back(m);
    }
    // Strides keep the number of pairs down. Neither 7 nor 5 is a multiple of 3, so both sides
    // still pass through identity, narrow and wide rotations.
    for (size_t p = 0; p < frames.size(); p += 7) {
        for (size_t c = 0; c < frames.size(); c += 5) {
            SCOPED_TRACE(debug_text(frames[p]) + " x " + debug_text(frames[c]));
            EXPECT_EQ(project_composed_origin(frames[p], frames[c]),
                      project_origin(Matrix::compose(frames[p], frames[c])));
        }
    }
}

// The camera moves the model from 5000 to 4000, and 4000 / 16 = 250 is Near. With kInRange the
// model's own point is tested too: 34000 / 16 = 2125 is past 1250, so the model is hidden although
// its origin has not moved.
TEST(Visibility, ModelUsesItsWorldFrameFlagsAndPoint) {
    scene::Scene scene;
    Matrix local = at(0, 0, 5000);
    const size_t n = scene.add(0, local);
    const Matrix camera = at(0, 0, -1000);
    EXPECT_EQ(model(scene, camera, n).value(), (Visibility{250, Class::Near}));

    scene.models[n].flags = option::kInRange;
    scene.models[n].point = {0, 0, 30000};
    EXPECT_EQ(model(scene, camera, n).value().class_, Class::Hidden);

    // An index with no model comes back as an error result, not as a Hidden class.
    EXPECT_EQ(model(scene, camera, 99).error(), "Missing coordinate");
}

}  // namespace
}  // namespace morvek_core::visibility
