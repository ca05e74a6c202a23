#include <gtest/gtest.h>

#include <map>

#include "assets/morvek2/model.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::model {
namespace {

namespace shared = morvek_assets::model;
using morvek_assets::texture::Vram;
using morvek_test::TimBlock;

constexpr uint16_t kDirectPage = 2 << 7;  // 15-bit texels at x 0, row 0

// Counts every colour it is asked for.
class CountingTexels final : public Texels {
public:
    explicit CountingTexels(const Vram& vram) : vram_(vram) {}
    uint16_t colour(uint16_t page, uint16_t clut, uint8_t u, uint8_t v) const override {
        ++reads;
        return vram_.texel(page, clut, u, v);
    }
    mutable size_t reads = 0;

private:
    const Vram& vram_;
};

shared::Face face(std::vector<std::array<uint8_t, 2>> uvs, bool translucent = true,
                  std::optional<shared::Texture> texture = shared::Texture{kDirectPage, 0}) {
    shared::Face f;
    f.mode = uvs.size() == 4 ? 0x3C : 0x34;
    f.flags = 1;
    for (const auto& uv : uvs) f.corners.push_back({0, std::nullopt, {128, 128, 128}, uv});
    f.texture = texture;
    f.translucent = translucent;
    return f;
}

shared::Part part_of(std::vector<shared::Face> faces) {
    shared::Part p;
    p.geometry.resize(1);
    p.geometry[0].vertices = {{0, 0, 0}};
    p.geometry[0].faces = std::move(faces);
    return p;
}

TEST(Morvek2Transparency, MarksFollowTheTexelsOfTheBox) {
    // 15-bit texels at (0..15, 0..15) with bit 15 clear, except (9, 6).
    Vram vram = morvek_test::vram_with({{.x = 0, .y = 0, .width = 16, .height = 16, .fill = 0x0100}});
    vram.pixels.set(6 * 1024 + 9, uint16_t(vram.pixels[6 * 1024 + 9] | 0x8000));
    std::vector<shared::Part> parts = {part_of({
        face({{0, 0}, {5, 0}, {0, 5}}),                                    // clear box: loses
        face({{3, 2}, {9, 2}, {9, 6}}),                                    // bit 15 at (max u, max v): keeps
        face({{9, 6}, {9, 6}, {9, 6}}),                                    // one texel: keeps
        face({{10, 6}, {10, 6}, {10, 6}}),                                 // one clear texel: loses
        face({{9, 6}, {10, 7}, {8, 5}}, false),                            // unmarked: never promoted
        face({{0, 0}, {1, 1}, {2, 2}}, true, std::nullopt),                // untextured: kept as marked
        face({}, true),                                                    // no corners: empty box
    })};
    resolve_transparency(parts, vram);
    EXPECT_EQ(morvek_test::translucent_marks(parts), (std::vector<bool>{false, true, true, false, false, true, false}));
}

TEST(Morvek2Transparency, OneScanPerKeyAcrossEveryPartOfTheCall) {
    Vram vram = morvek_test::vram_with({{.x = 0, .y = 0, .width = 16, .height = 16, .fill = 0x0100}});
    std::vector<shared::Part> first = {part_of({face({{0, 0}, {3, 0}, {0, 3}})})};
    std::vector<shared::Part> second = {part_of({face({{3, 3}, {0, 0}, {3, 0}}), face({{0, 0}, {3, 3}})})};
    std::map<int, shared::Part> by_number = {{4, part_of({face({{0, 3}, {3, 0}, {0, 0}, {3, 3}})})}};
    std::vector<PartRef> refs;
    for (auto& p : first) refs.push_back(p);
    for (auto& p : second) refs.push_back(p);
    for (auto& [number, p] : by_number) refs.push_back(p);
    CountingTexels texels(vram);
    resolve_transparency(refs, texels);
    // One 4 × 4 box, scanned whole once for all four faces.
    EXPECT_EQ(texels.reads, 16u);
    EXPECT_EQ(morvek_test::translucent_marks(first), std::vector<bool>{false});
    EXPECT_EQ(morvek_test::translucent_marks(second), (std::vector<bool>{false, false}));
    EXPECT_FALSE(by_number.at(4).geometry[0].faces[0].translucent);

    // The scan stops at the first texel with bit 15, rows first.
    vram.pixels.set(1 * 1024 + 2, uint16_t(vram.pixels[1 * 1024 + 2] | 0x8000));
    std::vector<shared::Part> again = {part_of({face({{0, 0}, {3, 0}, {0, 3}})})};
    std::vector<PartRef> again_refs(again.begin(), again.end());
    CountingTexels stopping(vram);
    resolve_transparency(again_refs, stopping);
    EXPECT_EQ(stopping.reads, 4u + 3u);
    EXPECT_EQ(morvek_test::translucent_marks(again), std::vector<bool>{true});
    // Another palette word is another key.
    std::vector<shared::Part> palettes = {
        part_of({face({{0, 0}, {1, 1}}), face({{0, 0}, {1, 1}}, true, shared::Texture{kDirectPage, 64})})};
    std::vector<PartRef> palette_refs(palettes.begin(), palettes.end());
    CountingTexels keyed(vram);
    resolve_transparency(palette_refs, keyed);
    EXPECT_EQ(keyed.reads, 8u);
}

TEST(Morvek2Transparency, IndexedPagesDecideFromPaletteColours) {
    // A 4-bit page at x 64: index words whose nibbles are all 8 (0x8888,
    // bit 15 set in the word) and a palette at row 500 whose entry 8 is clear.
    const uint16_t page = 1;  // 4-bit, x 64
    const uint16_t clut = uint16_t(500 * 64);
    Vram vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 4, .height = 16, .fill = 0},
                                        {.x = 0, .y = 500, .width = 16, .height = 1, .fill = 0}});
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 4; ++x) vram.pixels.set(y * 1024 + 64 + x, 0x8888);
    vram.pixels.set(500 * 1024 + 8, 0x0123);
    vram.pixels.set(500 * 1024 + 1, 0x8000);
    std::vector<shared::Part> parts = {part_of({face({{0, 0}, {15, 15}}, true, shared::Texture{page, clut})})};
    resolve_transparency(parts, vram);
    EXPECT_EQ(morvek_test::translucent_marks(parts), std::vector<bool>{false});
    // Index 1 (words 0x1111, bit 15 clear) selecting the colour 0x8000.
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 4; ++x) vram.pixels.set(y * 1024 + 64 + x, 0x1111);
    parts = {part_of({face({{0, 0}, {15, 15}}, true, shared::Texture{page, clut})})};
    resolve_transparency(parts, vram);
    EXPECT_EQ(morvek_test::translucent_marks(parts), std::vector<bool>{true});
}

}  // namespace
}  // namespace morvek_assets::morvek2::model
