// The raw-sector builders that later tests rely on: headers, subheaders and
// CUE text as real images carry them.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/iso_builder.h"
#include "tests/support/sector_builder.h"

namespace morvek_test {
namespace {

TEST(DiscKit, RawSectorHeadersAndSubheaders) {
    const BuiltIso iso = IsoBuilder()
                             .add_sectors("S.XA", {RawSector::form2(Bytes(2324, 0xAB), Subheader{3, 7, kSubmodeAudio, 1})})
                             .add("F.BIN", "f")
                             .build_iso();
    const uint32_t xa = iso.at("S.XA").extent;
    const Bytes raw = to_layout(iso, SectorFormat::Mode2, 4500);
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    ASSERT_EQ(raw.size(), (4500 + iso.blocks()) * 2352u);
    EXPECT_EQ(std::memcmp(raw.data(), sync, 12), 0);
    // Sector 0 of the file sits at 00:02:00; sector 4500 + 16 at 01:02:16, BCD.
    EXPECT_EQ(Bytes(raw.begin() + 12, raw.begin() + 16), (Bytes{0x00, 0x02, 0x00, 0x02}));
    const size_t pvd = (4500 + 16) * 2352;
    EXPECT_EQ(Bytes(raw.begin() + long(pvd) + 12, raw.begin() + long(pvd) + 24),
              (Bytes{0x01, 0x02, 0x16, 0x02, 0, 0, kSubmodeData, 0, 0, 0, kSubmodeData, 0}));
    // The terminator ends the descriptor set.
    EXPECT_EQ(raw[pvd + 2352 + 18], kSubmodeData | kSubmodeEndOfRecord | kSubmodeEndOfFile);

    const size_t audio = (4500 + size_t(xa)) * 2352;
    EXPECT_EQ(Bytes(raw.begin() + long(audio) + 16, raw.begin() + long(audio) + 24),
              (Bytes{3, 7, kSubmodeAudio | kSubmodeForm2, 1, 3, 7, kSubmodeAudio | kSubmodeForm2, 1}));
    EXPECT_EQ(raw[audio + 24 + 2323], 0xAB);
    EXPECT_EQ(raw[audio + 24 + 2324], 0);  // EDC left zero
    EXPECT_EQ(iso.at("S.XA").size, 2048u);

    // Mode2_2336 is the same sector without sync and header.
    const Bytes short_raw = to_layout(iso, SectorFormat::Mode2_2336);
    EXPECT_TRUE(std::equal(short_raw.begin() + long(xa) * 2336, short_raw.begin() + long(xa + 1) * 2336,
                           raw.begin() + long(audio) + 16));
}

TEST(DiscKit, CueText) {
    EXPECT_EQ(msf(0), "00:00:00");
    EXPECT_EQ(msf(150), "00:02:00");
    EXPECT_EQ(msf(4500 * 75 + 74), "75:00:74");
    EXPECT_EQ(cue_sheet("a b.bin", SectorFormat::Mode2_2336, 150),
              "FILE \"a b.bin\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:02:00\n");
}

}  // namespace
}  // namespace morvek_test
