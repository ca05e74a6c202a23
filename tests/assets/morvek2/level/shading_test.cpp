/*
 * Checks how a map's fog file becomes a 256-entry colour table and how that table recolours model
 * corners. load_with runs the path from a disc through the volume to Shading::load, while the
 * other helpers build a recognisable table and small part lists and flatten the colours back out.
 * Applying replaces a corner's colour with the entry selected by its red byte, so repeated calls
 * compound.
 */
#include "assets/morvek2/level/shading.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/codec.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/volume.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::level::shading {
namespace {

namespace shared = morvek_assets::model;

Result<Shading> load_with(std::optional<Bytes> fog) {
    morvek_test::Morvek2Disc game;
    if (fog) game.volume.add(directory(6), "mapfog.tim", *fog);
    // Ten bytes are too few for a table, so a lookup by file name without the directory would fail
    // the absent case instead of giving the identity.
    game.volume.add(directory(7), "mapfog.tim", Bytes(10, 0));  // another map's
    const auto files = game.files();
    const auto volume = volume::Volume::open(game.input(files)).value();
    return Shading::load(volume, directory(6));
}

// Entry i is (255 - i, i / 2, 7).
Table tint() {
    // The three channels differ as functions of i, so a swapped channel or wrong index changes the
    // result.
    Table table{};
    for (size_t i = 0; i < kEntries; ++i) table[i] = {uint8_t(255 - i), uint8_t(i / 2), 7};
    return table;
}

std::vector<shared::Part> parts_coloured(std::vector<std::array<uint8_t, 3>> colours) {
    shared::Part part;
    part.geometry.resize(2);
    shared::Face face;
    for (const auto& colour : colours) face.corners.push_back({0, std::nullopt, colour, {}});
    // Three faces per part, spread over two geometries, and two equal parts give six copies of the
    // colour list. A walk that stops at the first face, geometry or part leaves some corners
    // untinted.
    part.geometry[0].faces = {face, face};
    part.geometry[1].faces = {face};
    return {part, part};
}

std::vector<std::array<uint8_t, 3>> colours_of(const std::vector<shared::Part>& parts) {
    std::vector<std::array<uint8_t, 3>> out;
    for (const auto& p : parts)
        for (const auto& g : p.geometry)
            for (const auto& f : g.faces)
                for (const auto& c : f.corners) out.push_back(c.colour);
    return out;
}

TEST(Morvek2Shading, LoadsTheTableOrTheIdentity) {
    const Shading absent = load_with(std::nullopt).value();
    EXPECT_EQ(absent, Shading::identity());
    EXPECT_EQ(absent, Shading{});
    EXPECT_EQ(absent.entries[200], (Entry{200, 200, 200}));

    // The table starts at byte 20 and takes 256 * 3 = 768 bytes, so the full file needs 788. A
    // damaged file is an error and does not fall back to the identity as an absent one does.
    Bytes short_file = morvek_test::fog_tim(tint(), 0);
    short_file.pop_back();
    EXPECT_EQ(load_with(short_file).error(),
              "Missing asset bytes 20+768, length 787");
    EXPECT_EQ(load_with(morvek_test::fog_tim(tint(), 0)).value().entries, tint());
    EXPECT_EQ(load_with(morvek_test::fog_tim(tint(), 50)).value().entries, tint());
}

TEST(Morvek2Shading, ApplyTintsByTheRedByteOnly) {
    // Model corners carry grey levels, which the identity keeps.
    std::vector<shared::Part> grey = parts_coloured({{10, 10, 10}, {0, 0, 0}, {255, 255, 255}});
    const auto before = grey;
    Shading::identity().apply(grey);
    EXPECT_EQ(grey, before);

    std::vector<shared::Part> parts = parts_coloured({{10, 200, 30}, {0, 0, 0}, {255, 1, 2}});
    std::vector<shared::Part> identity = parts;
    Shading::identity().apply(identity);
    // The identity copies red into all three channels, so it is lossless for grey corners alone.
    EXPECT_EQ(colours_of(identity)[0], (Entry{10, 10, 10}));

    const Shading shading{tint()};
    shading.apply(parts);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(colours_of(parts)[3 * i], (Entry{245, 5, 7}));
        EXPECT_EQ(colours_of(parts)[3 * i + 1], (Entry{255, 0, 7}));
        EXPECT_EQ(colours_of(parts)[3 * i + 2], (Entry{0, 127, 7}));
    }
    // Twice tints the tinted values.
    shading.apply(parts);
    // Red 10 first became 245; entry 245 is (255 - 245, 245 / 2, 7) = (10, 122, 7).
    EXPECT_EQ(colours_of(parts)[0], (Entry{10, 122, 7}));

    // Two lists in one call, in turn.
    std::vector<shared::Part> first = parts_coloured({{1, 1, 1}});
    std::vector<shared::Part> second = parts_coloured({{2, 2, 2}});
    shading.apply(first, second);
    EXPECT_EQ(colours_of(first)[0], (Entry{254, 0, 7}));
    // One colour over six faces makes index 5 the last corner of the second list.
    EXPECT_EQ(colours_of(second)[5], (Entry{253, 1, 7}));
}

TEST(Morvek2Shading, BinaryFormIsTheBareTable) {
    const Shading shading{tint()};
    const Bytes bytes = codec::encode(shading);
    ASSERT_EQ(bytes.size(), 768u);
    // Byte 3 is the red of entry 1, 255 - 1, which shows that no length precedes the entries.
    EXPECT_EQ(bytes[3], 254);
    EXPECT_EQ(codec::decode<Shading>(bytes).value(), shading);
}

}  // namespace
}  // namespace morvek_assets::morvek2::level::shading
