// Blood patches and the store of resting marks: visibility, insertion,
// eviction by id and budget, kind filtering, copy-on-write identities,
// rewind capture and the checked binary form.
#include "pc/visuals/blood/storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/codec.h"
#include "pc/render_mesh/culling.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/motion.h"
#include "tests/support/blood_pages.h"
#include "tests/support/capture.h"

namespace {

namespace codec = morvek_assets::codec;
namespace storage = morvek_pc::visuals::blood::storage;
namespace part = morvek_pc::visuals::interpolation::part;
using morvek_pc::renderer::culling::Frustum;
using morvek_pc::visuals::blood::Patch;
using morvek_test::MarkBuilder;
using storage::Kind;
using storage::Marks;

// One constant for each kind, with both forms of Death: they compare unequal, which lets a filter
// keep one and drop the other.
const Kind kGround = storage::kind::Ground{};
const Kind kModel = storage::kind::Model{};
const Kind kEnemyDeath = storage::kind::Death{false};
const Kind kPlayerDeath = storage::kind::Death{true};
// A patch that names a part sends its mark to the attached queue instead of a page. Which part it
// is does not matter to these tests.
const part::Actor kArm{1, 4, 2, false};

// x and y within 100 of the origin, z from 0 to 100; every plane's normal
// has unit length, so distances are in world units.
Frustum unit_box() {
    glm::mat4 m(1.0f);
    // Every point gets w = 100, so the clip limits -w to w put the side planes at -100 and 100 in
    // x and y.
    m[3][3] = 100.0f;
    return Frustum::create(m);
}

// No part and no sources: the patch has just three positions, and its bounds follow from them
// alone.
Patch triangle(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
    Patch p;
    for (const auto& at : {a, b, c}) {
        morvek_pc::render_mesh::Vertex v;
        v.position = at;
        p.vertices.push_back(v);
    }
    return p;
}

TEST(BloodPatch, VisibilityByTheGrownBoxAndTheMargin) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // +y points down: a downward displacement is a positive y.
    morvek_pc::visuals::motion::Deformation down;
    // Both non-zero offsets point down, so displacement can bring in a patch from above the
    // frustum but not one from below. The last two cases before the NaN check these two
    // directions.
    down.offsets = {{{0, 3, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 0}}};
    struct Case {
        const char* name;
        Patch patch;
        glm::mat3 rotation{1.0f};
        glm::vec3 translation{0.0f};
        const morvek_pc::visuals::motion::Deformation* deformation = nullptr;
        float wind = 0;
        bool visible;
    };
    // A quarter turn about z: local x becomes world y.
    glm::mat3 turn(0.0f);
    // glm indexes the column first: column 0 becomes (0, 1, 0), sending x to y, and column 1
    // becomes (-1, 0, 0), sending y to -x.
    turn[0][1] = 1;
    turn[1][0] = -1;
    turn[2][2] = 1;
    // The left plane is at -100 and the basic margin is 2: a box ending at -101.9 counts, one
    // ending at -102.1 does not. Wind of 0.5 in either direction widens it to 52, hence -151.9 and
    // -152.1. The turned triangle covers y 95 to 103, reaching into the frustum, and then 102.5 to
    // 110.5, past the limit of 102. Empty patches and NaN positions count as not visible.
    const Case cases[] = {
        {"empty", Patch{}, glm::mat3(1.0f), glm::vec3(0.0f), nullptr, 0, false},
        {"inside", triangle({0, 0, 10}, {5, 0, 10}, {0, 5, 10}), glm::mat3(1.0f), glm::vec3(0.0f), nullptr, 0, true},
        {"1.9 beyond the left plane", triangle({-110, 0, 10}, {-101.9f, 0, 10}, {-110, 5, 10}), glm::mat3(1.0f),
         glm::vec3(0.0f), nullptr, 0, true},
        {"2.1 beyond it", triangle({-110, 0, 10}, {-102.1f, 0, 10}, {-110, 5, 10}), glm::mat3(1.0f),
         glm::vec3(0.0f), nullptr, 0, false},
        {"wind 0.5 adds 50", triangle({-160, 0, 10}, {-151.9f, 0, 10}, {-160, 5, 10}), glm::mat3(1.0f),
         glm::vec3(0.0f), nullptr, -0.5f, true},
        {"beyond the wider margin", triangle({-160, 0, 10}, {-152.1f, 0, 10}, {-160, 5, 10}), glm::mat3(1.0f),
         glm::vec3(0.0f), nullptr, 0.5f, false},
        {"moved in by the translation", triangle({-110, 0, 10}, {-105, 0, 10}, {-110, 5, 10}), glm::mat3(1.0f),
         glm::vec3(20, 0, 0), nullptr, 0, true},
        // Local x 0..8 turned onto world y 200..208: the half extent follows
        // the turned axis.
        {"turned onto y", triangle({0, 0, 10}, {8, 0, 10}, {0, 0, 10}), turn, glm::vec3(0, 95, 0), nullptr, 0,
         true},
        {"turned beyond the top", triangle({0, 0, 10}, {8, 0, 10}, {0, 0, 10}), turn, glm::vec3(0, 102.5f, 0),
         nullptr, 0, false},
        {"above the frustum, displaced down into it", triangle({0, -110, 10}, {5, -105, 10}, {0, -105, 10}),
         glm::mat3(1.0f), glm::vec3(0.0f), &down, 0, true},
        {"below it, displaced further down", triangle({0, 110, 10}, {5, 105, 10}, {0, 105, 10}), glm::mat3(1.0f),
         glm::vec3(0.0f), &down, 0, false},
        {"a NaN vertex", triangle({0, 0, 10}, {nan, 0, 10}, {0, 5, 10}), glm::mat3(1.0f), glm::vec3(0.0f), nullptr,
         0, false},
    };
    // One frustum serves all cases; the rotation and translation place the patch in it.
    const Frustum frustum = unit_box();
    for (const Case& c : cases)
        EXPECT_EQ(c.patch.visible(frustum, c.rotation, c.translation, c.deformation, c.wind), c.visible) << c.name;
}

TEST(BloodPatch, BoundsAreComputedOnceAndAgreeAcrossThreads) {
    const Patch empty;
    // With no vertices the box stays inverted, with its minimum at +infinity and its maximum at
    // -infinity. Code that reads bounds must expect this for an empty patch.
    const auto none = empty.bounds();
    EXPECT_EQ(none.min[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(none.max[2], -std::numeric_limits<float>::infinity());

    const Patch p = triangle({1, -2, 3}, {-4, 5, 6}, {7, 8, -9});
    morvek_pc::render_mesh::bounds::Box a, b;
    // Both threads may ask for the bounds before they have been worked out, on one const patch.
    // Each must get the full box, not one half written by the other.
    std::thread first([&] { a = p.bounds(); });
    std::thread second([&] { b = p.bounds(); });
    // Both joins come before a and b are read, since the threads write to them.
    first.join();
    second.join();
    const morvek_pc::render_mesh::bounds::Box expected{{-4, -2, -9}, {7, 8, 6}};
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    EXPECT_EQ(p.bounds(), expected);
    // A copy computes its own.
    Patch copy = p;
    // The vertex removed, (7, 8, -9), held three of the six limits. Had the copy taken over the
    // bounds already computed for p, its box would still reach 7, 8 and -9.
    copy.vertices.pop_back();
    EXPECT_EQ(copy.bounds(), (morvek_pc::render_mesh::bounds::Box{{-4, -2, 3}, {1, 5, 6}}));
}

// --- The store -------------------------------------------------------------

struct Shape {
    // A summary of a store by ids and totals, so a case can state its expected result in one line.
    // It leaves out vertices and sources, which tags() and ranges() check.
    std::vector<std::vector<uint64_t>> pages;  // entry ids per page
    std::vector<uint64_t> attached;
    size_t count = 0;
    size_t vertices = 0;
    uint64_t next = 0;
    bool operator==(const Shape&) const = default;
};

// GoogleTest finds this by its name and argument and uses it to print a Shape when a comparison
// fails, instead of raw bytes.
void PrintTo(const Shape& s, std::ostream* os) {
    *os << "pages {";
    for (const auto& p : s.pages) {
        *os << " {";
        for (uint64_t id : p) *os << ' ' << id;
        *os << " }";
    }
    *os << " } attached {";
    for (uint64_t id : s.attached) *os << ' ' << id;
    *os << " } count " << s.count << " vertices " << s.vertices << " next " << s.next;
}

// Ids are copied in stored order, so a comparison also checks the order of pages, entries and
// attached marks.
Shape shape(const Marks& m) {
    Shape s;
    for (const auto& page : m.pages) {
        auto& ids = s.pages.emplace_back();
        for (const auto& e : page.entries) ids.push_back(e.id);
    }
    for (const auto& a : m.attached) s.attached.push_back(a.id);
    s.count = m.count;
    s.vertices = m.vertices;
    s.next = m.next;
    return s;
}

// The end is left out: iota(0, 128) gives ids 0 to 127, one full page.
std::vector<uint64_t> iota(uint64_t from, uint64_t to) {
    std::vector<uint64_t> out;
    for (uint64_t i = from; i < to; ++i) out.push_back(i);
    return out;
}

// One scripted step: a mark inserted with a limit, or a trim.
struct Step {
    // Trim reads just the limit and DropDeaths none of the fields below; the three inserting steps
    // use them all.
    enum What { World, OnPart, Mixed, Trim, DropDeaths } what = World;
    uint32_t vertices = 3;
    Kind kind = storage::kind::Ground{};
    size_t limit = 1000;
    uint32_t times = 1;
};

void run(Marks& m, const std::vector<Step>& steps) {
    for (const Step& s : steps)
        for (uint32_t t = 0; t < s.times; ++t) {
            // World marks go to pages, OnPart marks to the attached queue. Mixed builds two
            // patches of the given size, one on a part and one not, so 6 vertices in a step make a
            // mark of 12.
            switch (s.what) {
                case Step::World: m.insert(MarkBuilder(s.kind).patch(s.vertices).build(), s.limit); break;
                case Step::OnPart: m.insert(MarkBuilder(s.kind).patch(s.vertices, 0, kArm).build(), s.limit); break;
                case Step::Mixed:
                    m.insert(MarkBuilder(s.kind).patch(s.vertices, 0, kArm).patch(s.vertices).build(), s.limit);
                    break;
                case Step::Trim: m.trim(s.limit); break;
                case Step::DropDeaths:
                    // The predicate says which kinds stay, so dropping deaths means returning
                    // false for them.
                    m.retain_kind([](const Kind& k) { return !std::holds_alternative<storage::kind::Death>(k); });
                    break;
            }
        }
}

TEST(BloodMarks, InsertionAndTrimFollowTheIdsAndTheBounds) {
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Shape expected;
    };
    // Two refusals differ here. A mark that is empty or too large uses no id, so the next one
    // still gets id 0. A mark inserted with limit 0 does get an id and is then evicted: four of
    // them leave an empty store with next at 4. Eviction compares the oldest page entry with the
    // oldest attached mark and removes the lower id: with 5 attached and 6 in the page, a trim to
    // 1 keeps 6.
    const Case cases[] = {
        {"a ground mark of 3,072 vertices is stored", {{S::World, 3072}}, {{{0}}, {}, 1, 3072, 1}},
        {"one of 3,073 is dropped without an id", {{S::World, 3073}, {S::World, 3}}, {{{0}}, {}, 1, 3, 1}},
        {"a death mark has the same bound", {{S::World, 3073, kPlayerDeath}}, {{}, {}, 0, 0, 0}},
        {"a model mark of 65,536 is stored", {{S::OnPart, 65536, kModel}}, {{}, {0}, 1, 65536, 1}},
        {"one of 65,537 is not", {{S::OnPart, 65537, kModel}}, {{}, {}, 0, 0, 0}},
        {"an empty mark is dropped", {{S::World, 0}, {S::World, 3}}, {{{0}}, {}, 1, 3, 1}},
        {"the 129th world mark opens a page",
         {{S::World, 3, kGround, 1000, 129}},
         {{iota(0, 128), {128}}, {}, 129, 387, 129}},
        {"a mixed mark goes whole to the attached queue", {{S::Mixed, 6}}, {{}, {0}, 1, 12, 1}},
        {"limit 0 keeps nothing but uses the ids", {{S::World, 3, kGround, 0, 3}, {S::OnPart, 3, kModel, 0}},
         {{}, {}, 0, 0, 4}},
        // Ids 0-4 and 6 in the page, 5 attached.
        {"attached 5 goes before page 6",
         {{S::World, 3, kGround, 1000, 5}, {S::OnPart}, {S::World}, {S::Trim, 0, kGround, 2}, {S::Trim, 0, kGround, 1}},
         {{{6}}, {}, 1, 3, 7}},
        // Id 6 a death mark, filtered out.
        {"attached 5 goes before page 7",
         {{S::World, 3, kGround, 1000, 5}, {S::OnPart}, {S::World, 3, kEnemyDeath}, {S::World}, {S::DropDeaths},
          {S::Trim, 0, kGround, 2}, {S::Trim, 0, kGround, 1}},
         {{{7}}, {}, 1, 3, 8}},
        {"page 4 goes before attached 5",
         {{S::World, 3, kGround, 1000, 5}, {S::OnPart}, {S::Trim, 0, kGround, 2}, {S::Trim, 0, kGround, 1}},
         {{}, {5}, 1, 3, 6}},
        {"evicting a page's last entry removes the page",
         {{S::World, 3, kGround, 1000, 129}, {S::Trim, 0, kGround, 1}},
         {{{128}}, {}, 1, 3, 129}},
    };
    for (const Case& c : cases) {
        Marks m;
        run(m, c.steps);
        EXPECT_EQ(shape(m), c.expected) << c.name;
        // The store must also satisfy its own checks after each script, which covers what Shape
        // leaves out.
        EXPECT_TRUE(m.validate()) << c.name;
    }
}

TEST(BloodMarks, TheVertexBudgetTrimsOnlyBeyondItsLast) {
    // 64 marks of 65,536 fill the budget exactly; one vertex more evicts
    // the oldest.
    Marks m;
    // Built once and inserted 64 times: ids belong to the store's entries, not to the mark, so
    // equal marks can be stored side by side.
    const storage::Mark big = MarkBuilder(kModel).patch(65536, 0, kArm).build();
    for (int i = 0; i < 64; ++i) m.insert(big, 1000);
    // 64 × 65,536 is the whole budget, and reaching it evicts nothing. The limit of 1000 marks is
    // far off, so the eviction below is due to the vertices.
    EXPECT_EQ(m.vertices, storage::kBudget);
    EXPECT_EQ(m.count, 64u);
    m.insert(MarkBuilder().patch(1).build(), 1000);
    // One mark came and one went: id 0 took its 65,536 vertices with it, and the attached queue
    // now starts at id 1. The new mark stays because it has the highest id.
    EXPECT_EQ(m.count, 64u);
    EXPECT_EQ(m.vertices, storage::kBudget + 1 - 65536);
    EXPECT_EQ(m.attached.front().id, 1u);
    EXPECT_EQ(m.pages.size(), 1u);
}

// The tags of a page's vertices in order: MarkBuilder puts a patch's tag in x.
std::vector<float> tags(const storage::Page& page) {
    // Three equal tags in a row stand for one triangle, so a list of tags shows which patches are
    // left and in what order.
    std::vector<float> out;
    for (const auto& v : *page.vertices) out.push_back(v.position[0]);
    return out;
}

// Ranges count from the start of the page's vertex array, not from the mark that brought them.
std::vector<std::pair<uint32_t, uint32_t>> ranges(const storage::Page& page) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& s : *page.sources) out.push_back({s.range.start, s.range.end});
    return out;
}

TEST(BloodMarks, FrontEvictionShiftsTheVerticesAndTheRanges) {
    const auto floor = morvek_test::floor_source({0, 0, 0}, 100);
    Marks m;
    // The first mark's second range runs on past its own vertices.
    m.insert(MarkBuilder().patch(6, 1).range(floor, 0, 3).range(floor, 3, 8).build(), 10);
    m.insert(MarkBuilder().patch(3, 2).range(floor, 0, 3).patch(3, 3).range(floor, 1, 3).build(), 10);
    // Insertion adds each patch's offset in the page. The second mark starts at vertex 6, so its
    // first range becomes 6 to 9; its second patch starts at 9, so 1 to 3 becomes 10 to 12.
    ASSERT_EQ(ranges(m.pages[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {3, 8}, {6, 9}, {10, 12}}));
    // This second owner of the array is what forces the copy: eviction may not change vertices
    // that somebody else still reads.
    const auto held = m.pages[0].vertices;  // as a decal holds it
    m.trim(1);
    ASSERT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(tags(m.pages[0]), (std::vector<float>{2, 2, 2, 3, 3, 3}));
    // Six vertices left the front, so ranges move down by 6 and are cut at 0. 0 to 3 vanishes, 3
    // to 8 keeps its tail as 0 to 2, 6 to 9 becomes 0 to 3, and 10 to 12 becomes 4 to 6.
    EXPECT_EQ(ranges(m.pages[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {0, 3}, {4, 6}}));
    EXPECT_NE(m.pages[0].vertices, held) << "a held array is copied, not changed";
    // The earlier holder still sees all 12 vertices from before the trim.
    EXPECT_EQ(held->size(), 12u);
    EXPECT_TRUE(m.validate());
}

TEST(BloodMarks, RetainKindKeepsUntouchedPagesAndRebuildsMixedOnes) {
    const auto floor = morvek_test::floor_source({0, 0, 0}, 100);
    Marks m;
    // 128 marks fill the first page with deaths alone, so the marks that follow, ids 128 to 131,
    // share a second page of mixed kinds. The model mark, id 132, is attached.
    for (int i = 0; i < 128; ++i) m.insert(MarkBuilder(kEnemyDeath).patch(3, 0).range(floor, 0, 3).build(), 1000);
    m.insert(MarkBuilder(kGround).patch(3, 1).range(floor, 0, 3).build(), 1000);
    m.insert(MarkBuilder(kPlayerDeath).patch(6, 2).range(floor, 0, 3).range(floor, 3, 6).build(), 1000);
    m.insert(MarkBuilder(kGround).patch(3, 3).range(floor, 0, 3).build(), 1000);
    m.insert(MarkBuilder(kEnemyDeath).patch(3, 4).range(floor, 1, 3).build(), 1000);
    m.insert(MarkBuilder(kModel).patch(9, 5, kArm).build(), 1000);
    ASSERT_EQ(m.pages.size(), 2u);
    // Kept to compare pointers afterwards: the same pointer means that the page was left alone,
    // while equal contents could also come from a needless copy.
    const auto untouched = m.pages[0].vertices;
    const auto untouched_sources = m.pages[0].sources;
    const auto mixed = m.pages[1].vertices;

    // Drops ids 128 and 130, both in the second page. The first page has no ground marks and must
    // keep its arrays.
    m.retain_kind([](const Kind& k) { return !std::holds_alternative<storage::kind::Ground>(k); });
    ASSERT_EQ(m.pages.size(), 2u);
    EXPECT_EQ(m.pages[0].vertices, untouched);
    EXPECT_EQ(m.pages[0].sources, untouched_sources);
    EXPECT_NE(m.pages[1].vertices, mixed);
    // Left are 128 deaths with 384 vertices, then 6 and 3 in the second page and 9 attached: 131
    // marks. Next stays at 133, because filtering gives no ids back.
    EXPECT_EQ(shape(m), (Shape{{iota(0, 128), {129, 131}}, {132}, 131, 384 + 6 + 3 + 9, 133}));
    EXPECT_EQ(tags(m.pages[1]), (std::vector<float>{2, 2, 2, 2, 2, 2, 4, 4, 4}));
    // Ranges move with their marks. Id 129 slides from vertex 3 to 0, giving 0 to 3 and 3 to 6. Id
    // 131 slides from 12 to 6, so its 13 to 15 becomes 7 to 9.
    EXPECT_EQ(ranges(m.pages[1]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {3, 6}, {7, 9}}));
    EXPECT_TRUE(m.validate());

    // Model stains off: the attached wound marks go, the pages stay.
    m.retain_kind([](const Kind& k) { return !std::holds_alternative<storage::kind::Model>(k); });
    EXPECT_TRUE(m.attached.empty());
    EXPECT_EQ(m.pages[0].vertices, untouched);
    EXPECT_EQ(m.count, 130u);
    // A page left without entries goes.
    m.retain_kind([](const Kind& k) { return k == kEnemyDeath; });
    EXPECT_EQ(shape(m), (Shape{{iota(0, 128), {131}}, {}, 129, 387, 133}));
    // Even an emptied store keeps next at 133, so ids already used do not come back.
    m.retain_kind([](const Kind&) { return false; });
    EXPECT_EQ(shape(m), (Shape{{}, {}, 0, 0, 133}));
}

// The store made here has ids 0 and 1 in one page of 9 vertices and id 2 attached with 6: 15
// vertices, 3 marks, next 3. The broken cases further down are built on these numbers, so a change
// here changes what they test.
Marks busy() {
    const auto floor = morvek_test::floor_source({0, 0, 0}, 100);
    Marks m;
    m.insert(MarkBuilder(kGround).patch(3, 1).range(floor, 0, 3).build(), 100);
    m.insert(MarkBuilder(kPlayerDeath).patch(6, 2).range(floor, 0, 6).build(), 100);
    m.insert(MarkBuilder(kModel).patch(3, 3, kArm).range(floor, 0, 3).patch(3, 4).build(), 100);
    return m;
}

// Plain values are written in each frame, so they are left out. What remains tells whether an
// array was written in full ("shared") or named as already known ("reference").
std::vector<std::string> shared_ops(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const auto& op : log)
        if (op != "value") out.push_back(op);
    return out;
}

TEST(BloodMarks, RewindFramesWriteOnlyWhatChanged) {
    Marks m = busy();
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(m.capture(frames));
    // Three shared objects: the page's vertices, the page's sources and the attached mark.
    EXPECT_EQ(shared_ops(frames.log()), (std::vector<std::string>{"shared", "shared", "shared"}));
    frames.next_frame();
    ASSERT_TRUE(m.capture(frames));
    EXPECT_EQ(shared_ops(frames.log()), (std::vector<std::string>{"reference", "reference", "reference"}));
    // One more world mark: its page's arrays are new, the attached mark is not.
    frames.next_frame();
    // The captured arrays must not change afterwards, so the insertion puts new ones in their
    // place. The page is then written again in full, while the attached mark is still a reference.
    m.insert(MarkBuilder().patch(3, 9).build(), 100);
    ASSERT_TRUE(m.capture(frames));
    EXPECT_EQ(shared_ops(frames.log()), (std::vector<std::string>{"shared", "shared", "reference"}));

    // What a capture issues is the store's binary form.
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(m.capture(flat));
    // The capture and the codec must agree byte for byte, or a state taken for rewind could not be
    // read back as a store.
    EXPECT_EQ(flat.bytes(), codec::encode(m));
    morvek_test::MemoCapture memo;
    ASSERT_TRUE(m.capture(memo));
    memo.next_frame();
    // Evicts id 0 between two frames, so the second capture mixes a changed page with an unchanged
    // attached mark and must still give the full encoding.
    m.trim(2);
    ASSERT_TRUE(m.capture(memo));
    EXPECT_EQ(memo.bytes(), codec::encode(m));
}

TEST(BloodMarks, TheBinaryFormRoundTripsAndABrokenStoreIsRefused) {
    const Marks m = busy();
    const auto bytes = codec::encode(m);
    const auto back = codec::decode<Marks>(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, m);
    EXPECT_TRUE(back->pages[0].vertices->front().position == m.pages[0].vertices->front().position);

    struct Case {
        const char* name;
        std::function<void(Marks&)> change;
        // The message expected unless a case names its own; a reversed range is refused with a
        // different one.
        std::string error = "Invalid cosmetic blood marks";
    };
    const auto floor = morvek_test::floor_source({0, 0, 0}, 1);
    // A case has to break one rule and leave the others whole, or a different check could refuse
    // it. Two attached marks of 6 vertices thus raise count by 2 and vertices by 12, leaving the
    // order 5, 4 as the error. The overfull page gets 127 entries without vertices, ids 3 to 129,
    // and the attached id and next move up to 130 and 131 to stay in order. Setting next to 2
    // collides with the attached id 2.
    const Case cases[] = {
        {"a count without entries", [](Marks& x) { x.count += 1; }},
        {"a vertex total off by one", [](Marks& x) { x.vertices -= 1; }},
        {"a page without entries", [](Marks& x) { x.pages.emplace_back(); }},
        {"an entry's run longer than the array", [](Marks& x) { x.pages[0].entries[0].vertices += 1; }},
        {"a range past the array",
         [&](Marks& x) { x.pages[0].sources->push_back({{3, 10}, floor}); }},
        {"ranges out of order",
         [&](Marks& x) { x.pages[0].sources->insert(x.pages[0].sources->begin(), {{6, 9}, floor}); }},
        {"a reversed range", [&](Marks& x) { x.pages[0].sources->push_back({{8, 4}, floor}); },
         "Invalid decal source range"},
        {"ids out of order", [](Marks& x) { std::swap(x.pages[0].entries[0].id, x.pages[0].entries[1].id); }},
        {"an attached id repeating a page's", [](Marks& x) { x.attached[0].id = 1; }},
        {"attached ids out of order",
         [](Marks& x) {
             x.attached.push_back({5, x.attached[0].mark});
             x.attached.push_back({4, x.attached[0].mark});
             x.count += 2;
             x.vertices += 12;
             x.next = 10;
         }},
        {"an id at next", [](Marks& x) { x.next = 2; }},
        {"a page of 129 entries",
         [](Marks& x) {
             for (uint64_t id = 3; id < 130; ++id) x.pages[0].entries.push_back({id, 0, kGround});
             x.attached[0].id = 130;
             x.next = 131;
             x.count += 127;
         }},
    };
    for (const Case& c : cases) {
        // A new store for each case, so the changes do not add up.
        Marks broken = busy();
        c.change(broken);
        // Encoding does not check the store, which is why a broken one can be written at all; the
        // refusal comes from decoding.
        const auto read = codec::decode<Marks>(codec::encode(broken));
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error(), c.error) << c.name;
    }
    // A kind past the three is refused by the reader itself.
    Marks one;
    one.insert(MarkBuilder(kModel).patch(3, 0, kArm).build(), 10);
    auto raw = codec::encode(one);
    // The offset holds because the values after the kind, 3 vertices, 1 mark and next 1, are small
    // enough to take one byte each.
    const auto kind_at = raw.size() - 4;  // the mark's kind, then vertices, count and next
    // Guards the offset: if the layout changes, this stops the test before it overwrites some
    // other byte and passes for the wrong reason.
    ASSERT_EQ(raw[kind_at], 1u);
    raw[kind_at] = 3;
    EXPECT_FALSE(codec::decode<Marks>(raw));
}

TEST(BloodMarks, TheBloodHandsItsPagesFrontToBack) {
    morvek_pc::visuals::blood::Blood blood;
    // Each mark's tag is its number, and the limit of 200 is above 130, so none is evicted.
    for (int i = 0; i < 130; ++i) blood.retain(MarkBuilder().patch(3, float(i)).build(), 200);
    const auto pages = blood.projected_pages();
    ASSERT_EQ(pages.size(), 2u);
    // The page hands out the store's own array, not a copy, so the caller shares ownership of it.
    EXPECT_EQ(pages[0].geometry.get(), blood.marks.pages[0].vertices.get());
    EXPECT_EQ(pages[0].geometry->size(), 384u);
    // The second page starts with mark 128, which shows that the pages come oldest first: 128 × 3
    // = 384 vertices went into the first.
    EXPECT_EQ(pages[1].geometry->front().position[0], 128.0f);
    // The marks were built without ranges, so there are no sources to hand over.
    EXPECT_TRUE(pages[1].sources.empty());
}

}  // namespace
