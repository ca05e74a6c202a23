/*
 * Checks Volume, which finds a resource by the hashes of its folder text and file name, on discs
 * built in memory and, for the size limit, on one written to a temporary folder. Opening reads the
 * header and directory and checks identity, counts, duplicates and record extents; the size limit
 * and the module digest matter later, in read() and game_module(). Two tests use the patch hook to
 * change directory records that the kit would otherwise write correctly. The profile in the input
 * carries the expected identity and digest, so it has to suit the disc under test.
 */
#include "assets/morvek2/volume.h"

#include <gtest/gtest.h>

#include "assets/morvek2/executable.h"
#include "assets/sha256.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/pattern.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::morvek2::volume {
namespace {

using morvek_test::Morvek2Disc;
using morvek_test::pattern_bytes;
using morvek_test::VolumeRecord;

const std::string kLayout = "o:\\cdimage\\game\\layout";

TEST(Morvek2Volume, HashFoldsAsciiCaseAndSpreadsBitsOverLanes) {
    // Bit k of byte i adds 1 << (4 * k + i % 4) after folding. For abc the folded bytes 0x41, 0x42
    // and 0x43 add 0x01000001, 0x02000020 and 0x04000044, which sum to 0x07000065. In the last row
    // the fifth 0xFF adds 0x11111111 to 0xFFFFFFFF, and the sum wraps to 0x11111110.
    const struct {
        std::string_view text;
        uint32_t hash;
    } cases[] = {
        {"abc", 0x07000065},
        {"ABC", 0x07000065},
        {"abcde", 0x10000966},
        {"", 0},
        // Bytes above 0x7F are taken as they are: 0xE1 is not folded to 0xC1.
        {"\xE1", 0x11100001},
        {"\xC1", 0x11000001},
        // Backslash 0x5C, dot 0x2E and digit 0x31 are not letters either.
        {"\\", 0x01011100},
        {".", 0x00101110},
        {"1", 0x00110001},
        // Carries cross lanes: four 0xFF bytes fill every bit once.
        {"\xFF\xFF\xFF\xFF", 0xFFFFFFFF},
        {"\xFF\xFF\xFF\xFF\xFF", 0x11111110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(hash(c.text), c.hash);
    }
    // A folder text with backslashes, dots and digits: its own sum of lanes.
    const std::string folder = "o:\\cdimage\\game\\stage\\map12.x";
    uint32_t expected = 0;
    for (size_t i = 0; i < folder.size(); ++i) {
        uint8_t b = uint8_t(folder[i]);
        // Clearing bit 0x20 turns 0x61 into 0x41. The range test is needed because the digit 0x31
        // would otherwise become 0x11.
        if (b >= 'a' && b <= 'z') b &= 0xDF;
        for (unsigned k = 0; k < 8; ++k) expected += uint32_t((b >> k) & 1) << (4 * k + i % 4);
    }
    EXPECT_EQ(hash(folder), expected);
}

TEST(Morvek2Volume, RawPairsAreFoundByTheTextsInEitherCase) {
    Morvek2Disc game;
    // These are the hashes of abc and abcde from the test above, stored as plain numbers, so the
    // lookup must reach them by hashing the texts it is given.
    game.volume.add_raw(0x07000065, 0x10000966, pattern_bytes(3000, 1));
    const auto files = game.files();
    const Volume volume = Volume::open(game.input(files)).value();
    EXPECT_EQ(volume.edition(), edition::Edition::Japan);
    for (auto [folder, name] : {std::pair{"abc", "abcde"}, {"ABC", "ABCDE"}, {"aBc", "AbCdE"}})
        EXPECT_EQ(volume.read(folder, name).value(), pattern_bytes(3000, 1)) << folder;
}

TEST(Morvek2Volume, ReadsResourcesAndVerifiesTheGameModulePerEdition) {
    for (auto edition : {edition::Edition::Europe, edition::Edition::Japan}) {
        SCOPED_TRACE(edition::label(edition));
        Morvek2Disc game(edition);
        game.volume.add(kLayout, "map00.lay", pattern_bytes(5000, 2));
        game.volume.add(kLayout, "empty.lay", {});
        const auto files = game.files();
        const auto input = game.input(files);
        const Volume volume = Volume::open(input).value();
        EXPECT_EQ(volume.edition(), edition);
        // The two resources added above and the module that the kit puts in the volume make three.
        EXPECT_EQ(volume.directory().size(), 3u);
        EXPECT_EQ(volume.read("O:\\CDIMAGE\\GAME\\LAYOUT", "MAP00.LAY").value(), pattern_bytes(5000, 2));
        // A resource of no bytes is present and reads as empty. map01.lay is absent: optional()
        // succeeds without a value, while read() fails and repeats the texts in the caller's own
        // case.
        EXPECT_EQ(volume.read(kLayout, "empty.lay").value(), Bytes{});
        EXPECT_EQ(volume.optional(kLayout, "map01.lay").value(), std::nullopt);
        EXPECT_EQ(volume.read("o:\\CDimage\\game\\layout", "Map01.lay").error(),
                  "Missing Morvek 2 resource o:\\CDimage\\game\\layout/Map01.lay");
        EXPECT_EQ(volume.game_module().value(), game.module);
        EXPECT_EQ(executable(input).value().edition, edition);
        EXPECT_EQ(executable(input).value().bytes, files.game_exe);

        Morvek2Disc changed = game;
        changed.module[100] ^= 1;
        const auto changed_files = changed.files();
        auto changed_input = changed.input(changed_files);
        // The unchanged disc's profile is put back, so the digest no longer fits the altered
        // module. Opening still succeeds, because the module is compared when game_module() asks
        // for it.
        changed_input.profile = input.profile;
        EXPECT_EQ(Volume::open(changed_input).value().game_module().error(),
                  "Unsupported " + std::string(edition::label(edition)) + " character module revision");
    }
}

TEST(Morvek2Volume, OpenChecksTheHeaderAgainstTheEdition) {
    const auto open_with = [](const morvek_test::Morvek2Volume& written) {
        Morvek2Disc game;
        game.volume = written;
        const auto files = game.files();
        auto input = game.input(files);
        // Fixes the expected identity to the kit's constant, so the volume written below with one
        // identity bit flipped cannot match it.
        input.profile.japan.volume_identity = morvek_test::kKitVolumeIdentity;
        return Volume::open(input);
    };
    const auto raw_entries = [](uint32_t n) {
        morvek_test::Morvek2Volume v;
        v.patch = [n](std::vector<VolumeRecord>& records) {
            // The module record is copied before clear() destroys it and goes back last. The n - 1
            // fillers share folder hash 1 and differ in name hash i, since equal pairs would be
            // refused as duplicates.
            const VolumeRecord module = records.back();
            records.clear();
            for (uint32_t i = 0; i + 1 < n; ++i) records.push_back({0, 0, 1, i});
            records.push_back(module);
        };
        return v;
    };
    const std::string kHeader = "Invalid Morvek 2 volume header";
    {
        // Both counts stand at their limit together and are accepted; one more of either is
        // refused below.
        auto v = raw_entries(kMaxEntries);
        v.skipped = kMaxSkippedRecords;
        EXPECT_EQ(open_with(v).value().directory().size(), kMaxEntries);
    }
    EXPECT_EQ(open_with(raw_entries(kMaxEntries + 1)).error(), kHeader);
    {
        morvek_test::Morvek2Volume v;
        v.skipped = kMaxSkippedRecords + 1;
        EXPECT_EQ(open_with(v).error(), kHeader);
        // Back within the limit, so that the identity alone is wrong.
        v.skipped = 0;
        v.identity ^= 0x100;
        EXPECT_EQ(open_with(v).error(), kHeader);
    }
    // The directory lies at 16 + 8M rounded up to a sector.
    EXPECT_EQ(directory_offset(0), 2048u);
    // 16 + 8 * 254 = 2048 fills the first sector exactly, while 255 gives 2056 and moves the
    // directory to 4096.
    EXPECT_EQ(directory_offset(254), 2048u);
    EXPECT_EQ(directory_offset(255), 4096u);
    for (uint32_t m : {254u, 255u}) {
        morvek_test::Morvek2Volume v;
        v.skipped = m;
        v.add(kLayout, "a.lay", pattern_bytes(10, m));
        const Bytes file = morvek_test::morvek2_volume(v);
        // The folder hash lies 8 bytes into a 16-byte record, in little-endian order. Finding it
        // here shows that the written file and directory_offset() agree on where the directory
        // starts.
        EXPECT_EQ(load_u32_le(&file[directory_offset(m) + 8]), hash(kLayout)) << m;
        EXPECT_EQ(open_with(v).value().read(kLayout, "a.lay").value(), pattern_bytes(10, m));
    }
}

TEST(Morvek2Volume, OpenRefusesBadRecords) {
    const auto open_patched = [](std::function<void(std::vector<VolumeRecord>&)> patch) {
        Morvek2Disc game;
        game.volume.add(kLayout, "a.lay", pattern_bytes(100, 1));
        game.volume.patch = std::move(patch);
        const auto files = game.files();
        return Volume::open(game.input(files));
    };
    // Records: a.lay at sector 2 (100 bytes), then the module at sector 3.
    EXPECT_EQ(open_patched([](auto& r) { r.push_back(r[0]); }).error(), "Duplicate Morvek 2 resource identity");
    // A different sector and size make no difference: the pair of hashes alone is the identity.
    EXPECT_EQ(open_patched([](auto& r) { r.push_back({7, 3, r[0].folder_hash, r[0].name_hash}); }).error(),
              "Duplicate Morvek 2 resource identity");
    const uint64_t file_size = 3 * 2048 + 0x9000;
    // a.lay starts at 2 * 2048 = 4096, so 2048 + 0x9000 bytes reach exactly to the end of the
    // file. That length is accepted below although it runs across the module's data; one byte more
    // is refused.
    EXPECT_EQ(open_patched([](auto& r) { r[0].size = 2048 + 0x9000 + 1; }).error(),
              "Read outside data: 4096+" + std::to_string(2048 + 0x9000 + 1) + ", length " + std::to_string(file_size));
    EXPECT_TRUE(open_patched([](auto& r) { r[0].size = 2048 + 0x9000; }).ok());
    // The sector is multiplied in 64 bits.
    EXPECT_EQ(open_patched([](auto& r) { r[0].sector = 0xFFFFFFFF; }).error(),
              "Read outside data: " + std::to_string(uint64_t(0xFFFFFFFF) * 2048) + "+100, length " +
                  std::to_string(file_size));
}

TEST(Morvek2Volume, MissingFilesAndValues) {
    Morvek2Disc game;
    game.extra_files.clear();
    auto files = game.files();
    {
        Morvek2Disc no_cnf = game;
        no_cnf.system_cnf = "BOOT = cdrom:\\SLPS_000.00;1";
        EXPECT_EQ(Volume::open(no_cnf.input(no_cnf.files())).error(),
                  "Morvek 2 requires Europe (VKEM-51736) or Japan (VKRM-93815)");
    }
    auto input = game.input(files);
    // Without the volume identity the volume does not open. Without the module digest, tried next
    // on a fresh input, it opens and game_module() is what fails.
    input.profile.japan.volume_identity.reset();
    EXPECT_EQ(Volume::open(input).error(),
              "Morvek 2 supported-build digests are not configured: test profile");
    input = game.input(files);
    input.profile.japan.module_digest.reset();
    EXPECT_EQ(Volume::open(input).value().game_module().error(),
              "Morvek 2 supported-build digests are not configured: test profile");

    morvek_test::IsoBuilder builder;
    builder.add("SYSTEM.CNF", game.system_cnf).add("MORVEK2/GAME.EXE", files.game_exe);
    DiscInput bare{disc::Disc::detect(std::make_unique<MemoryReadAt>(builder.build())).value(), game.profile(files)};
    EXPECT_EQ(Volume::open(bare).error(), "Missing disc file MORVEK2/VOLUME.DAT");
    // No module in the volume.
    Morvek2Disc empty = game;
    auto empty_files = empty.files();
    morvek_test::Morvek2Volume nothing;
    // files() adds the module to the volume it writes, so the empty volume has to replace that
    // result afterwards.
    empty_files.volume_dat = morvek_test::morvek2_volume(nothing);
    EXPECT_EQ(Volume::open(empty.input(empty_files)).value().game_module().error(),
              "Missing Morvek 2 resource o:\\cdimage\\game\\module/datamng.bin");
}

TEST(Morvek2Volume, ResourceSizeLimit) {
    morvek_test::TempDir temp;
    // The limit itself is allowed and one byte more is refused, but by read(): the volume opens in
    // both rounds.
    for (uint64_t size : {uint64_t(kMaxResourceSize), uint64_t(kMaxResourceSize) + 1}) {
        SCOPED_TRACE(size);
        Morvek2Disc game;
        // Three bytes are given and size - 3 more are filled in, so the resource is size bytes
        // long and ends in zero.
        game.volume.resources.push_back({{hash(kLayout), hash("big.lay")}, Bytes{1, 2, 3}, size - 3});
        morvek_test::WrittenDisc written;
        Morvek2Disc::Files files;
        {
            files = game.files();
            written = game.write(temp.path(), files, morvek_test::SectorFormat::Iso, "big");
            // The volume is on disk by now. clear() keeps the capacity, so shrink_to_fit() asks
            // for the memory back before the read needs a large buffer of its own.
            files.volume_dat.clear();
            files.volume_dat.shrink_to_fit();
        }
        const DiscInput input = game.open(written, files).value();
        const Volume volume = Volume::open(input).value();
        const auto read = volume.read(kLayout, "big.lay");
        if (size == kMaxResourceSize) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(read->size(), size);
            EXPECT_EQ((*read)[2], 3);
            EXPECT_EQ(read->back(), 0);
        } else {
            EXPECT_EQ(read.error(), "Excessive Morvek 2 resource size");
        }
    }
}

TEST(Morvek2Volume, EveryPrefixOfTheHeaderAndDirectoryGivesABoundedRead) {
    Morvek2Disc game;
    game.volume.add(kLayout, "a.lay", pattern_bytes(10, 3));
    const auto files = game.files();
    // Up to the end of the directory (two records at 2048).
    for (size_t n = 0; n < 2048 + 2 * 16; ++n) {
        auto cut = files;
        cut.volume_dat.resize(n);
        const auto opened = Volume::open(game.input(cut));
        ASSERT_FALSE(opened.ok()) << n;
        EXPECT_TRUE(opened.error().starts_with("Read outside data: ")) << n << ": " << opened.error();
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::volume
