#include "pc/renderer/light_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "pc/gpu/recording.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"

namespace {

namespace grid = morvek_pc::renderer::light_grid;
namespace recording = morvek_pc::gpu::recording;
using morvek_pc::lighting::Light;

Light light(std::array<float, 3> at, float radius, std::array<float, 3> colour = {1, 1, 1}) {
    return Light{0, at, colour, radius, false};
}

class LightGrid : public ::testing::Test {
protected:
    morvek_test::RecordingDevice gpu_;
    grid::Grid grid_ = grid::Grid::create(gpu_.device);

    bool update(const std::vector<Light>& lights, uint16_t limit = 16) {
        return grid_.update(gpu_.device.queue(), lights, limit);
    }
    std::vector<recording::Write> writes() const {
        std::vector<recording::Write> out;
        for (const auto& w : gpu_.log().writes)
            if (w.label == "World light cells") out.push_back(w);
        return out;
    }
    // The texture's bytes of cell `c`.
    grid::Record texture_cell(size_t c) const {
        grid::Record r{};
        std::memcpy(r.data(), recording::contents(grid_.texture).data() + c * sizeof(r), sizeof(r));
        return r;
    }
};

TEST_F(LightGrid, TheTextureIsMadeEmpty) {
    const auto& t = grid_.texture;
    EXPECT_EQ(t.label(), "World light cells");
    EXPECT_EQ(t.size().width, 256u);
    EXPECT_EQ(t.size().height, 512u);
    EXPECT_EQ(t.format(), morvek_pc::gpu::TextureFormat::Rgba32Uint);
    EXPECT_EQ(grid_.cells.dims, (std::array<uint32_t, 3>{0, 0, 0}));
    EXPECT_EQ(grid_.cells.limit, 0u);
}

TEST_F(LightGrid, OneSmallLightAtTheOrigin) {
    ASSERT_TRUE(update({light({0, 0, 0}, 100)}));
    const auto& c = grid_.cells;
    EXPECT_EQ(c.cell_size, 4096.0f);
    EXPECT_EQ(c.origin, (std::array<float, 3>{-4096, -4096, -4096}));
    EXPECT_EQ(c.dims, (std::array<uint32_t, 3>{2, 2, 2}));
    ASSERT_EQ(c.slots.size(), 64u) << "one whole row";
    const float key = 3.0f * 2048 * 2048 / (100 * 100);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(c.slots[i][0], 1u) << i;
        EXPECT_EQ(c.slots[i][1], 0u) << i;
        EXPECT_FLOAT_EQ(c.keys[i][0], key) << i;
        EXPECT_EQ(c.keys[i][1], std::numeric_limits<float>::infinity());
    }
    EXPECT_EQ(c.slots[8], grid::Record{});
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].size, 4096u);
    EXPECT_EQ(texture_cell(7)[0], 1u);
    EXPECT_EQ(grid_.order, (std::vector<uint32_t>{0}));
}

TEST_F(LightGrid, TheCellSizeDoublesUntilTheCellsFit) {
    struct Case {
        const char* what;
        std::vector<Light> lights;
        float size;
        std::array<float, 3> origin;
        std::array<uint32_t, 3> dims;
    };
    const Case cases[] = {
        {"200,000 a side", {light({100000, 100000, 100000}, 100000)}, 8192, {0, 0, 0}, {25, 25, 25}},
        {"600,000 along x", {light({2000, 2000, 2000}, 2000), light({598000, 2000, 2000}, 2000)}, 4096, {0, 0, 0},
         {147, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid::Grid fresh = grid::Grid::create(gpu_.device);
        ASSERT_TRUE(fresh.update(gpu_.device.queue(), c.lights, 4));
        EXPECT_EQ(fresh.cells.cell_size, c.size);
        EXPECT_EQ(fresh.cells.origin, c.origin);
        EXPECT_EQ(fresh.cells.dims, c.dims);
        EXPECT_EQ(fresh.cells.limit, 4u);
    }
}

TEST_F(LightGrid, ACellKeepsItsNearestLightsAndSkipsTouchingSpheres) {
    // 20 lights ever farther from the centre of one cell: the 16 nearest
    // stay, nearest first, ties in sort order.
    std::vector<Light> lights;
    for (int i = 19; i >= 0; --i) lights.push_back(light({6144.0f + 10 * float(i), 2048, 2048}, 2048));
    lights.push_back(light({6144, 2048, 2048}, 2048));  // the same key as the nearest, later in sort order
    lights.push_back(light({-1, 0, 0}, 1));             // makes the origin lie at -4096
    ASSERT_TRUE(update(lights));
    const auto& c = grid_.cells;
    ASSERT_EQ(c.origin, (std::array<float, 3>{-4096, -4096, -4096}));
    // Cell (2, 1, 1) holds the centre (6144, 2048, 2048).
    const size_t centre = (size_t(1) * c.dims[1] + 1) * c.dims[0] + 2;
    const grid::Record& slots = c.slots[centre];
    // Sorted by x: the light at -1 is ordinal 1, then x = 6144 twice
    // (radius equal: list order), then 6154, ...
    EXPECT_EQ(slots[0], 2u);
    EXPECT_EQ(slots[1], 3u);
    for (size_t s = 2; s < 16; ++s) EXPECT_EQ(slots[s], uint32_t(s + 2)) << s;
    for (size_t s = 1; s < 16; ++s) EXPECT_LE(c.keys[centre][s - 1], c.keys[centre][s]);
    // Sphere of radius 1 at (-1, 0, 0) touches the face x = 0 of cell
    // (1, 1, 1) only: d² = r², not listed.
    const size_t beside = (size_t(1) * c.dims[1] + 1) * c.dims[0] + 1;
    EXPECT_EQ(c.slots[beside][0], 0u);
    EXPECT_EQ(c.slots[(size_t(1) * c.dims[1] + 1) * c.dims[0]][0], 1u);
    // The limit bounds every cell.
    grid::Grid small = grid::Grid::create(gpu_.device);
    ASSERT_TRUE(small.update(gpu_.device.queue(), lights, 3));
    EXPECT_EQ(small.cells.slots[centre][2], 4u);
    EXPECT_EQ(small.cells.slots[centre][3], 0u);
}

TEST_F(LightGrid, OnlySpheresAndTheLimitRebuildTheCells) {
    const std::vector<Light> first = {light({0, 0, 0}, 500), light({3000, 0, 0}, 500), light({0, 0, 0}, 0)};
    ASSERT_TRUE(update(first));
    EXPECT_EQ(grid_.order, (std::vector<uint32_t>{0, 1}));
    const size_t written = writes().size();
    // Another colour, another list order, an ineligible light more.
    const std::vector<Light> recoloured = {light({3000, 0, 0}, 500, {0, 0, 5}), light({1, 1, 1}, 9, {0, 0, 0}),
                                           light({0, 0, 0}, 500, {2, 0, 0})};
    EXPECT_FALSE(update(recoloured));
    EXPECT_EQ(writes().size(), written);
    EXPECT_EQ(grid_.order, (std::vector<uint32_t>{2, 0})) << "the order follows the new list";
    // A new limit rebuilds: one light a cell where both reach.
    EXPECT_TRUE(update(recoloured, 1));
    EXPECT_EQ(grid_.cells.limit, 1u);
    EXPECT_FALSE(update(recoloured, 1));
    EXPECT_TRUE(update(recoloured, 40));
    EXPECT_EQ(grid_.cells.limit, 16u) << "above 16 is 16";
    EXPECT_FALSE(update(recoloured, 16));
}

TEST_F(LightGrid, NoLightsOrNoLimitEmptyTheGrid) {
    ASSERT_TRUE(update({light({0, 0, 0}, 100)}));
    struct Case {
        const char* what;
        std::vector<Light> lights;
        uint16_t limit;
    };
    const Case cases[] = {{"radius 0", {light({0, 0, 0}, 0)}, 16},
                          {"black", {light({0, 0, 0}, 100, {0, -1, 0})}, 16},
                          {"none", {}, 16},
                          {"limit 0", {light({5, 0, 0}, 100)}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t written = writes().size();
        EXPECT_FALSE(update(c.lights, c.limit));
        EXPECT_EQ(grid_.cells.dims, (std::array<uint32_t, 3>{0, 0, 0}));
        EXPECT_TRUE(grid_.cells.slots.empty());
        EXPECT_EQ(writes().size(), written);
    }
}

// 7 × 4 × 4 cells at 4096 (two rows) from the first two lights; the third
// lies in row 1 wherever `x` puts it from 8000 to 24000.
std::vector<Light> two_rows(float x) {
    return {light({0, 0, 0}, 100), light({24000, 9000, 9000}, 100), light({x, 9000, 9000}, 100)};
}

TEST_F(LightGrid, OnlyTheChangedRowsAreWritten) {
    // 2 × 2 × 2 cells, one row.
    ASSERT_TRUE(update({light({0, 0, 0}, 100)}));
    // Row 1 lies beyond what was uploaded; row 0 changed with the layout.
    ASSERT_TRUE(update(two_rows(12000)));
    ASSERT_EQ(grid_.cells.dims, (std::array<uint32_t, 3>{7, 4, 4}));
    auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].size, 2 * 4096u);
    EXPECT_EQ(grid_.uploaded, grid_.cells.slots);
    // A light that moves within row 1 rewrites row 1 alone.
    ASSERT_TRUE(update(two_rows(16000)));
    w = writes();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2].size, 4096u);
    EXPECT_EQ(grid_.uploaded, grid_.cells.slots);
    for (size_t c = 0; c < 128; ++c) ASSERT_EQ(texture_cell(c), grid_.uploaded[c]) << c;
    // Fewer cells again: the uploaded copy keeps its length.
    ASSERT_TRUE(update({light({0, 0, 0}, 100), light({100, 0, 0}, 100)}));
    EXPECT_EQ(grid_.cells.slots.size(), 64u);
    EXPECT_EQ(grid_.uploaded.size(), 128u);
    EXPECT_EQ(texture_cell(127), grid_.uploaded[127]);
}

// On the real GL path the texture's rows read back as the uploaded cells.
class LightGridGl : public morvek_test::GlTest {};

TEST_F(LightGridGl, TheTextureHoldsTheUploadedCellsAndOnlyChangedRowsAreWritten) {
    grid::Grid g = grid::Grid::create(device());
    ASSERT_TRUE(g.update(device().queue(), two_rows(12000), 16));
    const auto cell = [](const morvek_test::Pixels& pixels, size_t c) {
        grid::Record r{};
        for (uint32_t s = 0; s < 16; ++s) {
            const uint32_t texel = uint32_t(4 * c + s / 4);
            r[s] = pixels.word(texel % 256, texel / 256, s % 4);
        }
        return r;
    };
    const auto before = morvek_test::read_by_drawing(device(), g.texture);
    for (size_t c = 0; c < 128; ++c) ASSERT_EQ(cell(before, c), g.uploaded[c]) << c;
    // Marks row 0 behind the grid's back: an update that changes row 1
    // alone must leave it.
    std::vector<uint8_t> marks(4096, 0xAB);
    device().queue().write_texture({g.texture}, marks, {0, 4096, std::nullopt}, {256, 1, 1});
    ASSERT_TRUE(g.update(device().queue(), two_rows(16000), 16));
    const auto after = morvek_test::read_by_drawing(device(), g.texture);
    for (size_t c = 64; c < 128; ++c) ASSERT_EQ(cell(after, c), g.uploaded[c]) << c;
    grid::Record marked;
    marked.fill(0xABABABABu);
    for (size_t c = 0; c < 64; ++c) ASSERT_EQ(cell(after, c), marked) << c;
}

}  // namespace
