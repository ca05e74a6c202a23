#include "core/packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <span>

#include "tests/support/model_files.h"
#include "tests/support/printers.h"
#include "tests/support/shared_corners.h"

namespace morvek_core::packets {
namespace {

using morvek_assets::model::Short3;

constexpr uint8_t kFlatTriangle = 0, kFlatTexturedTriangle = 1, kFlatQuad = 2, kFlatTexturedQuad = 3,
                  kGouraudTriangle = 4, kGouraudTexturedTriangle = 5, kGouraudQuad = 6, kGouraudTexturedQuad = 7;

Face face(uint8_t kind, const std::vector<uint16_t>& corners, bool lit = false) {
    return morvek_test::polygon_face(kind, corners, lit);
}

Geometry shape(std::vector<Short3> vertices, std::vector<Face> faces) {
    Geometry g;
    g.vertices = std::move(vertices);
    g.faces = std::move(faces);
    return g;
}

Matrix at(int32_t x, int32_t y, int32_t z) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

// The facing square with each corner moved along z.
std::vector<Short3> square(int16_t half, std::array<int16_t, 4> z = {}) {
    std::vector<Short3> v = morvek_test::square_vertices(half);
    for (size_t i = 0; i < 4; ++i) v[i][2] = z[i];
    return v;
}

struct Counts {
    uint32_t near, far, plain, subdivided;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{" << c.near << ", " << c.far << ", " << c.plain << ", " << c.subdivided << "}";
}

Counts every_path(const Geometry& g, const Matrix& m) {
    return {draw_tmd(g, m, false).value(), draw_tmd(g, m, true).value(), sdk_plain(g, m).value(),
            kGameSubdivision.count(g, m, 2).value()};
}

TEST(Packets, SizesByKind) {
    const uint32_t expected[] = {20, 32, 24, 40, 28, 40, 36, 52};
    for (uint8_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(int(k));
        const Face f = face(k, {0, 1, 2});
        EXPECT_EQ(kind(f), k);
        EXPECT_EQ(size(kind(f)), expected[k]);
    }
    Face code;
    code.mode = 0x1C;
    EXPECT_EQ(kind(code), kGouraudTexturedQuad);
}

TEST(Packets, OneFaceThroughEveryPath) {
    struct Case {
        const char* what;
        Geometry g;
        Matrix m;
        Counts expected;
    };
    const Face quad = face(kGouraudTexturedQuad, {0, 1, 2, 3});
    const Face behind = face(kGouraudTexturedQuad, {0, 2, 1, 3});
    const Face triangle = face(kFlatTriangle, {0, 1, 2});
    const Case cases[] = {
        {"facing quad at 3000", shape(square(1000), {quad}), at(0, 0, 3000), {52, 52, 52, 52}},
        {"the same quad from behind", shape(square(1000), {behind}), at(0, 0, 3000), {0, 0, 0, 0}},
        // The far rule needs a depth of at least 2416 at some corner.
        {"quad at 2415", shape(square(1000), {quad}), at(0, 0, 2415), {52, 0, 52, 52}},
        {"quad at 2416", shape(square(1000), {quad}), at(0, 0, 2416), {52, 52, 52, 52}},
        {"only the fourth corner at 2416", shape(square(1000, {0, 0, 0, 1}), {quad}), at(0, 0, 2415),
         {52, 52, 52, 52}},
        // The plain path has no depth limit.
        {"quad at 30000", shape(square(1000), {quad}), at(0, 0, 30000), {0, 0, 52, 52}},
        // Near rule: o = (s >> 2) + (s >> 4) of the first three depths.
        {"depths summing to 63999", shape(square(1000), {triangle}), at(0, 0, 21333), {20, 0, 20, 20}},
        {"depths summing to 64000", shape(square(1000, {0, 0, 1, 0}), {triangle}), at(0, 0, 21333),
         {0, 0, 20, 20}},
        {"far rule tops at 19999", shape(square(1000), {triangle}), at(0, 0, 19999), {20, 20, 20, 20}},
        {"far rule past 19999", shape(square(1000, {0, 0, 1, 0}), {triangle}), at(0, 0, 19999), {20, 0, 20, 20}},
        // The far rule also needs the third corner's view x inside -8192..8191.
        {"third corner at x 8191", shape({{-1000, -1000, 0}, {1000, -1000, 0}, {8191, 1000, 0}}, {triangle}),
         at(0, 0, 3000), {20, 20, 20, 20}},
        {"third corner at x 8192", shape({{-1000, -1000, 0}, {1000, -1000, 0}, {8192, 1000, 0}}, {triangle}),
         at(0, 0, 3000), {20, 0, 20, 20}},
        {"third corner at x -8193", shape({{-8193, -1000, 0}, {1000, -1000, 0}, {-8193, 1000, 0}}, {triangle}),
         at(0, 0, 3000), {20, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(every_path(c.g, c.m), c.expected);
    }
}

TEST(Packets, TmdPathSkipsBadFacesAndStopsAtTheFirstLitOne) {
    const std::vector<Short3> v = {{-1000, -1000, 0}, {1000, -1000, 0}, {-1000, 1000, 0},
                                   {1000, 1000, 0},   {0, 30000, 0}};
    const Geometry g = shape(v, {
                                    face(kFlatTriangle, {0, 1, 2}),
                                    face(kFlatTriangle, {0, 1, 4}),  // screen y past 1023: skipped
                                    face(kGouraudTexturedQuad, {0, 1, 2, 3}),
                                    face(kFlatTriangle, {0, 1, 2}, true),
                                    face(kFlatTriangle, {0, 1, 2}),
                                });
    EXPECT_EQ(draw_tmd(g, at(0, 0, 3000), false).value(), 72u);
    EXPECT_EQ(draw_tmd(g, at(0, 0, 3000), true).value(), 72u);
}

// Nothing is counted, and nothing checked, before the first unlit face: a
// model that opens with a lit face, or has none, costs nothing on either
// rule, whatever faces follow.
TEST(Packets, TmdPathCountsNothingBeforeAnUnlitFace) {
    struct Case {
        const char* what;
        std::vector<Face> faces;
    };
    const Case cases[] = {
        {"no faces", {}},
        {"a lit face first", {face(kFlatTriangle, {0, 1, 2}, true), face(kFlatTriangle, {0, 1, 2})}},
        {"a broken face after a lit one", {face(kFlatTriangle, {0, 1, 2}, true), face(kFlatTriangle, {0, 1, 9})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Geometry g = shape(square(1000), c.faces);
        EXPECT_EQ(draw_tmd(g, at(0, 0, 3000), false).value(), 0u);
        EXPECT_EQ(draw_tmd(g, at(0, 0, 3000), true).value(), 0u);
    }
    // An unlit face before the lit one is counted, and a broken one fails.
    EXPECT_EQ(draw_tmd(shape(square(1000), {face(kFlatTriangle, {0, 1, 2}), face(kFlatTriangle, {0, 1, 2}, true)}),
                       at(0, 0, 3000), false)
                  .value(),
              20u);
    EXPECT_EQ(draw_tmd(shape(square(1000), {face(kFlatTriangle, {0, 1, 9})}), at(0, 0, 3000), false).error(),
              "Model corner vertex outside table");
}

// A 20 × 15 grid of vertices across the screen, bulging in depth, with
// faces of both windings that share their corners; the last rows lie past
// the first 256 vertices. Counted whole, the model gives what its faces give
// one by one.
TEST(Packets, TmdPathCountsSharedCornersAsFacesAlone) {
    constexpr int kColumns = 20, kRows = 15;
    std::vector<Short3> v;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            v.push_back({int16_t(c * 700 - 6650), int16_t(r * 600 - 4200), int16_t((c * 37 + r * 53) % 400 - 200)});
    std::vector<Face> faces;
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) {
            const auto i = uint16_t(r * kColumns + c);
            const auto right = uint16_t(i + 1), down = uint16_t(i + kColumns), across = uint16_t(i + kColumns + 1);
            if ((r + c) % 3 == 0)
                faces.push_back(face(kGouraudTexturedQuad, {i, right, down, across}));
            else if ((r + c) % 3 == 1)
                faces.push_back(face(kFlatTriangle, {i, right, down}));
            else
                faces.push_back(face(kFlatTexturedTriangle, {across, right, down}));  // facing away
        }
    const Geometry whole = shape(v, faces);
    ASSERT_GT(whole.vertices.size(), 256u);
    for (const Matrix& m : {at(0, 0, 3000), at(-1500, 900, 6000), at(0, 0, 14000)}) {
        for (const bool far : {false, true}) {
            uint32_t alone = 0;
            for (const Face& f : faces) alone += draw_tmd(shape(v, {f}), m, far).value();
            SCOPED_TRACE(far ? "far" : "near");
            EXPECT_GT(alone, 0u);
            EXPECT_LT(alone, size(kGouraudTexturedQuad) * faces.size());
            EXPECT_EQ(draw_tmd(whole, m, far).value(), alone);
        }
    }
}

// The TMD path as first written, kept to check the count against: every
// corner of every face through the full transform. Faces must be whole.
uint32_t reference_tmd(const Geometry& g, const Matrix& m, bool far) {
    uint32_t total = 0;
    for (const Face& face : g.faces) {
        if (lit(face)) break;
        const auto& c = face.corners;
        const auto seen = [&](size_t i) { return projection::geometry(m, g.vertices[c[i].vertex]).point; };
        const projection::Point p0 = seen(0), p1 = seen(1), p2 = seen(2);
        if ((p0.flags | p1.flags | p2.flags) & mask::kVisible) continue;
        if (projection::area(p0, p1, p2) <= 0) continue;
        if (!far) {
            const uint32_t s = uint32_t(p0.sz) + p1.sz + p2.sz;
            const uint32_t o = (s >> 2) + (s >> 4);
            if (o < 16 || o > 19999) continue;
        } else {
            if (p2.x < -8192 || p2.x > 8191) continue;
            uint32_t t = std::max({p0.sz, p1.sz, p2.sz});
            if (c.size() == 4) t = std::max<uint32_t>(t, seen(3).sz);
            if (t < 2416 || t > 19999) continue;
        }
        total += size(kind(face));
    }
    return total;
}

// A grid of `columns` × `rows` vertices `step` apart in x and y, bulging in
// depth, with faces of every kind and both windings sharing their corners.
Geometry grid(int columns, int rows, int16_t step) {
    std::vector<Short3> v;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            v.push_back({int16_t((c - columns / 2) * step), int16_t((r - rows / 2) * step),
                         int16_t((c * 37 + r * 53) % 400 - 200)});
    std::vector<Face> faces;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const auto i = uint16_t(r * columns + c);
            const auto right = uint16_t(i + 1), down = uint16_t(i + columns), across = uint16_t(i + columns + 1);
            const auto k = uint8_t((r * 5 + c) % 8);
            if (k & 2)
                faces.push_back(face(k, (r + c) % 4 ? std::vector<uint16_t>{i, right, down, across}
                                                    : std::vector<uint16_t>{across, right, down, i}));
            else
                faces.push_back(face(k, (r + c) % 5 ? std::vector<uint16_t>{i, right, down}
                                                    : std::vector<uint16_t>{across, right, down}));
        }
    return shape(std::move(v), std::move(faces));
}

Matrix turned(const Matrix& m, int16_t c, int16_t s) {
    Matrix out = m;
    out.rotation = {{{c, 0, s}, {0, 4096, 0}, {int16_t(-s), 0, c}}};
    return out;
}

// The count equals the first routine's for models in view, partly off the
// screen, straddling the near limit, behind the eye, past either rule's
// depths, shrunk to a point, larger than the count's own store, and under
// translations large enough to raise the accumulator's flags.
TEST(Packets, TmdPathCountsAsTheFullTransform) {
    struct Case {
        const char* what;
        Geometry g;
        Matrix m;
    };
    Matrix point = at(0, 0, 3000);
    point.rotation = {};
    Matrix tiny = at(100, -50, 3000);
    tiny.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Case cases[] = {
        {"in view", grid(12, 10, 300), at(0, 0, 3000)},
        {"in view and turned", grid(12, 10, 300), turned(at(200, -300, 2500), 3547, 2048)},
        {"partly off the screen", grid(12, 10, 600), at(2500, 900, 1800)},
        {"past the screen's clamp", grid(12, 10, 600), at(9000, 0, 1200)},
        {"straddling the near limit", grid(12, 10, 300), turned(at(0, 0, 400), 0, 4096)},
        {"behind the eye", grid(12, 10, 300), at(0, 0, -3000)},
        {"just behind the near limit", grid(12, 10, 300), at(0, 0, -50)},
        {"about the far rule's nearest", grid(8, 8, 200), turned(at(0, 0, 2400), 0, 4096)},
        {"about the far rule's farthest", grid(8, 8, 200), turned(at(0, 0, 19900), 0, 4096)},
        {"past the near rule's sum", grid(8, 8, 200), at(0, 0, 21400)},
        {"past 32767", grid(8, 8, 200), at(0, 0, 33000)},
        {"straddling 32767", grid(8, 8, 200), turned(at(0, 0, 32700), 0, 4096)},
        {"at the near limit", shape(square(20), {face(kFlatQuad, {0, 1, 2, 3})}), at(0, 0, 151)},
        {"just nearer than the near limit", shape(square(20), {face(kFlatQuad, {0, 1, 2, 3})}), at(0, 0, 150)},
        {"at depth 32767", shape(square(2000), {face(kFlatQuad, {0, 1, 2, 3})}), at(0, 0, 32767)},
        {"at depth 32768", shape(square(2000), {face(kFlatQuad, {0, 1, 2, 3})}), at(0, 0, 32768)},
        {"scaled to a point", grid(8, 8, 200), point},
        {"scaled almost to a point", grid(8, 8, 2000), tiny},
        {"more vertices than the count keeps", grid(40, 30, 200), at(0, 0, 6000)},
        {"a translation flagging the accumulator", grid(8, 8, 200), at(0, 0, (1 << 30) + 5)},
        {"a translation wrapping the rows", grid(8, 8, 200), at(-(1 << 30) - 7, 0, 3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool far : {false, true}) EXPECT_EQ(draw_tmd(c.g, c.m, far).value(), reference_tmd(c.g, c.m, far));
    }
    EXPECT_GT(reference_tmd(cases[0].g, cases[0].m, false), 0u);
    EXPECT_GT(reference_tmd(cases[2].g, cases[2].m, false), 0u);
}

// A model of `n` random vertices within ±`spread` and 1 to `most` random
// faces over them, about one in `lit` lit.
Geometry random_model(std::mt19937& rng, int n, int16_t spread, int most, int lit) {
    const auto between = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    Geometry g;
    for (int i = 0; i < n; ++i)
        g.vertices.push_back({int16_t(between(-spread, spread)), int16_t(between(-spread, spread)),
                              int16_t(between(-spread, spread))});
    for (int f = between(1, most); f > 0; --f) {
        const auto k = uint8_t(between(0, 7));
        std::vector<uint16_t> corners;
        for (int i = (k & 2) ? 4 : 3; i > 0; --i) corners.push_back(uint16_t(between(0, n - 1)));
        g.faces.push_back(face(k, corners, between(0, lit - 1) == 0));
    }
    return g;
}

// Random models under random matrices, translations from near the eye to
// the accumulator's limits, count as the first routine does.
TEST(Packets, TmdPathCountsRandomModelsAsTheFullTransform) {
    std::mt19937 rng(162);
    const auto between = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    uint32_t counted = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const int16_t spread = int16_t(between(1, round % 2 ? 2000 : 32767));
        // Mostly body parts' sizes; some tried whole first, some past the count's store.
        const int n = round % 10 == 0 ? between(3, 1100) : round % 10 == 1 ? between(48, 512) : between(3, 40);
        const Geometry g = random_model(rng, n, spread, 30, 41);
        Matrix m;
        const int32_t reach = std::array{4000, 40000, 1 << 20, (1 << 30) + 4096}[size_t(round % 4)];
        m.translation = {between(-reach / 4, reach / 4), between(-reach / 4, reach / 4),
                         between(round % 5 ? 0 : -reach, reach)};
        if (round % 3 != 0)
            for (auto& row : m.rotation)
                for (auto& e : row) e = int16_t(between(round % 2 ? -4096 : -32768, round % 2 ? 4096 : 32767));
        for (const bool far : {false, true}) {
            const uint32_t expected = reference_tmd(g, m, far);
            EXPECT_EQ(draw_tmd(g, m, far).value(), expected);
            counted += expected != 0;
        }
    }
    EXPECT_GT(counted, 500u);
}

// Rotations whose entries reach the widest the eight-lane count takes
// (±16384, each row's products at their largest) and vertices at the ends
// of 16 bits, negative depths included, count as the first routine does.
TEST(Packets, TmdPathCountsAsTheFullTransformAtTheWidestEntries) {
    std::mt19937 rng(386);
    const auto between = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const auto entry = [&](int round) {
        if (between(0, 3) == 0) return int16_t(between(0, 1) ? 16384 : -16384);
        return int16_t(between(round % 2 ? -16384 : -1024, round % 2 ? 16384 : 1024));
    };
    uint32_t counted = 0;
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        const int16_t spread = std::array<int16_t, 3>{40, 600, 32767}[size_t(round % 3)];
        Geometry g;
        for (int i = between(8, 60); i > 0; --i) {
            Short3 v;
            for (auto& c : v)
                c = between(0, 9) == 0 ? int16_t(between(0, 1) ? 32767 : -32768) : int16_t(between(-spread, spread));
            g.vertices.push_back(v);
        }
        const int n = int(g.vertices.size());
        for (int f = between(4, 30); f > 0; --f) {
            const auto k = uint8_t(between(0, 7));
            std::vector<uint16_t> corners;
            for (int i = (k & 2) ? 4 : 3; i > 0; --i) corners.push_back(uint16_t(between(0, n - 1)));
            g.faces.push_back(face(k, corners));
        }
        Matrix m;
        for (auto& row : m.rotation)
            for (auto& e : row) e = entry(round);
        m.translation = {between(-2000, 2000), between(-2000, 2000), between(-4000, 24000)};
        for (const bool far : {false, true}) {
            const uint32_t expected = reference_tmd(g, m, far);
            EXPECT_EQ(draw_tmd(g, m, far).value(), expected);
            counted += expected != 0;
        }
    }
    EXPECT_GT(counted, 200u);
}

// The memo's counts, update after update of a cast cycling through a few
// poses, equal the TMD path's under a view that stays, moves, or changes
// within an update; a broken model fails every time.
TEST(Packets, CountMemoCountsAsTheTmdPath) {
    std::mt19937 rng(1620);
    const auto between = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    auto models = std::make_shared<std::vector<Geometry>>();
    for (int k = 0; k < 6; ++k) {
        Geometry g;
        const int n = between(3, k == 0 ? 100 : 30);
        for (int i = 0; i < n; ++i)
            g.vertices.push_back({int16_t(between(-400, 400)), int16_t(between(-400, 400)), int16_t(between(-400, 400))});
        for (int f = between(4, 20); f > 0; --f) {
            const auto kind = uint8_t(between(0, 7));
            std::vector<uint16_t> corners;
            for (int i = (kind & 2) ? 4 : 3; i > 0; --i) corners.push_back(uint16_t(between(0, n - 1)));
            g.faces.push_back(face(kind, corners, f == 1 && k == 1));
        }
        models->push_back(std::move(g));
    }
    models->push_back(shape(square(1000), {face(kFlatTriangle, {0, 1, 9})}));
    models->push_back(shape(square(1000), {face(kFlatTriangle, {0, 1, 2}, true)}));
    const std::shared_ptr<const std::vector<Geometry>> tables = models;
    const auto weapons = std::make_shared<const int>(0);

    // Poses: a part's world frame takes one of a few values.
    std::vector<Matrix> poses;
    for (int p = 0; p < 5; ++p) {
        Matrix m = at(between(-800, 800), between(-800, 800), between(-200, 4000));
        for (auto& row : m.rotation)
            for (auto& e : row) e = int16_t(between(-4096, 4096));
        poses.push_back(m);
    }
    std::vector<Matrix> views(3);
    views[1].translation = {0, 0, 1500};
    views[2].rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    views[2].translation = {100, -50, 2500};

    CountMemo memo;
    uint32_t counted = 0;
    for (uint32_t tick = 1; tick <= 300; ++tick) {
        SCOPED_TRACE(tick);
        // Steady for stretches, moving for some, and once a second view
        // inside one update.
        const Matrix& view = views[tick < 100 ? 1 : tick < 130 ? tick % 3 : tick < 250 ? 2 : 0];
        for (int pass = 0; pass < (tick == 200 ? 2 : 1); ++pass) {
            const Matrix& seen = pass == 0 ? view : views[0];
            memo.use(tables, weapons, seen, tick);
            for (size_t k = 0; k < tables->size(); ++k) {
                const Geometry& g = (*tables)[k];
                const Matrix& world = poses[(tick + k) % poses.size()];
                const bool far = (tick / 7 + k) % 2 != 0;
                const auto expected = draw_tmd(g, Matrix::compose(seen, world), far);
                const auto got = memo.draw_tmd(g, world, far);
                ASSERT_EQ(got.ok(), expected.ok());
                if (!expected.ok()) {
                    EXPECT_EQ(got.error(), expected.error());
                    continue;
                }
                EXPECT_EQ(got.value(), expected.value());
                counted += expected.value() != 0;
            }
        }
    }
    EXPECT_GT(counted, 300u);
    // A copy starts empty and counts the same.
    CountMemo copy = memo;
    copy.use(tables, weapons, views[0], 301);
    EXPECT_EQ(copy.draw_tmd((*tables)[0], poses[0], false).value(),
              draw_tmd((*tables)[0], Matrix::compose(views[0], poses[0]), false).value());
}

// A body's parts counted together equal each part's TMD count summed, the
// first failing part's error included, for bodies of up to and past 32
// parts, parts of every size about the eight-lane steps, shared and
// unshared corners, vertices read only as a fourth corner or not at all,
// lit and empty models, parts past the count's store or refused by their
// checks, under frames in view, straddling the near limit and the screen's
// clamp, behind the eye, at either rule's depths, with entries too wide
// for the lanes and translations flagging the accumulator, eight and
// sixteen lanes at a time; the parts counted change from call to call, so
// that each sees the faces only of the parts it is given.
TEST(Packets, CountMemoCountsABodysPartsAsTheTmdPath) {
    std::mt19937 rng(7026);
    const auto between = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    using morvek_assets::model::Part;
    auto tables = std::make_shared<std::vector<std::vector<Part>>>();
    for (int b = 0; b < 6; ++b) {
        std::vector<Part> body;
        // Every other body of more parts than the lanes compose.
        constexpr std::array sizes{3, 7, 8, 9, 15, 16, 17, 20, 24, 33, 60};
        for (size_t k = 0; k < (b % 2 == 0 ? 1 : 3) * sizes.size(); ++k) {
            const int n = sizes[k % sizes.size()];
            Part part;
            const auto spread = int16_t(std::array{40, 300, 2000}[size_t(between(0, 2))]);
            part.geometry = {random_model(rng, n, spread, 24, 31)};
            body.push_back(std::move(part));
        }
        // Quadrilaterals each on corners of its own, with vertices no face
        // reads and a fourth corner another face reads first: the depths of
        // fourth corners alone decide faces of the far rule.
        for (const bool shared : {false, true}) {
            Geometry g = random_model(rng, 24, 300, 1, 1000);
            g.faces.clear();
            for (uint16_t f = 0; f < 5; ++f) {
                const auto k = uint8_t(between(0, 7) | (f % 2 == 0 ? 2 : 0));
                const uint16_t at = uint16_t(4 * f);
                if (k & 2)
                    g.faces.push_back(face(k, {at, uint16_t(at + 1), uint16_t(at + 2), uint16_t(shared ? at + 5 : at + 3)}));
                else
                    g.faces.push_back(face(k, {at, uint16_t(at + 1), uint16_t(at + 2)}));
            }
            Part part;
            part.geometry = {std::move(g)};
            body.push_back(std::move(part));
        }
        body.push_back(Part{});  // no model
        Part big;
        big.geometry = {grid(40, 30, 200)};  // past the count's store
        body.push_back(std::move(big));
        if (b == 1) {
            Part broken;
            broken.geometry = {shape(square(1000), {face(kFlatTriangle, {0, 1, 2}), face(kFlatTriangle, {0, 1, 9})})};
            body.push_back(std::move(broken));
            Part uneven;
            uneven.geometry = {shape(square(1000), {face(kFlatTriangle, {0, 1})})};
            body.push_back(std::move(uneven));
        }
        Part opens_lit;
        opens_lit.geometry = {
            shape(square(1000), {face(kFlatTriangle, {0, 1, 2}, true), face(kFlatQuad, {0, 1, 2, 3})})};
        body.push_back(std::move(opens_lit));
        tables->push_back(std::move(body));
    }
    const std::shared_ptr<const std::vector<std::vector<Part>>> held = tables;
    const auto weapons = std::make_shared<const int>(0);

    const auto frame = [&](int round) {
        Matrix m = at(between(-1500, 1500), between(-1500, 1500), between(-600, 24000));
        switch (round % 6) {
        case 0: m.translation.z = between(100, 500); break;                      // about the near limit
        case 1: m.translation.x = between(2000, 9000); break;                    // off the screen's clamp
        case 2: m.translation.z = between(-3000, 150); break;                    // behind the eye
        case 3: m.translation.z = std::array{2416, 19999, 32767}[size_t(between(0, 2))] + between(-300, 300); break;
        case 4: m.translation.z = (1 << 30) + between(0, 4096); break;           // flagging the accumulator
        default: break;
        }
        const bool wide = round % 7 == 0;
        for (auto& row : m.rotation)
            for (auto& e : row) e = int16_t(wide ? between(-32768, 32767) : between(-4096, 4096));
        return m;
    };
    std::vector<Matrix> views(2);
    views[0].translation = {0, 0, 1500};
    views[1].rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    views[1].translation = {100, -50, 2500};

    CountMemo memo;
    uint32_t counted = 0, failed = 0;
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE(round);
        // Sixteen lanes where the processor has them and eight, in turn
        // over one memo's laid bodies.
        morvek_core::packets::detail::allow_wide_lanes(round % 4 < 2);
        const Matrix& view = views[size_t(round / 50) % views.size()];
        memo.use(held, weapons, view, uint32_t(round + 1));
        const std::vector<Part>& body = (*held)[size_t(between(0, int(held->size()) - 1))];
        std::vector<Matrix> frames;
        for (size_t i = 0; i < body.size(); ++i) frames.push_back(frame(round + int(i)));
        std::vector<size_t> which;
        for (size_t i = 0; i < body.size(); ++i)
            if (between(0, 3) != 0 && !body[i].geometry.empty()) which.push_back(i);
        const bool far = round % 2 != 0;
        Result<uint32_t> expected = 0u;
        for (const size_t i : which) {
            const auto one = draw_tmd(body[i].geometry.front(), Matrix::compose(view, frames[i]), far);
            if (!one.ok()) {
                expected = one;
                break;
            }
            expected = expected.value() + one.value();
        }
        const auto got = memo.parts_tmd(body, which, frames, view, far);
        ASSERT_EQ(got.ok(), expected.ok());
        if (!expected.ok()) {
            EXPECT_EQ(got.error(), expected.error());
            ++failed;
            continue;
        }
        EXPECT_EQ(got.value(), expected.value());
        counted += expected.value() != 0;
    }
    morvek_core::packets::detail::allow_wide_lanes(true);
    EXPECT_GT(counted, 500u);
    EXPECT_GT(failed, 10u);
}

// A body of up to 32 parts is counted sixteen faces at a time with its part
// frames composed in lanes, whether its faces have corners of their own or
// share them (the same parts with equal corners made one vertex): equal to
// each part's TMD count summed, over parts of quadrilaterals and triangles
// (a fourth corner shared, a vertex no face reads, faces on one line),
// parts past the first sixteen, parts the lanes give back (no model,
// opening lit, past the count's store, composed entries too wide, a
// translation flagging the accumulator), frames whose translation the
// lanes cannot take, views too wide for them, under frames about both
// rules' depth limits, the near limit, the screen's clamp and the quiet
// translation's limit, eight and sixteen lanes at a time.
TEST(Packets, CountMemoCountsAStreamedBodyAsTheTmdPath) {
    std::mt19937 rng(40961);
    const auto between = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    using morvek_assets::model::Part;
    // A part of `quads` quadrilaterals and `triangles` triangles, each on
    // corners of its own; with a `pool`, the corners' positions are drawn
    // from that many, so that welded they share vertices.
    const auto own_corners = [&](int quads, int triangles, int16_t spread, int pool = 0) {
        Geometry g;
        std::vector<morvek_assets::model::Short3> positions;
        const auto position = [&]() -> morvek_assets::model::Short3 {
            return {int16_t(between(-spread, spread)), int16_t(between(-spread, spread)),
                    int16_t(between(-spread, spread))};
        };
        for (int k = 0; k < pool; ++k) positions.push_back(position());
        const auto vertex = [&] {
            g.vertices.push_back(pool == 0 ? position() : positions[size_t(between(0, pool - 1))]);
            return uint16_t(g.vertices.size() - 1);
        };
        for (int f = 0; f < quads + triangles; ++f) {
            const bool quad = f < quads;
            const auto k = uint8_t(between(0, 7) & ~2) | (quad ? 2 : 0);
            std::vector<uint16_t> corners;
            for (int c = quad ? 4 : 3; c > 0; --c) corners.push_back(vertex());
            // Now and then a fourth corner another face reads first, a
            // vertex no face reads, or three corners on one line.
            if (quad && f > 0 && between(0, 5) == 0) corners[3] = uint16_t(corners[0] - 1);
            if (between(0, 7) == 0) vertex();
            if (between(0, 9) == 0) {
                const auto& a = g.vertices[corners[0]];
                g.vertices[corners[2]] = {int16_t(2 * a[0] - g.vertices[corners[1]][0]),
                                          int16_t(2 * a[1] - g.vertices[corners[1]][1]),
                                          int16_t(2 * a[2] - g.vertices[corners[1]][2])};
            }
            g.faces.push_back(face(k, corners));
        }
        return g;
    };
    auto tables = std::make_shared<std::vector<std::vector<Part>>>();
    // Each size on corners of its own, then sharing them.
    for (size_t made = 0; made < 16; ++made) {
        const bool shared = made >= 8;
        const size_t parts = std::array<size_t, 8>{1, 5, 15, 16, 17, 24, 32, 33}[made % 8];
        std::vector<Part> body;
        for (size_t p = 0; p < parts; ++p) {
            Part part;
            const auto spread = int16_t(std::array{40, 300, 2000, 16000}[size_t(between(0, 3))]);
            const int quads = between(0, 6), triangles = between(p == 0 ? 1 : 0, 3);
            if (shared) {
                // At least twice as many corners as positions.
                const int pool = std::max(3, (4 * quads + 3 * triangles) / 2 - between(0, 3));
                part.geometry = {morvek_test::share_corners(own_corners(quads, triangles, spread, pool))};
            } else {
                part.geometry = {own_corners(quads, triangles, spread)};
            }
            body.push_back(std::move(part));
        }
        // Parts the lanes give back, in place of others.
        if (parts >= 15) {
            body[3] = Part{};
            body[7].geometry = {shape(square(1000), {face(kFlatTriangle, {0, 1, 2}, true), face(kFlatQuad, {0, 1, 2, 3})})};
            body[11].geometry = {grid(40, 30, 200)};
        }
        tables->push_back(std::move(body));
    }
    const std::shared_ptr<const std::vector<std::vector<Part>>> held = tables;
    const auto weapons = std::make_shared<const int>(0);

    std::vector<Matrix> views(4);
    views[0].translation = {0, 0, 1500};
    views[1].rotation = {{{2896, 0, 2896}, {0, 4096, 0}, {-2896, 0, 2896}}};
    views[1].translation = {100, -50, 2500};
    views[2].rotation = {{{20000, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};  // too wide for the lanes
    // Frames 2^30 above, whose translations from 2^30 on the lanes cannot
    // take: their high parts wrap.
    views[3].translation = {0, -(1 << 30), 1500};

    const auto frame = [&](int round, size_t i, const Matrix& view) {
        Matrix m = at(between(-1500, 1500), between(-1500, 1500), between(-600, 24000));
        const int32_t z = between(300, 20000);
        switch ((round + int(i)) % 9) {
        case 0: m.translation.z = between(100, 500); break;  // about the near limit
        case 1: m.translation.z = std::array{151, 2416, 19999, 21333, 32767}[size_t(between(0, 4))] + between(-200, 200); break;
        case 2:  // about the screen's clamp
            m.translation = {(between(0, 1) ? 1 : -1) * (z * 1024 / 300 + between(-300, 300)), between(-500, 500), z};
            break;
        case 3: m.translation.z = between(-3000, 150); break;  // behind the eye
        case 4:  // composed about the quiet translation's limit
            m.translation.x = (1 << 30) - view.translation.x + between(-2000, 2000);
            break;
        default: break;
        }
        // Now and then a frame the lanes cannot take, failing the whole body.
        if (between(0, 400) == 0) m.translation.y = (1 << 30) + between(0, 4096);
        if (view.translation.y == -(1 << 30) && between(0, 2) == 0) m.translation.y = (1 << 30) + between(-1500, 1500);
        const bool wide = between(0, 30) == 0;
        for (auto& row : m.rotation)
            for (auto& e : row) e = int16_t(wide ? between(-32768, 32767) : between(-4096, 4096));
        if (between(0, 5) == 0) m.rotation = math::kIdentityRotation;
        return m;
    };

    CountMemo memo;
    uint32_t counted = 0;
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        morvek_core::packets::detail::allow_wide_lanes(round % 4 != 3);
        const Matrix& view = views[size_t(round / 40) % views.size()];
        memo.use(held, weapons, view, uint32_t(round + 1));
        const std::vector<Part>& body = (*held)[size_t(between(0, int(held->size()) - 1))];
        std::vector<Matrix> frames;
        for (size_t i = 0; i < body.size(); ++i) frames.push_back(frame(round, i, view));
        std::vector<size_t> which;
        for (size_t i = 0; i < body.size(); ++i)
            if (between(0, 4) != 0 && !body[i].geometry.empty()) which.push_back(i);
        const bool far = round % 2 != 0;
        uint32_t expected = 0;
        for (const size_t i : which) expected += draw_tmd(body[i].geometry.front(), Matrix::compose(view, frames[i]), far).value();
        const auto got = memo.parts_tmd(body, which, frames, view, far);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(got.value(), expected);
        counted += expected != 0;
    }
    morvek_core::packets::detail::allow_wide_lanes(true);
    EXPECT_GT(counted, 1000u);
}

// A loop of more poses than the memo has places shares places among them:
// the counts stay the TMD path's while poses of one place displace each
// other, whichever of a place's entries a count is found in.
TEST(Packets, CountMemoCountsAsTheTmdPathWherePosesShareAPlace) {
    std::mt19937 rng(16202);
    const auto between = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    Geometry g;
    for (int i = 0; i < 12; ++i)
        g.vertices.push_back({int16_t(between(-300, 300)), int16_t(between(-300, 300)), int16_t(between(-300, 300))});
    for (int f = 0; f < 8; ++f) {
        const auto kind = uint8_t(between(0, 7));
        std::vector<uint16_t> corners;
        for (int i = (kind & 2) ? 4 : 3; i > 0; --i) corners.push_back(uint16_t(between(0, 11)));
        g.faces.push_back(face(kind, corners));
    }
    const auto tables = std::make_shared<const std::vector<Geometry>>(std::vector<Geometry>{g});
    const auto weapons = std::make_shared<const int>(0);
    std::vector<Matrix> poses;
    for (int p = 0; p < 40000; ++p) {
        Matrix m = at(between(-900, 900), between(-900, 900), between(300, 5000));
        for (auto& row : m.rotation)
            for (auto& e : row) e = int16_t(between(-4096, 4096));
        poses.push_back(m);
    }
    Matrix view;
    view.translation = {0, 0, 800};
    CountMemo memo;
    uint32_t tick = 1;
    uint32_t counted = 0;
    // The long loop twice, then a short one that alternates within places.
    for (int round = 0; round < 3; ++round) {
        const size_t n = round < 2 ? poses.size() : 64;
        for (size_t i = 0; i < n; ++i) {
            memo.use(tables, weapons, view, ++tick);
            const Geometry& model = tables->front();
            const bool far = i % 3 == 0;
            const auto expected = draw_tmd(model, Matrix::compose(view, poses[i]), far);
            ASSERT_TRUE(expected.ok()) << expected.error();
            ASSERT_EQ(memo.draw_tmd(model, poses[i], far).value(), expected.value()) << round << " " << i;
            counted += expected.value() != 0;
        }
    }
    EXPECT_GT(counted, 1000u);
}

// Frames compare by their twelve values, not their padding.
TEST(Packets, FramesCompareByTheirValues) {
    Matrix a = at(1, 2, 3);
    a.rotation = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    Matrix b;
    std::memset(static_cast<void*>(&b), 0xAB, sizeof b);  // padding that is not zero
    b.rotation = a.rotation;
    b.translation = a.translation;
    EXPECT_TRUE(a == b);
    for (size_t entry = 0; entry < 12; ++entry) {
        Matrix c = a;
        if (entry < 9)
            c.rotation[entry / 3][entry % 3] = int16_t(-c.rotation[entry / 3][entry % 3]);
        else
            c.translation[entry - 9] = -c.translation[entry - 9] - 1;
        EXPECT_FALSE(a == c) << entry;
    }
}

TEST(Packets, LitFacesFailTheLibraryPaths) {
    const Geometry g = shape(square(1000), {face(kFlatTriangle, {0, 1, 2}), face(kFlatTriangle, {0, 1, 2}),
                                            face(kFlatTriangle, {0, 1, 2}, true), face(kFlatTriangle, {0, 1, 2})});
    const Matrix m = at(0, 0, 3000);
    EXPECT_EQ(draw_tmd(g, m, false).value(), 40u);
    EXPECT_EQ(sdk_plain(g, m).error(), "Lit SDK geometry is not implemented yet");
    EXPECT_EQ(kGameSubdivision.count(g, m, 2).error(), "Lit adaptive geometry is not implemented yet");
}

TEST(Packets, BrokenFacesGiveMessages) {
    struct Case {
        const char* what;
        Face f;
        std::string message;
    };
    const Case cases[] = {
        {"corner past the vertices", face(kFlatTriangle, {0, 1, 4}), "Model corner vertex outside table"},
        {"fourth corner past the vertices", face(kFlatQuad, {0, 1, 2, 9}), "Model corner vertex outside table"},
        {"two corners", face(kFlatTriangle, {0, 1}), "Invalid model face corner count"},
        {"five corners", face(kFlatQuad, {0, 1, 2, 3, 0}), "Invalid model face corner count"},
    };
    const Matrix m = at(0, 0, 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Geometry g = shape(square(1000), {c.f});
        // Also where no face could be counted: behind the eye.
        for (const Matrix& tmd : {m, at(0, 0, -3000)}) {
            EXPECT_EQ(draw_tmd(g, tmd, false).error(), c.message);
            EXPECT_EQ(draw_tmd(g, tmd, true).error(), c.message);
        }
        EXPECT_EQ(sdk_plain(g, m).error(), c.message);
        EXPECT_EQ(kGameSubdivision.count(g, m, 2).error(), c.message);
    }
}

TEST(Packets, PlainPathChecksTheThirdAndFourthQuotients) {
    // Depth 250 saturates the depth cue (quotient 78,643) without any flag.
    struct Case {
        const char* what;
        Face f;
        std::array<int16_t, 4> z;
        uint32_t expected;
    };
    const Case cases[] = {
        {"near first corner", face(kFlatTriangle, {0, 1, 2}), {-2750, 0, 0, 0}, 20},
        {"near third corner", face(kFlatTriangle, {0, 1, 2}), {0, 0, -2750, 0}, 0},
        {"near fourth corner", face(kFlatQuad, {0, 1, 2, 3}), {0, 0, 0, -2750}, 0},
        {"fourth corner nearer than 151", face(kFlatQuad, {0, 1, 2, 3}), {0, 0, 0, -2900}, 0},
        {"all at 3000", face(kFlatQuad, {0, 1, 2, 3}), {0, 0, 0, 0}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sdk_plain(shape(square(100, c.z), {c.f}), at(0, 0, 3000)).value(), c.expected);
    }
}

TEST(Subdivision, DepthZeroNeverSplits) {
    // Screen x of the second corner is clamped (bit 14): nothing.
    const Geometry wide = shape({{0, 0, 0}, {2000, 0, 0}, {0, 100, 0}}, {face(kFlatTriangle, {0, 1, 2})});
    EXPECT_EQ(kGameSubdivision.count(wide, at(0, 0, 300), 0).value(), 0u);
    // The first corner is nearer than 151 (bit 17 only): its size.
    const Geometry close = shape({{0, 0, -200}, {50, 0, 0}, {0, 50, 0}}, {face(kFlatTriangle, {0, 1, 2})});
    EXPECT_EQ(kGameSubdivision.count(close, at(0, 0, 300), 0).value(), 20u);
    // The fourth corner's depth cue saturates: the quad is refused at depth 0.
    const Geometry cue = shape(square(100, {0, 0, 0, -2750}), {face(kFlatQuad, {0, 1, 2, 3})});
    EXPECT_EQ(kGameSubdivision.count(cue, at(0, 0, 3000), 0).value(), 0u);
}

TEST(Subdivision, RootRefusals) {
    // Facing away.
    const Geometry back = shape(square(400), {face(kFlatTriangle, {0, 2, 1})});
    EXPECT_EQ(kGameSubdivision.count(back, at(0, 0, 400), 2).value(), 0u);
    // A corner behind the eye (bit 18) ends a triangle at once.
    const Geometry behind = shape({{-400, -300, 0}, {400, -300, 0}, {-400, 300, -500}},
                                  {face(kFlatTriangle, {0, 1, 2})});
    EXPECT_EQ(kGameSubdivision.count(behind, at(0, 0, 400), 2).value(), 0u);
    // Subdivided for its depth, but entirely right of the screen.
    const Geometry right = shape({{300, -100, 0}, {400, -100, 0}, {300, 100, 0}}, {face(kFlatTriangle, {0, 1, 2})});
    EXPECT_EQ(kGameSubdivision.count(right, at(0, 0, 400), 2).value(), 0u);
    EXPECT_EQ(draw_tmd(right, at(0, 0, 400), false).value(), 20u);
}

TEST(Subdivision, OneSplitAddsItsEdgeTriangles) {
    // At depth 400 (below the threshold) the polygon spans 600 × 450 on
    // screen: one split, whose halves span 300 and stay whole.
    struct Case {
        uint8_t kind;
        uint32_t expected;  // four pieces plus one triangle per clean edge
    };
    const Case triangles[] = {
        {kFlatTriangle, 4 * 20 + 3 * 20},
        {kFlatTexturedTriangle, 4 * 32 + 3 * 32},
        {kGouraudTriangle, 4 * 28 + 3 * 28},
        {kGouraudTexturedTriangle, 4 * 40 + 3 * 40},
    };
    const Case quads[] = {
        {kFlatQuad, 4 * 24 + 4 * 20},
        {kFlatTexturedQuad, 4 * 40 + 4 * 32},
        {kGouraudQuad, 4 * 36 + 4 * 28},
        {kGouraudTexturedQuad, 4 * 52 + 4 * 40},
    };
    const std::vector<Short3> v = {{-400, -300, 0}, {400, -300, 0}, {-400, 300, 0}, {400, 300, 0}};
    for (const Case& c : triangles) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(kGameSubdivision.count(shape(v, {face(c.kind, {0, 1, 2})}), at(0, 0, 400), 2).value(), c.expected);
        // Without the depth test the same polygon is one packet.
        EXPECT_EQ(sdk_plain(shape(v, {face(c.kind, {0, 1, 2})}), at(0, 0, 400)).value(), size(c.kind));
    }
    for (const Case& c : quads) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(kGameSubdivision.count(shape(v, {face(c.kind, {0, 1, 2, 3})}), at(0, 0, 400), 2).value(),
                  c.expected);
    }
    // A smaller extent splits each half again, but never past the greatest
    // depth.
    const Subdivision fine{602, {200, 200}};
    const Geometry flat = shape(v, {face(kFlatTriangle, {0, 1, 2})});
    EXPECT_EQ(fine.count(flat, at(0, 0, 400), 2).value(), 3 * 20 + 4 * (3 * 20 + 4 * 20u));
    EXPECT_EQ(fine.count(flat, at(0, 0, 400), 1).value(), 140u);
}

TEST(Subdivision, GouraudQuadEdgesIgnoreScreenErrors) {
    // Corner b lies right of the screen edge (bit 14). The edges through b
    // fail their check except for gouraud quadrilaterals, and at the last
    // level the piece holding b adds nothing.
    const std::vector<Short3> v = {{-400, -300, 0}, {1500, -300, 0}, {-400, 300, 0}, {400, 300, 0}};
    EXPECT_EQ(kGameSubdivision.count(shape(v, {face(kFlatQuad, {0, 1, 2, 3})}), at(0, 0, 400), 1).value(),
              3 * 24 + 2 * 20u);
    EXPECT_EQ(kGameSubdivision.count(shape(v, {face(kGouraudQuad, {0, 1, 2, 3})}), at(0, 0, 400), 1).value(),
              3 * 36 + 4 * 28u);
}

TEST(Subdivision, SumsFacesInOrder) {
    const std::vector<Short3> v = {{-400, -300, 0}, {400, -300, 0}, {-400, 300, 0}, {400, 300, 0}};
    const Geometry g = shape(v, {face(kFlatTriangle, {0, 1, 2}), face(kFlatQuad, {0, 1, 2, 3}),
                                 face(kFlatTriangle, {0, 2, 1})});
    EXPECT_EQ(kGameSubdivision.count(g, at(0, 0, 400), 2).value(), 140u + 176u);
    EXPECT_EQ(kGameSubdivision.count(g, at(0, 0, 3000), 2).value(), 20u + 24u);
}

}  // namespace
}  // namespace morvek_core::packets
