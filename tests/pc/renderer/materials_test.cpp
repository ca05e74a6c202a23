// The material manager: entries and their lookups, preparation, scrolling,
// annotation, texture-memory changes and the flush into the atlas.
#include "pc/renderer/materials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "pc/gpu/backend.h"
#include "pc/visuals/relief.h"
#include "tests/support/gpu_device.h"
#include "tests/support/material_builder.h"
#include "tests/support/scene_harness.h"
#include "tests/support/texture_files.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace materials = morvek_pc::renderer::materials;
namespace recording = morvek_pc::gpu::recording;
namespace rm = morvek_pc::render_mesh;
using materials::Changes;
using materials::Materials;
using materials::Region;
using morvek_test::Alpha;

// The colour mode sits in bits 7 and 8 of the page word: 4-bit and 8-bit texels go through a
// palette, direct ones are 15-bit colours. The low bits, the page number, are combined with it by
// OR.
constexpr uint16_t kFour = 0 << 7;
constexpr uint16_t kEight = 1 << 7;
constexpr uint16_t kDirect = 2 << 7;

// A device and a material manager in one, with shortcuts for the tests. The device is declared
// before the manager, since members are built in that order and the manager is created from the
// device.
struct Manager {
    explicit Manager(const gpu::AdapterReport& report = morvek_test::default_report(),
                     const materials::Vram& vram = {})
        : r(report), m(Materials::create(r.device, r.device.queue(), vram)) {}

    morvek_assets::Result<bool> flush(float time = 0.0f) { return m.flush(r.device, r.device.queue(), time); }
    // Entry indices start at 1, because a vertex material of 0 means no material.
    const materials::Entry& entry(uint32_t index) const { return m.entries()[index - 1]; }
    // Records take the index as it is: record 0 is the empty one, so entry 1 belongs to record 1.
    const materials::data::Material& record(uint32_t index) const { return m.atlas().records()[index]; }
    // Counts the resources created under a label, which tells a reused texture from one that was
    // made anew.
    size_t created(const std::string& label) const {
        size_t n = 0;
        for (const auto& c : r.log().creations) n += c.label == label;
        return n;
    }

    morvek_test::RecordingDevice r;
    Materials m;
};

// One texel of a layer of an rgba8 or r8 atlas texture as kept by the
// recording device.
std::vector<uint8_t> texel(const gpu::Texture& texture, uint32_t layer, uint32_t x, uint32_t y) {
    const auto bytes = recording::contents(texture);
    const uint32_t side = texture.size().width;
    const uint32_t size = texture.format() == gpu::TextureFormat::R8Unorm ? 1 : 4;
    // Layers lie one after the other and are square: layer 1, row 2, column 3 of a side of 64 is
    // texel (64 + 2) × 64 + 3 = 4227. This reaches the first mip level of the texture, the one the
    // atlas keeps its pages in.
    const auto* at = bytes.data() + ((size_t(layer) * side + y) * side + x) * size;
    return {at, at + size};
}

// Reads a prepared image on the CPU in the same byte form as texel, so that both can be compared
// directly.
std::vector<uint8_t> pixel(const materials::Image& image, uint32_t x, uint32_t y) {
    const auto* at = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    return {at, at + 4};
}

// Sixteen-bit words of a 3 x 2 picture at page 1.
morvek_assets::texture::Vram three_by_two() {
    return morvek_test::vram_with(
        {{.x = 64, .y = 0, .width = 3, .height = 2, .words = {0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x0011, 0x0222}}});
}

TEST(Materials, StartsWithTheInitialAtlasAndTheEmptyRecord) {
    for (const auto& report : {morvek_test::default_report(), morvek_test::downlevel_report()}) {
        morvek_test::RecordingDevice r(report);
        const auto vram = morvek_test::patterned_vram();
        const auto m = Materials::create(r.device, r.device.queue(), vram);
        EXPECT_EQ(m.layout().label(), "Decoded materials");
        const auto& entries = m.layout().object()->entries;
        ASSERT_EQ(entries.size(), 4u);
        // The layout must carry the binding type of the device's own table form, or the atlas's
        // group could not be built against it.
        EXPECT_EQ(entries[2].type, materials::data::binding_type(r.device));
        EXPECT_EQ(m.bind_group().label(), "Decoded material bindings");
        EXPECT_EQ(m.atlas().side(), 1u);
        EXPECT_EQ(m.atlas().pages(), 1u);
        // The table is never without records. The empty record 0 is there from the start, so faces
        // with no material have something to read.
        EXPECT_EQ(m.atlas().records(), std::vector<materials::data::Material>(1));
        EXPECT_EQ(m.layers_per_page(), 2u);
        EXPECT_EQ(m.upscale(), 1u);
        EXPECT_TRUE(m.use_pack());
        EXPECT_TRUE(m.entries().empty());
        EXPECT_EQ(m.vram(), vram);
    }
}

TEST(Materials, FirstFlushWithAnEntryLaysTheAtlasOutAfresh) {
    Manager t;
    const auto index = t.m.bind(morvek_test::own_material("a", morvek_test::image(16, 16)));
    EXPECT_EQ(index, 1u);
    // A handle to the small initial texture, kept to show that the flush replaces it. The initial
    // side of 1 has no room for any padded tile.
    const auto first = t.m.atlas().colour();
    const auto flushed = t.flush();
    ASSERT_TRUE(flushed.ok()) << flushed.error();
    EXPECT_TRUE(*flushed);
    EXPECT_NE(t.m.atlas().colour(), first);
    EXPECT_EQ(t.m.atlas().side(), 64u);
    EXPECT_FALSE(t.m.relayout_needed());
    ASSERT_EQ(t.m.atlas().records().size(), 2u);
    EXPECT_EQ(t.record(0), materials::data::Material{});
    const auto& record = t.record(1);
    // Five levels 16 to 1; replaced, opaque texels, repeating, authored,
    // all opaque, not a region.
    EXPECT_EQ(record.info, (std::array<uint32_t, 4>{5, 16, 16, 1 | 2 | 16 | 64 | 128 | 256}));
    // The scroll offset is stored negated, hence the minus signs; negative and positive zero
    // compare equal.
    EXPECT_EQ(record.source, (std::array<float, 4>{-0.0f, -0.0f, 1, 1}));
    // Level 0 is the tallest tile and so placed first. Its rectangle begins at 1 and not at 0
    // because the border texel lies outside it.
    EXPECT_EQ(record.mips[0], (std::array<float, 4>{1, 1, 16, 16}));
    EXPECT_EQ(record.mips[4][2], 1.0f);
    // Rectangles past the last level stay zero.
    EXPECT_EQ(record.mips[5], (std::array<float, 4>{}));
    EXPECT_EQ(record.relief[0], 1.0f);
    // Nothing changed: the next flush writes nothing.
    const size_t writes = t.r.log().writes.size();
    ASSERT_TRUE(t.flush().ok());
    // The entry is no longer dirty and its scroll stands still, so there is neither an image nor a
    // record to send.
    EXPECT_EQ(t.r.log().writes.size(), writes);
}

TEST(Materials, TextureFormTableTakesTheSameRecords) {
    Manager t(morvek_test::downlevel_report());
    ASSERT_FALSE(materials::data::storage_form(t.r.device));
    t.m.bind(morvek_test::own_material("a", morvek_test::image(8, 8)));
    t.m.bind(morvek_test::own_material("b", morvek_test::image(4, 4, Alpha::Semi)));
    ASSERT_TRUE(t.flush().ok());
    const auto* table = t.m.atlas().table().texture();
    ASSERT_NE(table, nullptr);
    const auto rows = recording::contents(*table);
    // Checked before the bytes are compared, as the loop reads three whole records: the empty one
    // and the two that were bound.
    ASSERT_GE(rows.size(), 3 * sizeof(materials::data::Material));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(rows.data() + i * sizeof(materials::data::Material), &t.record(i),
                              sizeof(materials::data::Material)),
                  0)
            << i;
}

// The style is part of what identifies an entry, so one region can be in use plain and refined at
// the same time. Registering the same pair again finds the existing entry.
TEST(Materials, RegionStylesAreTwoEntries) {
    Manager t(morvek_test::default_report(), three_by_two());
    const Region region{1 | kDirect, 0, 0, 0, 3, 2};
    const auto plain = t.m.register_variant(region, 0);
    const auto refined = t.m.register_variant(region, 1);
    EXPECT_NE(plain, refined);
    EXPECT_EQ(t.m.register_variant(region, 1), refined);
    EXPECT_EQ(t.m.entries().size(), 2u);
    const auto& e = t.entry(plain);
    EXPECT_TRUE(e.is_region);
    // The identity is computed from the size and the original pixels and not from where the region
    // lies, which is how a pack can name an image.
    EXPECT_EQ(e.identity, morvek_pc::visuals::catalog::image_id({3, 2}, region.original_pixels(t.m.vram())));
    EXPECT_EQ(e.source.pixels, region.pixels(t.m.vram()));
    EXPECT_FALSE(e.replaced);
    // Refined: 512 / 3 is above 8, so 8 times larger.
    EXPECT_EQ(t.entry(refined).prepared.width, 24u);
    EXPECT_TRUE(t.entry(refined).replaced);
}

TEST(Materials, ModelMaterialBoundAgainKeepsItsIndexAndIsPreparedAgain) {
    Manager t;
    const auto first = t.m.bind(morvek_test::own_material("m", morvek_test::image(4, 4)));
    ASSERT_TRUE(t.flush().ok());
    EXPECT_FALSE(t.entry(first).dirty);
    // Same identity, scroll and style: the same entry with the new image.
    EXPECT_EQ(t.m.bind(morvek_test::own_material("m", morvek_test::image(4, 4, Alpha::Opaque, 3))), first);
    // The new image is taken over at once, at bind; the atlas follows at the next flush, which is
    // why the entry is dirty again.
    EXPECT_EQ(t.entry(first).prepared, morvek_test::image(4, 4, Alpha::Opaque, 3));
    EXPECT_TRUE(t.entry(first).dirty);
    // A different scroll, or style 1, is another entry.
    const auto scrolled = morvek_test::own_material("m", morvek_test::image(4, 4), morvek_test::scroll({1, 0}, 0, {4, 4}));
    EXPECT_EQ(t.m.bind(scrolled), 2u);
    // This call binds with style 1, so the identity and scroll of the first entry do not lead back
    // to it.
    EXPECT_EQ(t.m.bind_original_hd(morvek_test::own_material("m", morvek_test::image(4, 4))), 3u);
    // A material with a region is that region's variant.
    auto with_region = morvek_test::own_material("r", morvek_test::image(1, 1));
    // Once a region is set it decides the entry. The later register_variant call for the same
    // region and style 0 returns the same index.
    with_region.region = Region{1 | kDirect, 0, 0, 0, 3, 2};
    EXPECT_EQ(t.m.bind(with_region), 4u);
    EXPECT_TRUE(t.entry(4).is_region);
    EXPECT_EQ(t.m.register_variant(*with_region.region, 0), 4u);
}

TEST(Preparation, RefinedFactorFollowsTheLargerSide) {
    const struct {
        uint32_t width, height;
        // The factor is 512 divided by the longer side in whole numbers, kept between 1 and 8. So
        // 64 gives 8, 100 gives 5 and 500 × 35, and 600 gives 0, which is raised to 1. An empty
        // image stays empty and must not lead to a division by zero.
        uint32_t out_width, out_height;
    } cases[] = {{0, 0, 0, 0}, {64, 10, 512, 80}, {100, 7, 500, 35}, {512, 2, 512, 2}, {600, 1, 600, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto out = materials::refine(morvek_test::image(c.width, c.height));
        EXPECT_EQ(out.width, c.out_width);
        EXPECT_EQ(out.height, c.out_height);
        EXPECT_EQ(out.pixels.size(), size_t(c.out_width) * c.out_height * 4);
    }
}

TEST(Preparation, RefinedAlphaFollowsTheWeightOfItsTaps) {
    // Interpolating between equal alphas must return the same alpha; 128 drifting by one could put
    // the texel into another coverage class.
    EXPECT_EQ(pixel(materials::refine(morvek_test::image(4, 4, Alpha::Semi)), 13, 13)[3], 128);
    EXPECT_EQ(pixel(materials::refine(morvek_test::image(4, 4, Alpha::Opaque)), 13, 13)[3], 255);
    // Flat colour stays exact.
    materials::Image flat{2, 2, std::vector<uint8_t>(16, 200)};
    for (size_t i = 3; i < 16; i += 4) flat.pixels[i] = 255;
    // The sharpening part of a filter may overshoot at edges, but over one colour the weights have
    // to add up to exactly one.
    EXPECT_EQ(pixel(materials::refine(flat), 10, 13), (std::vector<uint8_t>{200, 200, 200, 255}));
    // A hole: left column opaque, the rest transparent.
    materials::Image holed{4, 1, std::vector<uint8_t>(16, 0)};
    holed.pixels[0] = holed.pixels[3] = 255;
    const auto out = materials::refine(holed);
    // Both sides grow by 8, so the single row becomes 8 rows and each source texel covers 8
    // columns: column 3 lies in the opaque texel, column 31 in the last transparent one.
    ASSERT_EQ(out.width, 32u);
    EXPECT_EQ(pixel(out, 3, 4)[3], 255);
    // Far from the opaque texel the colour must be zero too, not just the alpha, so no red leaks
    // into the hole.
    EXPECT_EQ(pixel(out, 31, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Preparation, PackUpscaleAndOwnImagesSetTheFlags) {
    const auto replacement = std::make_shared<const materials::Image>(morvek_test::image(8, 8, Alpha::Opaque, 5));
    const materials::Vram vram = three_by_two();
    const Region region{1 | kDirect, 0, 0, 0, 3, 2};
    // The same identity the manager works out for the region; it is the key under which the pack's
    // image and its surface settings are found.
    const auto identity = morvek_pc::visuals::catalog::image_id({3, 2}, region.original_pixels(vram));

    Manager t(morvek_test::default_report(), vram);
    const auto index = t.m.register_variant(region, 0);
    const auto own = t.m.bind(morvek_test::own_material("own", morvek_test::image(2, 2)));
    // The texels of a region come straight from texture memory, so it is neither replaced nor
    // authored. An own image counts as both from the beginning.
    EXPECT_FALSE(t.entry(index).replaced);
    EXPECT_FALSE(t.entry(index).authored);
    EXPECT_TRUE(t.entry(own).replaced);
    EXPECT_TRUE(t.entry(own).authored);

    // Upscale 2 applies to regions only.
    morvek_pc::settings::Graphics graphics;
    graphics.upscale = 2;
    t.m.configure(graphics);
    // An upscaled region, 3 × 2 = 6 texels wide, counts as replaced but not as authored: the
    // picture is larger, yet still derived from the original.
    EXPECT_EQ(t.entry(index).prepared.width, 6u);
    EXPECT_TRUE(t.entry(index).replaced);
    EXPECT_FALSE(t.entry(index).authored);
    EXPECT_EQ(t.entry(own).prepared.width, 2u);

    // The pack's image with its surface settings.
    materials::PackSurfaces surfaces;
    surfaces[identity].world_tile = std::pair{4.0f, 8.0f};
    surfaces[identity].uv_tile = true;
    // The pack goes before the upscale: the entry now holds the replacement at its own 8 × 8, not
    // a doubled one. Entries that already exist are prepared again at once and need not be bound
    // anew.
    t.m.set_pack({{identity, replacement}}, surfaces);
    EXPECT_TRUE(t.m.relayout_needed());
    const auto& e = t.entry(index);
    EXPECT_EQ(e.prepared, *replacement);
    EXPECT_TRUE(e.replaced);
    EXPECT_TRUE(e.authored);
    EXPECT_TRUE(e.repeats);
    EXPECT_EQ(e.world_mode, 1u);
    EXPECT_TRUE(e.dirty);

    // Without the pack in use the region is upscaled again.
    graphics.asset_pack = false;
    t.m.configure(graphics);
    // The pack stays loaded but is ignored, so the entry falls back to what it was before, with
    // the upscale of 2 still set. The settings that came with the pack's image go with it.
    EXPECT_EQ(t.entry(index).prepared.width, 6u);
    EXPECT_FALSE(t.entry(index).authored);
    EXPECT_EQ(t.entry(index).world_mode, 0u);
}

TEST(Scroll, OffsetsFollowTheUpdatesSinceTheStart) {
    const struct {
        const char* name;
        // A scroll is its step per update in both directions, the update it starts at and the size
        // at which it wraps. The offset is the distance travelled modulo the wrap, as a fraction
        // of it.
        materials::Scroll scroll;
        float time;
        // Negative steps still give offsets from 0 up to 1: 30 × -3 = -90, which is 6 modulo 8.
        // The start is subtracted first, so update 30 with a start of 10 has moved 20 steps. A
        // time of 1e12 seconds is far more updates than 32 bits hold and stops at the largest
        // count.
        std::array<float, 2> offset;
    } cases[] = {
        {"one second is 30 updates", {{1, 0}, 0, {64, 64}}, 1.0f, {30.0f / 64, 0}},
        {"before the start", {{1, 1}, 40, {64, 64}}, 1.0f, {0, 0}},
        {"after the start", {{1, 2}, 10, {64, 64}}, 1.0f, {20.0f / 64, 40.0f / 64}},
        {"negative steps", {{-3, -5}, 0, {8, 8}}, 1.0f, {6.0f / 8, 2.0f / 8}},
        {"a zero wrap stays put", {{5, 1}, 0, {0, 8}}, 1.0f, {0, 6.0f / 8}},
        {"negative time", {{1, 1}, 0, {8, 8}}, -5.0f, {0, 0}},
        {"NaN time", {{1, 1}, 0, {8, 8}}, std::numeric_limits<float>::quiet_NaN(), {0, 0}},
        // 2^32 - 1 updates: (2^32 - 1) * 32767 mod 1000 = 265 and
        // (2^32 - 1) * -32768 mod 11 = 3 (python3), products past 32 bits.
        {"the most updates", {{32767, -32768}, 0, {1000, 11}}, 1e12f, {265.0f / 1000, 3.0f / 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared without a tolerance, which works because the remainder is taken in integers and
        // one division follows.
        EXPECT_EQ(c.scroll.offset(c.time), c.offset);
    }
}

TEST(Scroll, FlushMovesOwnImagesOnly) {
    Manager t;
    const auto index = t.m.bind(
        morvek_test::own_material("s", morvek_test::image(8, 8), morvek_test::scroll({2, 0}, 0, {8, 8})));
    ASSERT_TRUE(t.flush(0.0f).ok());
    // Counts the writes to the record table by its label; uploads into the atlas textures go under
    // other labels and do not disturb the count.
    const auto record_writes = [&] {
        size_t n = 0;
        for (const auto& w : t.r.log().writes) n += w.label == "Material source regions and mip rectangles";
        return n;
    };
    const size_t before = record_writes();
    // 3 updates of 2 texels: 6 / 8; only the record's source is written.
    const auto moved = t.flush(0.1f);
    ASSERT_TRUE(moved.ok());
    // A scroll alone returns false, unlike a flush that lays the atlas out or uploads a changed
    // image of a caster.
    EXPECT_FALSE(*moved);
    EXPECT_EQ(t.record(index).source, (std::array<float, 4>{-0.75f, -0.0f, 1, 1}));
    EXPECT_EQ(record_writes(), before + 1);
    ASSERT_TRUE(t.flush(0.1f).ok());
    // The time has not advanced, so the offset is the same and nothing is written.
    EXPECT_EQ(record_writes(), before + 1);
}

TEST(Changes, RowSpansRecordTheFirstAndLastChangedColumn) {
    materials::Vram before;
    materials::Vram after = before;
    // A word's index is its row times 1024 plus its column; the last one set below, 511 × 1024 +
    // 1023, is the final word of texture memory.
    after.pixels.set(5 * 1024 + 10, 1);
    after.pixels.set(5 * 1024 + 900, 1);
    after.pixels.set(511 * 1024 + 1023, 1);
    const auto changes = Changes::between(before, after);
    EXPECT_TRUE(changes.rows[5].changed);
    EXPECT_EQ(changes.rows[5].first, 10);
    // One span per row covers 10 to 900 although the words between are unchanged. A region lying
    // entirely between the two is thus read again without need, but a real change is never missed.
    EXPECT_EQ(changes.rows[5].last, 900);
    EXPECT_EQ(changes.rows[511].first, 1023);
    EXPECT_FALSE(changes.rows[6].changed);
}

TEST(Changes, AffectsRegionsByTheirWordsAndPaletteRow) {
    // Builds a change to one row with both ends of the span included; the other 511 rows stay
    // unchanged.
    const auto changed = [](uint32_t row, uint16_t first, uint16_t last) {
        Changes c;
        c.rows[row] = {true, first, last};
        return c;
    };
    // The lower-half page starts at row 256, so 10 rows from 250 are 506 to 511 and then 0 to 3,
    // and a change to row 2 hits them. The palette word holds the row above its low 6 bits and the
    // column in units of 16: 2 means column 32. A 4-bit palette of 16 words ends at 47, an 8-bit
    // one of 256 words at 287, so column 48 is past the first and 200 inside the second.
    const struct {
        const char* name;
        Changes changes;
        Region region;
        bool affected;
    } cases[] = {
        // 15-bit page 15 (x 960): texels 32 to 95 are columns 992 to 1055,
        // that is 992 to 1023 and 0 to 31.
        {"before the wrap", changed(3, 1000, 1000), {15 | kDirect, 0, 32, 0, 64, 8}, true},
        {"after the wrap", changed(3, 5, 5), {15 | kDirect, 0, 32, 0, 64, 8}, true},
        {"past the wrapped end", changed(3, 40, 900), {15 | kDirect, 0, 32, 0, 64, 8}, false},
        {"another row", changed(9, 0, 1023), {15 | kDirect, 0, 32, 0, 64, 8}, false},
        // 4-bit texels 8 to 15 of page 1 are columns 66 and 67.
        {"four-bit words", changed(0, 67, 67), {1 | kFour, 0, 8, 0, 8, 1}, true},
        {"four-bit neighbour", changed(0, 68, 70), {1 | kFour, 0, 8, 0, 8, 1}, false},
        // Rows of the lower half wrap past 511.
        {"rows wrap", changed(2, 0, 1023), {0x10 | kDirect, 0, 0, 250, 4, 10}, true},
        // Palette row 300 from column 32.
        {"four-bit palette", changed(300, 47, 47), {0 | kFour, (300 << 6) | 2, 0, 0, 4, 4}, true},
        {"past a four-bit palette", changed(300, 48, 60), {0 | kFour, (300 << 6) | 2, 0, 0, 4, 4}, false},
        {"eight-bit palette", changed(300, 200, 200), {0 | kEight, (300 << 6) | 2, 0, 0, 4, 4}, true},
        {"a 15-bit page has no palette", changed(300, 40, 40), {0 | kDirect, (300 << 6) | 2, 0, 0, 4, 4}, false},
        // An 8-bit palette at column 960 runs on to column 191.
        {"palette wraps", changed(7, 100, 100), {0 | kEight, (7 << 6) | 60, 0, 0, 4, 4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.changes.affects(c.region), c.affected);
    }
}

TEST(Materials, UpdateReadsAffectedRegionsAgain) {
    Manager t(morvek_test::default_report(), three_by_two());
    const Region region{1 | kDirect, 0, 0, 0, 3, 2};
    const auto plain = t.m.register_variant(region, 0);
    const auto refined = t.m.register_variant(region, 1);
    std::vector<rm::Vertex> vertices(3);
    // The vertices already carry an index, so annotate looks up no region here; it marks the entry
    // as a caster of shadows. The refined variant has no face and stays unmarked.
    for (auto& v : vertices) v.flags = rm::TEXTURED, v.material = plain;
    t.m.annotate(vertices);
    ASSERT_TRUE(t.entry(plain).casts_shadows);
    // This flush clears the dirty flags and any pending shadow change, so that those seen later
    // come from the updates below.
    ASSERT_TRUE(t.flush().ok());

    // A change elsewhere reads nothing again.
    auto vram = t.m.vram();
    // Row 200 is far from the two rows the picture occupies.
    vram.pixels.set(200 * 1024, 0x1234);
    t.m.update(vram);
    EXPECT_FALSE(t.m.shadow_change_pending());
    EXPECT_FALSE(t.entry(refined).dirty);

    // The first word of the picture. Both variants read it, so both must be prepared again.
    vram.pixels.set(64, 0x0001);
    t.m.update(vram);
    EXPECT_EQ(t.m.vram(), vram);
    EXPECT_EQ(t.entry(plain).source.pixels, region.pixels(vram));
    EXPECT_EQ(t.entry(plain).prepared.pixels, region.pixels(vram));
    EXPECT_TRUE(t.entry(plain).dirty);
    EXPECT_TRUE(t.entry(refined).dirty);
    // Set because one of the entries touched casts shadows; shadows drawn with the old texels
    // would no longer match.
    EXPECT_TRUE(t.m.shadow_change_pending());
    const auto flushed = t.flush();
    ASSERT_TRUE(flushed.ok());
    EXPECT_TRUE(*flushed);
    // The flush hands the change on through its result and then forgets it, so a caller that drops
    // the result loses the notice.
    EXPECT_FALSE(t.m.shadow_change_pending());
}

TEST(Materials, EntryKeepingItsSizeIsUploadedInPlace) {
    Manager t;
    const auto index = t.m.bind(morvek_test::own_material("p", morvek_test::image(16, 16)));
    ASSERT_TRUE(t.flush().ok());
    // The handle and the count of created textures are both kept: the first shows that the atlas
    // still uses the texture, the second that no other was made on the way.
    const auto colour = t.m.atlas().colour();
    const auto textures = t.created("Isolated opaque and semi-transparent mip chains");
    t.m.bind(morvek_test::own_material("p", morvek_test::image(16, 16, Alpha::Opaque, 7)));
    ASSERT_TRUE(t.flush().ok());
    EXPECT_EQ(t.m.atlas().colour(), colour);
    EXPECT_EQ(t.created("Isolated opaque and semi-transparent mip chains"), textures);
    // Level 0 at (1, 1): its padded buffer written at (0, 0).
    const auto& writes = t.r.log().writes;
    // The upload covers the border as well, 16 + 2 texels each way at 4 bytes each. Leaving the
    // border out would keep texels of the old picture around the new one.
    EXPECT_NE(std::find(writes.begin(), writes.end(),
                        recording::Write{"texture", "Isolated opaque and semi-transparent mip chains", 0, 18 * 18 * 4}),
              writes.end());
    // Texel (3, 2) of the picture lies one column and one row further in, past the border.
    EXPECT_EQ(texel(colour, 0, 1 + 3, 1 + 2), pixel(t.entry(index).prepared, 3, 2));
    // A second entry is appended after the first.
    const auto second = t.m.bind(morvek_test::own_material("q", morvek_test::image(4, 4, Alpha::Semi)));
    ASSERT_TRUE(t.flush().ok());
    EXPECT_EQ(t.m.atlas().colour(), colour);
    const auto& rect = t.record(second).mips[0];
    EXPECT_EQ(rect[2], 4.0f);
    // Semi-transparent texels go to the second layer of the page and are stored there with alpha
    // 255. Their transparency is told by the layer and the coverage, not by this alpha.
    EXPECT_EQ(texel(colour, 1, uint32_t(rect[0]), uint32_t(rect[1])),
              (std::vector<uint8_t>{0, 0, 0, 255}));
    // Flag 2 stands for opaque texels, 4 for semi-transparent ones and 128 for an image that is
    // opaque throughout. This image has the second kind alone.
    EXPECT_EQ(t.record(second).info[3] & (2 | 4 | 128), 4u);
}

TEST(Materials, BorderRuleWrapsRepeatingEntriesAndClampsTheOthers) {
    Manager t(morvek_test::default_report(), three_by_two());
    const auto own = t.m.bind(morvek_test::own_material("o", morvek_test::image(3, 2)));
    const auto region = t.m.register_variant(Region{1 | kDirect, 0, 0, 0, 3, 2}, 0);
    ASSERT_TRUE(t.flush().ok());
    for (const auto index : {own, region}) {
        const auto& e = t.entry(index);
        const auto& rect = t.record(index).mips[0];
        // The rectangle in the record starts inside the border, so one step back gives the corner
        // of the padded tile, 5 × 4 texels for a picture of 3 × 2.
        const uint32_t x0 = uint32_t(rect[0]) - 1;
        const uint32_t y0 = uint32_t(rect[1]) - 1;
        SCOPED_TRACE(index);
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 5; ++x) {
                // The border has to follow how the entry is sampled. Linear filtering at an edge
                // reads one texel beyond it, and a repeating picture needs the opposite edge
                // there, while a region must repeat its own.
                const uint32_t sx = materials::border_pixel(x, 3, e.repeating());
                const uint32_t sy = materials::border_pixel(y, 2, e.repeating());
                EXPECT_EQ(texel(t.m.atlas().colour(), 0, x0 + x, y0 + y), pixel(e.prepared, sx, sy));
            }
        }
    }
    // Counted with the border, column 0 lies left of the picture and column 4 right of it.
    // Repeating takes them from the far side, columns 2 and 0; clamping from the near one, 0 and
    // 2.
    EXPECT_EQ(materials::border_pixel(0, 3, true), 2u);
    EXPECT_EQ(materials::border_pixel(4, 3, true), 0u);
    EXPECT_EQ(materials::border_pixel(0, 3, false), 0u);
    EXPECT_EQ(materials::border_pixel(4, 3, false), 2u);
    // The region's source: its rectangle, the own image's the scroll.
    EXPECT_EQ(t.record(region).source, (std::array<float, 4>{0, 0, 3, 2}));
    // The region neither repeats, flag 16, nor carries flag 256 for images that are not regions.
    // Its source is in texels, where an own image has an offset and a scale of 1.
    EXPECT_EQ(t.record(region).info[3] & (16 | 256), 0u);
}

TEST(Materials, CoverageClassesFollowAlpha) {
    Manager t;
    // Three texels in a row, one of each kind: opaque, semi-transparent and empty.
    const auto index = t.m.bind(morvek_test::own_material("c", morvek_test::image(3, 1, Alpha::Mixed)));
    ASSERT_TRUE(t.flush().ok());
    const auto& rect = t.record(index).mips[0];
    const auto x = uint32_t(rect[0]);
    const auto y = uint32_t(rect[1]);
    const auto& coverage = t.m.atlas().coverage();
    // Coverage keeps one class a texel: 255 for opaque, 128 for semi-transparent and 0 for a hole.
    EXPECT_EQ(texel(coverage, 0, x, y)[0], 255);
    EXPECT_EQ(texel(coverage, 0, x + 1, y)[0], 128);
    EXPECT_EQ(texel(coverage, 0, x + 2, y)[0], 0);
    // Repeating: the border left of the first texel is the last.
    EXPECT_EQ(texel(coverage, 0, x - 1, y)[0], 0);
    // Semi-transparent texels sit on the second layer.
    EXPECT_EQ(texel(t.m.atlas().colour(), 1, x + 1, y)[3], 255);
    // Each texel is on one of the two layers; where it is missing the alpha is 0, so the opaque
    // layer shows a gap here.
    EXPECT_EQ(texel(t.m.atlas().colour(), 0, x + 1, y)[3], 0);
    // Opaque and semi-transparent texels, not all opaque; a hole: no relief.
    EXPECT_EQ(t.record(index).info[3] & (2 | 4 | 128), 2u | 4u);
    EXPECT_EQ(t.record(index).relief[0], 0.0f);
}

// A record has 13 mip rectangles. A picture of 4096 texels has 13 levels down to 1 and just fits,
// one of 8192 has 14 and would write past the array, so the check must come before any level is
// stored.
TEST(Materials, MipLevelCheckRefusesAFourteenthLevelAndRetries) {
    auto report = morvek_test::default_report();
    // The limit is below both widths, so both pictures are refused; which error comes back shows
    // the order of the two checks.
    report.limits.max_texture_dimension_2d = 2048;
    Manager t(report);
    // 4096 texels pass the level check; the page side is refused next.
    t.m.bind(morvek_test::own_material("w", morvek_test::image(4096, 1)));
    auto flushed = t.flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error(), materials::atlas::kTextureSizeError);

    Manager u(report);
    u.m.bind(morvek_test::own_material("x", morvek_test::image(8192, 1)));
    const auto colour = u.m.atlas().colour();
    // A failed flush must leave the old atlas in use and the entry dirty. The second attempt then
    // fails the same way instead of passing as if the entry had been uploaded.
    for (int attempt = 0; attempt < 2; ++attempt) {
        flushed = u.flush();
        ASSERT_FALSE(flushed.ok());
        EXPECT_EQ(flushed.error(), materials::kMipError);
        EXPECT_EQ(u.m.atlas().colour(), colour);
        EXPECT_TRUE(u.entry(1).dirty);
    }
    // A smaller image in its place goes through.
    u.m.bind(morvek_test::own_material("x", morvek_test::image(16, 1)));
    ASSERT_TRUE(u.flush().ok());
    EXPECT_NE(u.m.atlas().colour(), colour);
}

TEST(Materials, TableAndAtlasLimitsAreReported) {
    // A table of two records holds one entry.
    auto small_table = morvek_test::default_report();
    // Two records are the empty one and one entry, so the second entry would need a third record.
    small_table.limits.max_storage_buffer_binding_size = 2 * 272;
    Manager table(small_table);
    table.m.bind(morvek_test::own_material("1", morvek_test::image(2, 2)));
    ASSERT_TRUE(table.flush().ok());
    table.m.bind(morvek_test::own_material("2", morvek_test::image(2, 2)));
    auto flushed = table.flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error(), materials::kTableError);

    auto small_texture = morvek_test::default_report();
    small_texture.limits.max_texture_dimension_2d = 64;
    Manager texture(small_texture);
    // With its border the picture is 65 texels wide, one more than the limit of 64.
    texture.m.bind(morvek_test::own_material("1", morvek_test::image(63, 1)));
    flushed = texture.flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error(), materials::atlas::kTextureSizeError);

    // One page only: a second 40 x 40 entry no longer fits on it.
    auto one_page = morvek_test::default_report();
    // Two layers a page make this exactly one page.
    one_page.limits.max_texture_array_layers = 2;
    Manager budget(one_page);
    // Its levels are padded to 42, 22, 12, 7, 4 and 3 texels, 2466 in area, so the side is 64. The
    // first two fill a shelf, 42 + 22 = 64, and the rest take a shelf of 12, leaving 64 - 54 = 10
    // rows.
    budget.m.bind(morvek_test::own_material("1", morvek_test::image(40, 40)));
    ASSERT_TRUE(budget.flush().ok());
    // Copies of the state before the refusal. Packing the second entry moves the cursor and may
    // fill records before the limit is met, and none of that may remain, or each retry would start
    // from a worse place.
    const auto records = budget.m.atlas().records();
    const auto packing = budget.m.atlas().packing();
    budget.m.bind(morvek_test::own_material("2", morvek_test::image(40, 40)));
    for (int attempt = 0; attempt < 2; ++attempt) {
        flushed = budget.flush();
        ASSERT_FALSE(flushed.ok());
        EXPECT_EQ(flushed.error(), materials::atlas::kBudgetError);
        EXPECT_EQ(budget.m.atlas().records(), records);
        EXPECT_EQ(budget.m.atlas().packing(), packing);
    }
}

TEST(Annotate, AssignsRegionsToTrianglesAndCachesTheKey) {
    Manager t(morvek_test::default_report(), three_by_two());
    morvek_pc::render_mesh::Vertex v;
    v.page = 1 | kDirect;
    v.flags = rm::TEXTURED;
    v.uv = {0.5f, 0.5f};
    std::vector<rm::Vertex> vertices{v, v, v, v};
    // Texel 2 of row 1 is reached by rounding 2.9 down. The triangle spans the whole 3 × 2
    // picture, and the region found is the picture's rectangle.
    vertices[1].uv = {2.9f, 1.0f};
    t.m.annotate(vertices);
    EXPECT_EQ(vertices[0].material, 1u);
    EXPECT_EQ(vertices[2].material, 1u);
    EXPECT_EQ(vertices[3].material, 0u);  // a trailing partial triangle
    EXPECT_EQ(t.entry(1).region, (Region{1 | kDirect, 0, 0, 0, 3, 2}));
    EXPECT_TRUE(t.entry(1).casts_shadows);

    // A later, smaller image would change what Region::find answers; the
    // cached key does not ask again.
    auto vram = t.m.vram();
    // A picture of 2 × 1 at the same place, which is now the latest one there for a lookup to come
    // upon.
    ASSERT_TRUE(vram.upload_tim(morvek_test::tim(2, {{.x = 64, .y = 0, .width = 2, .height = 1}})).ok());
    t.m.update(vram);
    // The vertex v was never annotated and still has material 0, so the triangle goes through the
    // lookup again with the same corners.
    std::vector<rm::Vertex> again{v, vertices[1], v};
    t.m.annotate(again);
    EXPECT_EQ(again[0].material, 1u);
    // The cached answer leads to the same entry; a fresh lookup might have added a second one for
    // the smaller picture.
    EXPECT_EQ(t.m.entries().size(), 1u);
}

TEST(Annotate, CastsShadowsOnlyForPlainTexturedFaces) {
    // Fog and scenery do not keep a face from casting. Screen, alpha and water each do, even
    // together with the textured flag.
    const struct {
        uint32_t flags;
        bool casts;
    } cases[] = {
        {rm::TEXTURED, true},
        {rm::TEXTURED | rm::FOG | rm::SCENERY, true},
        {rm::TEXTURED | rm::SCREEN, false},
        {rm::TEXTURED | rm::ALPHA, false},
        {rm::TEXTURED | rm::WATER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Manager t(morvek_test::default_report(), three_by_two());
        const auto index = t.m.register_variant(Region{1 | kDirect, 0, 0, 0, 3, 2}, 0);
        rm::Vertex v;
        v.flags = c.flags;
        v.material = index;
        std::vector<rm::Vertex> vertices(3, v);
        t.m.annotate(vertices);
        EXPECT_EQ(t.entry(index).casts_shadows, c.casts);
        // The second half takes the other path: the vertices have a page but no material, so
        // annotate registers the entry itself. A new manager makes sure that index 1 is the entry
        // created here and its flag was not set before.
        v.material = 0;
        v.page = 1 | kDirect;
        std::vector<rm::Vertex> fresh(3, v);
        Manager u(morvek_test::default_report(), three_by_two());
        u.m.annotate(fresh);
        ASSERT_EQ(fresh[0].material, 1u);
        EXPECT_EQ(u.entry(1).casts_shadows, c.casts);
    }
    // Debug faces get no material; an index past the entries is left alone.
    Manager t;
    rm::Vertex debug;
    debug.flags = rm::TEXTURED | rm::DEBUG;
    std::vector<rm::Vertex> vertices(3, debug);
    t.m.annotate(vertices);
    EXPECT_EQ(vertices[0].material, 0u);
    vertices.assign(3, rm::Vertex{});
    // Index 9 has no entry behind it. Annotate must check the range before it touches the entries,
    // and must not register a region in its place.
    for (auto& v : vertices) v.flags = rm::TEXTURED, v.material = 9;
    t.m.annotate(vertices);
    EXPECT_TRUE(t.m.entries().empty());
}

TEST(Annotate, RetailStainsWatchTheirPageAndHdBloodIsRefined) {
    Manager t(morvek_test::default_report(), three_by_two());
    rm::Vertex stain;
    // Bit 0x20 lies outside the page number and the colour mode. The watched region comes back
    // without it, so faces that differ in that bit watch the same page.
    stain.page = 1 | kDirect | 0x20;
    stain.palette = 0;
    stain.flags = rm::TEXTURED | rm::STAIN;
    std::vector<rm::Vertex> vertices(3, stain);
    t.m.annotate(vertices);
    EXPECT_EQ(vertices[0].material, 0u);
    // The stain has no entry, so nothing would notice its texels changing. The whole page of 256 ×
    // 256 is watched in its place.
    EXPECT_THAT(t.m.watched(), ::testing::ElementsAre(Region{1 | kDirect, 0, 0, 0, 256, 256}));
    // A watched page changing marks a shadow change.
    auto vram = t.m.vram();
    // Column 164 of row 0 is outside the 3 × 2 picture but inside the page, whose direct texels
    // take columns 64 to 319.
    vram.pixels.set(64 + 100, 0x4321);
    t.m.update(vram);
    EXPECT_TRUE(t.m.shadow_change_pending());

    // The vertices still have material 0 from the first pass, so they are looked up this time and
    // given the refined style.
    for (auto& v : vertices) v.flags = rm::TEXTURED | rm::STAIN | rm::BLOOD_HD;
    t.m.annotate(vertices);
    ASSERT_EQ(vertices[0].material, 1u);
    EXPECT_EQ(t.entry(1).style, 1);
    // With foliage it is a retail stain again.
    for (auto& v : vertices) v.flags = rm::TEXTURED | rm::STAIN | rm::BLOOD_HD | rm::FOLIAGE, v.material = 0;
    t.m.annotate(vertices);
    EXPECT_EQ(vertices[0].material, 0u);
}

TEST(Annotate, NotANumberCountsAsZeroAndInfinityAsTheEdge) {
    // Texture memory is empty, so no uploaded picture can be found and the region is the box of
    // texels the corners touch.
    Manager t;
    rm::Vertex v;
    v.page = 1 | kDirect;
    v.flags = rm::TEXTURED;
    // Converting such a value to an integer is undefined in C++, so it has to be replaced before
    // the conversion.
    v.uv = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    std::vector<rm::Vertex> vertices(3, v);
    t.m.annotate(vertices);
    ASSERT_EQ(vertices[0].material, 1u);
    EXPECT_EQ(t.entry(1).region, (Region{1 | kDirect, 0, 0, 0, 1, 1}));
    v.uv = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    vertices.assign(3, v);
    t.m.annotate(vertices);
    ASSERT_EQ(vertices[0].material, 2u);
    // Positive infinity ends at 255, the last texel of a page, and negative infinity at 0. The box
    // is still one texel in size, and being another region it gets an entry of its own.
    EXPECT_EQ(t.entry(2).region, (Region{1 | kDirect, 0, 255, 0, 1, 1}));
}

TEST(Materials, ConfigureAndResetRequestARelayout) {
    Manager t;
    t.m.bind(morvek_test::own_material("a", morvek_test::image(8, 8)));
    ASSERT_TRUE(t.flush().ok());
    morvek_pc::settings::Graphics graphics;
    // The defaults are what the manager starts with, and settings that change nothing must not
    // cost a new layout.
    t.m.configure(graphics);
    EXPECT_FALSE(t.m.relayout_needed());
    EXPECT_FALSE(t.entry(1).dirty);

    graphics.surface_detail = 1;
    t.m.configure(graphics);
    // Surface detail adds a third layer to every page. That changes where all later pages lie, so
    // the atlas is laid out again and each entry uploaded anew.
    EXPECT_EQ(t.m.layers_per_page(), 3u);
    EXPECT_TRUE(t.m.relayout_needed());
    EXPECT_TRUE(t.entry(1).dirty);
    ASSERT_TRUE(t.flush().ok());
    EXPECT_EQ(t.m.atlas().layers(), 3u);
    // Without a pack the relief is inferred from the painting, level by level.
    const auto inferred = morvek_pc::visuals::relief::mips(morvek_test::image(8, 8), nullptr, {{8, 8}, {4, 4}});
    ASSERT_EQ(inferred.size(), 2u);
    for (uint32_t level = 0; level < 2; ++level) {
        const auto& rect = t.record(1).mips[level];
        for (uint32_t y = 0; y < inferred[level].height; ++y)
            for (uint32_t x = 0; x < inferred[level].width; ++x)
                ASSERT_EQ(texel(t.m.atlas().colour(), 2, uint32_t(rect[0]) + x, uint32_t(rect[1]) + y),
                          pixel(inferred[level], x, y))
                    << level << ": " << x << "," << y;
    }
    // Makes sure the relief is not flat, as the loop above would otherwise also pass with the
    // plain fill that images without detail get.
    EXPECT_NE(pixel(inferred[0], 0, 0), (std::vector<uint8_t>{128, 128, 128, 255}));
    // Flag 8 tells the shader that the record has relief.
    EXPECT_EQ(t.record(1).info[3] & 8, 8u);
    // A texture of one colour has no detail; one with a hole gets the flat fill.
    materials::Image even{8, 8, {}};
    for (size_t i = 0; i < 64; ++i) even.pixels.insert(even.pixels.end(), {40, 90, 160, 255});
    t.m.bind(morvek_test::own_material("even", even));
    t.m.bind(morvek_test::own_material("holed", morvek_test::image(8, 8, Alpha::Mixed)));
    ASSERT_TRUE(t.flush().ok());
    for (const uint32_t index : {2u, 3u}) {
        const auto& rect = t.record(index).mips[0];
        // Grey 128 in all three channels with full alpha is the neutral value. The position (3, 5)
        // is well inside the picture, away from the border.
        EXPECT_EQ(texel(t.m.atlas().colour(), 2, uint32_t(rect[0]) + 3, uint32_t(rect[1]) + 5),
                  (std::vector<uint8_t>{128, 128, 128, 255}))
            << index;
    }

    // Emissions are part of the records, so new ones ask for a layout too. The region named here
    // belongs to no entry of this test; the second call addresses the own image by its name.
    t.m.set_emissions({{Region{}, {1, 2, 3, 4}}});
    EXPECT_TRUE(t.m.relayout_needed());
    t.m.set_external_emissions({{"a", {1, 0, 0, 0.5f}}});
    ASSERT_TRUE(t.flush().ok());
    EXPECT_EQ(t.record(1).emission, (std::array<float, 4>{1, 0, 0, 0.5f}));

    // Reset drops the entries and takes new texture memory. The shadow change is marked because
    // whatever cast shadows before is gone.
    t.m.reset(three_by_two());
    EXPECT_TRUE(t.m.entries().empty());
    EXPECT_TRUE(t.m.relayout_needed());
    EXPECT_TRUE(t.m.shadow_change_pending());
    EXPECT_EQ(t.m.vram(), three_by_two());
    const auto flushed = t.flush();
    ASSERT_TRUE(flushed.ok());
    EXPECT_TRUE(*flushed);
    // Record 0 outlives the reset. The flush with no entries still runs and returns true, so the
    // old records do not stay in the table.
    EXPECT_EQ(t.m.atlas().records().size(), 1u);
}

// A pack's height image shapes the relief while packs are in use, and
// nothing once they are switched off.
TEST(Materials, PackHeightImagesOnlyWhilePacksAreOn) {
    Manager t;
    morvek_pc::settings::Graphics graphics;
    graphics.surface_detail = 1;
    // Set before the first flush, so the atlas has its third layer from the start.
    t.m.configure(graphics);
    const auto picture = morvek_test::image(8, 8);
    t.m.bind(morvek_test::own_material("a", picture));
    materials::Image heights{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
    // A single dip at column 3, row 2 in an otherwise level surface. Four bytes a texel put it at
    // (2 × 8 + 3) × 4 = 76, and without it the height image would give no slopes.
    heights.pixels[(2 * 8 + 3) * 4] = 0;
    morvek_pc::visuals::relief::Surface surface;
    surface.height = std::make_shared<const materials::Image>(heights);
    // The pack brings no picture, just surface settings under the name of the image. The painting
    // stays as it was bound and the relief alone changes.
    t.m.set_pack({}, {{"a", surface}});
    // Collects level 0 of the relief layer row by row, in the byte order of an image. It looks the
    // rectangle up each time, since a new layout may have moved it.
    const auto level0 = [&] {
        const auto& rect = t.record(1).mips[0];
        std::vector<uint8_t> out;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                const auto p = texel(t.m.atlas().colour(), 2, uint32_t(rect[0]) + x, uint32_t(rect[1]) + y);
                out.insert(out.end(), p.begin(), p.end());
            }
        return out;
    };
    ASSERT_TRUE(t.flush().ok());
    EXPECT_EQ(level0(), morvek_pc::visuals::relief::mips(picture, &surface, {{8, 8}})[0].pixels);
    graphics.asset_pack = false;
    t.m.configure(graphics);
    ASSERT_TRUE(t.flush().ok());
    // With packs off the relief must equal the one inferred from the picture alone; the height
    // image is still held but no longer used.
    EXPECT_EQ(level0(), morvek_pc::visuals::relief::mips(picture, nullptr, {{8, 8}})[0].pixels);
}

class GlMaterials : public morvek_test::GlTest {};

TEST_F(GlMaterials, ReplacedAndScrollingMaterialsDrawTheirTexels) {
    morvek_test::SceneHarness scene(adapter(), morvek_pc::renderer::pipelines::Options::startup());
    const auto picture = morvek_test::image(16, 16);
    const auto still = scene.materials().bind(morvek_test::own_material("still", picture));
    // Four texels an update across 16: a quarter of the picture per update.
    const auto moving = scene.materials().bind(
        morvek_test::own_material("moving", picture, morvek_test::scroll({4, 0}, 0, {16, 16})));
    // The scroll starts at update 0, so both materials show the same texel at first and any
    // difference later comes from the time.
    scene.flush_materials(0.0f);
    // A triangle over the target whose corners share one uv: own images
    // address (uv + offset + 0.5) of the picture, texel 12 here.
    const auto probe = [&](uint32_t material, uint32_t x, uint32_t y) {
        morvek_test::VertexBuilder builder;
        builder.color({1, 1, 1}).flags(rm::TEXTURED | rm::DOUBLE_SIDED).material(material);
        builder.uv({0.25f, 0.25f}, {0.25f, 0.25f}, {0.25f, 0.25f});
        // One triangle with corners at 3 covers the whole target, which avoids a seam at the
        // centre where the pixel is read. Equal uv at all corners makes every pixel show one
        // texel.
        builder.triangle({-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f});
        const auto p = pixel(picture, x, y);
        return scene.draw(morvek_test::ScenePass::Opaque, builder.build()).near(32, 32, {p[0], p[1], p[2], 255});
    };
    EXPECT_TRUE(probe(still, 12, 12));
    EXPECT_TRUE(probe(moving, 12, 12));
    // One update later the scrolling one shows texel 0, the other stays.
    scene.flush_materials(1.0f / 30);
    EXPECT_TRUE(probe(moving, 0, 12));
    EXPECT_TRUE(probe(still, 12, 12));
}

// With three layers a page, the third holds the relief that was inferred,
// as the GPU reads it.
TEST_F(GlMaterials, SurfaceDetailUploadsTheInferredRelief) {
    auto m = Materials::create(device(), device().queue(), {});
    morvek_pc::settings::Graphics graphics;
    graphics.surface_detail = 1;
    // Has to come before the flush, which builds the atlas with the layers per page set at that
    // time.
    m.configure(graphics);
    const auto picture = morvek_test::image(8, 8);
    const auto index = m.bind(morvek_test::own_material("a", picture));
    ASSERT_TRUE(m.flush(device(), device().queue(), 0).ok());
    ASSERT_EQ(m.layers_per_page(), 3u);
    // Layer 2 is the third of page 0, after the opaque and the semi-transparent texels.
    const auto layer = morvek_test::read_by_drawing(device(), m.atlas().colour(), 2);
    const auto expected = morvek_pc::visuals::relief::mips(picture, nullptr, {{8, 8}, {4, 4}});
    ASSERT_EQ(expected.size(), 2u);
    for (uint32_t level = 0; level < 2; ++level) {
        const auto& rect = m.atlas().records()[index].mips[level];
        for (uint32_t y = 0; y < expected[level].height; ++y) {
            for (uint32_t x = 0; x < expected[level].width; ++x) {
                const auto got = layer.rgba(uint32_t(rect[0]) + x, uint32_t(rect[1]) + y);
                // Compared exactly, level by level: the relief is stored as bytes and must reach
                // the shader without rounding.
                ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.end()), pixel(expected[level], x, y))
                    << level << ": " << x << "," << y;
            }
        }
    }
}

}  // namespace
