#include "assets/disc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/iso_builder.h"
#include "tests/support/pattern.h"
#include "tests/support/sector_builder.h"

namespace morvek_assets::disc {
namespace {

using morvek_test::BuiltIso;
using morvek_test::directory_record;
using morvek_test::IsoBuilder;
using morvek_test::RawSector;
using morvek_test::Subheader;
using morvek_test::pattern_bytes;

constexpr SectorFormat kAll[] = {SectorFormat::Iso, SectorFormat::Mode1, SectorFormat::Mode2, SectorFormat::Mode2_2336};

std::unique_ptr<const ReadAt> memory(Bytes bytes) { return std::make_unique<MemoryReadAt>(std::move(bytes)); }

// The detected disc; on failure a failure is recorded and an empty disc
// stands in, so the remaining checks still run.
Disc detect_ok(Bytes image) {
    auto disc = Disc::detect(memory(std::move(image)));
    if (disc.ok()) return std::move(disc).value();
    ADD_FAILURE() << disc.error();
    return Disc::detect(memory(IsoBuilder().build())).value();
}

Bytes read_file(const Disc& disc, std::string_view path) {
    auto file = disc.file(path);
    if (!file) {
        ADD_FAILURE() << path << ": " << file.error();
        return {};
    }
    auto bytes = file->read(0, file->len());
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    return bytes.value_or(Bytes{});
}

BuiltIso sample_iso() {
    return IsoBuilder()
        .add("MORVEK/MAIN.EXE", pattern_bytes(9000, 1))
        .add("MORVEK/DATA.VOL", pattern_bytes(200000, 2))
        .add("MORVEK/SUB/DEEP.BIN", "deep")
        .add("README.TXT", "hello")
        .build_iso();
}

TEST(DiscLayout, SameFileFromEveryLayout) {
    const BuiltIso iso = sample_iso();
    const Bytes main = pattern_bytes(9000, 1);
    for (SectorFormat format : kAll) {
        SCOPED_TRACE(std::string(name(format)));
        const Disc detected = detect_ok(morvek_test::to_layout(iso, format));
        EXPECT_EQ(detected.format(), format);
        EXPECT_EQ(detected.start(), 0u);
        EXPECT_EQ(detected.len(), iso.image.size());
        EXPECT_EQ(read_file(detected, "MORVEK/MAIN.EXE"), main);
        EXPECT_EQ(read_file(detected, "MORVEK/SUB/DEEP.BIN"), Bytes({'d', 'e', 'e', 'p'}));

        // Behind a pregap, as a CUE sheet's INDEX 01 places it.
        auto opened = Disc::open(memory(morvek_test::to_layout(iso, format, 150)), format, 150);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(opened->len(), iso.image.size());
        EXPECT_EQ(read_file(*opened, "MORVEK/MAIN.EXE"), main);
    }
}

TEST(DiscLayout, UnalignedLogicalReadsMatchTheIsoBytes) {
    const BuiltIso iso = sample_iso();
    struct Range {
        uint64_t offset, length;
    };
    const uint64_t end = iso.image.size();
    // Block edges, a run longer than one source read, and the very end.
    const Range ranges[] = {{0, 1},      {2047, 1},    {2047, 2},         {2048, 2048}, {4095, 2050},
                            {100, 70000}, {1, 140000}, {end - 3000, 3000}, {end, 0},     {5, 0}};
    for (SectorFormat format : kAll) {
        const Disc disc = detect_ok(morvek_test::to_layout(iso, format, 0));
        for (const Range& r : ranges) {
            SCOPED_TRACE(std::string(name(format)) + " " + std::to_string(r.offset) + "+" + std::to_string(r.length));
            auto got = disc.read(r.offset, r.length);
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_TRUE(std::equal(got->begin(), got->end(), iso.image.begin() + long(r.offset)));
        }
        EXPECT_EQ(disc.read(end - 1, 2).error(), "Read outside data: " + std::to_string(end - 1) + "+2, length " +
                                                      std::to_string(end));
    }
}

TEST(DiscDetect, ProbeOrder) {
    const BuiltIso iso = sample_iso();
    const uint8_t probe[7] = {1, 'C', 'D', '0', '0', '1', 1};

    // A Mode 2 image that also carries a descriptor signature at the Mode 1
    // probe position (inside the subheader of block 16) is Mode 2.
    Bytes both = morvek_test::to_mode2(iso.image);
    std::memcpy(both.data() + probe_offset(SectorFormat::Mode1), probe, 7);
    EXPECT_EQ(detect_ok(both).format(), SectorFormat::Mode2);

    // A signature at the 2048-byte probe (here in sector 13's error codes)
    // wins over both; that image then opens as Iso and finds a terminator.
    Bytes iso_first = both;
    uint8_t terminator[7] = {255, 'C', 'D', '0', '0', '1', 1};
    std::memcpy(iso_first.data() + probe_offset(SectorFormat::Iso), terminator, 7);
    EXPECT_EQ(Disc::detect(memory(iso_first)).error(), "No primary ISO-9660 volume descriptor");

    EXPECT_EQ(Disc::detect(memory(pattern_bytes(400000, 3))).error(),
              "Not a supported ISO or raw PlayStation disc image");
    EXPECT_EQ(Disc::detect(memory(Bytes(10, 0))).error(), "Not a supported ISO or raw PlayStation disc image");
}

TEST(DiscLayout, FormatNamesAndGeometry) {
    const std::pair<SectorFormat, std::array<uint64_t, 3>> cases[] = {
        {SectorFormat::Iso, {2048, 0, 32768}},
        {SectorFormat::Mode1, {2352, 16, 37648}},
        {SectorFormat::Mode2, {2352, 24, 37656}},
        {SectorFormat::Mode2_2336, {2336, 8, 37384}},
    };
    for (const auto& [format, geometry] : cases) {
        EXPECT_EQ(raw_sector_size(format), geometry[0]);
        EXPECT_EQ(data_offset(format), geometry[1]);
        EXPECT_EQ(probe_offset(format), geometry[2]);
    }
    EXPECT_EQ(name(SectorFormat::Mode2_2336), "Mode2_2336");
    EXPECT_EQ(name(SectorFormat::Iso), "Iso");
}

// A file of three sectors, the middle one Form 2, interleaved with a Form 1
// file after it.
BuiltIso xa_iso() {
    std::vector<RawSector> sectors = {
        RawSector::form1(pattern_bytes(2048, 10), Subheader{1, 0, morvek_test::kSubmodeData, 0}),
        RawSector::form2(pattern_bytes(2324, 11),
                         Subheader{1, 2, morvek_test::kSubmodeAudio | morvek_test::kSubmodeRealTime, 5}),
        RawSector::form1(pattern_bytes(2048, 12), Subheader{1, 0, morvek_test::kSubmodeData, 0}),
    };
    return IsoBuilder().add_sectors("XA/MUSIC.XA", sectors).add("XA/PLAIN.BIN", pattern_bytes(3000, 13)).build_iso();
}

TEST(DiscForm2, LogicalReadRefusesForm2OnXaLayoutsOnly) {
    const BuiltIso iso = xa_iso();
    const std::string refused = "XA Form 2 sector requires the audio/movie stream reader";
    for (SectorFormat format : kAll) {
        SCOPED_TRACE(std::string(name(format)));
        const Disc disc = detect_ok(morvek_test::to_layout(iso, format));
        auto file = disc.file("XA/MUSIC.XA");
        ASSERT_TRUE(file.ok()) << file.error();
        const bool xa = format == SectorFormat::Mode2 || format == SectorFormat::Mode2_2336;
        struct Case {
            uint64_t offset, length;
            bool touches_form2;
        };
        const Case cases[] = {{0, 2048, false}, {4096, 2048, false}, {0, 6144, true}, {2047, 2, true}, {4095, 1, true}};
        for (const Case& c : cases) {
            auto got = file->read(c.offset, c.length);
            if (xa && c.touches_form2) {
                EXPECT_EQ(got.error(), refused) << c.offset << "+" << c.length;
            } else {
                ASSERT_TRUE(got.ok()) << got.error();
                EXPECT_TRUE(std::equal(got->begin(), got->end(), iso.image.begin() + long(file->entry().extent * 2048 + c.offset)));
            }
        }
        EXPECT_EQ(read_file(disc, "XA/PLAIN.BIN"), pattern_bytes(3000, 13));
    }
}

TEST(DiscForm2, XaSector) {
    const BuiltIso iso = xa_iso();
    const uint32_t first = iso.at("XA/MUSIC.XA").extent;
    const uint32_t blocks = iso.blocks();
    for (SectorFormat format : {SectorFormat::Mode2, SectorFormat::Mode2_2336}) {
        SCOPED_TRACE(std::string(name(format)));
        for (uint32_t pregap : {0u, 150u}) {
            auto disc = Disc::open(memory(morvek_test::to_layout(iso, format, pregap)), format, pregap);
            ASSERT_TRUE(disc.ok()) << disc.error();
            auto audio = disc->xa_sector(first + 1);
            ASSERT_TRUE(audio.ok()) << audio.error();
            const uint8_t sub[8] = {1, 2, 0x64, 5, 1, 2, 0x64, 5};
            EXPECT_EQ(std::memcmp(audio->data(), sub, 8), 0);
            const Bytes payload = pattern_bytes(2324, 11);
            EXPECT_EQ(std::memcmp(audio->data() + 8, payload.data(), payload.size()), 0);

            auto data = disc->xa_sector(first);
            ASSERT_TRUE(data.ok());
            EXPECT_EQ((*data)[2], morvek_test::kSubmodeData);
            const Bytes form1 = pattern_bytes(2048, 10);
            EXPECT_EQ(std::memcmp(data->data() + 8, form1.data(), 2048), 0);

            EXPECT_EQ(disc->xa_sector(blocks).error(),
                      "Read outside data: " + std::to_string(uint64_t(blocks) * 2048) + "+2048, length " +
                          std::to_string(uint64_t(blocks) * 2048));
        }
    }

    // The two subheader copies must agree.
    Bytes raw = morvek_test::to_mode2(iso.image, iso.sectors);
    raw[size_t(first + 2) * 2352 + 16 + 6] ^= 0x01;
    auto disc = Disc::detect(memory(raw));
    ASSERT_TRUE(disc.ok());
    EXPECT_EQ(disc->xa_sector(first + 2).error(), "Inconsistent XA subheaders at sector " + std::to_string(first + 2));

    for (SectorFormat format : {SectorFormat::Iso, SectorFormat::Mode1}) {
        const Disc plain = detect_ok(morvek_test::to_layout(iso, format));
        EXPECT_EQ(plain.xa_sector(first).error(), "XA audio requires a raw Mode 2 BIN/CUE image");
        // Out of range: the range message comes first.
        EXPECT_EQ(plain.xa_sector(UINT32_MAX).error(),
                  "Read outside data: " + std::to_string(uint64_t(UINT32_MAX) * 2048) + "+2048, length " +
                      std::to_string(plain.len()));
    }
}

TEST(DiscFind, Paths) {
    const Disc disc = detect_ok(IsoBuilder()
                                    .add("MORVEK/MAIN.EXE", "main")
                                    .add("MORVEK/sub/lower.bin", "lower")
                                    .add(".../THREE.DOT", "dots")
                                    .build());
    auto main = disc.find("MORVEK/MAIN.EXE");
    ASSERT_TRUE(main.ok()) << main.error();
    EXPECT_EQ(main->name, "MAIN.EXE");
    EXPECT_FALSE(main->directory);
    EXPECT_EQ(main->size, 4u);

    for (std::string_view same : {"/morvek//main.exe/", "Morvek/Main.Exe", "MORVEK/MAIN.EXE"}) {
        auto found = disc.find(same);
        ASSERT_TRUE(found.ok()) << same << ": " << found.error();
        EXPECT_EQ(*found, *main) << same;
    }
    for (std::string_view root : {"", "/", "//"}) EXPECT_EQ(*disc.find(root), disc.root()) << root;

    // Stored lower-case names and version suffixes are folded away.
    auto lower = disc.find("morvek/SUB/LOWER.BIN");
    ASSERT_TRUE(lower.ok()) << lower.error();
    EXPECT_EQ(lower->name, "LOWER.BIN");
    EXPECT_TRUE(disc.find("MORVEK/SUB")->directory);
    EXPECT_EQ(read_file(disc, ".../three.dot"), Bytes({'d', 'o', 't', 's'}));

    const std::pair<std::string_view, std::string> failures[] = {
        {"MORVEK/../X", "Disc paths cannot traverse parent directories"},
        {"./X", "Disc paths cannot traverse parent directories"},
        {"NOPE/..", "Disc paths cannot traverse parent directories"},
        {"MORVEK/MAIN.EXE/X", "Invalid or excessive ISO directory"},
        {"MORVEK/NOPE.EXE", "Missing disc file MORVEK/NOPE.EXE"},
        {"/morvek//nope/", "Missing disc file /morvek//nope/"},
        {"....", "Missing disc file ...."},
        {"MORVEK/MAIN.EXE;1", "Missing disc file MORVEK/MAIN.EXE;1"},
        {"MORVEK\\MAIN.EXE", "Missing disc file MORVEK\\MAIN.EXE"},
    };
    for (const auto& [path, message] : failures) EXPECT_EQ(disc.find(path).error(), message) << path;
}

TEST(DiscFind, NamesWithoutVersionSuffixAreUsedWhole) {
    const Disc disc = detect_ok(IsoBuilder().versions(false).xa(false).add("DIR/FILE.EXT", "x").build());
    EXPECT_EQ(disc.find("DIR/FILE.EXT")->name, "FILE.EXT");
}

Bytes records(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A record stretched with trailing system-use bytes to `length` bytes.
Bytes padded_record(std::string_view name, size_t length, uint32_t extent, uint32_t size) {
    Bytes r = directory_record(name, extent, size, false);
    EXPECT_LE(r.size(), length);
    r.resize(length, 0);
    r[0] = uint8_t(length);
    return r;
}

TEST(DiscFind, DirectoryWalk) {
    // The built image gives a data block to point records at.
    const auto build = [](Bytes root) {
        return IsoBuilder().add("DATA.BIN", "payload").raw_directory("DIR", std::move(root)).build_iso();
    };
    const uint32_t data_extent = build({}).at("DATA.BIN").extent;
    const Bytes dot = directory_record(std::string_view("\0", 1), 0, 0, true);
    const Bytes good = directory_record("GOOD.BIN;1", data_extent, 7, false);

    // 34 + 7 * 254 + 236 = 2048: the last record of the block ends on its boundary.
    Bytes filled = dot;
    for (int i = 0; i < 7; ++i) filled = records({filled, padded_record("F" + std::to_string(i), 254, data_extent, 7)});
    Bytes exact = records({filled, padded_record("END", 236, data_extent, 7)});
    ASSERT_EQ(exact.size(), 2048u);
    Bytes two_blocks = records({exact, good});
    Bytes crossing = records({filled, padded_record("END", 237, data_extent, 7), good});

    Bytes zero_then_next = records({dot, good});
    zero_then_next.resize(2048, 0);
    zero_then_next = records({zero_then_next, directory_record("NEXT.BIN", data_extent, 7, false)});

    Bytes truncated = good;
    truncated.pop_back();

    Bytes bad_after = records({good, Bytes{33}});  // length byte below 34
    bad_after.resize(good.size() + 33, 0);

    Bytes huge_dir = records({directory_record("HUGE", data_extent, kMaxDirectorySize + 1, true)});
    Bytes max_dir = records({directory_record("MAX", data_extent, kMaxDirectorySize, true)});
    Bytes past_end = records({directory_record("BIG.BIN", data_extent, UINT32_MAX, false),
                              directory_record("FAR.BIN", 1u << 30, 1, false),
                              directory_record("NOWHERE.BIN", UINT32_MAX, 0, false), good});

    struct Case {
        const char* label;
        Bytes root;
        std::string path;
        std::string want;  // empty: found
    };
    const Case cases[] = {
        {"record ends on the block boundary", two_blocks, "DIR/END", ""},
        {"record after the boundary", two_blocks, "DIR/GOOD.BIN", ""},
        {"crosses a sector", crossing, "DIR/GOOD.BIN", "ISO directory record crosses a sector"},
        {"zero length skips to the next block", zero_then_next, "DIR/NEXT.BIN", ""},
        {"truncated", truncated, "DIR/GOOD.BIN", "Truncated ISO directory"},
        {"bad record after the match", bad_after, "DIR/GOOD.BIN", "Invalid ISO directory record length"},
        {"directory over 16 MiB", huge_dir, "DIR/HUGE/X", "Invalid or excessive ISO directory"},
        {"16 MiB directory past the image", max_dir, "DIR/MAX/X", "ISO entry MAX lies past the end of the image"},
        {"file past the image", past_end, "DIR/BIG.BIN", "ISO entry BIG.BIN lies past the end of the image"},
        {"extent past the image", past_end, "DIR/FAR.BIN", "ISO entry FAR.BIN lies past the end of the image"},
        {"empty file anywhere", past_end, "DIR/NOWHERE.BIN", ""},
        {"missing", past_end, "DIR/NONE", "Missing disc file DIR/NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Disc disc = detect_ok(build(c.root).image);
        auto found = disc.find(c.path);
        if (c.want.empty())
            EXPECT_TRUE(found.ok()) << found.error();
        else
            EXPECT_EQ(found.error(), c.want);
    }
}

TEST(DiscEntry, ParseRecords) {
    Bytes good = directory_record("FILE.EXT;1", 20, 300, false, true);
    auto parsed = Entry::parse(good, good[0]);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, (Entry{"FILE.EXT", 20, 300, false}));
    EXPECT_EQ(Entry::parse(directory_record(std::string_view("\0", 1), 5, 2048, true), 34)->name, ".");
    EXPECT_EQ(Entry::parse(directory_record(std::string_view("\1", 1), 5, 2048, true), 34)->name, "..");
    EXPECT_EQ(Entry::parse(directory_record("Ab;2;3", 5, 1, false), 40)->name, "AB");

    const auto patched = [&](size_t at, uint8_t value) {
        Bytes r = good;
        r[at] = value;
        return r;
    };
    struct Case {
        const char* label;
        Bytes record;
        uint64_t length;
        std::string want;
    };
    const Case cases[] = {
        {"below 34", patched(0, 33), 33, "Invalid ISO directory record length"},
        {"length byte differs", good, good[0] + 2u, "Invalid ISO directory record length"},
        {"shorter than its length", Bytes(good.begin(), good.begin() + 40), good[0],
         "Missing asset bytes 0+" + std::to_string(good[0]) + ", length 40"},
        {"extended attributes", patched(1, 1), good[0], "Unsupported ISO extended, interleaved or multi-extent entry"},
        {"multi-extent", patched(25, 0x80), good[0], "Unsupported ISO extended, interleaved or multi-extent entry"},
        {"file unit", patched(26, 1), good[0], "Unsupported ISO extended, interleaved or multi-extent entry"},
        {"interleave gap", patched(27, 1), good[0], "Unsupported ISO extended, interleaved or multi-extent entry"},
        {"extent byte orders", patched(2, 21), good[0], "Inconsistent ISO byte orders"},
        {"size byte orders", patched(17, 1), good[0], "Inconsistent ISO byte orders"},
        {"name longer than record", patched(32, 200), good[0], "Truncated ISO filename"},
        {"name not UTF-8", patched(33, 0xFF), good[0], "Invalid asset name: invalid utf-8 sequence of 1 bytes from index 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Entry::parse(c.record, c.length).error(), c.want) << c.label;
    EXPECT_TRUE(Entry::parse(patched(25, 0x02), good[0])->directory);
}

// Patches a byte of the primary volume descriptor (block 16).
Bytes with_pvd_byte(Bytes image, size_t at, uint8_t value) {
    image[16 * 2048 + at] = value;
    return image;
}

TEST(DiscOpen, VolumeDescriptors) {
    const Bytes plain = IsoBuilder().add("A.BIN", "a").build();
    const Bytes supplementary = IsoBuilder().descriptor_before_primary(2).add("A.BIN", "a").build();
    const Bytes early_end = IsoBuilder().descriptor_before_primary(255).add("A.BIN", "a").build();

    Bytes no_primary(48 * 2048 + 2048, 0);
    for (size_t block = 16; block < 48; ++block) {
        uint8_t head[7] = {3, 'C', 'D', '0', '0', '1', 1};
        std::memcpy(no_primary.data() + block * 2048, head, 7);
    }
    Bytes short_image(16 * 2048 + 100, 0);

    struct Case {
        const char* label;
        Bytes image;
        std::string want;
    };
    const Case cases[] = {
        {"supplementary first", supplementary, ""},
        {"terminator first", early_end, "No primary ISO-9660 volume descriptor"},
        {"32 other descriptors", no_primary, "No primary ISO-9660 volume descriptor"},
        {"no signature", with_pvd_byte(plain, 1, 'X'), "Invalid ISO-9660 volume descriptor"},
        {"version 2", with_pvd_byte(plain, 6, 2), "Invalid ISO-9660 volume descriptor"},
        {"512-byte blocks", with_pvd_byte(with_pvd_byte(plain, 129, 2), 130, 2),
         "Only 2048-byte ISO logical blocks are supported"},
        {"volume size byte orders", with_pvd_byte(plain, 80, 0xEE), "Inconsistent ISO byte orders"},
        {"root a file", with_pvd_byte(plain, 156 + 25, 0), "ISO root is not a directory"},
        {"root record bad", with_pvd_byte(plain, 156, 20), "Invalid ISO directory record length"},
        {"too short for block 16", short_image, "Read outside data: 32768+2048, length 32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto disc = Disc::open(memory(c.image), SectorFormat::Iso, 0);
        if (c.want.empty()) {
            ASSERT_TRUE(disc.ok()) << disc.error();
            EXPECT_EQ(read_file(*disc, "A.BIN"), Bytes{'a'});
        } else {
            EXPECT_EQ(disc.error(), c.want);
        }
    }

    const Bytes raw = morvek_test::to_mode2(plain);
    const uint64_t sectors = raw.size() / 2352;
    EXPECT_EQ(Disc::open(memory(raw), SectorFormat::Mode2, sectors + 1).error(), "CUE index outside image");
    // Start at the last sector: nothing left for block 16.
    EXPECT_EQ(Disc::open(memory(raw), SectorFormat::Mode2, sectors).error(), "Read outside data: 32768+2048, length 0");
}

TEST(DiscOpen, VolumeSpaceSizeBoundsTheView) {
    // Larger than the image: the image's size stays.
    const Bytes large = IsoBuilder().volume_blocks(100000).add("A.BIN", "a").build();
    EXPECT_EQ(detect_ok(large).len(), large.size());

    // Smaller: trailing blocks are cut off.
    const BuiltIso base = IsoBuilder().add("A.BIN", "a").build_iso();
    const uint32_t blocks = base.blocks();
    const Bytes cut = IsoBuilder().volume_blocks(blocks).trailing_blocks(10).add("A.BIN", "a").build();
    const Disc disc = detect_ok(cut);
    EXPECT_EQ(cut.size(), (blocks + 10) * 2048u);
    EXPECT_EQ(disc.len(), blocks * 2048u);
    EXPECT_EQ(disc.read(blocks * 2048u, 1).error(),
              "Read outside data: " + std::to_string(blocks * 2048u) + "+1, length " + std::to_string(blocks * 2048u));
    // Raw images are cut the same way (odd bytes after the last sector are ignored).
    Bytes raw = morvek_test::to_mode2(cut);
    raw.resize(raw.size() + 1000, 0);
    EXPECT_EQ(detect_ok(raw).len(), blocks * 2048u);
}

TEST(DiscFile, IsAReadAtOfItsOwn) {
    std::optional<DiscFile> kept;
    {
        const Disc disc = detect_ok(morvek_test::to_mode2(sample_iso().image));
        auto file = disc.file("MORVEK/DATA.VOL");
        ASSERT_TRUE(file.ok()) << file.error();
        kept.emplace(std::move(file).value());
    }
    // The disc went out of scope; the file keeps the image open.
    EXPECT_EQ(kept->len(), 200000u);
    const Bytes all = pattern_bytes(200000, 2);
    auto middle = kept->read(2040, 5000);
    ASSERT_TRUE(middle.ok()) << middle.error();
    EXPECT_TRUE(std::equal(middle->begin(), middle->end(), all.begin() + 2040));
    EXPECT_TRUE(kept->read(200000, 0)->empty());
    EXPECT_EQ(kept->read(199999, 2).error(), "Read outside data: 199999+2, length 200000");
    EXPECT_EQ(kept->read(UINT64_MAX, 2).error(), "Read outside data: 18446744073709551615+2, length 200000");
    uint8_t four[4];
    ASSERT_TRUE(kept->read_exact_at(199996, four).ok());
    EXPECT_EQ(std::memcmp(four, all.data() + 199996, 4), 0);

    // Made from an entry by hand, the same bound applies.
    EXPECT_EQ(DiscFile::open(kept->disc(), Entry{"X", UINT32_MAX, 1, false}).error(),
              "ISO entry X lies past the end of the image");
}

TEST(DiscFind, EntriesListsADirectoryInOrder) {
    const Disc disc = detect_ok(IsoBuilder().add("D/B.BIN", "b").add("D/A.BIN", "a").directory("D/C").build());
    auto listed = disc.entries(*disc.find("D"));
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_EQ((*listed)[0].name, "A.BIN");
    EXPECT_EQ((*listed)[1].name, "B.BIN");
    EXPECT_EQ((*listed)[2].name, "C");
    EXPECT_TRUE((*listed)[2].directory);
    EXPECT_EQ(disc.entries(*disc.find("D/A.BIN")).error(), "Invalid or excessive ISO directory");
}

}  // namespace
}  // namespace morvek_assets::disc
