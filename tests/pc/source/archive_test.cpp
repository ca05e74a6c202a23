/*
 * Runs the disc search, the archive cache and the verify command against real files in temporary
 * folders, and checks returned paths, error messages, cache folder contents and bytes read. Most
 * cache tests share a fixture that points MORVEK_DISC_CACHE at a folder of its own and resolves
 * through a counting cache. There take() hands over the counts since the last take, and new_run()
 * drops what the cache remembers while the unpacked folders stay on disc. So a test builds an
 * archive, resolves it, takes the counts, then changes something and resolves again. Later tests
 * use threads, forked processes and the built program to check the same folder layout: one folder
 * per archive, named by the archive's SHA-256, with a marker file holding the disc's relative
 * path.
 */
#include "pc/source/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "assets/format.h"
#include "assets/sha256.h"
#include "pc/startup/disc.h"
#include "tests/support/archive_builder.h"
#include "tests/support/counted_cache.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::source::platform::archive {
namespace {

namespace fs = std::filesystem;
using morvek_test::ArchiveEntry;
using morvek_test::DravelDisc;
using morvek_test::ProfiledProgram;
using morvek_test::RunResult;
using morvek_test::TempDir;
using morvek_test::folder_names;
using morvek_test::read_text;
using morvek_test::write_text;

// Digest of the file as it lies on disc, compressed or not. It equals the name of the archive's
// unpack folder, so tests can work out that path themselves.
std::string sha(const fs::path& file) { return morvek_assets::sha256::hex_digest(read_text(file)); }

using Counter = morvek_test::ArchiveCounts;

// Resolutions through a cache that counts the bytes read from archives and
// the extractions started.
class DiscCache : public testing::Test {
protected:
    // The fixture does not create this folder. Tests use its absence as proof that a call never
    // got as far as unpacking.
    fs::path root() const { return dir.path() / "cache"; }
    Result<fs::path> resolve_disc(const fs::path& path) { return counted.cache().resolve(path); }
    TempDir dir;
    // Member order matters: dir comes first because this initializer uses its path, and counted
    // comes last so it is built with the variable set. Destruction runs the other way round.
    morvek_test::ScopedEnv env{{{"MORVEK_DISC_CACHE", (dir.path() / "cache").string()}}};
    morvek_test::CountedCache counted;
};

// None of these files exist, yet each call succeeds: a name that is not an archive's comes back as
// given, with no look at the disc. A bare .gz or .xz does not count as an archive, while .tgz,
// .tar.gz and .txz do.
TEST_F(DiscCache, PlainPathsPassThrough) {
    for (const char* p : {"missing.cue", "game.gz", "game.xz", "nothing/here.iso"}) {
        auto r = resolve_disc(p);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, fs::path(p));
    }
    // Even the cache root is left uncreated when there is nothing to unpack.
    EXPECT_FALSE(fs::exists(root()));
}

TEST(FindDisc, Layouts) {
    const std::string many = "More than one disc found. Choose its CUE explicitly, or use a folder/archive containing one disc";
    const std::string none = "No CUE/BIN or ISO found in the disc folder/archive";
    struct Case {
        std::vector<std::string> files;
        std::string expected;  // relative path, or "!" + message
    };
    // Marks the depth limit: an image inside eight nested folders is found, one inside a ninth is
    // not and gives the same message as an empty folder.
    const std::string eight = "1/2/3/4/5/6/7/8/";
    // A single CUE wins over ISO and BIN files, however many there are and wherever they lie. Two
    // CUEs, or two BINs without a CUE, are ambiguous. Suffixes match in any case. A file named
    // just ".cue" has no extension in std::filesystem terms, so it is no candidate and image.Iso
    // is chosen beside it.
    const std::vector<Case> cases = {
        {{"disc.cue", "disc.bin"}, "disc.cue"},
        {{"disc.iso"}, "disc.iso"},
        {{"a.cue", "b/c.cue"}, "!" + many},
        {{"a.bin", "b.bin"}, "!" + many},
        {{"x.cue", "a.iso", "b.iso"}, "x.cue"},
        {{"DISC.CUE", "DISC.BIN"}, "DISC.CUE"},
        {{".cue", "image.Iso"}, "image.Iso"},
        {{".cue", "readme.txt", "noext"}, "!" + none},
        {{}, "!" + none},
        {{eight + "deep.iso"}, eight + "deep.iso"},
        {{eight + "9/deeper.iso"}, "!" + none},
        {{"sub/track.bin", "sub/game.cue", "other.iso"}, "sub/game.cue"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The content is a dummy byte in each file, so the search is seen to go by names alone and
        // to leave opening the disc to later steps.
        for (const std::string& f : c.files) write_text(dir / f, "x");
        auto r = find_disc(dir.path());
        // Folds success and failure into one string so that one comparison covers both. The path
        // is made relative because the temporary folder has a different name for each case.
        const std::string got = r.ok() ? r->lexically_relative(dir.path()).generic_string() : "!" + r.error();
        EXPECT_EQ(got, c.expected) << (c.files.empty() ? "(empty)" : c.files.front());
    }
}

TEST(FindDisc, LinksAreSkippedButCounted) {
    TempDir dir;
    write_text(dir / "real/disc.iso", "x");
    // Following either link would bring in a second ISO and turn the result into the "More than
    // one disc" error, so success here shows that both were passed over.
    fs::create_directory_symlink(dir / "real", dir / "linked");
    fs::create_symlink(dir / "real/disc.iso", dir / "other.iso");
    auto r = find_disc(dir.path());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, dir / "real/disc.iso");

    // 4096 entries in all are searched; the 4097th fails, a link included.
    TempDir big;
    write_text(big / "disc.iso", "x");
    fs::create_directory(big / "sub");
    // The count runs: disc.iso is 1, sub is 2, these files bring it to 4095, and the link below is
    // number 4096, the last one allowed.
    for (int i = 0; i < 4093; ++i) write_text(big / "sub" / (morvek_assets::format("f{}", i)), "");
    fs::create_symlink("disc.iso", big / "sub/link");
    r = find_disc(big.path());
    ASSERT_TRUE(r.ok()) << r.error();
    fs::create_symlink("disc.iso", big / "sub/link2");
    // This second link is entry 4097. It could never be chosen as the disc, but it still uses up a
    // place in the limit.
    EXPECT_EQ(find_disc(big.path()).error(), "Disc folder exceeds 4096 entries");
}

TEST(FindDisc, UnreadableFolder) {
    TempDir dir;
    const fs::path missing = dir / "missing";
    // The message is the path followed by the system's text for the error, the same form that a
    // missing archive gives.
    EXPECT_EQ(find_disc(missing).error(), missing.string() + ": No such file or directory");
}

// A folder may carry an archive's suffix. Being a directory decides, not the name, so the result
// points into the original folder and no copy is made.
TEST_F(DiscCache, FoldersAreSearchedNotUnpacked) {
    write_text(dir / "disc.zip/Game/disc.cue", "FILE \"disc.bin\" BINARY\n");
    write_text(dir / "disc.zip/Game/disc.bin", "x");
    auto r = resolve_disc(dir / "disc.zip");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, dir / "disc.zip/Game/disc.cue");
    EXPECT_FALSE(fs::exists(root()));
}

TEST_F(DiscCache, UnpacksOnceAndMarksTheFolder) {
    const fs::path archive = dir / "game.tar.zst";
    morvek_test::write_tar(dir / "game.tar", {morvek_test::folder("Game/"),
                                              morvek_test::file("Game/disc.iso", morvek_test::tiny_image())});
    morvek_test::compress(dir / "game.tar", archive, {"zstd", "-q", "-c"});
    // The key is taken over the compressed file, not the tar inside it, so the same tar packed in
    // another way would get another folder.
    const std::string key = sha(archive);
    const uint64_t size = fs::file_size(archive);

    auto r = resolve_disc(archive);
    // Taken straight after the call, so that the counts below cover this resolve alone and the
    // next take starts from zero.
    const Counter first = counted.take();
    ASSERT_TRUE(r.ok()) << r.error();
    // The cache returns paths under the canonical root. Without canonical() the comparison would
    // fail wherever the temporary folder is reached through a symlink.
    const fs::path folder = fs::canonical(root()) / key;
    EXPECT_EQ(*r, folder / "Game/disc.iso");
    EXPECT_EQ(read_text(*r), morvek_test::tiny_image());
    // The marker holds only the disc's path relative to the unpack folder, without a line break. A
    // later run reads the answer from it instead of searching again.
    EXPECT_EQ(read_text(folder / ".morvek-disc-ready"), "Game/disc.iso");
    // Exactly one entry: the staging folder used while extracting has become the final folder or
    // is gone.
    EXPECT_EQ(folder_names(root()), std::vector<std::string>{key});
    EXPECT_EQ(first.extractions, 1);
    EXPECT_EQ(first.read, 2 * size);  // hashed, then extracted

    // Again in this run: neither read nor hashed.
    r = resolve_disc(archive);
    const Counter again = counted.take();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, folder / "Game/disc.iso");
    EXPECT_EQ(again.read, 0u);
    EXPECT_EQ(again.extractions, 0);

    // A later run: hashed once, not extracted again, even under another name.
    counted.new_run();
    // The copy has another path and is another file, so only its content can lead to the existing
    // folder. The upper-case suffix checks that the archive kind is recognised in any case.
    fs::copy_file(archive, dir / "renamed.TZST");
    r = resolve_disc(dir / "renamed.TZST");
    const Counter later = counted.take();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, folder / "Game/disc.iso");
    // One pass over the file, for the hash. The first resolve needed two.
    EXPECT_EQ(later.read, size);
    EXPECT_EQ(later.extractions, 0);
}

// Hashing and extraction read the archive file 8 KiB at a time, whatever
// the kind; the disc is larger than any reader's own buffer.
TEST_F(DiscCache, ReadsTheArchiveInEightKiBPieces) {
    const std::string image = morvek_test::tiny_image(300000);
    const std::vector<ArchiveEntry> entries = {morvek_test::file("Game/disc.iso", image)};
    // The last two values of the third job pick the tar flavour and switch compression off, so
    // stored.zip carries the image as plain bytes and goes through the reader's uncompressed path.
    morvek_test::write_archives({{dir / "game.tar", entries}, {dir / "game.zip", entries},
                                 {dir / "stored.zip", entries, "gnu", false}});
    morvek_test::compress(dir / "game.tar", dir / "game.tgz", {"gzip", "-c", "-1"});
    morvek_test::compress(dir / "game.tar", dir / "game.tzst", {"zstd", "-q", "-c", "-1"});
    morvek_test::compress(dir / "game.tar", dir / "game.txz", {"xz", "-c", "-0"});
    // All six hold the same image but differ as files, so each has its own key. That is why every
    // pass expects one extraction of its own.
    for (const char* name : {"game.tar", "game.zip", "stored.zip", "game.tgz", "game.tzst", "game.txz"}) {
        SCOPED_TRACE(name);
        auto r = resolve_disc(dir / name);
        const Counter c = counted.take();
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(read_text(*r), image);
        EXPECT_EQ(c.extractions, 1);
        // Guards the next check: if no read were counted, the largest would be 0 and the upper
        // bound would hold without proving anything.
        EXPECT_GT(c.largest, 0u);
        EXPECT_LE(c.largest, kReadBuffer);
    }
}

TEST_F(DiscCache, MemoKeepsTheLastEight) {
    std::vector<fs::path> archives;
    std::vector<morvek_test::ArchiveJob> jobs;
    for (int i = 0; i < 9; ++i) {
        archives.push_back(dir / (morvek_assets::format("game{}.zip", i)));
        // Each image has different text, so the nine archives get nine different keys and cannot
        // share a folder.
        jobs.push_back({archives.back(), {morvek_test::file("disc.iso", "image " + std::to_string(i))}});
    }
    morvek_test::write_archives(jobs);
    for (const fs::path& a : archives) ASSERT_TRUE(resolve_disc(a).ok());
    const std::vector<Stamp> kept = counted.cache().remembered();
    ASSERT_EQ(kept.size(), 8u);
    // Oldest first, with game0.zip dropped when the ninth arrived: kept[0] is game1.zip and
    // kept[7] is game8.zip. The paths are remembered in canonical form.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(kept[i].path, fs::canonical(archives[i + 1]));
    // Forgetting an archive only drops it from memory. Its unpacked folder stays, so all nine are
    // still there.
    EXPECT_EQ(folder_names(root()).size(), 9u);
}

TEST_F(DiscCache, ChangedArchiveIsHashedAgain) {
    const fs::path archive = dir / "game.zip";
    morvek_test::write_zip(archive, {morvek_test::file("disc.iso", "one")});
    auto first = resolve_disc(archive);
    ASSERT_TRUE(first.ok());
    // Same path, new content. A memo keyed by the path alone would hand back the first disc here.
    morvek_test::write_zip(archive, {morvek_test::file("disc.iso", "the other disc")});
    // Throws away the counts of the first resolve, which would otherwise add its own extraction to
    // the one expected below.
    counted.take();
    auto second = resolve_disc(archive);
    const Counter c = counted.take();
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_NE(*first, *second);
    EXPECT_EQ(read_text(*second), "the other disc");
    EXPECT_EQ(c.extractions, 1);
}

TEST_F(DiscCache, DamagedFolderIsReplaced) {
    const fs::path archive = dir / "game.zip";
    morvek_test::write_zip(archive, {morvek_test::file("disc.iso", "image")});
    auto r = resolve_disc(archive);
    ASSERT_TRUE(r.ok());
    const fs::path folder = r->parent_path();
    // The disc file goes missing: the folder is no longer complete.
    fs::remove(*r);
    counted.take();
    // There is no new_run() before this call, so the archive is still remembered. The repair shows
    // that a remembered folder is checked for its disc file before it is returned.
    r = resolve_disc(archive);
    const Counter c = counted.take();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(c.extractions, 1);
    EXPECT_EQ(read_text(*r), "image");
    // The marker lost: same repair.
    fs::remove(folder / ".morvek-disc-ready");
    // With the memory cleared, the cache has to find the folder through the archive again. It must
    // not take a folder without its marker as finished, even though the disc file is present.
    counted.new_run();
    r = resolve_disc(archive);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(read_text(folder / ".morvek-disc-ready"), "disc.iso");
    // The repaired folder takes the old one's name, and neither the damaged copy nor a staging
    // folder is left beside it.
    EXPECT_EQ(folder_names(root()), std::vector<std::string>{folder.filename().string()});
}

TEST_F(DiscCache, LeftoverStagingIsSwept) {
    const fs::path archive = dir / "game.zip";
    morvek_test::write_zip(archive, {morvek_test::file("disc.iso", "image")});
    const std::string key = sha(archive);
    // A process that no longer runs, and one that does (this test's parent).
    pid_t gone = fork();
    // _exit leaves the child at once, without running the test program's own exit work a second
    // time.
    if (gone == 0) _exit(0);
    // Reaps the child. Until then its process id would still belong to a zombie and could look
    // like a running process.
    waitpid(gone, nullptr, 0);
    // Staging folders are named by the archive's key, the owner's process id and a number, as in
    // key.1234-0.tmp. The id tells the sweep whether the owner is still at work.
    const std::string dead = key + "." + std::to_string(gone) + "-0.tmp";
    const std::string alive = key + "." + std::to_string(getppid()) + "-3.tmp";
    // The owner is gone here too, but the key is another archive's. Unpacking one archive sweeps
    // only leftovers of that same archive, so this folder must survive.
    const std::string other = std::string(64, 'a') + "." + std::to_string(gone) + "-0.tmp";
    write_text(root() / dead / "disc.iso", "half");
    write_text(root() / alive / "disc.iso", "busy");
    write_text(root() / other / "disc.iso", "another archive");
    ASSERT_TRUE(resolve_disc(archive).ok());
    std::vector<std::string> expected = {other, key, alive};
    // The key is a hash, so its place relative to the 'a' name is not known beforehand. Sorting
    // puts the list in the order that folder_names returns.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names(root()), expected);
}

TEST_F(DiscCache, ArchiveSizeLimit) {
    // Sparse files of exactly 2 GiB and one byte more.
    const fs::path exact = dir / "exact.tar";
    const fs::path over = dir / "over.tar";
    // The comma first creates an empty file and then passes its path on. resize_file extends it
    // without writing data, so the 2 GiB take up hardly any disc space where the file system
    // supports sparse files.
    fs::resize_file((write_text(exact, ""), exact), 2147483648ull);
    fs::resize_file((write_text(over, ""), over), 2147483649ull);
    EXPECT_EQ(resolve_disc(over).error(), "Disc archive exceeds 2 GiB");
    // The size alone decides: not one byte is hashed, and the cache root is not created.
    EXPECT_EQ(counted.take().read, 0u);
    EXPECT_FALSE(fs::exists(root()));
    // Exactly 2 GiB is hashed and opened (it holds no disc).
    auto r = resolve_disc(exact);
    EXPECT_EQ(r.error(), "No CUE/BIN or ISO found in the disc folder/archive");
    // The hash pass alone reads the full 2 GiB. The lower bound leaves open how far the extraction
    // reads before it sees the end of the tar, which is all zeros.
    EXPECT_GE(counted.take().read, 2147483648ull);
    EXPECT_TRUE(folder_names(root()).empty());
}

TEST_F(DiscCache, MissingArchive) {
    const fs::path missing = dir / "none.zip";
    // Unlike a missing .cue, which passes through unchanged, a missing archive is an error here,
    // because the file has to be opened to find its folder.
    EXPECT_EQ(resolve_disc(missing).error(), missing.string() + ": No such file or directory");
}

TEST_F(DiscCache, CacheRootFallsBackToTheCacheFolder) {
    // Overrides the fixture's setting for this test: nullopt removes the variable, so the cache
    // root has to come from XDG_CACHE_HOME.
    morvek_test::ScopedEnv local({{"MORVEK_DISC_CACHE", std::nullopt},
                                  {"XDG_CACHE_HOME", (dir.path() / "local").string()}});
    EXPECT_EQ(cache_root().value(), dir.path() / "local/morvek-kelvash-dravel-pc/discs");
    local.set("MORVEK_DISC_CACHE", "");  // empty is unset
    EXPECT_EQ(cache_root().value(), dir.path() / "local/morvek-kelvash-dravel-pc/discs");
    const fs::path archive = dir / "game.zip";
    morvek_test::write_zip(archive, {morvek_test::file("disc.iso", "image")});
    // The fixture built this cache while MORVEK_DISC_CACHE still named another folder. The result
    // lies under the new root, so the root is looked up when resolving and not fixed at
    // construction.
    auto r = resolve_disc(archive);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->string().starts_with(fs::canonical(dir.path() / "local/morvek-kelvash-dravel-pc/discs").string()));
}

// Hostile archives: each ends with its message and leaves the cache root empty.
TEST_F(DiscCache, HostileArchives) {
    using T = ArchiveEntry::Type;
    const std::string image = morvek_test::tiny_image(3000);
    std::vector<ArchiveEntry> many;
    // One entry above the limit of 4096. The files are empty, so only their number can be refused.
    for (int i = 0; i < 4097; ++i) many.push_back(morvek_test::file(morvek_assets::format("f{}", i), ""));
    ArchiveEntry big = morvek_test::file("disc.iso", "");
    // Only the header claims 2 GiB + 1 bytes while the entry holds none, so the refusal has to
    // come from the declared size.
    big.declared_size = 2147483649ull;
    ArchiveEntry bad_crc = morvek_test::file("disc.iso", image);
    // Replaces the checksum stored in the zip while the data stays correct, so the mismatch shows
    // only once the whole entry has been read.
    bad_crc.zip_crc = 0x12345678;
    ArchiveEntry short_size = morvek_test::file("disc.iso", image);
    // The image is 3000 bytes. Declaring 2999 here and 3001 below puts the header one byte off in
    // each direction, so both too much and too little data must be noticed.
    short_size.declared_size = 2999;
    ArchiveEntry long_size = morvek_test::file("disc.iso", image);
    long_size.declared_size = 3001;
    // The byte 0xFF never occurs in valid UTF-8, so this name cannot be decoded.
    ArchiveEntry not_utf8 = morvek_test::file("disc\xff.iso", image);

    struct Case {
        std::string what;
        std::string file;  // the archive's name, which sets its kind
        std::vector<ArchiveEntry> entries;
        std::string message;
    };
    // Names are judged before content. "x/../../evil.iso" steps into x, back out, then above the
    // folder, so it is refused although it starts inside. Links are refused even when they point
    // at a sibling entry. Names differing only in case count as duplicates, as they would collide
    // on a case-insensitive file system. "./.morvek-disc-ready" is still the reserved marker name
    // once the "./" is dropped; an archive that brought its own marker could claim to be already
    // unpacked.
    const std::vector<Case> cases = {
        {"dot-dot", "a.tar", {morvek_test::file("../evil.iso", image)}, "Disc archive path leaves its folder: ../evil.iso"},
        {"dot-dot zip", "a.zip", {morvek_test::file("x/../../evil.iso", image)},
         "Disc archive path leaves its folder: x/../../evil.iso"},
        {"absolute", "a.tar", {morvek_test::file("/tmp/evil.iso", image)},
         "Disc archive path leaves its folder: /tmp/evil.iso"},
        {"absolute zip", "a.zip", {morvek_test::file("/tmp/evil.iso", image)},
         "Disc archive path leaves its folder: /tmp/evil.iso"},
        {"drive", "a.zip", {morvek_test::file("C:evil.iso", image)}, "Invalid disc archive path: C:evil.iso"},
        {"backslash", "a.zip", {morvek_test::file("..\\evil.iso", image)}, "Invalid disc archive path: ..\\evil.iso"},
        {"backslash tar", "a.tar", {morvek_test::file("a\\b.iso", image)}, "Invalid disc archive path: a\\b.iso"},
        {"symlink", "a.tar", {morvek_test::link("disc.iso", T::Symlink, "/etc/passwd")},
         "Disc archives cannot contain links or special files"},
        {"harmless symlink", "a.tar", {morvek_test::file("x.iso", image), morvek_test::link("disc.iso", T::Symlink, "x.iso")},
         "Disc archives cannot contain links or special files"},
        {"symlink zip", "a.zip", {morvek_test::link("disc.iso", T::Symlink, "/etc/passwd")},
         "Disc archives cannot contain links or special files"},
        {"hard link", "a.tar", {morvek_test::file("x.iso", image), morvek_test::link("disc.iso", T::Hardlink, "x.iso")},
         "Disc archives cannot contain links or special files"},
        {"fifo", "a.tar", {morvek_test::link("disc.iso", T::Fifo, "")}, "Disc archives cannot contain links or special files"},
        {"fifo zip", "a.zip", {morvek_test::link("disc.iso", T::Fifo, "")},
         "Disc archives cannot contain links or special files"},
        {"case twins", "a.zip", {morvek_test::file("Disc.bin", image), morvek_test::file("disc.BIN", image)},
         "Duplicate or excessive disc archive entries"},
        {"case twins tar", "a.tar", {morvek_test::file("Disc.bin", image), morvek_test::file("DISC.bin", image)},
         "Duplicate or excessive disc archive entries"},
        {"marker", "a.tar", {morvek_test::file("disc.iso", image), morvek_test::file(".morvek-disc-ready", "disc.iso")},
         "Reserved disc archive filename"},
        {"marker zip", "a.zip", {morvek_test::file("./.morvek-disc-ready", "x")}, "Reserved disc archive filename"},
        {"4097 entries tar", "a.tar", many, "Duplicate or excessive disc archive entries"},
        {"4097 entries zip", "a.zip", many, "Disc archive exceeds 4096 entries"},
        {"declared 2 GiB + 1 tar", "a.tar", {big}, "Disc archive exceeds 2 GiB or has invalid directory data"},
        {"declared 2 GiB + 1 zip", "a.zip", {big}, "Disc archive exceeds 2 GiB or has invalid directory data"},
        {"bad CRC", "a.zip", {bad_crc}, "disc.iso: invalid CRC-32 checksum"},
        {"bad CRC stored", "b.zip", {bad_crc}, "disc.iso: invalid CRC-32 checksum"},
        {"size too small", "a.zip", {short_size}, "Disc archive size mismatch: disc.iso"},
        {"size too large", "a.zip", {long_size}, "Disc archive size mismatch: disc.iso"},
        {"folder with data", "a.zip", {morvek_test::file("data/", "12345")},
         "Disc archive exceeds 2 GiB or has invalid directory data"},
        {"path not UTF-8", "a.tar", {not_utf8}, "Disc archive paths must be UTF-8"},
    };
    std::vector<morvek_test::ArchiveJob> jobs;
    for (size_t i = 0; i < cases.size(); ++i) {
        morvek_test::ArchiveJob job;
        // Many cases share the name a.tar or a.zip, so each gets a numbered folder. The file name
        // itself must stay as given because its suffix selects the reader.
        job.path = dir / std::to_string(i) / cases[i].file;
        job.entries = cases[i].entries;
        // Only b.zip is written uncompressed, so the checksum test runs once on inflated data and
        // once on data copied as it is.
        job.deflate = cases[i].file != "b.zip";
        fs::create_directories(job.path.parent_path());
        jobs.push_back(std::move(job));
    }
    morvek_test::write_archives(jobs);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        auto r = resolve_disc(jobs[i].path);
        ASSERT_FALSE(r.ok()) << *r;
        EXPECT_EQ(r.error(), c.message);
        // Checked after each case, so a leftover is blamed on the archive that made it. The
        // message after << is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(folder_names(root()).empty()) << folder_names(root()).front();
        // The two cases with an absolute path would write exactly this file if the path were used
        // as given.
        EXPECT_FALSE(fs::exists("/tmp/evil.iso"));
    }
}

// Made with the tools: trailing data, frames, truncation.
TEST_F(DiscCache, HostileStreams) {
    const std::string image = morvek_test::tiny_image(3000);
    morvek_test::write_tar(dir / "game.tar", {morvek_test::file("disc.iso", image)});
    const std::string tar = read_text(dir / "game.tar");
    // The tar is complete up to its end blocks, and four more bytes follow. The same bytes are
    // compressed below, where the gzip and xz streams are themselves well formed.
    write_text(dir / "junk.tar", tar + "junk");
    // Keeps the 512-byte tar header and the first 1000 of the image's 3000 bytes, so the header
    // promises more than the file can deliver.
    write_text(dir / "cut.tar", tar.substr(0, 512 + 1000));
    morvek_test::compress(dir / "game.tar", dir / "one.zst", {"zstd", "-q", "-c"});
    // Two valid frames back to back. Decoders commonly read such a file as one longer stream, so
    // the limit to a single frame has to be checked for on purpose.
    write_text(dir / "two.tar.zst", read_text(dir / "one.zst") + read_text(dir / "one.zst"));
    write_text(dir / "junk2.tar", tar);
    morvek_test::compress(dir / "junk.tar", dir / "junk.tar.gz", {"gzip", "-c"});
    morvek_test::compress(dir / "junk.tar", dir / "junk.tar.xz", {"xz", "-c"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"junk.tar", "Unexpected data after disc tar entries"},
        {"junk.tar.gz", "Unexpected data after disc tar entries"},
        {"junk.tar.xz", "Unexpected data after disc tar entries"},
        {"two.tar.zst", "Disc archive must contain one zstd frame"},
        {"cut.tar", "Disc archive size mismatch: disc.iso"},
    };
    for (const auto& [name, message] : cases) {
        auto r = resolve_disc(dir / name);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error(), message) << name;
        EXPECT_TRUE(folder_names(root()).empty()) << name;
    }
}

// A sparse file of 2 GiB + 1 bytes, archived by tar itself: refused at its
// header, before any of its data is written.
TEST_F(DiscCache, SparseFileOverTwoGiB) {
    fs::create_directories(dir / "sparse");
    fs::resize_file((write_text(dir / "sparse/disc.iso", ""), dir / "sparse/disc.iso"), 2147483649ull);
    morvek_test::RunOptions slow;
    // More than 2 GiB pass through tar and zstd, so this command gets a longer time limit.
    slow.timeout_seconds = 300;
    // The two paths after the script become $0 and $1 in the shell, so they need no escaping
    // inside it. The zeros compress to very little, which keeps the archive itself below the 2 GiB
    // limit and leaves only the entry's size to refuse.
    const morvek_test::RunResult made = morvek_test::run(
        {"sh", "-c", "tar -C \"$0\" -cf - disc.iso | zstd -q -c -1 > \"$1\"", (dir / "sparse").string(),
         (dir / "sparse.tar.zst").string()},
        slow);
    ASSERT_EQ(made.status, 0) << made.err;
    fs::remove_all(dir / "sparse");
    EXPECT_EQ(resolve_disc(dir / "sparse.tar.zst").error(), "Disc archive exceeds 2 GiB or has invalid directory data");
    EXPECT_TRUE(folder_names(root()).empty());
}

TEST_F(DiscCache, DiscInsideTheArchiveMustBeUnique) {
    morvek_test::write_zip(dir / "two.zip", {morvek_test::file("a.iso", "1"), morvek_test::file("b.iso", "2")});
    // Each image is fine by itself, so this shows up only when the unpacked content is searched.
    // The message is the one a plain folder gives, and the staging folder is removed again.
    EXPECT_EQ(resolve_disc(dir / "two.zip").error(),
              "More than one disc found. Choose its CUE explicitly, or use a folder/archive containing one disc");
    EXPECT_TRUE(folder_names(root()).empty());
}

TEST_F(DiscCache, CueTracksMustBeInTheArchive) {
    // Made with CRLF line ends, a REM line and file names containing spaces, and split into a data
    // track and an audio track in separate files.
    const std::string sheet =
        "REM made by hand\r\nFILE \"Track 01.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
        "FILE \"Track 02.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n";
    const std::string image = morvek_test::tiny_image(2352 * 4);
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        std::string expected;  // the disc inside the unpack folder, or "!" + message
    };
    // 1048577 bytes is 1 MiB plus one, the smallest sheet that must be refused.
    ArchiveEntry huge = morvek_test::file("disc.cue", std::string(1048577, ' '));
    // Every file a sheet names must be a regular file inside the archive, the audio track
    // included; a folder of that name will not do. The lower-case "file" line is accepted as a
    // keyword, so that case fails only for lack of a track. In the last case the bad byte sits at
    // index 6, right after the six bytes of FILE, a space and the quote.
    const std::vector<Case> cases = {
        {"complete", {morvek_test::file("Game/disc.cue", sheet), morvek_test::file("Game/Track 01.bin", image),
                      morvek_test::file("Game/Track 02.bin", image)},
         "Game/disc.cue"},
        {"second track missing", {morvek_test::file("disc.cue", sheet), morvek_test::file("Track 01.bin", image)},
         "!Missing CUE track Track 02.bin: No such file or directory"},
        {"track is a folder", {morvek_test::file("disc.cue", sheet), morvek_test::file("Track 01.bin", image),
                               morvek_test::folder("Track 02.bin/")},
         "!CUE track outside disc archive: Track 02.bin"},
        {"track outside", {morvek_test::file("disc.cue", "FILE \"../x.bin\" BINARY\nTRACK 1 MODE1/2048\nINDEX 01 00:00:00\n")},
         "!Disc archive path leaves its folder: ../x.bin"},
        {"no data track", {morvek_test::file("disc.cue", "file \"a.bin\" binary\n"), morvek_test::file("a.bin", image)},
         "!CUE has no supported data track with INDEX 01"},
        {"wave file", {morvek_test::file("disc.cue", "FILE \"a.bin\" BINARY\nTRACK 1 MODE1/2048\nINDEX 01 00:00:00\n"
                                                     "FILE \"b.wav\" WAVE\n"),
                       morvek_test::file("a.bin", image)},
         "!Unsupported CUE file type WAVE"},
        {"sheet too large", {huge}, "!CUE exceeds 1 MiB"},
        {"sheet not UTF-8", {morvek_test::file("disc.cue", "FILE \"\xff.bin\" BINARY\n")},
         "!invalid utf-8 sequence of 1 bytes from index 6"},
    };
    std::vector<morvek_test::ArchiveJob> jobs;
    for (size_t i = 0; i < cases.size(); ++i) {
        fs::create_directories(dir / std::to_string(i));
        jobs.push_back({dir / std::to_string(i) / "game.zip", cases[i].entries});
    }
    morvek_test::write_archives(jobs);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path work = jobs[i].path.parent_path();
        auto r = resolve_disc(work / "game.zip");
        if (c.expected.starts_with("!")) {
            ASSERT_FALSE(r.ok()) << *r;
            EXPECT_EQ(r.error(), c.expected.substr(1));
            // Nothing of this archive stays: no staging folder, no unpack folder.
            for (const std::string& name : folder_names(root())) EXPECT_FALSE(name.starts_with(sha(work / "game.zip")));
        } else {
            ASSERT_TRUE(r.ok()) << r.error();
            const fs::path folder = fs::canonical(root()) / sha(work / "game.zip");
            EXPECT_EQ(*r, folder / c.expected);
            EXPECT_EQ(read_text(folder / ".morvek-disc-ready"), c.expected);
            // A later run honours the marker without extracting.
            counted.new_run();
            // Drops the counts of the first resolve, so that the extraction count two lines on
            // belongs to the second one alone.
            counted.take();
            ASSERT_EQ(resolve_disc(work / "game.zip").value(), *r);
            EXPECT_EQ(counted.take().extractions, 0);
        }
    }
}

// Two unpacks of one archive at once in one process: the second waits for
// the first and finds its folder complete, and neither removes the other's
// staging folder.
TEST_F(DiscCache, TwoUnpacksOfOneArchiveInOneProcess) {
    const fs::path archive = dir / "game.zip";
    const std::string image = morvek_test::tiny_image(200000);
    morvek_test::write_zip(archive, {morvek_test::file("Game/disc.iso", image)});
    const std::string key = sha(archive);
    // Atomic because both threads run the callback below.
    std::atomic<int> extractions{0};
    std::promise<void> first_extracted;
    // The first unpack lingers between extracting and installing, the moment
    // a second one could sweep its staging folder away.
    const ExtractArchive lingering = [&](ArchiveInput& file, Kind kind, const fs::path& staging) {
        // The real extraction runs first. The pause that follows therefore falls when the staging
        // folder is full but not yet in its final place.
        const Status extracted = extract(file, kind, staging);
        // True only for the first caller. A second set_value on the same promise would throw, and
        // the second unpack has no need to linger.
        if (extractions.fetch_add(1) == 0) {
            first_extracted.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return extracted;
    };
    const auto unpack_once = [&] {
        // Each thread opens the archive for itself, so the two share no read position. Calling
        // unpack directly also goes around the memory of resolved archives, which could otherwise
        // answer the second call.
        ArchiveFile file = ArchiveFile::open(archive).value();
        return unpack(file, Kind::Zip, root(), key, lingering);
    };
    auto first = std::async(std::launch::async, unpack_once);
    // Starts the second unpack only after the first has extracted, which makes the overlap certain
    // instead of a matter of timing.
    first_extracted.get_future().wait();
    auto second = std::async(std::launch::async, unpack_once);
    const Result<fs::path> a = first.get();
    const Result<fs::path> b = second.get();
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    const fs::path folder = fs::canonical(root()) / key;
    EXPECT_EQ(*a, folder / "Game/disc.iso");
    EXPECT_EQ(*b, *a);
    // The second caller found the finished folder and did not extract. Had the two not waited for
    // each other, this would be 2.
    EXPECT_EQ(extractions.load(), 1);
    EXPECT_EQ(folder_names(root()), std::vector<std::string>{key});
    EXPECT_EQ(read_text(folder / ".morvek-disc-ready"), "Game/disc.iso");
    EXPECT_EQ(read_text(*a), image);
}

// Two processes resolving one archive at the same moment end with one folder.
TEST_F(DiscCache, TwoProcessesAtOnce) {
    const fs::path archive = dir / "game.tar.gz";
    morvek_test::write_tar(dir / "game.tar", {morvek_test::file("Game/disc.iso", morvek_test::tiny_image(200000))});
    morvek_test::compress(dir / "game.tar", archive, {"gzip", "-c"});
    // Three pipes: each child reports on ready once it has extracted, waits on go until the parent
    // releases it, and sends its result back on answer.
    int ready[2], go[2], answer[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(answer), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CacheParts parts = system_parts();
            // Both have extracted the whole archive before either installs it.
            parts.extract = [&](ArchiveInput& file, Kind kind, const fs::path& staging) {
                const Status extracted = extract(file, kind, staging);
                (void)!::write(ready[1], "r", 1);
                // Blocks until the parent writes to go, which holds this child between extracting
                // and installing.
                char c;
                (void)!::read(go[0], &c, 1);
                return extracted;
            };
            // The namespace is spelled out because inside this test the plain name DiscCache means
            // the fixture class.
            archive::DiscCache cache(parts);
            auto r = cache.resolve(archive);
            std::string line = r.ok() ? r->string() : "!" + r.error();
            // One line per child, sent in a single write. A pipe keeps writes of up to PIPE_BUF
            // bytes whole, so the two answers cannot mix.
            line += "\n";
            (void)!::write(answer[1], line.data(), line.size());
            // Ends the child without going back into the test, whose clean-up belongs to the
            // parent alone.
            _exit(r.ok() ? 0 : 1);
        }
        children.push_back(child);
    }
    char c;
    // Both children must get through extraction for this loop to end. If one process held the
    // other off while extracting, the parent would wait here for good.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // One byte for each child, since each reads exactly one. With both released together, they
    // race to install the same folder.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The read loop below ends only when no write end of the pipe is open. The children's copies
    // went with them, so the parent's own is the last.
    close(answer[1]);
    std::string answers;
    char buffer[4096];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) answers.append(buffer, size_t(n));
    const fs::path folder = fs::canonical(root()) / sha(archive);
    const std::string expected = (folder / "Game/disc.iso").string() + "\n";
    // Both lines must be the same, so it does not matter which child answered first. The child
    // that lost the race returns the winner's folder and no error.
    EXPECT_EQ(answers, expected + expected);
    EXPECT_EQ(folder_names(root()), std::vector<std::string>{folder.filename().string()});
    EXPECT_EQ(read_text(folder / ".morvek-disc-ready"), "Game/disc.iso");
    EXPECT_EQ(read_text(folder / "Game/disc.iso"), morvek_test::tiny_image(200000));
    for (int fd : {ready[0], ready[1], go[0], go[1], answer[0]}) close(fd);
}

// The disc cache seen from the command line: verify given a .tar.zst.
struct Seen {
    int64_t root_changed = 0;  // the cache root's modification time, ns
    // Inode number of the marker file. It stays the same while the folder is reused, and a marker
    // written anew as another file would normally show a different one.
    ino_t marker = 0;
    size_t identities = 0;  // archive identity files in the root
};

Seen look(const fs::path& root, const fs::path& marker) {
    struct stat a {}, b {};
    // A failed stat is reported as a test failure but does not stop the function. The struct
    // starts out zeroed, so the returned values are still defined.
    EXPECT_EQ(stat(root.c_str(), &a), 0);
    EXPECT_EQ(stat(marker.c_str(), &b), 0);
    size_t identities = 0;
    for (const auto& entry : fs::directory_iterator(root)) identities += entry.path().extension() == ".source";
    // Joins seconds and nanoseconds into one number, so 2 s and 5 ns become 2000000005 and two
    // times compare with a plain ==.
    return {int64_t(a.st_mtim.tv_sec) * 1000000000 + a.st_mtim.tv_nsec, b.st_ino, identities};
}

// Runs the program with its home, settings, data and cache all inside the test's folder, so
// nothing of the user's is read or changed. SDL's dummy video driver lets it run without a
// display.
RunResult verify(const fs::path& program, const TempDir& home, const fs::path& archive) {
    morvek_test::RunOptions o;
    o.env = {{"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"MORVEK_DISC_CACHE", (home / "cache").string()},
             {"SDL_VIDEODRIVER", "dummy"}};
    return morvek_test::run({program.string(), "verify", archive.string()}, o);
}

TEST(VerifyArchive, UnpacksOnceThenReusesTheFolder) {
    if (!morvek_test::have_tool("tar") || !morvek_test::have_tool("zstd")) GTEST_SKIP() << "tar and zstd are needed";
    DravelDisc game;
    const DravelDisc::Files files = game.files();
    TempDir work;
    fs::create_directories(work / "src/Game");
    game.write(work / "src/Game", files, morvek_test::SectorFormat::Mode2, "dravel");
    const fs::path archive = work / "game.tar.zst";
    // With -C the entry names begin at Game/ and not at the temporary path, which is why the
    // marker reads Game/dravel.cue further down.
    ASSERT_EQ(morvek_test::run({"tar", "-C", (work / "src").string(), "--zstd", "-cf", archive.string(), "Game"}).status,
              0);
    const std::string key = morvek_assets::sha256::hex_digest(read_text(archive));

    // The program gets a profile made from this very disc, so its game check can pass on synthetic
    // data.
    ProfiledProgram program(DravelDisc::profile_json(files));
    TempDir home;
    const fs::path root = home / "cache";
    const fs::path marker = fs::path(root) / key / ".morvek-disc-ready";
    RunResult r = verify(program.path(), home, archive);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(startup::kVerifiedLine) + "\n");
    EXPECT_EQ(read_text(marker), "Game/dravel.cue");
    const Seen first = look(root, marker);

    // A second run hashes the archive and finds the folder: no staging
    // folder is made (the root would change), the marker stays the same file.
    // On a slow run the archive is a second old by now and its identity is
    // recorded, which is the one change the root may see.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    r = verify(program.path(), home, archive);
    EXPECT_EQ(r.status, 0) << r.err;
    const Seen second = look(root, marker);
    // Adding or removing an entry changes the root's modification time. The times are therefore
    // compared only if no identity file was added between the two looks.
    if (second.identities == first.identities) {
        EXPECT_EQ(second.root_changed, first.root_changed);
    }
    EXPECT_LE(second.identities, first.identities + 1);
    EXPECT_EQ(second.marker, first.marker);

    // The same disc against a build it is not: unpacked fine, refused at the
    // game check.
    DravelDisc other_game;
    auto other = other_game.files();
    // Flips the top bit of one byte of the main program before the profile is made. The profile
    // then describes a build that the archived disc does not match.
    other.main.at(2100) ^= 0x80;
    ProfiledProgram strict(DravelDisc::profile_json(other));
    // Uses the same home and cache as before, so the archive is already unpacked and only the game
    // check differs.
    r = verify(strict.path(), home, archive);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unsupported MAIN.EXE "), std::string::npos) << r.err;
    // By now the archive may have settled and its identity been recorded in
    // the root; the unpacked folder is still the first one.
    EXPECT_EQ(look(root, marker).marker, first.marker);
}

// The same in one process, counted through the archive reads: the second
// run hashes the archive and extracts nothing, and both stop at the game
// check (what verify runs) of this build's own profile, which knows no
// synthetic disc.
TEST(VerifyArchive, SecondRunOnlyHashes) {
    if (!morvek_test::have_tool("tar") || !morvek_test::have_tool("zstd")) GTEST_SKIP() << "tar and zstd are needed";
    DravelDisc game;
    TempDir work;
    fs::create_directories(work / "src/Game");
    game.write(work / "src/Game", game.files(), morvek_test::SectorFormat::Mode2, "dravel");
    const fs::path archive = work / "game.tar.zst";
    ASSERT_EQ(morvek_test::run({"tar", "-C", (work / "src").string(), "--zstd", "-cf", archive.string(), "Game"}).status,
              0);
    const uint64_t size = fs::file_size(archive);
    morvek_test::ScopedEnv env({{"MORVEK_DISC_CACHE", (work / "cache").string()}});

    morvek_test::CountedCache counted;
    const auto game_check = [&](const Result<morvek_assets::game::GameAssets>& s) {
        // A failed ASSERT inside a lambda returns from the lambda only. The test goes on to the
        // counts after it.
        ASSERT_FALSE(s.ok());
        // Without digests the message is the program's own, not the disc's.
        const bool at_game_check = s.error().starts_with("Supported-build digests are not configured") ||
                                   s.error().starts_with(archive.string() + ": Unsupported MAIN.EXE");
        EXPECT_TRUE(at_game_check) << s.error();
    };

    game_check(startup::open(archive, counted.cache()));
    morvek_test::ArchiveCounts seen = counted.take();
    EXPECT_EQ(seen.extractions, 1);
    // The whole file is read twice: once to hash it and once to unpack it. The game check works on
    // the unpacked copy and adds nothing to the count.
    EXPECT_EQ(seen.read, 2 * size);
    const fs::path folder = fs::canonical(work / "cache") / morvek_assets::sha256::hex_digest(read_text(archive));
    EXPECT_EQ(read_text(folder / ".morvek-disc-ready"), "Game/dravel.cue");

    // A new run: the memo is gone, the unpack folder is not.
    counted.new_run();
    game_check(startup::open(archive, counted.cache()));
    seen = counted.take();
    EXPECT_EQ(seen.extractions, 0);
    EXPECT_EQ(seen.read, size);
}

// An archive settled on disc is found by its identity on the next run, with
// no byte read; rewritten in place with the same size, it is hashed and
// unpacked again.
TEST(VerifyArchive, ASettledArchiveIsFoundByIdentityUntilRewritten) {
    if (!morvek_test::have_tool("tar")) GTEST_SKIP() << "tar is needed";
    DravelDisc game;
    TempDir work;
    fs::create_directories(work / "src/Game");
    game.write(work / "src/Game", game.files(), morvek_test::SectorFormat::Mode2, "dravel");
    // A run of 64 equal letters is easy to find again in the archive's bytes. The tar is left
    // uncompressed so that this text appears in it unchanged.
    const std::string note(64, 'a');
    write_text(work / "src/Game/notes.txt", note);
    const fs::path archive = work / "game.tar";
    ASSERT_EQ(morvek_test::run({"tar", "-C", (work / "src").string(), "-cf", archive.string(), "Game"}).status, 0);
    const uint64_t size = fs::file_size(archive);
    morvek_test::ScopedEnv env({{"MORVEK_DISC_CACHE", (work / "cache").string()}});
    // Times less than a second old are not trusted to change with the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    morvek_test::CountedCache counted;
    const auto resolved = [&] {
        auto disc = counted.cache().resolve(archive);
        EXPECT_TRUE(disc.ok()) << disc.error();
        // A failed resolve gives an empty path, so the test records the failure and carries on
        // without reading a value that is not there.
        return disc.ok() ? *disc : fs::path();
    };
    const fs::path first = resolved();
    morvek_test::ArchiveCounts seen = counted.take();
    EXPECT_EQ(seen.extractions, 1);
    EXPECT_EQ(seen.read, 2 * size);

    counted.new_run();
    EXPECT_EQ(resolved(), first);
    seen = counted.take();
    EXPECT_EQ(seen.extractions, 0);
    // Zero, not one pass as in a run that has to hash: the recorded identity alone leads to the
    // folder.
    EXPECT_EQ(seen.read, 0u);

    // The same inode and size, other bytes.
    std::string bytes = read_text(archive);
    const size_t at = bytes.find(note);
    ASSERT_NE(at, std::string::npos);
    {
        // Opening for both reading and writing does not truncate, so the file keeps its inode and
        // length. The inner block closes it, and so flushes the new bytes, before the size is
        // checked.
        std::fstream out(archive, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(std::streamoff(at));
        // The replacement is exactly as long as the note. A tar header's checksum covers only the
        // header, so the archive is still valid after its file data changes.
        out.write(std::string(64, 'b').data(), 64);
    }
    ASSERT_EQ(fs::file_size(archive), size);
    // Clears the memory of the earlier resolve, so that only the identity recorded on disc could
    // still point to the old folder.
    counted.new_run();
    const fs::path second = resolved();
    seen = counted.take();
    EXPECT_EQ(seen.extractions, 1);
    EXPECT_EQ(seen.read, 2 * size);
    EXPECT_NE(second, first);
    // The new text proves that this folder came from the rewritten archive and not from the
    // earlier unpack.
    EXPECT_EQ(read_text(second.parent_path() / "notes.txt"), std::string(64, 'b'));
    const std::string key = morvek_assets::sha256::hex_digest(read_text(archive));
    // The disc is at key/Game/dravel.cue, so two steps up lead to the folder named after the new
    // digest.
    EXPECT_EQ(second.parent_path().parent_path().filename(), key);
}

}  // namespace
}  // namespace morvek_pc::source::platform::archive
