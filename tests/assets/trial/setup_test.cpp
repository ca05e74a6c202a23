#include "assets/trial/setup.h"

#include <gtest/gtest.h>

#include "assets/bytes.h"
#include "assets/codec.h"

namespace morvek_assets::trial::setup {
namespace {

// Inside a test body gtest's own Setup would hide the record.
using Record = Setup;

TEST(SetupBinary, TheMissionFirstThenTheListsAndPictures) {
    Record s;
    s.mission.title = "T";
    s.mission.placements = {mission::Placement{0, {3, 4}, {}}};
    s.characters = {0, 1, 7, -3};
    s.cell_codes = {0, 0xFF, 0x83};
    s.ornaments = {{mission::Point{2, 31}, 5}};
    s.marked = {300};
    s.timer = texture::Image{0x9, 0x7C0, {16, 32}, 24, 8};
    s.candles = {texture::Image{}, texture::Image{1, 2, {3, 4}, 5, 6}};

    const Bytes b = codec::encode(s);
    const Bytes m = codec::encode(s.mission);
    ASSERT_GT(b.size(), m.size());
    EXPECT_EQ(Bytes(b.begin(), b.begin() + long(m.size())), m);
    const Bytes rest = {0x04, 0x00, 0x02, 0x0E, 0x05,              // kinds
                        0x03, 0x00, 0xFF, 0x83,                    // cell codes
                        0x01, 0x04, 0x3E, 0x05,                    // (point, number)
                        0x01, 0xAC, 0x02,                          // marked
                        0x09, 0xC0, 0x0F, 0x10, 0x20, 0x18, 0x08,  // timer
                        0x02, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(Bytes(b.begin() + long(m.size()), b.end()), rest);
    const auto back = codec::decode<Record>(b);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
}

}  // namespace
}  // namespace morvek_assets::trial::setup
