// Cross-checks of the disc reader and the test kit against real ISO tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "assets/disc.h"
#include "tests/support/files.h"
#include "tests/support/iso_builder.h"
#include "tests/support/pattern.h"
#include "tests/support/process.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::disc {
namespace {

namespace fs = std::filesystem;
using morvek_test::TempDir;
using morvek_test::pattern_bytes;

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// ahead of any work. The name must be a string literal, since the message is joined to it by
// literal concatenation.
#define REQUIRE_TOOL(name)                                                                      \
    if (!morvek_test::have_tool(name)) GTEST_SKIP() << name " is not installed (scripts/setup installs it)"

// A tree with nested folders, a multi-sector file, an empty file and a
// folder whose records fill more than one sector.
std::map<std::string, Bytes> sample_tree() {
    // 70001 bytes fill 34 sectors of 2048 bytes and 369 bytes of another, so a reader that ignored
    // the recorded length would return padding. 4096 is exactly two sectors.
    std::map<std::string, Bytes> files = {
        {"MORVEK/MAIN.EXE", pattern_bytes(70001, 1)},
        {"MORVEK/DATA.VOL", pattern_bytes(4096, 2)},
        {"MORVEK/SUB/DEEP/LEAF.TXT", Bytes{'l', 'e', 'a', 'f'}},
        {"EMPTY.DAT", Bytes{}},
        {"SYSTEM.CNF", Bytes{'B', 'O', 'O', 'T'}},
    };
    // With a version suffix each record takes at least 44 or 46 bytes, about 3.6 KB for all 80, so
    // the listing must go on into a second sector.
    for (int i = 0; i < 80; ++i)
        files["MANY/FILE" + std::to_string(i) + ".BIN"] = pattern_bytes(size_t(10 + i), uint32_t(i));
    return files;
}

void write_tree(const fs::path& root, const std::map<std::string, Bytes>& files) {
    for (const auto& [path, bytes] : files) {
        // The folders must exist before a file can be written into them; folders already there are
        // no error.
        fs::create_directories((root / path).parent_path());
        morvek_test::write_bytes(root / path, bytes);
    }
}

morvek_test::RunResult run_tool(const std::vector<std::string>& argv) {
    morvek_test::RunOptions options;
    options.timeout_seconds = 120;
    auto result = morvek_test::run(argv, options);
    // A non-fatal check: the caller still gets the result and goes on, so later checks may fail as
    // well.
    EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
    return result;
}

// Every path below `directory` ("/A", "/A/B.BIN"), listed through the reader.
void walk(const Disc& disc, const Entry& directory, const std::string& prefix, std::map<std::string, Entry>& out) {
    auto listed = disc.entries(directory);
    // ASSERT_TRUE needs a function that returns void, hence the output parameter; a failure ends
    // this level only, and the levels above carry on.
    ASSERT_TRUE(listed.ok()) << prefix << ": " << listed.error();
    for (const Entry& entry : *listed) {
        const std::string path = prefix + "/" + entry.name;
        // Folders are recorded too, as isoinfo lists them; the starting directory itself is not.
        out[path] = entry;
        if (entry.directory) walk(disc, entry, path, out);
    }
}

// isoinfo's listing, version suffixes removed.
std::vector<std::string> isoinfo_paths(const fs::path& image) {
    const auto listing = run_tool({"isoinfo", "-f", "-i", image.string()});
    std::vector<std::string> paths;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // "/EMPTY.DAT;1" becomes "/EMPTY.DAT"; a line without a semicolon, as for a folder, stays
        // whole.
        if (const size_t semicolon = line.find(';'); semicolon != std::string::npos) line.resize(semicolon);
        paths.push_back(line);
    }
    return paths;
}

// The reader lists and reads exactly what isoinfo lists and extracts.
void expect_same_as_isoinfo(const fs::path& image, const std::map<std::string, Bytes>& files) {
    auto disc = Disc::detect(std::make_unique<MemoryReadAt>(morvek_test::read_bytes(image)));
    ASSERT_TRUE(disc.ok()) << disc.error();
    EXPECT_EQ(disc->format(), SectorFormat::Iso);
    std::map<std::string, Entry> ours;
    walk(*disc, disc->root(), "", ours);

    const std::vector<std::string> theirs = isoinfo_paths(image);
    std::vector<std::string> our_paths;
    // The map yields its paths in sorted order, so isoinfo's list has to be sorted before the two
    // can match.
    for (const auto& [path, entry] : ours) our_paths.push_back(path);
    EXPECT_EQ(our_paths, [&] {
        auto sorted = theirs;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }());

    // Listed again because -x is given the name as isoinfo prints it, version suffix included,
    // which isoinfo_paths cuts off.
    const auto listing = run_tool({"isoinfo", "-f", "-i", image.string()});
    std::istringstream lines(listing.out);
    size_t checked = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::string path = line.substr(0, line.find(';'));
        auto it = ours.find(path);
        // An unknown path has already failed the comparison above; folders have no contents to
        // extract.
        if (it == ours.end() || it->second.directory) continue;
        const auto extracted = run_tool({"isoinfo", "-i", image.string(), "-x", line});
        auto file = disc->file(path);
        ASSERT_TRUE(file.ok()) << path << ": " << file.error();
        auto bytes = file->read(0, file->len());
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), extracted.out) << path;
        // Keys of the source tree have no leading slash.
        auto original = files.find(path.substr(1));
        ASSERT_NE(original, files.end()) << path;
        EXPECT_EQ(*bytes, original->second) << path;
        ++checked;
    }
    // Guards against a loop that skipped files: five named ones and 80 numbered ones make 85.
    EXPECT_EQ(checked, files.size());
}

TEST(IsoTools, GenisoimageImageReadsLikeIsoinfo) {
    REQUIRE_TOOL("genisoimage");
    REQUIRE_TOOL("isoinfo");
    TempDir dir;
    const auto files = sample_tree();
    write_tree(dir / "tree", files);
    run_tool({"genisoimage", "-quiet", "-V", "MORVEK", "-o", (dir / "g.iso").string(), (dir / "tree").string()});
    expect_same_as_isoinfo(dir / "g.iso", files);
    // Rock Ridge records carry system-use data after the names.
    run_tool({"genisoimage", "-quiet", "-R", "-o", (dir / "r.iso").string(), (dir / "tree").string()});
    expect_same_as_isoinfo(dir / "r.iso", files);
}

TEST(IsoTools, XorrisoImageReadsLikeIsoinfo) {
    REQUIRE_TOOL("xorriso");
    REQUIRE_TOOL("isoinfo");
    TempDir dir;
    const auto files = sample_tree();
    write_tree(dir / "tree", files);
    run_tool({"xorriso", "-as", "mkisofs", "-quiet", "-o", (dir / "x.iso").string(), (dir / "tree").string()});
    expect_same_as_isoinfo(dir / "x.iso", files);
}

TEST(IsoTools, KitImageReadsLikeIsoinfo) {
    REQUIRE_TOOL("isoinfo");
    TempDir dir;
    const auto files = sample_tree();
    // Runs with and without the builder's xa setting; kit.iso is overwritten on the second pass.
    for (bool xa : {true, false}) {
        morvek_test::IsoBuilder builder;
        builder.xa(xa);
        for (const auto& [path, bytes] : files) builder.add(path, bytes);
        morvek_test::write_bytes(dir / "kit.iso", builder.build());
        expect_same_as_isoinfo(dir / "kit.iso", files);
    }
}

TEST(IsoTools, BchunkTurnsKitRawImagesBackIntoTheIso) {
    REQUIRE_TOOL("bchunk");
    TempDir dir;
    morvek_test::IsoBuilder builder;
    for (const auto& [path, bytes] : sample_tree()) builder.add(path, bytes);
    const auto iso = builder.build_iso();
    for (SectorFormat format : {SectorFormat::Mode2, SectorFormat::Mode1}) {
        SCOPED_TRACE(std::string(name(format)));
        const auto written = morvek_test::write_disc(dir, iso, format, "kit");
        run_tool({"bchunk", written.image.string(), written.cue.string(), (dir / "back").string()});
        // bchunk appends the two-digit track number and .iso to the base name, so track one of
        // "back" is back01.iso.
        const Bytes back = morvek_test::read_bytes(dir / "back01.iso");
        EXPECT_EQ(back.size(), iso.image.size());
        // Compared as a bool so that a mismatch does not print both images.
        EXPECT_TRUE(back == iso.image);
        // Removed so the second format cannot pass on the output of the first.
        fs::remove(dir / "back01.iso");
    }
}

}  // namespace
}  // namespace morvek_assets::disc
