/*
 * Opens real temporary files through DiscSource, a byte reader with range checks, and through
 * open_disc, which turns a cue sheet or a bare image into a readable disc. The DiscSource tests
 * cover bounds, system errors and the recording of touched 64 KiB pages into a PageSet that
 * several sources can share. The OpenDisc tests build small ISO images in different sector
 * layouts, open them by sheet or by probing, and read files back. Error texts are compared in
 * full, so a changed wording in the reader shows up here as a failure.
 */
#include "pc/source/disc_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/guarded_fifo.h"
#include "tests/support/iso_builder.h"
#include "tests/support/pattern.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::source::platform {
namespace {

namespace fs = std::filesystem;
using morvek_assets::Bytes;
using morvek_assets::disc::Disc;
using morvek_assets::disc::SectorFormat;
using morvek_test::IsoBuilder;
using morvek_test::TempDir;
using morvek_test::pattern_bytes;

std::vector<uint32_t> pages_of(const PageSet& set) {
    auto pages = set.pages();
    // The ASSERT macros return without a value and so cannot be used in this helper. A failure is
    // noted and an empty list stands in for the pages.
    EXPECT_TRUE(pages.ok()) << pages.error();
    return pages.value_or(std::vector<uint32_t>{});
}

DiscSource open_source(const fs::path& path) {
    auto source = DiscSource::open(path);
    EXPECT_TRUE(source.ok()) << source.error();
    return std::move(source).value();
}

TEST(DiscSource, ReadsAreCheckedAgainstTheSize) {
    TempDir dir;
    const Bytes content = pattern_bytes(1000, 7);
    morvek_test::write_bytes(dir / "image.bin", content);
    const DiscSource source = open_source(dir / "image.bin");
    EXPECT_EQ(source.len(), 1000u);

    auto tail = source.read(990, 10);
    ASSERT_TRUE(tail.ok()) << tail.error();
    EXPECT_EQ(*tail, Bytes(content.begin() + 990, content.end()));
    // An offset equal to the size is valid for a read of nothing, but 1001+0 is refused although
    // it asks for no bytes either.
    EXPECT_TRUE(source.read(1000, 0)->empty());
    EXPECT_EQ(source.read(990, 11).error(), "Read outside data: 990+11, length 1000");
    EXPECT_EQ(source.read(1001, 0).error(), "Read outside data: 1001+0, length 1000");
    uint8_t two[2];
    // Offset plus length wraps to 0 in 64 bits here, so a check that simply compared the sum with
    // the size would let the read through.
    EXPECT_EQ(source.read_exact_at(UINT64_MAX - 1, two).error(), "Read outside data: 18446744073709551614+2, length 1000");
    ASSERT_TRUE(source.read_exact_at(0, two).ok());
    EXPECT_EQ(two[1], content[1]);
}

TEST(DiscSource, OpenAndReadFailuresCarryTheSystemText) {
    TempDir dir;
    const fs::path missing = dir / "missing.bin";
    EXPECT_EQ(DiscSource::open(missing).error(), missing.string() + ": No such file or directory");

    // The size is fixed at opening; a file that shrank fails the read.
    morvek_test::write_bytes(dir / "shrinks.bin", pattern_bytes(5000, 1));
    const DiscSource source = open_source(dir / "shrinks.bin");
    // The shrink has to come after the open, because the source keeps the 5000 it saw then. Bytes
    // 0 to 199 pass that range check and run out only in the read itself.
    fs::resize_file(dir / "shrinks.bin", 100);
    EXPECT_EQ(source.len(), 5000u);
    EXPECT_EQ(source.read(0, 200).error(), "unexpected end of file");
    EXPECT_TRUE(source.read(0, 100).ok());
}

TEST(DiscSource, RecordsThePagesItReads) {
    TempDir dir;
    morvek_test::write_bytes(dir / "image.bin", Bytes(300000, 0));
    struct Case {
        uint64_t offset, length;
        std::vector<uint32_t> pages;
    };
    // Pages run from the offset divided by 65536, rounded down, up to but excluding the end
    // divided by 65536, rounded up. So 65535+2 gives 0 and 1. An empty read on a boundary,
    // 65536+0, gives none, but one inside a page, 65537+0, still gives page 1.
    const Case cases[] = {
        {65535, 1, {0}},
        {65535, 2, {0, 1}},
        {65536, 0, {}},
        {65537, 0, {1}},
        {0, 300000, {0, 1, 2, 3, 4}},
        {131072, 65537, {2, 3}},
        {299999, 1, {4}},
        {300000, 0, {4}},
    };
    for (const Case& c : cases) {
        DiscSource source = open_source(dir / "image.bin");
        // Each row gets a fresh set, since pages add up in a set and earlier rows would otherwise
        // show in later ones.
        auto set = std::make_shared<PageSet>();
        source.record_into(set);
        EXPECT_TRUE(source.read(c.offset, c.length).ok());
        EXPECT_EQ(pages_of(*set), c.pages) << c.offset << "+" << c.length;
        // The same range again changes nothing.
        EXPECT_TRUE(source.read(c.offset, c.length).ok());
        EXPECT_EQ(pages_of(*set), c.pages) << c.offset << "+" << c.length;
    }

    // A range error is found before anything is recorded.
    DiscSource source = open_source(dir / "image.bin");
    auto set = std::make_shared<PageSet>();
    source.record_into(set);
    EXPECT_FALSE(source.read(299999, 2).ok());
    EXPECT_TRUE(pages_of(*set).empty());
}

TEST(DiscSource, SourcesShareOnePageSetAcrossThreads) {
    TempDir dir;
    morvek_test::write_bytes(dir / "image.bin", Bytes(64 * 65536, 0));
    auto set = std::make_shared<PageSet>();
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        // The set is the one object the threads share; each opens its own source. The loop
        // variable t is captured by value because it changes while the threads run.
        threads.emplace_back([&, t] {
            DiscSource source = open_source(dir / "image.bin");
            source.record_into(set);
            // Thread t reads pages t, t + 4, t + 8, ...
            for (uint32_t page = t; page < 64; page += 4) EXPECT_TRUE(source.read(uint64_t(page) * 65536 + 100, 10).ok());
        });
    }
    // All threads must be done before the set is compared. Four threads with 16 pages each cover
    // the 64 pages without overlap, so a lost insertion leaves a visible gap.
    for (auto& thread : threads) thread.join();
    std::vector<uint32_t> all(64);
    for (uint32_t i = 0; i < 64; ++i) all[i] = i;
    EXPECT_EQ(pages_of(*set), all);
}

TEST(OpenDisc, EveryLayoutThroughCueAndProbing) {
    TempDir dir;
    // 12345 bytes fill six 2048-byte sectors and 57 bytes of a seventh, so reading the file back
    // also covers a partly used last sector.
    const Bytes main = pattern_bytes(12345, 3);
    const auto iso = IsoBuilder().add("MORVEK/MAIN.EXE", main).add("MORVEK/OTHER.BIN", "x").build_iso();
    for (SectorFormat format : {SectorFormat::Iso, SectorFormat::Mode1, SectorFormat::Mode2, SectorFormat::Mode2_2336}) {
        SCOPED_TRACE(std::string(morvek_assets::disc::name(format)));
        const std::string stem(morvek_assets::disc::name(format));
        const auto written = morvek_test::write_disc(dir, iso, format, stem, 150);
        // Without a sheet the pregap hides the descriptor from the probes;
        // a pregap-free copy is probed instead.
        const auto plain = morvek_test::write_disc(dir, iso, format, stem + "-plain");
        for (const fs::path& path : {written.cue, plain.image, plain.cue}) {
            auto disc = open_disc(path);
            ASSERT_TRUE(disc.ok()) << path << ": " << disc.error();
            EXPECT_EQ(disc->format(), format);
            auto file = disc->file("MORVEK/MAIN.EXE");
            ASSERT_TRUE(file.ok()) << file.error();
            EXPECT_EQ(*file->read(0, file->len()), main);
        }
        // The start is the 150 handed to write_disc above, which shows that the sheet's offset
        // reached the disc and was not merely skipped over.
        EXPECT_EQ(open_disc(written.cue)->start(), 150u);
    }
}

TEST(OpenDisc, CueSheetPaths) {
    TempDir dir;
    const auto iso = IsoBuilder().add("A.BIN", "a").build_iso();
    const auto written = morvek_test::write_disc(dir, iso, SectorFormat::Mode2, "disc");

    // The sheet's track file is missing: the joined path and the system text.
    morvek_test::write_text(dir / "lost.cue", morvek_test::cue_sheet("gone.bin", SectorFormat::Mode2));
    EXPECT_EQ(open_disc(dir / "lost.cue").error(), (dir / "gone.bin").string() + ": No such file or directory");

    // An absolute track path stands by itself.
    fs::create_directories(dir / "elsewhere");
    morvek_test::write_text(dir / "elsewhere" / "abs.cue",
                            morvek_test::cue_sheet(written.image.string(), SectorFormat::Mode2));
    EXPECT_TRUE(open_disc(dir / "elsewhere" / "abs.cue").ok());

    // Upper-case extension: still a sheet. A sheet's failures pass through.
    morvek_test::write_text(dir / "Disc.CUE", morvek_test::cue_sheet("disc.bin", SectorFormat::Mode2));
    EXPECT_TRUE(open_disc(dir / "Disc.CUE").ok());
    morvek_test::write_text(dir / "audio.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    EXPECT_EQ(open_disc(dir / "audio.cue").error(), "CUE has no supported data track with INDEX 01");
    // A start of 100000 sectors lies far behind the end of this tiny image, so the sheet parses
    // but its index cannot be used.
    morvek_test::write_text(dir / "far.cue", morvek_test::cue_sheet("disc.bin", SectorFormat::Mode2, 100000));
    EXPECT_EQ(open_disc(dir / "far.cue").error(), "CUE index outside image");
    // 0xFF never occurs in UTF-8, so the sheet already fails as text, and the message names the
    // sheet rather than a track.
    morvek_test::write_bytes(dir / "bad.cue", Bytes{'F', 0xFF});
    EXPECT_EQ(open_disc(dir / "bad.cue").error(), (dir / "bad.cue").string() + ": stream did not contain valid UTF-8");
    EXPECT_EQ(open_disc(dir / "none.cue").error(), (dir / "none.cue").string() + ": No such file or directory");

    // Names that are not sheets are opened as images and probed.
    for (const char* name : {"disc.cue.bak", ".cue", "disc.cu"}) {
        // Each name holds first an image and then the text of a valid sheet. The image opens and
        // the text is refused, so the name decides how a file is read, not its content.
        morvek_test::write_bytes(dir / name, morvek_test::read_bytes(written.image));
        EXPECT_TRUE(open_disc(dir / name).ok()) << name;
        morvek_test::write_text(dir / name, morvek_test::cue_sheet("disc.bin", SectorFormat::Mode2));
        EXPECT_EQ(open_disc(dir / name).error(), "Not a supported ISO or raw PlayStation disc image") << name;
    }
}

// A FIFO without a writer would hold an open for ever: given, as a sheet's
// track, or named by an archive's extension, it is refused before any
// open, as is a device; a folder and a file are opened as before.
TEST(OpenDisc, OnlyFilesAndFoldersAreOpened) {
    TempDir dir;
    // The FIFOs stay alive to the end of the test, so that opened() can be asked after every
    // attempt has been made.
    std::vector<std::unique_ptr<morvek_test::GuardedFifo>> fifos;
    for (const char* name : {"fifo.bin", "fifo.cue", "fifo.zip", "track.bin"})
        fifos.push_back(std::make_unique<morvek_test::GuardedFifo>(dir / name));
    morvek_test::write_text(dir / "piped.cue", morvek_test::cue_sheet("track.bin", SectorFormat::Mode2));
    struct Case {
        const char* name;
        fs::path path;
        fs::path refused;
    };
    // The refused path is the one the message must name. For piped.cue, a regular file, that is
    // track.bin, the FIFO its sheet points to.
    const Case cases[] = {
        {"an image", dir / "fifo.bin", dir / "fifo.bin"},
        {"a sheet", dir / "fifo.cue", dir / "fifo.cue"},
        {"an archive", dir / "fifo.zip", dir / "fifo.zip"},
        {"a sheet's track", dir / "piped.cue", dir / "track.bin"},
        {"a device", "/dev/null", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open_disc(c.path).error(), c.refused.string() + " is not a file or folder");
    }
    EXPECT_EQ(DiscSource::open(dir / "fifo.bin").error(), (dir / "fifo.bin").string() + " is not a file or folder");
    for (const auto& fifo : fifos) EXPECT_FALSE(fifo->opened()) << fifo->path();
    const auto written =
        morvek_test::write_disc(dir, IsoBuilder().add("A.BIN", "a").build_iso(), SectorFormat::Mode2, "disc");
    EXPECT_TRUE(open_disc(written.cue).ok());
}

TEST(OpenDisc, BareSheetNameResolvesAgainstTheCurrentFolder) {
    TempDir dir;
    morvek_test::write_disc(dir, IsoBuilder().add("A.BIN", "a").build_iso(), SectorFormat::Mode1, "here");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. Both results are therefore collected first
    // and checked after it is restored, because a failed ASSERT returns at once and would leave
    // later tests in a deleted folder.
    fs::current_path(dir.path());
    auto disc = open_disc("here.cue");
    fs::remove(dir / "here.bin");
    // The image is looked for as "./here.bin".
    const std::string missing = open_disc("here.cue").error();
    fs::current_path(before);
    ASSERT_TRUE(disc.ok()) << disc.error();
    EXPECT_EQ(missing, "./here.bin: No such file or directory");
}

TEST(OpenDisc, RecordingCoversWhatWasRead) {
    TempDir dir;
    const Bytes big = pattern_bytes(300000, 5);
    const auto iso = IsoBuilder().add("BIG.BIN", big).add("SMALL.BIN", "s").build_iso();
    const auto written = morvek_test::write_disc(dir, iso, SectorFormat::Mode2);
    auto set = std::make_shared<PageSet>();
    auto disc = open_disc_recording(written.cue, set);
    ASSERT_TRUE(disc.ok()) << disc.error();
    // Opening reads the descriptors at raw byte 16 * 2352 + 18 onwards: page 0.
    EXPECT_EQ(pages_of(*set), std::vector<uint32_t>{0});

    auto file = disc->file("BIG.BIN");
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(*file->read(0, file->len()), big);
    // The expected range starts at byte 18 of the file's first raw sector, ahead of the user data
    // that begins at byte 24.
    const uint64_t first = uint64_t(file->entry().extent) * 2352 + 18;
    // 300000 is 146 * 2048 + 992, so the file ends in the sector 146 after its first, 992 bytes
    // into that sector's user data.
    const uint64_t last = (uint64_t(file->entry().extent) + 146) * 2352 + 24 + 300000 % 2048;
    // Page 0 is expected in any case because opening recorded it. Pages between it and the start
    // of the file were not read and must be absent.
    std::vector<uint32_t> want;
    for (uint64_t p = 0; p <= last / 65536; ++p)
        if (p == 0 || p >= first / 65536) want.push_back(uint32_t(p));
    EXPECT_EQ(pages_of(*set), want);

    // Not recorded without a set.
    auto quiet = open_disc(written.cue);
    ASSERT_TRUE(quiet.ok());
    // The disc hands out its source by a more general type, so a cast is needed to reach
    // recording().
    const auto* source = dynamic_cast<const DiscSource*>(&quiet->source());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->recording(), nullptr);
}

}  // namespace
}  // namespace morvek_pc::source::platform
