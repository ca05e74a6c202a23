/*
 * Pins down how a part is keyed and looked up: the ordering of Part keys, their byte encoding, and
 * which matrix a frame hands out for a part. The tests share nothing and build their own values.
 * Reordering the variant's alternatives changes both the sort order and the encoded index, so the
 * first two tests guard the same layout from two sides.
 */
#include "pc/visuals/interpolation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"

namespace {

namespace ip = morvek_pc::visuals::interpolation;
namespace part = ip::part;
using morvek_core::math::Matrix;

TEST(InterpolationPart, OrderedByVariantThenFieldByField) {
    // Each key sorts before the next.
    const std::vector<ip::Part> sorted = {
        part::StageObject{0},
        part::StageObject{1000},
        part::Actor{0, 9, 5, true},
        part::Actor{1, 0, -1, false},
        part::Actor{1, 0, 0, false},
        part::Actor{1, 0, 0, true},
        part::Actor{1, 1, -5, false},
        part::Hinged{0, 1, 0},
        part::Hinged{1, 0, 0},
        part::Appearance{0, 0, true},
        part::Appearance{1, 0, false},
    };
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_LT(sorted[i], sorted[i + 1]) << i;
        // Checked both ways, so a comparison that puts two neighbours before each other fails too.
        EXPECT_FALSE(sorted[i + 1] < sorted[i]) << i;
    }
    EXPECT_EQ(ip::owner(part::Actor{7, 1, 2, false}), 7u);
    EXPECT_EQ(ip::owner(part::Appearance{8, 1, false}), 8u);
    EXPECT_EQ(ip::owner(part::Hinged{7, 1, 2}), std::nullopt);
}

TEST(InterpolationPart, BinaryForm) {
    const ip::Part key = part::Actor{300, 2, -1, true};
    const auto bytes = morvek_assets::codec::encode(key);
    // Alternative index 1, then 300 as a varint (300 = 2 × 128 + 44, so 0x80 | 44 = 0xAC, then 2),
    // a plain 2, -1 zigzag-coded to 1, and true as 1.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0xAC, 0x02, 2, 1, 1}));
    EXPECT_EQ(morvek_assets::codec::decode<ip::Part>(bytes).value(), key);
    morvek_test::expect_refused<ip::Part>(bytes, {{"variant 4", 0, 4, "Unknown variant index 4"},
                                                  {"rendered 2", 5, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<ip::Part>(bytes);
}

TEST(InterpolationFrame, TransformTakesTheFramesMatrixWhereItHasOne) {
    const Matrix live{morvek_core::math::kIdentityRotation, {1, 2, 3}};
    const Matrix blended{morvek_core::math::kIdentityRotation, {4, 5, 6}};
    ip::Frame frame;
    frame.parts[part::Hinged{1, 0, 3}] = blended;
    EXPECT_EQ(ip::Frame::transform(&frame, part::Hinged{1, 0, 3}, live), blended);
    EXPECT_EQ(ip::Frame::transform(&frame, part::Hinged{1, 1, 3}, live), live);
    EXPECT_EQ(ip::Frame::transform(nullptr, part::Hinged{1, 0, 3}, live), live);
}

}  // namespace
