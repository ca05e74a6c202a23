/*
 * Checks how an artwork pack path becomes a folder: a directory is taken as it is, while a
 * .tar.zst archive is hashed and unpacked into the cache root under the SHA-256 of its compressed
 * bytes. The fixture builds real archives and points the cache variable at a temporary folder, and
 * the tests then call directory(), or unpack_cached() where they need to step in between unpacking
 * and renaming. A folder counts as finished when it holds .morvek-pack-ready with its own key.
 * Failed unpacks must leave no new folder behind, so the tests list the cache root after each
 * outcome.
 */
#include "pc/visuals/pack/archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "assets/sha256.h"
#include "tests/support/archive_builder.h"
#include "tests/support/counted_cache.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/pattern.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::visuals::pack::archive {
namespace {

namespace fs = std::filesystem;
using morvek_test::ArchiveEntry;
using morvek_test::ArchiveJob;
using morvek_test::TempDir;
using morvek_test::folder_names;
using morvek_test::read_text;
using morvek_test::write_text;

// The version is the one field a manifest must have, so this is enough for a pack that unpacks.
constexpr const char* kManifest = R"({"version": 1})";
// --check ends the frame with a checksum of the content, which the bad_check case needs in order
// to damage it.
const std::vector<std::string> kZstd = {"zstd", "-q", "-c", "--check"};

// Hashes the compressed file as it lies on disk, not the TAR inside, so changing any byte of the
// frame changes the folder name.
std::string key_of(const fs::path& file) { return morvek_assets::sha256::hex_digest(read_text(file)); }

void append(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// Spaces after the closing brace are still valid JSON, so the size is the one thing that varies.
// The size must be at least the 14 bytes of kManifest, or the resize would cut the text.
std::string padded_manifest(size_t size) {
    std::string text = kManifest;
    text.resize(size, ' ');
    return text;
}

// Archives written by python3's tarfile and the real zstd, unpacked under a
// cache root of their own.
class PackArchive : public testing::Test {
protected:
    // Must stay the same path as the one given to MORVEK_ASSET_CACHE below, since directory()
    // finds the root through that variable.
    fs::path root() const { return dir.path() / "cache"; }
    // Each archive's TAR, compressed with `zstd` after `before` (on the TAR)
    // and changed by `after` (on the frame).
    struct Spec {
        // Becomes the file name of both the .tar and the .tar.zst, so it must be unique within one
        // write() call.
        std::string name;
        std::vector<ArchiveEntry> entries;
        std::vector<std::string> zstd = kZstd;
        std::function<void(const fs::path&)> before = {};
        std::function<void(const fs::path&)> after = {};
    };
    // The returned paths are in the order of the specs, and callers match them by index.
    std::vector<fs::path> write(const std::vector<Spec>& specs) {
        std::vector<ArchiveJob> jobs;
        for (const Spec& s : specs) jobs.push_back({dir.path() / (s.name + ".tar"), s.entries});
        // All the TARs are written in one call before the first is compressed, so a large table of
        // cases needs a single batch.
        morvek_test::write_archives(jobs);
        std::vector<fs::path> archives;
        for (const Spec& s : specs) {
            const fs::path tar = dir.path() / (s.name + ".tar");
            const fs::path zst = dir.path() / (s.name + ".tar.zst");
            // Has to come before compressing, so that the change ends up inside a valid frame with
            // a matching checksum. What `after` does is seen by the decoder as damage or extra
            // data.
            if (s.before) s.before(tar);
            morvek_test::compress(tar, zst, s.zstd);
            if (s.after) s.after(zst);
            archives.push_back(zst);
        }
        return archives;
    }
    fs::path write_one(Spec spec) { return write({std::move(spec)}).front(); }
    fs::path good_archive(const std::string& name = "good") {
        return write_one({name, {morvek_test::file("pack.json", kManifest), morvek_test::file("t/a.png", "png")}});
    }

    // Must be declared before env, whose initializer uses its path. Members are built in this
    // order and destroyed in reverse, so the variable's scope ends before the folder's.
    TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_ASSET_CACHE", (dir.path() / "cache").string()}}};
};

// All the archives are built first, then unpacked one by one into the same cache root. Each case
// therefore has to leave that root empty for the next one.
TEST_F(PackArchive, UnpacksOnlyWhatThePartAllowsAndLeavesNothingOnFailure) {
    using morvek_test::file;
    using morvek_test::folder;
    using morvek_test::link;
    using Type = ArchiveEntry::Type;
    const ArchiveEntry manifest = file("pack.json", kManifest);
    // The count includes the manifest: many(8192) is pack.json plus f/1 to f/8191, which is why
    // the good case looks for f/8191.
    auto many = [&](size_t count) {
        std::vector<ArchiveEntry> entries = {manifest};
        for (size_t i = 1; i < count; ++i) entries.push_back(file("f/" + std::to_string(i), ""));
        return entries;
    };
    auto folder_with_data = folder("data");
    // A directory entry has no content, so a header that claims 10 bytes for one is refused.
    folder_with_data.declared_size = 10;
    auto cut_short = file("cut.png", "");
    // The header promises 100 bytes and none follow. The entry is the last in its archive, so
    // reading it runs into the end of the TAR.
    cut_short.declared_size = 100;
    // Makes the archive large enough that cutting the frame in half ends it inside noise.bin,
    // after the small pack.json has been read. The expected message depends on that.
    const std::string noise = [] {
        const auto bytes = morvek_test::pattern_bytes(300000, 7);
        return std::string(bytes.begin(), bytes.end());
    }();

    struct Case {
        // Also supplies the trace name, so a failing row can be found by its archive.
        Spec spec;
        std::string message;                // empty: unpacked
        std::vector<std::string> present{};  // files of a good unpack
    };
    // The limits are tested on both sides: a pack.json of 4194304 bytes (4 MiB) unpacks and one
    // byte more fails, and so do 8192 and 8193 entries. The 5 MiB sub/pack.json shows that the
    // manifest limit is for the root file alone. Zeros after the TAR's end are padding and pass,
    // while a single "x" does not. In bad_json, column 22 is the closing quote of "extra".
    const std::vector<Case> cases = {
        {{"good", {manifest, file("t/a.png", "png")}}, "", {"pack.json", "t/a.png"}},
        {{"dots",
          {folder("./"), folder("///"), folder("./a/"), file("./pack.json", kManifest), file("./a/b.png", "b")}},
         "",
         {"pack.json", "a/b.png"}},
        {{"symlink", {manifest, link("l", Type::Symlink, "pack.json")}},
         "Artwork archives allow only regular files and directories; links are not supported"},
        {{"hardlink", {manifest, link("h", Type::Hardlink, "pack.json")}},
         "Artwork archives allow only regular files and directories; links are not supported"},
        {{"fifo", {manifest, link("p", Type::Fifo, "")}},
         "Artwork archives allow only regular files and directories; links are not supported"},
        {{"latin1", {manifest, file("caf\xe9.png", "x")}}, "Artwork archive paths must be UTF-8"},
        {{"parent", {manifest, file("../x", "x")}}, "Asset path must stay inside the pack: ../x"},
        {{"inner_parent", {manifest, file("a/../b", "x")}}, "Asset path must stay inside the pack: a/../b"},
        {{"absolute", {manifest, file("/etc/x", "x")}}, "Asset path must stay inside the pack: /etc/x"},
        {{"twice", {manifest, file("a.png", "1"), file("a.png", "2")}}, "a.png: File exists"},
        {{"folder_data", {manifest, folder_with_data}}, "Artwork directory contains file data"},
        {{"manifest_4m", {file("pack.json", padded_manifest(4194304))}}, "", {"pack.json"}},
        {{"manifest_4m1", {file("pack.json", padded_manifest(4194305))}},
         "Artwork archive size limit exceeded at pack.json"},
        {{"sub_manifest_5m", {manifest, file("sub/pack.json", std::string(5 << 20, 'x'))}},
         "",
         {"pack.json", "sub/pack.json"}},
        {{"entries_8192", many(8192)}, "", {"pack.json", "f/8191"}},
        {{"entries_8193", many(8193)}, "Artwork archive exceeds 8192 entries"},
        {{"no_manifest", {file("a.png", "x")}}, "Artwork archive must contain pack.json at its root"},
        {{"manifest_folder", {folder("pack.json")}}, "Artwork archive must contain pack.json at its root"},
        {{"version_2", {file("pack.json", R"({"version": 2})")}}, "Unsupported artwork pack version"},
        {{"bad_json", {file("pack.json", R"({"version": 1, "extra": 2})")}},
         "Invalid pack.json: unknown field `extra`, expected one of `version`, `textures`, `recipes`, `surfaces`, "
         "`water`, `vegetation`, `motion`, `models`, `model_patches`, `materials`, `lights`, `player_models` at "
         "line 1 column 22"},
        {{"no_version", {file("pack.json", "{}")}}, "Invalid pack.json: missing field `version` at line 1 column 2"},
        {{"zero_tail", {manifest}, kZstd, [](const fs::path& tar) { append(tar, std::string(10000, '\0')); }},
         "",
         {"pack.json"}},
        {{"data_tail", {manifest}, kZstd, [](const fs::path& tar) { append(tar, "x"); }},
         "Unexpected data after artwork tar entries"},
        {{"no_check", {manifest}, {"zstd", "-q", "-c", "--no-check"}}, "", {"pack.json"}},
        {{"bad_check",
          {manifest},
          kZstd,
          {},
          [](const fs::path& zst) {
              std::string bytes = read_text(zst);
              // Flipping one bit keeps the frame's length and its compressed data, so nothing but
              // the checksum comparison can fail.
              bytes.back() = char(bytes.back() ^ 1);  // the frame ends with its checksum
              write_text(zst, bytes);
          }},
         "Artwork archive zstd checksum mismatch"},
        {{"second_frame", {manifest}, kZstd, {}, [](const fs::path& zst) { append(zst, read_text(zst)); }},
         "Artwork archive must contain a single zstd frame"},
        {{"byte_after", {manifest}, kZstd, {}, [](const fs::path& zst) { append(zst, "\x01"); }},
         "Artwork archive must contain a single zstd frame"},
        {{"not_zstd", {manifest}, kZstd, {}, [](const fs::path& zst) { write_text(zst, "plain text, not a frame"); }},
         "Invalid zstd artwork archive: Unknown frame descriptor"},
        {{"tar_cut_short", {manifest, cut_short}}, "cut.png: archive ends inside the entry"},
        {{"frame_cut_short",
          {manifest, file("noise.bin", noise)},
          kZstd,
          {},
          [](const fs::path& zst) { fs::resize_file(zst, fs::file_size(zst) / 2); }},
         "noise.bin: unexpected end of zstd data"},
    };
    std::vector<Spec> specs;
    for (const Case& c : cases) specs.push_back(c.spec);
    const std::vector<fs::path> archives = write(specs);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.spec.name);
        auto r = directory(archives[i]);
        if (c.message.empty()) {
            ASSERT_TRUE(r.ok()) << r.error();
            const std::string key = key_of(archives[i]);
            // The result is under the canonical root, which can differ from root() when the
            // temporary folder is reached through a link.
            EXPECT_EQ(*r, fs::canonical(root()) / key);
            EXPECT_EQ(read_text(*r / ".morvek-pack-ready"), key);
            for (const std::string& name : c.present) EXPECT_TRUE(fs::is_regular_file(*r / name)) << name;
            // The key folder must be alone: a temporary folder that was left behind would show up
            // here.
            EXPECT_EQ(folder_names(root()), std::vector<std::string>{key});
            // Without this the next case would find a second folder in the root, and its listing
            // check would fail.
            fs::remove_all(*r);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), c.message);
            // Some cases fail at a late entry or at the checksum, after files have been written,
            // so this shows that the partial folder is removed too.
            EXPECT_TRUE(folder_names(root()).empty());
        }
    }
}

TEST_F(PackArchive, AWindowAbove64MiBIsRefusedAtTheHeader) {
    const fs::path tar = dir.path() / "wide.tar";
    // resize_file needs a file that exists, so an empty one is made first and then grown with
    // zeros.
    ASSERT_TRUE(write_text(tar, ""));
    fs::resize_file(tar, 70 << 20);
    const fs::path zst = dir.path() / "wide.tar.zst";
    // --long=27 asks for a window of 2^27 bytes, 128 MiB. The input of 70 MiB is itself above 64
    // MiB, so fitting the window to the input cannot bring it under the limit.
    morvek_test::compress(tar, zst, {"zstd", "-q", "-c", "--long=27", "--no-content-size"});
    auto r = directory(zst);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Invalid zstd artwork archive: Frame requires too much memory for decoding");
    EXPECT_TRUE(folder_names(root()).empty());
}

TEST_F(PackArchive, TheDecompressedStreamIsCappedAt512MiB) {
    const fs::path zst = write_one({"zeros",
                                    {morvek_test::file("pack.json", kManifest)},
                                    kZstd,
                                    [](const fs::path& tar) {
                                        // Zeros after the end of a TAR are allowed, as zero_tail
                                        // shows, so the cap is the one rule this breaks. 513 MiB
                                        // of them compress to very little, which keeps the archive
                                        // itself far below its own size limit.
                                        fs::resize_file(tar, fs::file_size(tar) + (513 << 20));
                                    }});
    auto r = directory(zst);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Artwork archive exceeds 512 MiB decompressed");
    EXPECT_TRUE(folder_names(root()).empty());
}

TEST_F(PackArchive, TheArchiveSizeLimitIsCheckedBeforeAnyRead) {
    auto counts = std::make_shared<morvek_test::ArchiveCounts>();
    Parts parts = system_parts();
    // The capture copies the system's open before the assignment replaces it. Calling parts.open
    // inside the lambda would instead reach the replacement.
    parts.open = [counts, open = parts.open](const fs::path& path) -> Result<std::unique_ptr<ArchiveInput>> {
        return morvek_test::counting_input(MORVEK_TRY(open(path)), counts);
    };
    const fs::path exact = dir.path() / "exact.tar.zst";
    const fs::path over = dir.path() / "over.tar.zst";
    ASSERT_TRUE(write_text(exact, ""));
    ASSERT_TRUE(write_text(over, ""));
    // Growing the files avoids writing 512 MiB of real data, and the zeros are no zstd frame,
    // which the second call relies on.
    fs::resize_file(exact, kMaxArchiveSize);
    fs::resize_file(over, kMaxArchiveSize + 1);

    EXPECT_EQ(directory(over, parts).error(), "Artwork archive exceeds 512 MiB");
    // The size alone must decide: an archive that is too large costs no hashing.
    EXPECT_EQ(counts->read, 0u);
    // Accepted, hashed whole, then refused by the decoder: zeros are no frame.
    EXPECT_EQ(directory(exact, parts).error(), "Invalid zstd artwork archive: Unknown frame descriptor");
    // Hashing reads the whole file, and the decoder then reads again from its start, so the count
    // may be higher than the size.
    EXPECT_GE(counts->read, kMaxArchiveSize);
    EXPECT_TRUE(folder_names(root()).empty());
}

// Each step changes one thing and tells the outcomes apart by two counters: bytes read show
// hashing, and calls of before_rename show unpacking.
TEST_F(PackArchive, TheMemoSkipsHashingUntilTheStampOrTheFolderChanges) {
    auto counts = std::make_shared<morvek_test::ArchiveCounts>();
    int unpacks = 0;
    Parts parts = system_parts();
    parts.open = [counts, open = parts.open](const fs::path& path) -> Result<std::unique_ptr<ArchiveInput>> {
        return morvek_test::counting_input(MORVEK_TRY(open(path)), counts);
    };
    // Runs once for each unpack, just before the temporary folder gets its final name, so a folder
    // found in the cache does not count.
    parts.before_rename = [&](const fs::path&) { ++unpacks; };
    const fs::path archive = good_archive();
    const std::string original = read_text(archive);
    const uint64_t size = original.size();

    auto first = directory(archive, parts);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(unpacks, 1);
    EXPECT_GE(counts->read, 2 * size);  // hashed, then decompressed

    // Other bytes, same size and time: the memo answers without reading.
    const auto time = fs::last_write_time(archive);
    std::string changed = original;
    // The XOR changes a byte in the middle and keeps the size, so the file's hash no longer fits
    // the folder.
    changed[changed.size() / 2] ^= 0x55;
    write_text(archive, changed);
    // Must follow the write, which sets a new time of its own.
    fs::last_write_time(archive, time);
    // Cleared so that the next checks count just their own reads.
    counts->read = 0;
    EXPECT_EQ(directory(archive, parts).value(), *first);
    EXPECT_EQ(counts->read, 0u);

    // A new time: hashed again, and the finished folder found for its key.
    write_text(archive, original);
    fs::last_write_time(archive, time + std::chrono::seconds(5));
    EXPECT_EQ(directory(archive, parts).value(), *first);
    // Exactly one pass over the file: it is hashed, but with the folder already complete nothing
    // is decompressed.
    EXPECT_EQ(counts->read, size);
    EXPECT_EQ(unpacks, 1);

    // The same bytes at another path share the folder.
    const fs::path copy = dir.path() / "copy.TAR.ZST";
    fs::copy_file(archive, copy);
    EXPECT_EQ(directory(copy, parts).value(), *first);
    EXPECT_EQ(unpacks, 1);

    // The memo is trusted only with a complete folder.
    fs::remove_all(*first);
    EXPECT_EQ(directory(copy, parts).value(), *first);
    EXPECT_EQ(unpacks, 2);
    EXPECT_TRUE(complete(*first));
}

TEST_F(PackArchive, FoldersAndNamesAreTakenByTheirForm) {
    // A folder, through a link and a dot, comes back canonical, pack.json or not.
    fs::create_directories(dir.path() / "plain/empty");
    fs::create_directory_symlink(dir.path() / "plain", dir.path() / "linked");
    EXPECT_EQ(directory(dir.path() / "linked/./empty").value(), fs::canonical(dir.path() / "plain/empty"));

    // The files exist, so it is the name that is refused: the full ending .tar.zst is needed, with
    // both dots. Letter case does not matter, as Pack.Tar.ZST shows below.
    for (const char* name : {"x.tar", "x.zst", "x.tar.gz", "x.tarzst"}) {
        ASSERT_TRUE(write_text(dir.path() / name, "data"));
        EXPECT_EQ(directory(dir.path() / name).error(), "An artwork pack must be a directory or a .tar.zst archive")
            << name;
    }
    const fs::path missing = dir.path() / "missing.tar.zst";
    // A missing file with the right ending gets the system's error with its path, not the message
    // about the form.
    EXPECT_EQ(directory(missing).error(), missing.string() + ": No such file or directory");

    const fs::path archive = good_archive();
    const fs::path upper = dir.path() / "Pack.Tar.ZST";
    fs::rename(archive, upper);
    auto r = directory(upper);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(fs::is_regular_file(*r / "t/a.png"));
}

TEST_F(PackArchive, AnIncompleteKeyFolderIsNeverReplaced) {
    const fs::path archive = good_archive();
    const std::string key = key_of(archive);
    // The empty folder is a case of its own because a POSIX rename may replace an empty directory
    // without an error, while one with a file in it makes the rename fail.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "with a file");
        fs::remove_all(root());
        fs::create_directories(root() / key);
        if (!empty) {
            ASSERT_TRUE(write_text(root() / key / "pack.json", kManifest));
        }
        auto file = source::platform::archive::ArchiveFile::open(archive);
        ASSERT_TRUE(file.ok());
        // Called directly, so the key folder is dealt with by the install step, with no memo in
        // between.
        auto r = unpack_cached(*file, root(), key);
        ASSERT_FALSE(r.ok());
        // Just the start is compared, since the rest of the message is not fixed here.
        EXPECT_TRUE(r.error().starts_with("Cannot install artwork cache: ")) << r.error();
        EXPECT_EQ(folder_names(root()), std::vector<std::string>{key});
        const std::vector<std::string> left = empty ? std::vector<std::string>{} : std::vector<std::string>{"pack.json"};
        EXPECT_EQ(folder_names(root() / key), left);
    }
}

TEST_F(PackArchive, ALostRaceTakesTheWinnersFolder) {
    const fs::path archive = good_archive();
    const std::string key = key_of(archive);
    auto file = source::platform::archive::ArchiveFile::open(archive);
    ASSERT_TRUE(file.ok());
    fs::path temporary;
    // The callback runs when the temporary folder is written but not yet renamed, the one moment
    // at which another process can still win. The ASSERTs inside need a lambda that returns
    // nothing.
    auto r = unpack_cached(*file, root(), key, [&](const fs::path& t) {
        temporary = t;
        // Another process finishes first.
        ASSERT_TRUE(write_text(root() / key / "pack.json", R"({"version": 1, "textures": {}})"));
        // The marker with the key makes the winner's folder complete. Without it this would be the
        // incomplete folder of the test above, and the call would fail.
        ASSERT_TRUE(write_text(root() / key / ".morvek-pack-ready", key));
    });
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, fs::canonical(root()) / key);
    // The winner's manifest has an extra field, so the text tells whose folder was returned.
    EXPECT_EQ(read_text(*r / "pack.json"), R"({"version": 1, "textures": {}})");
    // The key is 64 hex digits, so 65 characters take in the dot after it. The temporary name
    // starts with the key and ends in .tmp.
    EXPECT_EQ(temporary.filename().string().substr(0, 65), key + ".");
    EXPECT_TRUE(temporary.filename().string().ends_with(".tmp"));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(folder_names(root()), std::vector<std::string>{key});
}

TEST_F(PackArchive, TheCacheRootComesFromItsVariableOrTheCacheFolder) {
    const fs::path archive = good_archive();
    {
        // Replaces the fixture's value for this block. The path has a space and a parent that does
        // not exist yet, and the unpack has to create both levels.
        morvek_test::ScopedEnv custom({{"MORVEK_ASSET_CACHE", (dir.path() / "elsewhere/packs here").string()}});
        EXPECT_EQ(cache_root().value(), dir.path() / "elsewhere/packs here");
        auto r = directory(archive);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->parent_path(), fs::canonical(dir.path() / "elsewhere/packs here"));
    }
    {
        // nullopt removes the variable, which is what lets the next choice, the user's cache
        // folder, take effect.
        morvek_test::ScopedEnv base({{"MORVEK_ASSET_CACHE", std::nullopt},
                                     {"XDG_CACHE_HOME", (dir.path() / "xdg").string()}});
        EXPECT_EQ(cache_root().value(), dir.path() / "xdg/morvek-kelvash-dravel-pc/packs");
    }
    // Every variable that could lead to a cache folder is removed, so that the lookup has nothing
    // left to use.
    morvek_test::ScopedEnv none({{"MORVEK_ASSET_CACHE", std::nullopt},
                                 {"XDG_CACHE_HOME", std::nullopt},
                                 {"HOME", std::nullopt},
                                 {"LOCALAPPDATA", std::nullopt},
                                 {"APPDATA", std::nullopt}});
    const char* message = "Cannot find the cache directory; use an unpacked disc/artwork folder";
    EXPECT_EQ(cache_root().error(), message);
    // A fresh stamp, so that the memo cannot answer.
    fs::last_write_time(archive, fs::last_write_time(archive) + std::chrono::seconds(3));
    EXPECT_EQ(directory(archive).error(), message);
}

// The eight threads start with no memo and no folder, so without a shared lock or wait several of
// them could unpack at once.
TEST_F(PackArchive, ThreadsAskingForOneArchiveShareOneUnpack) {
    const fs::path archive = good_archive();
    // Atomic because the hook runs on whichever thread does the unpacking.
    std::atomic<int> unpacks{0};
    Parts parts = system_parts();
    parts.before_rename = [&](const fs::path&) { ++unpacks; };
    // Each slot starts as a failure, so one that a thread never filled is caught by the checks
    // below.
    std::vector<Result<fs::path>> results(8, morvek_assets::fail("not run"));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = directory(archive, parts); });
    // The results are read without a lock. That is correct because each thread writes its own slot
    // and all have been joined by then.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(unpacks.load(), 1);
    for (const auto& r : results) {
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, fs::canonical(root()) / key_of(archive));
    }
}

}  // namespace
}  // namespace morvek_pc::visuals::pack::archive
