// The decal list on the recording device: receivers and their identities,
// the stain flag, the cache's preparation and tiles, the composition
// decision and geometry, direct drawing, the blood steps of the pass order
// and the configuration rebuild that makes cache and composition.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "pc/gpu/recording.h"
#include "pc/renderer/configuration.h"
#include "pc/renderer/decals.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/blood/blood.h"
#include "tests/support/blood_pages.h"
#include "tests/support/gpu_device.h"
#include "tests/support/renderer_frames.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace rm = morvek_pc::render_mesh;
namespace decals = morvek_pc::renderer::decals;
namespace cache = morvek_pc::renderer::decals::cache;
namespace projected = morvek_pc::visuals::surfaces::projected;
using morvek_pc::renderer::Renderer;
using morvek_test::floor_source;
using morvek_test::PageBuilder;
using morvek_test::StoredPage;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using Range = projected::Range;
using SourcePtr = std::shared_ptr<const projected::Source>;

// x and z in [-100, 100] fill the view, the floor's y (negative up)
// gives the depth 0.5 + y / 200.
glm::mat4 top_down() {
    // glm indexes by column, then row, so clip x is x / 100, clip y is z / 100 and w stays 1. A
    // floor at y = -5 gets depth 0.475 and lies in front of one at y = 0 with 0.5.
    glm::mat4 m(0.0f);
    m[0][0] = 0.01f;
    m[2][1] = 0.01f;
    m[1][2] = 0.005f;
    m[3][2] = 0.5f;
    m[3][3] = 1.0f;
    return m;
}

// Makes a receiver of any shape where floor_source() does not fit, such as two triangles that
// share a slanted edge. All three corners are marked as scenery.
SourcePtr triangle_source(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
    std::array<rm::Vertex, 3> v;
    v[0].position = a;
    v[1].position = b;
    v[2].position = c;
    for (auto& x : v) x.flags = rm::SCENERY;
    return std::make_shared<const projected::Source>(projected::Source::create(v));
}

// Wraps a recorded renderer for the decal tests. The usual order is to put a cache or composition
// in place, call set(), then prepare(), and then look at tiles, ranges or recorded commands.
// prepare(), consume(), slots_of() and occupied() dereference the cache, so it has to exist first.
struct Decals : morvek_test::RecordedRenderer {
    // Returns how many decals were made anew: 0 means that each page kept the decal it had, or
    // that no page made one.
    uint32_t set(const std::vector<StoredPage>& pages) {
        const auto views = morvek_test::pages_of(pages);
        return renderer.set_projected_decals(views);
    }
    // True when the cache had work to do, false when the list is the one it was last prepared
    // from.
    bool prepare() { return renderer.blood_cache->prepare(renderer.device, renderer.decals); }
    // The pending stamps as the mask passes would consume them.
    void consume() {
        // Once the masks are recorded the cache counts the stamps as used up, so a later pending
        // stamp must come from a later prepare().
        auto encoder = renderer.device.create_command_encoder("Masks");
        renderer.blood_cache->update_masks(encoder);
        renderer.queue.submit(encoder.finish());
    }
    // Gives one slot for each receiver, in the order asked. kSlots, one past the last slot, stands
    // for a receiver that is not cached.
    std::vector<size_t> slots_of(const std::vector<SourcePtr>& receivers) const {
        std::vector<size_t> out;
        const auto& tiles = renderer.blood_cache->tiles;
        for (const auto& r : receivers) {
            size_t slot = cache::kSlots;
            // Sources are compared by content and not by pointer, so a receiver built a second
            // time still finds its tile.
            for (size_t i = 0; i < tiles.size(); ++i)
                if (tiles[i] && *tiles[i]->source == *r) slot = i;
            out.push_back(slot);
        }
        return out;
    }
    size_t occupied() const {
        const auto& t = renderer.blood_cache->tiles;
        return size_t(std::count_if(t.begin(), t.end(), [](const auto& x) { return x.has_value(); }));
    }

    void draw() {
        // The mark comes before the frame so that the lookups that follow see this frame and none
        // before it; the tests that draw twice rely on this.
        mark();
        ASSERT_TRUE(renderer.draw_lit(target, top_down(), {}, nullptr, {}, {}).ok());
    }
    std::vector<std::string> pass_labels() const {
        std::vector<std::string> out;
        // The text up to and including the opening quote takes 19 characters and the closing quote
        // one more, so substr(19, size - 20) leaves the bare label.
        for (const auto& c : commands())
            if (c.rfind("begin render pass", 0) == 0) out.push_back(c.substr(19, c.size() - 20));
        return out;
    }
    // `body` inside a pass of its own with the scene groups bound.
    template <typename Body>
    std::vector<std::string> in_pass(Body body) {
        auto encoder = renderer.device.create_command_encoder("Decals");
        {
            // The inner braces end this local before the encoder is finished. They also free the
            // name: in the return below, pass is the fixture's function again.
            auto pass = encoder.begin_render_pass(
                {"Decals", {{target}}, {{renderer.depth_view, gpu::LoadOp::Clear, 1.0f}}});
            // Groups 0 to 2 are bound here for all bodies. Group 3 is left to the code under test,
            // which binds its own textures there.
            pass.set_bind_group(0, renderer.scene_bind_group);
            pass.set_bind_group(1, renderer.shadows.bind_group());
            pass.set_bind_group(2, renderer.materials.bind_group());
            body(pass);
            pass.end();
        }
        // The mark is set after encoding and just before the submit, so that what is read back is
        // this one submission.
        mark();
        renderer.queue.submit(encoder.finish());
        return pass("Decals");
    }
    std::vector<std::string> draw_decals() {
        return in_pass([&](gpu::RenderPass& p) { renderer.draw_decals(p, top_down()); });
    }
    // One 32-bit number per vertex of the decal, copied out of the recorded buffer. The decal must
    // have identities, which the tests check first or ensure by setting up a composition or a
    // cache.
    std::vector<uint32_t> ids(const decals::Decal& decal) const {
        const auto bytes = recording::contents(*decal.identities);
        std::vector<uint32_t> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
};

// Drops the binds and keeps the order of pipelines and draws. A draw reads as vertex count,
// instance count, first vertex, first instance: "draw 6 1 48 0" is one stain of six vertices
// starting at vertex 48.
std::vector<std::string> pipelines_and_draws(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (c.rfind("set pipeline", 0) == 0 || c.rfind("draw", 0) == 0) out.push_back(c);
    return out;
}

// `count` stains of half side `radius` piled on one spot of one floor.
StoredPage pile(uint32_t count, float radius, std::array<float, 3> at = {0, 0, 0}) {
    // Each call builds its own floor, but with the same words, so piles from separate calls lie on
    // one receiver. A stain has six vertices, which makes pile(128, r) a list of 768 vertices or
    // 256 triangles.
    const auto floor = floor_source({-100, 0, -100}, 400);
    PageBuilder b;
    for (uint32_t i = 0; i < count; ++i) b.stain(floor, at, radius);
    return b.build();
}

// `count` small stains on `receiver` near its corner at `corner`.
PageBuilder& stamps(PageBuilder& b, const SourcePtr& receiver, std::array<float, 3> corner, uint32_t count) {
    // Stamp i covers x from i + 2 to i + 4 and z from 2 to 4, measured from the corner. Four of
    // them, the fewest that get a receiver cached, reach from 2 to 7 and so fit on a floor with a
    // side of 20.
    for (uint32_t i = 0; i < count; ++i)
        b.stain(receiver, {corner[0] + 3 + float(i), corner[1], corner[2] + 3}, 1);
    return b;
}

// --- Receivers -------------------------------------------------------------

TEST(ReceiverSource, EqualWordsAreOneReceiverWhereverTheyWereBuilt) {
    const auto a = floor_source({1, 2, 3}, 50), b = floor_source({1, 2, 3}, 50);
    // The pointers must differ here, or the equality below would prove nothing about the contents.
    ASSERT_NE(a, b);
    EXPECT_TRUE(projected::SourceEqual{}(a, b));
    EXPECT_EQ(projected::SourceHash{}(a), projected::SourceHash{}(b));
    EXPECT_NE(a->fingerprint, 0u);
    // Read back from its words, the fingerprint is made again.
    const auto read = projected::Source::from_bits(a->bits);
    EXPECT_EQ(read, *a);
    EXPECT_EQ(read.fingerprint, a->fingerprint);
    EXPECT_EQ(read.vertices(), a->vertices());
    // Any word changed is another receiver.
    for (const size_t word : {0u, 15u, 47u}) {
        auto bits = a->bits;
        bits[word] ^= 1;
        const auto other = projected::Source::from_bits(bits);
        EXPECT_FALSE(other == *a) << word;
        EXPECT_NE(other.fingerprint, a->fingerprint) << word;
    }
    // With both functors the two pointers are one key, so the second write replaces the first.
    // Hashing the address instead would give the map two entries for one receiver.
    std::unordered_map<SourcePtr, int, projected::SourceHash, projected::SourceEqual> map;
    map[a] = 1;
    map[b] = 2;
    EXPECT_EQ(map.size(), 1u);
    // A null pointer may be compared and equals no receiver; the comparison must not read through
    // it.
    EXPECT_FALSE(projected::SourceEqual{}(a, nullptr));
}

TEST(Decals, StainNeedsEveryGroundBloodFlag) {
    // All four flags are needed together. Of the others, EMITTER, UNLIT, FOOTPRINT and WATER each
    // rule a stain out, WEAPON_COAT does so unless FOLIAGE is set too, and FOG makes no
    // difference.
    constexpr uint32_t kStain = rm::SCENERY | rm::ALPHA | rm::STAIN | rm::SOFT;
    struct Case {
        const char* name;
        uint32_t flags;
        bool stain;
    };
    const Case cases[] = {
        {"ground blood", kStain, true},
        {"without SOFT", kStain & ~rm::SOFT, false},
        {"without SCENERY", kStain & ~rm::SCENERY, false},
        {"emitting", kStain | rm::EMITTER, false},
        {"unlit", kStain | rm::UNLIT, false},
        {"a footprint", kStain | rm::FOOTPRINT, false},
        {"on water", kStain | rm::WATER, false},
        {"a weapon coat", kStain | rm::WEAPON_COAT, false},
        {"a coat on foliage", kStain | rm::WEAPON_COAT | rm::FOLIAGE, true},
        {"with fog", kStain | rm::FOG, true},
    };
    for (const auto& c : cases) {
        rm::Vertex v;
        v.flags = c.flags;
        EXPECT_EQ(decals::is_stain(v), c.stain) << c.name;
    }
    // One vertex that is not makes the decal no stain.
    Decals f;
    // Composition is put in place first because without it, or a cache, not even a true stain
    // would get identities.
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    auto page = pile(2, 5);
    auto vertices = *page.geometry;
    // Geometry is shared and const, so a copy is changed and put back in its place. Vertex 4 is
    // one of twelve, and it alone costs the whole decal its stain flag.
    vertices[4].flags |= rm::UNLIT;
    page.geometry = std::make_shared<const std::vector<rm::Vertex>>(vertices);
    f.set({pile(1, 5), page});
    EXPECT_TRUE(f.renderer.decals[0].stain);
    EXPECT_FALSE(f.renderer.decals[1].stain);
    EXPECT_TRUE(f.renderer.decals[0].identities);
    EXPECT_FALSE(f.renderer.decals[1].identities) << "identities only for stains";
    EXPECT_TRUE(f.renderer.decals[1].pieces.empty());
}

TEST(Decals, IdentitiesComeOnlyWithCompositionOrTheCache) {
    Decals f;
    // Support on the device is not enough: the decals stay without identities and pieces until
    // something exists that uses them.
    ASSERT_TRUE(f.renderer.coverage_supported);
    const auto page = pile(2, 5);
    f.set({page});
    EXPECT_FALSE(f.renderer.decals[0].identities);
    EXPECT_TRUE(f.renderer.decals[0].pieces.empty());
    // Once the cache exists the kept decal is measured, not uploaded again.
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    // The serial tells one upload from another. It stays the same here while identities and pieces
    // are added to the kept decal, so set() reports 0 new ones.
    const uint64_t serial = f.renderer.decals[0].serial;
    EXPECT_EQ(f.set({page}), 0u);
    EXPECT_EQ(f.renderer.decals[0].serial, serial);
    ASSERT_TRUE(f.renderer.decals[0].identities);
    EXPECT_EQ(f.renderer.decals[0].identities->label(), "Blood receiver identities");
    // One piece for each of the two stains, not one for their common floor.
    EXPECT_EQ(f.renderer.decals[0].pieces.size(), 2u);
    EXPECT_EQ(f.set({page}), 0u) << "then reused";
}

TEST(Decals, AnEmptySourceEmptiesTheListTheNumbersAndTheTargets) {
    Decals f;
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    ASSERT_EQ(f.set({pile(128, 40)}), 1u);
    // This choice is what creates the targets, so that their release by the empty list below can
    // be seen.
    ASSERT_TRUE(f.renderer.choose_blood_composition(top_down()));
    ASSERT_TRUE(f.renderer.blood_composite->targets);
    ASSERT_FALSE(f.renderer.projected_sources.entries.empty());

    EXPECT_EQ(f.renderer.set_decals({}), 0u);
    EXPECT_TRUE(f.renderer.decals.empty());
    EXPECT_TRUE(f.renderer.projected_sources.entries.empty());
    // Numbers start again at 1, since 0 is kept for vertices without a usable receiver.
    EXPECT_EQ(f.renderer.projected_sources.next, 1u);
    EXPECT_FALSE(f.renderer.blood_composite->targets);
}

TEST(Decals, TheSamePagesAreReusedAndTheCacheIsNotPreparedAgain) {
    Decals f;
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    const auto floor = floor_source({0, 0, 0}, 50);
    const std::vector<StoredPage> pages{PageBuilder().stain(floor, {10, 0, 10}, 3).build(),
                                        PageBuilder().stain(floor, {20, 0, 20}, 3).build()};
    ASSERT_EQ(f.set(pages), 2u);
    EXPECT_NE(f.renderer.decals[0].serial, f.renderer.decals[1].serial);
    EXPECT_TRUE(f.prepare());

    // The device logs each resource it makes. An unchanged count after set() and prepare() shows
    // that nothing was built, which the return values alone would not.
    const size_t creations = f.r.log().creations.size();
    EXPECT_EQ(f.set(pages), 0u);
    EXPECT_FALSE(f.prepare());
    EXPECT_EQ(f.r.log().creations.size(), creations) << "nothing uploaded again";

    // Another order is another list; a page left out is released by the
    // list, and the cache keeps only the lists it was prepared from.
    EXPECT_EQ(f.set({pages[1]}), 0u);
    EXPECT_TRUE(f.prepare());
    // The one owner left is the test's own pages vector. A higher count would mean that vertices
    // of dropped pages pile up in memory.
    EXPECT_EQ(pages[0].geometry.use_count(), 1) << "neither the list nor the cache holds it";
}

TEST(Decals, APageWithoutVerticesMakesNoDecal) {
    Decals f;
    const auto floor = floor_source({0, 0, 0}, 50);
    StoredPage empty{std::make_shared<const std::vector<rm::Vertex>>(), {}};
    StoredPage none{nullptr, {}};
    const auto stain = PageBuilder().stain(floor, {10, 0, 10}, 3).build();
    // An empty list and a null pointer are both passed over. Decals therefore do not line up with
    // pages by index: the second page becomes decal 0.
    EXPECT_EQ(f.set({empty, stain, none}), 1u);
    ASSERT_EQ(f.renderer.decals.size(), 1u);
    EXPECT_EQ(f.renderer.decals[0].geometry, stain.geometry);
    EXPECT_TRUE(f.renderer.decals[0].stain);
    EXPECT_EQ(f.renderer.decals[0].mesh.count, 6u);
    // A stain at 10 with a half side of 3 runs from 7 to 13 in x and z and is flat in y.
    EXPECT_EQ(f.renderer.decals[0].bounds, (rm::bounds::Box{{7, 0, 7}, {13, 0, 13}}));
}

// Starting from minimum +infinity and maximum -infinity lets the first point set both sides
// without a special case. A list without vertices keeps these values.
TEST(Decals, BoundsOfNothingAreInsideOut) {
    const auto box = decals::bounds({});
    EXPECT_EQ(box.min[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(box.max[1], -std::numeric_limits<float>::infinity());
}

TEST(Decals, ReceiversAreNumberedInOrderOfFirstAppearanceByTheirWords) {
    Decals f;
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    const auto a = floor_source({0, 0, 0}, 50), b = floor_source({50, 0, 0}, 50), c = floor_source({0, 0, 50}, 50);
    // The second page's receiver equals the first's `a` but was built apart.
    const auto a_again = floor_source({0, 0, 0}, 50);
    // The last argument of 1 makes each stain a single triangle, so each receiver shows as three
    // equal numbers. B is met first and becomes 1, A becomes 2; on the second page C becomes 3 and
    // the rebuilt A is 2 again.
    const auto first = PageBuilder().stain(b, {60, 0, 5}, 2, 0.5f, 1).stain(a, {5, 0, 5}, 2, 0.5f, 1).build();
    const auto second = PageBuilder().stain(c, {5, 0, 60}, 2, 0.5f, 1).stain(a_again, {6, 0, 6}, 2, 0.5f, 1).build();
    ASSERT_EQ(f.set({first, second}), 2u);
    EXPECT_THAT(f.ids(f.renderer.decals[0]), ElementsAre(1, 1, 1, 2, 2, 2));
    EXPECT_THAT(f.ids(f.renderer.decals[1]), ElementsAre(3, 3, 3, 2, 2, 2));
    EXPECT_EQ(f.renderer.decals[0].pieces.size(), 2u);

    // Identities stay while the map lives.
    f.set({second});
    // No decal lies on B any more after the list was cut to the second page, yet an equal receiver
    // gets its old number 1 back. Kept decals rely on this, because their identity buffers are not
    // written again.
    const auto third = PageBuilder().stain(floor_source({50, 0, 0}, 50), {60, 0, 6}, 2, 0.5f, 1).build();
    EXPECT_EQ(f.set({second, third}), 1u);
    EXPECT_THAT(f.ids(f.renderer.decals[1]), ElementsAre(1, 1, 1));
}

// The cosmetic blood's store feeds the decals: an unchanged page keeps its
// decal, a changed or trimmed one gets a new one, receivers numbered in
// order of first appearance.
TEST(Decals, StoredMarkPagesAreRebuiltOnlyWhenTheyChange) {
    Decals f;
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    morvek_pc::visuals::blood::Blood blood;
    const auto a = floor_source({0, 0, 0}, 50), b = floor_source({50, 0, 0}, 50), c = floor_source({0, 0, 50}, 50);
    const auto mark = [](const SourcePtr& source, float tag) {
        return morvek_test::MarkBuilder().patch(3, tag).range(source, 0, 3).build();
    };
    // Marks alternate between A and B, starting with A, and fill the first page: 128 marks of
    // three vertices are 384. The mark on C is the 129th and opens a second page.
    for (int i = 0; i < 128; ++i) blood.retain(mark(i % 2 ? b : a, 1), 1000);
    blood.retain(mark(c, 2), 1000);
    const auto set = [&] { return f.renderer.set_projected_decals(blood.projected_pages()); };
    ASSERT_EQ(set(), 2u);
    const auto first = f.ids(f.renderer.decals[0]);
    ASSERT_EQ(first.size(), 384u);
    EXPECT_THAT(std::vector<uint32_t>(first.begin(), first.begin() + 9), ElementsAre(1, 1, 1, 2, 2, 2, 1, 1, 1));
    EXPECT_THAT(f.ids(f.renderer.decals[1]), ElementsAre(3, 3, 3));
    const uint64_t front = f.renderer.decals[0].serial;
    EXPECT_EQ(set(), 0u) << "unchanged pages upload nothing";
    // A mark on the back page changes only that page.
    blood.retain(mark(a, 3), 1000);
    // The back page now holds two marks, or six vertices. The front page keeps its serial, so it
    // was not uploaded again.
    EXPECT_EQ(set(), 1u);
    EXPECT_EQ(f.renderer.decals[0].serial, front);
    EXPECT_EQ(f.renderer.decals[1].mesh.count, 6u);
    // Trimming the oldest mark changes the front page.
    blood.marks.trim(blood.marks.count - 1);
    EXPECT_EQ(set(), 1u);
    EXPECT_NE(f.renderer.decals[0].serial, front);
    EXPECT_EQ(f.renderer.decals[0].mesh.count, 127u * 3);
    EXPECT_THAT(f.ids(f.renderer.decals[0]), Contains(2));
    // Nothing stored: no decals, and the numbers start again.
    blood.marks = {};
    EXPECT_EQ(set(), 0u);
    EXPECT_TRUE(f.renderer.decals.empty());
    EXPECT_TRUE(f.renderer.projected_sources.entries.empty());
}

// Ranges from stored marks may be anything: those outside the list, empty
// or reversed get identity 0 and no box; those too short for a triangle
// get no stamp.
TEST(Decals, UnusableRangesTakeNoPart) {
    struct Case {
        const char* name;
        uint32_t start, end;
        float other_opacity;  // of vertex 1
        uint8_t uniform;
        std::vector<uint32_t> ids;
    };
    // A range that runs past the list, such as 3 to 9 of six vertices, is refused as a whole and
    // not cut down to 3 to 6. The opacities in a range may differ a little: 0.000005 still counts
    // as uniform, 0.00002 does not.
    const Case cases[] = {
        {"whole", 0, 6, 0.5f, 1, {1, 1, 1, 1, 1, 1}},
        {"within the tolerance", 0, 6, 0.500005f, 1, {1, 1, 1, 1, 1, 1}},
        {"differing by 0.00002", 0, 6, 0.50002f, 0, {1, 1, 1, 1, 1, 1}},
        {"reversed", 5, 2, 0.5f, 0, {0, 0, 0, 0, 0, 0}},
        {"empty", 3, 3, 0.5f, 0, {0, 0, 0, 0, 0, 0}},
        {"outside", 3, 9, 0.5f, 0, {0, 0, 0, 0, 0, 0}},
        {"two vertices", 4, 6, 0.5f, 0, {0, 0, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals f;
        f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
        f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
        const auto floor = floor_source({0, 0, 0}, 50);
        PageBuilder b;
        b.stain(floor, {10, 0, 10}, 3).opacity(1, c.other_opacity);
        auto page = b.build();
        // The range is overwritten after building, since the builder would write the true one. The
        // six vertices stay as they are.
        page.sources[0].range = {c.start, c.end};
        ASSERT_EQ(f.set({page}), 1u);
        const auto& d = f.renderer.decals[0];
        EXPECT_THAT(d.uniform, ElementsAre(c.uniform));
        EXPECT_EQ(f.ids(d), c.ids);
        // Vertex 5 belongs to each range that is accepted here, so its number tells whether the
        // range was usable. The range of two vertices has a piece as well, although it is not
        // uniform.
        const bool usable = c.ids[5] != 0;
        EXPECT_EQ(d.pieces.size(), usable ? 1u : 0u);
        f.prepare();
        // Whatever the range, the vertices themselves must still be drawn. One stamp is too few
        // for the cache, so the whole list stays uncached.
        EXPECT_EQ(f.renderer.blood_cache->uncached[0], (std::vector<Range>{{0, 6}}));
    }
}

TEST(Decals, NumbersStopAtTheLastOne) {
    Decals f;
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    // Starting at the limit saves making millions of receivers. A takes the last number, and B
    // gets 0 like a vertex without a receiver: the count neither wraps round nor hands a number
    // out twice.
    f.renderer.projected_sources.next = decals::kLastSourceNumber;
    const auto a = floor_source({0, 0, 0}, 50), b = floor_source({50, 0, 0}, 50);
    ASSERT_EQ(f.set({PageBuilder().stain(a, {5, 0, 5}, 2, 0.5f, 1).stain(b, {60, 0, 5}, 2, 0.5f, 1).build()}), 1u);
    EXPECT_THAT(f.ids(f.renderer.decals[0]), ElementsAre(0x3FFFFF, 0x3FFFFF, 0x3FFFFF, 0, 0, 0));
}

// --- The cache ---------------------------------------------------------------

TEST(BloodCache, CreateMakesTheCoverageLayersAndPipelines) {
    Decals f;
    // Setting up the renderer has already logged resources, so the labels are read from this index
    // on and show what the cache itself made.
    const size_t before = f.r.log().creations.size();
    const auto c = morvek_test::cache_for(f.renderer);
    EXPECT_EQ(c.tiles.size(), 256u);
    // One view for each of the 256 layers lets a mask pass render into a single tile and leave the
    // others alone.
    EXPECT_EQ(c.layer_views.size(), 256u);
    // A new cache has nothing to draw and nothing to update until prepare() has seen a list of
    // decals.
    EXPECT_FALSE(c.receivers);
    EXPECT_FALSE(c.pending());
    std::vector<std::string> labels;
    const auto& made = f.r.log().creations;
    for (size_t i = before; i < made.size(); ++i) labels.push_back(made[i].kind + " " + made[i].label);
    for (const char* expected :
         {"texture Retained blood coverage", "sampler Blood coverage interpolation",
          "bind group layout Cached blood coverage", "bind group Cached blood coverage",
          "pipeline layout Cached blood shading", "shader module Blood mask generation",
          "render pipeline Cache blood masks", "render pipeline cached_blood", "render pipeline cached_snow_blood"})
        EXPECT_THAT(labels, Contains(expected));
}

// Which of the receivers the cache takes.
TEST(BloodCache, FiltersTakeOnlyQuietUniformReceivers) {
    // The two triangles meet along the line from (50, 0, 0) to (0, 0, 50). Touching there does not
    // count as overlapping, so floors made of adjoining triangles can still be cached.
    const auto edge_a = triangle_source({0, 0, 0}, {50, 0, 0}, {0, 0, 50});
    const auto edge_b = triangle_source({50, 0, 0}, {50, 0, 50}, {0, 0, 50});
    struct Case {
        const char* name;
        std::vector<SourcePtr> receivers;  // each with 4 stamps unless changed below
        std::vector<bool> cached;
        uint32_t first_stamps = 4;
        bool varying = false;                      // one stamp of the first not uniform
        std::optional<std::array<float, 3>> free = std::nullopt;  // a stain without ranges there
    };
    // The limits of 4 stamps and 4000 units are themselves allowed. Overlapping receivers put each
    // other out when 0.5 apart in height but not when 1 apart. The free stain at 51.9 begins at
    // 50.9, which is 0.9 past the floor's edge at x = 50 and still too close.
    const Case cases[] = {
        {"3 stamps", {floor_source({0, 0, 0}, 50)}, {false}, 3},
        {"4 stamps", {floor_source({0, 0, 0}, 50)}, {true}},
        {"4000 units across", {floor_source({0, 0, 0}, 4000)}, {true}},
        {"4000.5 units across", {floor_source({0, 0, 0}, 4000.5f)}, {false}},
        {"one stamp not uniform", {floor_source({0, 0, 0}, 50)}, {false}, 4, true},
        {"overlapping at one height", {floor_source({0, 0, 0}, 50), floor_source({10, 0.5f, 10}, 50)}, {false, false}},
        {"overlapping a height apart", {floor_source({0, 0, 0}, 50), floor_source({10, -1, 10}, 50)}, {true, true}},
        {"sharing an edge", {edge_a, edge_b}, {true, true}},
        {"a free stain 0.9 away", {floor_source({0, 0, 0}, 50)}, {false}, 4, false, {{51.9f, 0, 25}}},
        {"a free stain 1.1 away", {floor_source({0, 0, 0}, 50)}, {true}, 4, false, {{53.1f, 0, 25}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals f;
        f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
        PageBuilder b;
        for (size_t i = 0; i < c.receivers.size(); ++i) {
            const auto corner = c.receivers[i]->vertices()[0].position;
            stamps(b, c.receivers[i], corner, i == 0 ? c.first_stamps : 4);
        }
        // Vertex 7 is in the second stamp of the first receiver, which covers vertices 6 to 11.
        // One vertex with another opacity is enough to leave the whole receiver out.
        if (c.varying) b.opacity(7, 0.25f);
        std::vector<StoredPage> pages{b.build()};
        if (c.free) {
            auto free = PageBuilder().stain(nullptr, *c.free, 1).build();
            // With the entries cleared no range covers the stain at all, so the cache has to find
            // it from vertices that no receiver claims.
            free.sources.clear();
            pages.push_back(free);
        }
        f.set(pages);
        ASSERT_TRUE(f.prepare());
        std::vector<bool> cached;
        for (const size_t slot : f.slots_of(c.receivers)) cached.push_back(slot < cache::kSlots);
        EXPECT_EQ(cached, c.cached);
    }
}

TEST(BloodCache, MoreThan256CandidatesCacheNothing) {
    // One receiver over the number of slots empties the cache completely; it does not keep the
    // first 256 and draw the rest directly.
    for (const uint32_t count : {256u, 257u}) {
        SCOPED_TRACE(count);
        Decals f;
        f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
        PageBuilder b;
        for (uint32_t i = 0; i < count; ++i) {
            // Rows of 16 floors with a side of 20 stand 30 apart, so none overlaps another and the
            // count alone decides.
            const std::array<float, 3> corner{float(i % 16) * 30.0f, 0, float(i / 16) * 30.0f};
            stamps(b, floor_source(corner, 20), corner, 4);
        }
        f.set({b.build()});
        f.prepare();
        EXPECT_EQ(f.occupied(), count == 256 ? 256u : 0u);
        EXPECT_EQ(f.renderer.blood_cache->receivers.has_value(), count == 256);
        const uint32_t all = f.renderer.decals[0].mesh.count;
        // At 257 receivers the whole list of 257 * 24 = 6168 vertices comes back as one uncached
        // range.
        const std::vector<Range> drawn = count == 256 ? std::vector<Range>{} : std::vector<Range>{{0, all}};
        EXPECT_EQ(f.renderer.blood_cache->uncached[0], drawn);
    }
}

TEST(BloodCache, TilesMapTheReceiverAndItsStamps) {
    Decals f;
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    // 63 units over 252 of 256 texels: a side of 64 and a pad of 0.5.
    auto receiver = floor_source({0, 0, 0}, 63);
    auto corners = receiver->vertices();
    // The second corner gets a colour and the EMITTER flag, so that the checks on the tile's
    // receiver below can tell that colour was replaced by tile data and the flags by those of a
    // stain.
    corners[1].color = {1, 0.5f, 0};
    corners[1].flags |= rm::EMITTER;
    receiver = std::make_shared<const projected::Source>(projected::Source::create(corners));
    PageBuilder b;
    b.stain(receiver, {10, 0, 10}, 2, 0.75f);
    // Three more stamps bring the receiver to the four it needs to be cached.
    stamps(b, receiver, {0, 0, 0}, 3);
    f.set({b.build()});
    ASSERT_TRUE(f.prepare());
    const auto& tile = f.renderer.blood_cache->tiles[0];
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->pending);
    EXPECT_EQ(tile->pending->label(), "Blood mask stamps");
    // Four stamps of two triangles each, or 4 * 6 vertices.
    EXPECT_EQ(tile->pending_vertices, 24u);
    const auto bytes = recording::contents(*tile->pending);
    ASSERT_EQ(bytes.size(), 24 * sizeof(cache::MaskVertex));
    std::vector<cache::MaskVertex> quads(24);
    std::memcpy(quads.data(), bytes.data(), bytes.size());
    // The first stamp spans x, z 8 to 12 and its frame -1 to 1; its box
    // grown by the pad runs 7.5 to 12.5.
    auto at = [](const cache::MaskVertex& v) { return std::array{v.position[0], v.position[1], v.uv[0], v.uv[1]}; };
    // A tile coordinate is (x + 0.5) / 64, so the grown edges 7.5 and 12.5 become 8 / 64 and 13 /
    // 64. The stamp's own frame grows alike: 2.5 over a half side of 2 is 1.25.
    EXPECT_EQ(at(quads[0]), (std::array{8.0f / 64, 8.0f / 64, -1.25f, -1.25f}));
    EXPECT_EQ(at(quads[2]), (std::array{13.0f / 64, 13.0f / 64, 1.25f, 1.25f}));
    EXPECT_EQ(at(quads[5]), (std::array{8.0f / 64, 13.0f / 64, -1.25f, 1.25f}));
    EXPECT_EQ(quads[0].opacity, 0.75f);
    // The receiver: half a unit up, tile coordinates and luminance in
    // colour, drawn as ground blood and not emitting.
    const auto& v = tile->receiver[1];
    // Up is negative y, so the lift shows as -0.5. It brings the receiver in front of the floor it
    // was taken from.
    EXPECT_EQ(v.position, (std::array{63.0f, -0.5f, 0.0f}));
    EXPECT_FLOAT_EQ(v.color[0], 63.5f / 64);
    EXPECT_FLOAT_EQ(v.color[1], 0.5f / 64);
    EXPECT_FLOAT_EQ(v.color[2], 0.2126f + 0.7152f * 0.5f);
    EXPECT_EQ(v.flags, rm::SCENERY | rm::ALPHA | rm::STAIN | rm::SOFT);
    EXPECT_EQ(v.opacity, 1.0f);
    ASSERT_TRUE(f.renderer.blood_cache->receivers);
    EXPECT_EQ(f.renderer.blood_cache->receivers->count, 3u);
    EXPECT_EQ(f.renderer.blood_cache->receivers->layers.label(), "Cached blood receiver layers");
}

TEST(BloodCache, TileSideOfTinyOrBrokenTrianglesIsTheUnitSide) {
    // A tile has 256 texels and the triangle gets 252 of them, which leaves two on each side.
    // Extents below 1 count as 1, so an extent of 0.5 gives 256 / 252 and so does one that is not
    // a number; a height of 8 gives eight times that.
    const float unit = 256.0f / 252.0f;
    rm::Vertex v;
    v.position = {4, 0, 4};
    auto far = v;
    far.position[0] += 0.5f;
    auto broken = v;
    broken.position[2] = std::numeric_limits<float>::quiet_NaN();
    auto tall = v;
    tall.position[1] = -8;
    EXPECT_EQ(cache::tile_side({v, v, v}), unit);
    EXPECT_EQ(cache::tile_side({v, far, v}), unit);
    EXPECT_EQ(cache::tile_side({broken, broken, broken}), unit);
    EXPECT_EQ(cache::tile_side({v, tall, v}), 8 * unit) << "the height counts too";
}

TEST(BloodCache, AStampWithoutAnAreaLeavesItsReceiverUncached) {
    Decals f;
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    const auto receiver = floor_source({0, 0, 0}, 50);
    PageBuilder b;
    stamps(b, receiver, {0, 0, 0}, 3);
    // The fourth stamp brings the count to the limit but is too small to be drawn into a mask.
    // Skipping it alone would lose it, so all 4 * 6 = 24 vertices stay with direct drawing.
    b.stain(receiver, {20, 0, 20}, 0.0001f);
    f.set({b.build()});
    f.prepare();
    EXPECT_EQ(f.occupied(), 0u);
    EXPECT_EQ(f.renderer.blood_cache->uncached[0], (std::vector<Range>{{0, 24}}));
}

TEST(BloodCache, ANewDecalRerendersOnlyTheReceiversThatGainedStamps) {
    Decals f;
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    const auto a = floor_source({0, 0, 0}, 40), b = floor_source({50, 0, 0}, 40);
    PageBuilder first;
    stamps(first, a, {0, 0, 0}, 4);
    stamps(first, b, {50, 0, 0}, 4);
    const auto one = first.build();
    f.set({one});
    ASSERT_TRUE(f.prepare());
    EXPECT_EQ(f.slots_of({a, b}), (std::vector<size_t>{0, 1}));
    // The first masks are used up here, so that a stamp pending later can be traced to the second
    // list.
    f.consume();
    ASSERT_FALSE(f.renderer.blood_cache->pending());

    PageBuilder second;
    // The receiver is built again with the same words and finds B's tile. One stamp is enough
    // because the stamps of all decals are counted together.
    stamps(second, floor_source({50, 0, 0}, 40), {50, 0, 0}, 1);
    const size_t before = f.r.log().creations.size();
    f.set({one, second.build()});
    ASSERT_TRUE(f.prepare());
    const auto& tiles = f.renderer.blood_cache->tiles;
    EXPECT_FALSE(tiles[0]->pending);
    ASSERT_TRUE(tiles[1]->pending);
    // The mask is made again from all five stamps, 5 * 6 vertices, and not from the new one alone.
    EXPECT_EQ(tiles[1]->pending_vertices, 30u);
    std::vector<std::string> made;
    for (size_t i = before; i < f.r.log().creations.size(); ++i) made.push_back(f.r.log().creations[i].label);
    EXPECT_THAT(made, Not(Contains("Cached blood receiver layers"))) << "the occupants stayed";
    // The second decal has a single stamp, yet none of it is left to draw directly, as its
    // receiver is cached.
    EXPECT_THAT(f.renderer.blood_cache->uncached, ElementsAre(std::vector<Range>{}, std::vector<Range>{}));
}

TEST(BloodCache, AFreedSlotGoesToTheNextNewReceiver) {
    Decals f;
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    const auto a = floor_source({0, 0, 0}, 40), b = floor_source({50, 0, 0}, 40), c = floor_source({0, 0, 50}, 40);
    PageBuilder pa, pb, pc;
    const auto on_a = stamps(pa, a, {0, 0, 0}, 4).build();
    const auto on_b = stamps(pb, b, {50, 0, 0}, 4).build();
    const auto on_c = stamps(pc, c, {0, 0, 50}, 4).build();
    f.set({on_a, on_b});
    f.prepare();
    EXPECT_EQ(f.slots_of({a, b}), (std::vector<size_t>{0, 1}));
    // A leaves the list and C arrives. B keeps slot 1, so its mask stays where it is, and C moves
    // into slot 0.
    f.set({on_b, on_c});
    f.prepare();
    EXPECT_EQ(f.slots_of({a, b, c}), (std::vector<size_t>{cache::kSlots, 1, 0}));
    ASSERT_TRUE(f.renderer.blood_cache->receivers);
    // Two receivers of three vertices each.
    EXPECT_EQ(f.renderer.blood_cache->receivers->count, 6u);
    // The last receiver gone, nothing is drawn through the cache.
    f.set({PageBuilder().stain(a, {5, 0, 5}, 1).build()});
    f.prepare();
    EXPECT_EQ(f.occupied(), 0u);
    EXPECT_FALSE(f.renderer.blood_cache->receivers);
}

TEST(BloodCache, UncachedRangesSkipOnlyCachedReceivers) {
    Decals f;
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    const auto a = floor_source({0, 0, 0}, 40), b = floor_source({50, 0, 0}, 40), c = floor_source({0, 0, 50}, 40);
    // [0..6 on A, 6..9 on B, 9..15 on C]; more stamps on A and C elsewhere.
    auto mixed =
        PageBuilder().stain(a, {5, 0, 5}, 1).stain(b, {55, 0, 5}, 1, 0.5f, 1).stain(c, {5, 0, 55}, 1).build();
    // With the one stamp each in the mixed page, A and C reach 1 + 3 = 4 and are cached. B has a
    // single triangle and is not.
    PageBuilder more;
    stamps(more, a, {0, 0, 0}, 3);
    stamps(more, c, {0, 0, 50}, 3);
    // A decal that is not a stain keeps being drawn whole.
    auto plain = pile(1, 3);
    auto vertices = *plain.geometry;
    // Without SOFT it is no stain. It lies over A's corner, and A is cached all the same, so such
    // a decal does not count as a free stain would.
    for (auto& v : vertices) v.flags &= ~rm::SOFT;
    plain.geometry = std::make_shared<const std::vector<rm::Vertex>>(vertices);
    f.set({mixed, more.build(), plain});
    f.prepare();
    EXPECT_EQ(f.slots_of({a, b, c}), (std::vector<size_t>{0, cache::kSlots, 1}));
    EXPECT_THAT(f.renderer.blood_cache->uncached,
                ElementsAre(std::vector<Range>{{6, 9}}, std::vector<Range>{}, std::vector<Range>{{0, 6}}));
    // The receivers come first, then the direct draws: three vertices from vertex 6 for B, then
    // the plain decal. The decal in between has nothing uncached and issues no draw.
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()),
                ElementsAre("set pipeline \"cached_blood\"", "draw 6 1 0 0", "set pipeline \"alpha\"",
                            "set pipeline \"ground_blood\"", "draw 3 1 6 0", "draw 6 1 0 0"));
}

// Exactly under the snow-ground condition the receivers take the snow
// variant.
TEST(BloodCache, SnowOnTheGroundPicksTheSnowPipeline) {
    struct Case {
        const char* name;
        morvek_pc::renderer::Weather weather;
        uint32_t drift;
        const char* pipeline;
    };
    // The snow pipeline needs both a drift and lying snow, and wetness rules it out even when snow
    // stands at 1.
    const Case cases[] = {
        {"snow lying", {.snow = 1}, 50, "cached_blood_snow"},
        {"no drift", {.snow = 1}, 0, "cached_blood"},
        {"still falling", {.wetness = 0.5f, .snow = 1}, 50, "cached_blood"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals f;
        auto g = f.renderer.graphics;
        g.weather.mode = morvek_pc::settings::weather::WeatherMode::Snow;
        g.weather.snow_drift = c.drift;
        // configure() comes before the cache is put in, because it makes or drops the cache itself
        // according to the blood settings.
        f.renderer.configure(g);
        f.renderer.weather = c.weather;
        f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
        PageBuilder b;
        stamps(b, floor_source({0, 0, 0}, 40), {0, 0, 0}, 4);
        f.set({b.build()});
        f.prepare();
        // The table's cached_blood_snow stands for the pipeline labelled cached_snow_blood; the
        // other entries are labels already.
        const std::string expected = std::string(c.pipeline) == "cached_blood_snow" ? "cached_snow_blood" : c.pipeline;
        EXPECT_THAT(pipelines_and_draws(f.draw_decals()), Contains("set pipeline \"" + expected + "\""));
    }
}

// --- Composition -----------------------------------------------------------

TEST(Decals, CompositionNeedsAtLeast128OverlappingPieces) {
    // 128 stains side by side, none over another.
    PageBuilder apart;
    const auto floor = floor_source({-100, 0, -100}, 400);
    // Stains of half side 2 stand 12 apart in rows of 16, so 8 units stay free between neighbours.
    // They fill the view in number but cover each spot at most once.
    for (int i = 0; i < 128; ++i) apart.stain(floor, {-90.0f + float(i % 16) * 12, 0, -90.0f + float(i / 16) * 12}, 2);
    struct Case {
        const char* name;
        StoredPage page;
        bool chosen;
    };
    // Number, area and overlap all have to be there. 127 pieces fail even with a half side of 80,
    // and 128 fail when they are tiny, spread out or out of view.
    const Case cases[] = {
        {"127 heavily overlapping", pile(127, 80), false},
        {"128 heavily overlapping", pile(128, 40), true},
        {"128 small ones", pile(128, 1), false},
        {"128 side by side", apart.build(), false},
        {"128 beyond the margin", pile(128, 40, {400, 0, 0}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals f;
        f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
        f.set({c.page});
        EXPECT_EQ(f.renderer.choose_blood_composition(top_down()), c.chosen);
        // The targets are made along with the decision, so a frame that does not compose holds
        // none.
        EXPECT_EQ(f.renderer.blood_composite->targets.has_value(), c.chosen);
    }
}

TEST(Decals, AVisibleDecalTheCompositionCannotDrawTurnsItOff) {
    struct Case {
        const char* name;
        void (*spoil)(decals::Decal&);
        std::array<float, 3> at;
        bool chosen;
    };
    const Case cases[] = {
        {"untouched", [](decals::Decal&) {}, {0, 0, 0}, true},
        {"not a stain", [](decals::Decal& d) { d.stain = false; }, {0, 0, 0}, false},
        {"without identities", [](decals::Decal& d) { d.identities.reset(); }, {0, 0, 0}, false},
        {"not a stain, out of view", [](decals::Decal& d) { d.stain = false; }, {500, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals f;
        f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
        // The pile alone would be composed. The single decal in front of it is the one spoilt, to
        // show that one visible decal decides for the whole frame.
        f.set({pile(1, 5, c.at), pile(128, 40)});
        // The change is made after set(), which works out the stain flag and the identities
        // itself.
        c.spoil(f.renderer.decals[0]);
        EXPECT_EQ(f.renderer.choose_blood_composition(top_down()), c.chosen);
        // The geometry never binds what is absent.
        const auto drawn = f.in_pass([&](gpu::RenderPass& p) {
            p.set_pipeline(f.renderer.pipelines.ground_blood);
            f.renderer.blood_composite->geometry(f.renderer, p, top_down());
        });
        const auto binds = std::count(drawn.begin(), drawn.end(), "set vertex buffer 2 \"Blood receiver identities\"");
        // One bind for each decal that is in view and has identities. A decal that is merely not a
        // stain still has its buffer, so both are bound in that case.
        EXPECT_EQ(binds, std::string(c.name) == "without identities" || c.at[0] == 500 ? 1 : 2);
    }
}

TEST(Decals, ADecalOutsideTheViewIsNeitherCountedNorDrawn) {
    Decals f;
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    // 127 pieces in view and one 2.5 units beyond the right edge.
    f.set({pile(127, 40), pile(1, 0.5f, {103, 0, 0})});
    // The lone stain begins at x = 102.5 and is not counted, which leaves 127. One more pile of a
    // single stain in view makes 128 and turns composition on.
    EXPECT_FALSE(f.renderer.choose_blood_composition(top_down()));
    f.set({pile(127, 40), pile(1, 0.5f, {103, 0, 0}), pile(1, 40)});
    EXPECT_TRUE(f.renderer.choose_blood_composition(top_down()));
    // 127 stains are 762 vertices. The decal out of view leaves no draw between the two others.
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()),
                ElementsAre("set pipeline \"alpha\"", "set pipeline \"ground_blood\"", "draw 762 1 0 0",
                            "draw 6 1 0 0"));
    // Just inside the margin it is drawn.
    f.set({pile(1, 0.5f, {102, 0, 0})});
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()),
                ElementsAre("set pipeline \"alpha\"", "set pipeline \"ground_blood\"", "draw 6 1 0 0"));
}

TEST(Decals, ThePipelineChangesOnlyWhereTheProjectedFlagDoes) {
    Decals f;
    f.set({pile(1, 5), pile(1, 6), pile(1, 7), pile(1, 8), pile(1, 9)});
    // Decals set from projected pages start with the flag on. It is cleared by hand here so that
    // the list changes over in the middle and back again.
    f.renderer.decals[2].projected = false;
    f.renderer.decals[3].projected = false;
    // The alpha pipeline is set before the list is walked. After that, neighbours with the same
    // flag share one pipeline, and the draws stay in list order because blending depends on it.
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()),
                ElementsAre("set pipeline \"alpha\"", "set pipeline \"ground_blood\"", "draw 6 1 0 0", "draw 6 1 0 0",
                            "set pipeline \"alpha\"", "draw 6 1 0 0", "draw 6 1 0 0", "set pipeline \"ground_blood\"",
                            "draw 6 1 0 0"));
    // Snow on blood takes the snow pipeline.
    auto g = f.renderer.graphics;
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Snow;
    g.weather.snow_drift = 50;
    f.renderer.configure(g);
    f.renderer.weather = {.snow = 1};
    EXPECT_THAT(pipelines_and_draws(f.draw_decals()),
                ElementsAre("set pipeline \"alpha\"", "set pipeline \"snow_blood\"", "draw 6 1 0 0", "draw 6 1 0 0",
                            "set pipeline \"alpha\"", "draw 6 1 0 0", "draw 6 1 0 0", "set pipeline \"snow_blood\"",
                            "draw 6 1 0 0"));
}

// --- The pass order ----------------------------------------------------------

TEST(Decals, WithoutCacheOrCompositionTheDecalsAreDrawnInTheScene) {
    Decals f;
    f.set({pile(1, 5)});
    f.draw();
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene"));
    EXPECT_THAT(pipelines_and_draws(f.pass("Scene")),
                ElementsAre("set pipeline \"opaque\"", "set pipeline \"alpha\"", "set pipeline \"ground_blood\"",
                            "draw 6 1 0 0"));
}

TEST(Decals, PendingMasksSplitTheSceneAroundTheMaskPasses) {
    Decals f;
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    const auto a = floor_source({0, 0, 0}, 40), b = floor_source({50, 0, 0}, 40);
    PageBuilder p;
    stamps(p, a, {0, 0, 0}, 4);
    stamps(p, b, {50, 0, 0}, 4);
    // A stain without a receiver cannot be cached. It follows 2 * 4 stamps of six vertices, which
    // is why its direct draw starts at vertex 48.
    p.stain(nullptr, {5, 0, 60}, 2);
    f.set({p.build()});
    f.draw();
    // Masks cannot be drawn inside the scene's pass, so it ends, each of the two tiles gets a pass
    // of its own, and the scene is taken up again.
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene", "Update retained blood mask", "Update retained blood mask",
                                             "Scene after blood coverage"));
    EXPECT_THAT(pipelines_and_draws(f.pass("Scene")), ElementsAre("set pipeline \"opaque\""));
    EXPECT_THAT(f.pass("Update retained blood mask"),
                ElementsAre("set pipeline \"Cache blood masks\"", "set vertex buffer 0 \"Blood mask stamps\"",
                            "draw 24 1 0 0"));
    const auto passes = f.r.log().passes;
    // The log holds the passes of the whole test, so they are counted from the end: two masks,
    // then the resumed scene.
    const auto& mask = passes[passes.size() - 3];
    EXPECT_EQ(mask.colours[0].view, "Retained blood coverage");
    EXPECT_EQ(mask.colours[0].load, gpu::LoadOp::Clear);
    // A mask starts empty, since all its stamps are drawn again each time it is updated.
    EXPECT_EQ(mask.colours[0].clear.a, 0.0);
    EXPECT_FALSE(mask.depth);
    EXPECT_NE(passes[passes.size() - 2].colours[0].view_id, mask.colours[0].view_id) << "layer 1, then layer 2";
    const auto& after = passes.back();
    EXPECT_EQ(after.colours[0].view, "Target");
    // Colour and depth are both loaded. Clearing the colour would wipe the scene drawn so far, and
    // clearing the depth would let blood show through what stands in front of it.
    EXPECT_EQ(after.colours[0].load, gpu::LoadOp::Load);
    ASSERT_TRUE(after.depth);
    EXPECT_EQ(after.depth->load, gpu::LoadOp::Load);
    EXPECT_THAT(pipelines_and_draws(f.pass("Scene after blood coverage")),
                ElementsAre("set pipeline \"cached_blood\"", "draw 6 1 0 0", "set pipeline \"alpha\"",
                            "set pipeline \"ground_blood\"", "draw 6 1 48 0"));

    // The stamps were consumed: the next frame draws in the scene again.
    f.draw();
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene"));
}

TEST(Decals, CompositionDrawsCoverageThenCompositesOverTheScene) {
    Decals f;
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    // The second decal's triangles follow the first's 256.
    f.set({pile(128, 40), pile(1, 40)});
    f.draw();
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene", "Blood coverage", "Scene after blood coverage"));
    const auto passes = f.r.log().passes;
    const auto& coverage = passes[passes.size() - 2];
    ASSERT_EQ(coverage.colours.size(), 3u);
    const auto clear = coverage.colours[2].clear;
    EXPECT_EQ((std::array{clear.r, clear.g, clear.b, clear.a}), (std::array{2047.0, 2047.0, 2047.0, 2047.0}));
    EXPECT_EQ(coverage.colours[0].clear.r, 0.0);
    ASSERT_TRUE(coverage.depth);
    // The scene's depth is kept for the coverage pass, so that stains hidden behind scenery add no
    // coverage.
    EXPECT_EQ(coverage.depth->load, gpu::LoadOp::Load);
    EXPECT_THAT(pipelines_and_draws(f.pass("Blood coverage")),
                ElementsAre("set pipeline \"blood_coverage\"", "draw 768 1 0 1", "draw 6 1 0 257"));
    const auto after = f.pass("Scene after blood coverage");
    // The same draws with the same triangle numbers as in the coverage pass. The two must agree,
    // or a triangle would look up what was stored for another.
    EXPECT_THAT(pipelines_and_draws(after),
                ElementsAre("set pipeline \"blood_composite\"", "draw 768 1 0 1", "draw 6 1 0 257"));
    EXPECT_THAT(after, Contains("set bind group 3 \"Blood composition textures\""));
    EXPECT_THAT(after, Contains("set vertex buffer 2 \"Blood receiver identities\""));
}

// With the cache, identities still count every triangle of a decal.
TEST(Decals, CompositionWithTheCacheDrawsTheUncachedRangesAndThenTheReceivers) {
    Decals f;
    f.renderer.blood_composite = morvek_test::composite_for(f.renderer);
    f.renderer.blood_cache = morvek_test::cache_for(f.renderer);
    // A raised receiver the cache takes, and a pile it cannot (one stamp
    // is not uniform).
    const auto small = floor_source({60, -5, 60}, 30);
    PageBuilder cached;
    stamps(cached, small, {60, -5, 60}, 4);
    auto piled = pile(128, 40);
    auto vertices = *piled.geometry;
    // One vertex of another opacity makes the first stamp uneven, so the pile's floor stays
    // uncached although it has 128 stamps.
    vertices[1].opacity = 0.25f;
    piled.geometry = std::make_shared<const std::vector<rm::Vertex>>(vertices);
    f.set({cached.build(), piled});
    f.draw();
    f.draw();  // the masks are laid in the first frame
    EXPECT_THAT(f.pass_labels(), ElementsAre("Scene", "Blood coverage", "Scene after blood coverage"));
    // The cached decal draws nothing here, but its 4 * 2 = 8 triangles are still counted, and the
    // pile starts at 1 + 8 = 9.
    EXPECT_THAT(pipelines_and_draws(f.pass("Blood coverage")),
                ElementsAre("set pipeline \"blood_coverage\"", "draw 768 1 0 9"));
    // The cached receiver follows the composite in the same pass, as one triangle that stands for
    // its four stamps.
    EXPECT_THAT(pipelines_and_draws(f.pass("Scene after blood coverage")),
                ElementsAre("set pipeline \"blood_composite\"", "draw 768 1 0 9", "set pipeline \"cached_blood\"",
                            "draw 3 1 0 0"));
}

// --- Rebuilds ----------------------------------------------------------------

TEST(Decals, TheRebuildMakesCacheAndCompositionWithTheirOptions) {
    Decals f;
    ASSERT_FALSE(f.renderer.blood_cache);
    auto g = f.renderer.graphics;
    // The renderer starts without a cache; with these three settings, configure() makes both cache
    // and composition.
    g.post.enabled = true;
    g.lighting.enabled = true;
    g.blood.ground = morvek_pc::settings::blood::Style::Modern;
    f.renderer.configure(g);
    ASSERT_TRUE(f.renderer.blood_composite);
    ASSERT_TRUE(f.renderer.blood_cache);
    EXPECT_EQ(f.renderer.blood_cache->cached_blood.label(), "cached_blood");
    // The same settings build nothing; off drops both.
    f.renderer.blood_cache->identities.push_back(nullptr);
    f.renderer.configure(g);
    EXPECT_EQ(f.renderer.blood_cache->identities.size(), 1u);
    // Changing the ground style is enough to drop both, with post-processing and lighting still
    // on.
    g.blood.ground = morvek_pc::settings::blood::Style::Original;
    f.renderer.configure(g);
    EXPECT_FALSE(f.renderer.blood_composite);
    EXPECT_FALSE(f.renderer.blood_cache);
}

}  // namespace
