/*
 * Follows an artwork pack from a byte source to the record that puts it in use. The first tests
 * call install directly with a body cut into pieces and a fake unpack step, so they can cancel or
 * fail at a chosen read or pass. A middle group covers release records, folders and what counts as
 * installed. The last group drives the Downloads slot over a local HTTPS server, with its worker
 * and the archive cache behind it. Results are judged by status text, the names left in the folder
 * and current.json, which must still name the earlier pack after a failed or cancelled install.
 */
#include "pc/online/download.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "assets/sha256.h"
#include "pc/storage/storage.h"
#include "tests/support/archive_builder.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/https_server.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using morvek_pc::online::artwork::Artwork;
using morvek_pc::online::artwork::Release;
using namespace morvek_pc::online::download;
using morvek_test::HttpsServer;
using morvek_test::Route;
using morvek_test::ScopedEnv;
using morvek_test::TempDir;

// A small pack archive written by python3's tarfile and the zstd command,
// with the release record that publishes it.
struct Published {
    // The compressed archive as it would travel over the wire; the size and digest in the release
    // describe these bytes, not the tar inside.
    std::string bytes;
    Release release;
};

// Writes fixed file names into dir, so two packs that must exist side by side need separate
// folders. The digest and size are computed from the finished archive, so the record matches its
// bytes whatever pack_json says; a pack with an unsupported version still passes the download
// checks and is refused later, at the unpack.
Published publish(const fs::path& dir, const std::string& pack_json = R"({"version": 1})") {
    const fs::path tar = dir / "pack.tar";
    const fs::path archive = dir / "pack.tar.zst";
    morvek_test::write_tar(tar, {morvek_test::file("pack.json", pack_json),
                                 morvek_test::file("textures/readme.txt", std::string(3000, 'x'))});
    morvek_test::compress(tar, archive, {"zstd", "-c", "--check"});
    Published p;
    p.bytes = morvek_test::read_text(archive);
    p.release = Release{"artwork-test", "test-hd.tar.zst", morvek_assets::sha256::hex_digest(p.bytes),
                        uint64_t(p.bytes.size())};
    return p;
}

// A body in chosen pieces; `after_read` runs after each read with its number.
struct ChunkBody {
    // The source reads this string through a pointer to the ChunkBody, so the object must outlive
    // the Source and stay where it is.
    std::string bytes;
    size_t piece = 1000;
    std::function<void(int)> after_read = [](int) {};

    // The position and read count live inside the returned function, so a new source starts again
    // at byte 0. With 2000 bytes, a piece of 777 and a buffer at least that large, reads give 777,
    // 777, 446 and then 0, which marks the end of the body.
    Source source(std::optional<uint64_t> declared) {
        return Source{declared, [this, at = size_t(0), reads = 0](std::span<uint8_t> buffer) mutable {
                          const size_t n = std::min({piece, buffer.size(), bytes.size() - at});
                          std::memcpy(buffer.data(), bytes.data() + at, n);
                          at += n;
                          // Runs before the chunk is handed back, so the hook sees the download as
                          // it stood before this chunk could be written, and a flag set here is
                          // already up when the reader gets the bytes.
                          after_read(++reads);
                          return morvek_assets::Result<size_t>(n);
                      }};
    }
};

// Stands in for the archive cache: records what it was given, and may set
// the cancellation flag or fail on a chosen call.
struct UnpackProbe {
    std::vector<fs::path> archives{};
    // Whether the file was on disk at the moment of the call. It has to be noted then, because the
    // partial file has been renamed or deleted by the time install returns.
    std::vector<bool> existed{};
    int cancel_on = 0;  // the call (1, 2) that sets the flag
    int fail_on = 0;
    std::string message = "Invalid artwork pack: unsupported version 2";
    // Must be set when cancel_on is used, since the probe calls cancel through it.
    Task* task = nullptr;

    Unpack unpack() {
        return [this](const fs::path& archive) -> morvek_assets::Result<fs::path> {
            archives.push_back(archive);
            existed.push_back(fs::is_regular_file(archive));
            // Counted after the push, so the first call is 1 and the default 0 in cancel_on and
            // fail_on matches no call.
            const int call = int(archives.size());
            // Cancel comes before the failure so that one call can do both; the cancellation test
            // uses this to show which of the two is reported.
            if (call == cancel_on) task->cancel();
            if (call == fail_on) return morvek_assets::fail(message);
            return archive.parent_path();
        };
    }
};

// A missing folder gives an empty list, the same as an empty one. Hidden names are included, so a
// leftover ".download-" file shows up in a comparison. Sorting is needed because directory
// iteration has no fixed order.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Flattens a status into one comparable string. Ready keeps just the file name, since the folder
// is temporary and differs between runs. The last line assumes Failed is the one alternative left;
// a new status without its own branch would throw there.
std::string text(const Status& s) {
    if (std::holds_alternative<Connecting>(s)) return "Connecting";
    if (const auto* d = std::get_if<Downloading>(&s)) return "Downloading " + std::to_string(d->received);
    if (std::holds_alternative<Checking>(s)) return "Checking";
    if (const auto* r = std::get_if<Ready>(&s)) return "Ready " + r->path.filename().string();
    if (std::holds_alternative<Cancelled>(s)) return "Cancelled";
    return "Failed " + std::get<Failed>(s).message;
}

class ArtworkInstall : public ::testing::Test {
protected:
    // The folder's path is set but the folder is not created, which lets a test check whether
    // install made it.
    void SetUp() override {
        published = publish(work.path());
        folder = downloads.path() / "morvek";
    }
    // An earlier install: its archive and current.json.
    void install_old() {
        fs::create_directories(folder);
        morvek_test::write_text(folder / "old.tar.zst", "old");
        morvek_test::write_text(folder / "current.json", "\"old.tar.zst\"");
    }

    TempDir work;
    TempDir downloads;
    // Members are initialised in declaration order and this one reads downloads.path(), so it has
    // to stay below downloads.
    ScopedEnv env{{{"MORVEK_ARTWORK_DOWNLOADS", downloads.path().string()}}};
    Published published;
    fs::path folder;
};

TEST_F(ArtworkInstall, BodiesAndReleases) {
    const std::string digest_name = published.release.sha256 + ".tar.zst";
    std::string flipped = published.bytes;
    // Changes one bit and keeps the length, so the size check passes and the digest alone can
    // reject the body.
    flipped[flipped.size() / 2] ^= 0x01;
    struct Case {
        std::string name;
        std::string body;
        std::optional<uint64_t> declared;
        // The unpack call that fails: 1 is the pass over the partial file, 2 the pass over the
        // file under its final name, 0 neither.
        int fail_unpack = 0;
        std::string outcome;
        std::vector<std::string> files;  // the folder afterwards
        size_t unpacks = 0;
    };
    const uint64_t size = published.release.bytes;
    // Together the rows fix the order of the steps. Size and digest failures happen with no unpack
    // call; a refusal on pass 1 leaves no new file; a refusal on pass 2 leaves the archive under
    // its digest name but current.json untouched, so the record must be written last.
    const std::vector<Case> cases = {
        {"exactly the published archive", published.bytes, size, 0, "Ready " + digest_name,
         {digest_name, "current.json", "old.tar.zst"}, 2},
        {"no declared length", published.bytes, std::nullopt, 0, "Ready " + digest_name,
         {digest_name, "current.json", "old.tar.zst"}, 2},
        {"one byte more", published.bytes + "z", std::nullopt, 0, "Failed Download exceeds the published pack size",
         {"current.json", "old.tar.zst"}},
        {"one byte fewer", published.bytes.substr(1), std::nullopt, 0,
         "Failed Incomplete or corrupt download: size / SHA-256 does not match", {"current.json", "old.tar.zst"}},
        {"a flipped byte", flipped, std::nullopt, 0,
         "Failed Incomplete or corrupt download: size / SHA-256 does not match", {"current.json", "old.tar.zst"}},
        {"another declared length", published.bytes, size + 1, 0,
         "Failed Download size does not match the published pack", {"current.json", "old.tar.zst"}},
        {"refused by the archive cache", published.bytes, size, 1,
         "Failed Invalid artwork pack: unsupported version 2", {"current.json", "old.tar.zst"}, 1},
        {"the final pass refused", published.bytes, size, 2, "Failed Invalid artwork pack: unsupported version 2",
         {digest_name, "current.json", "old.tar.zst"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from the same earlier install, so files left by the row before cannot
        // satisfy or spoil the list of names.
        fs::remove_all(folder);
        install_old();
        Task task;
        UnpackProbe probe{.fail_on = c.fail_unpack, .task = &task};
        // A second name for the partial file keeps its bytes past its deletion.
        const fs::path kept = work.path() / "partial-seen";
        // The hook below stops as soon as this name exists, so a link left from the previous row
        // would be measured in place of the current partial file.
        fs::remove(kept);
        // Links the partial file the first time a read finds it. A hard link shares the file's
        // data, so later writes show through it as well. It cannot cross file systems, so work and
        // downloads must be on the same one.
        ChunkBody body{c.body, 777, [&](int) {
                           if (fs::exists(kept)) return;
                           for (const auto& e : fs::directory_iterator(folder))
                               if (e.path().filename().string().rfind(".download-", 0) == 0)
                                   fs::create_hard_link(e.path(), kept);
                       }};
        Source source = body.source(c.declared);
        install(task, folder, published.release, source, probe.unpack());
        EXPECT_EQ(text(task.status()), c.outcome);
        EXPECT_EQ(names(folder), c.files);
        if (c.name == "one byte more") {
            // Every chunk up to the one that crosses was written; that one not.
            ASSERT_TRUE(fs::exists(kept));
            // Integer division rounds down to whole chunks. If size were 2000, the body would have
            // 2001 bytes: chunks ending at 777 and 1554 fit, the third would reach 2001 and is
            // refused, and 2000 / 777 * 777 is 1554.
            EXPECT_EQ(fs::file_size(kept), size / 777 * 777);
        }
        // Fatal on a mismatch because the checks below index into the list.
        ASSERT_EQ(probe.archives.size(), c.unpacks);
        if (c.unpacks > 0) {
            // The first pass must run on the partial file, inside the destination folder and
            // before it gets its final name, so a pack that is refused never takes that name.
            EXPECT_TRUE(probe.existed[0]);
            EXPECT_EQ(probe.archives[0].parent_path(), folder);
            EXPECT_EQ(probe.archives[0].filename().string().rfind(".download-", 0), 0u);
        }
        if (c.unpacks > 1) {
            EXPECT_EQ(probe.archives[1], folder / digest_name);
        }
        const std::string record = morvek_test::read_text(folder / "current.json");
        if (c.outcome.rfind("Ready", 0) == 0) {
            EXPECT_EQ(record, "\"" + digest_name + "\"");
            EXPECT_EQ(morvek_test::read_text(folder / digest_name), published.bytes);
            // Asks the public lookup too, so the record has to be readable by the code that uses
            // it and not just have the expected text.
            EXPECT_EQ(morvek_pc::online::artwork::installed(Artwork::Dravel), folder / digest_name);
        } else {
            EXPECT_EQ(record, "\"old.tar.zst\"");
            EXPECT_EQ(morvek_pc::online::artwork::installed(Artwork::Dravel), folder / "old.tar.zst");
        }
    }
}

// The declared length is compared before anything touches the disk: one byte short of the
// published size is enough to fail, and even the destination folder is not created.
TEST_F(ArtworkInstall, ADeclaredLengthThatDiffersMakesNoFile) {
    Task task;
    UnpackProbe probe{.task = &task};
    ChunkBody body{published.bytes};
    Source source = body.source(published.release.bytes - 1);
    install(task, folder, published.release, source, probe.unpack());
    EXPECT_EQ(text(task.status()), "Failed Download size does not match the published pack");
    EXPECT_FALSE(fs::exists(folder));
}

// The second round finds a file with other contents under the digest name. It must be overwritten
// and not reused on the strength of its name. Two entries at the end, the archive and
// current.json, show that neither round left a partial file.
TEST_F(ArtworkInstall, ASecondInstallReplacesTheArchive) {
    for (int round = 0; round < 2; ++round) {
        Task task;
        UnpackProbe probe{.task = &task};
        ChunkBody body{published.bytes, 65536};
        Source source = body.source(std::nullopt);
        if (round == 1) morvek_test::write_text(folder / (published.release.sha256 + ".tar.zst"), "stale");
        install(task, folder, published.release, source, probe.unpack());
        EXPECT_EQ(text(task.status()), "Ready " + published.release.sha256 + ".tar.zst");
    }
    EXPECT_EQ(morvek_test::read_text(folder / (published.release.sha256 + ".tar.zst")), published.bytes);
    EXPECT_EQ(morvek_test::read_text(folder / "current.json"), "\"" + published.release.sha256 + ".tar.zst\"");
    EXPECT_EQ(names(folder).size(), 2u);
}

// Partial names carry the process id and a counter that moves on from one install to the next, so
// the test reads the current number and does not assume a starting value.
TEST_F(ArtworkInstall, APartialNameTakenIsPassedOver) {
    // The first install shows the counter in its partial name; the next two
    // names are taken before the second.
    const auto counter_of = [](const fs::path& partial) {
        // For ".download-4321-7.tar.zst" the last dash is at index 14 and the next dot at 16, so
        // one character is taken and the result is 7.
        const std::string name = partial.filename().string();
        const size_t dash = name.rfind('-');
        return std::stoull(name.substr(dash + 1, name.find('.', dash) - dash - 1));
    };
    const std::string prefix = ".download-" + std::to_string(getpid()) + "-";
    Task first;
    UnpackProbe seen{.task = &first};
    ChunkBody body{published.bytes};
    Source source = body.source(std::nullopt);
    install(first, folder, published.release, source, seen.unpack());
    ASSERT_EQ(seen.archives.size(), 2u);
    const uint64_t used = counter_of(seen.archives[0]);
    EXPECT_EQ(seen.archives[0].filename().string(), prefix + std::to_string(used) + ".tar.zst");

    // If the first install used 7, then 8 and 9 are occupied here and the second install must
    // settle on 10.
    for (uint64_t n : {used + 1, used + 2}) morvek_test::write_text(folder / (prefix + std::to_string(n) + ".tar.zst"), "taken");
    Task second;
    UnpackProbe next{.task = &second};
    ChunkBody again{published.bytes};
    Source source2 = again.source(std::nullopt);
    install(second, folder, published.release, source2, next.unpack());
    ASSERT_EQ(next.archives.size(), 2u);
    EXPECT_EQ(counter_of(next.archives[0]), used + 3);
    // A taken name may belong to another download, so its file must be neither overwritten nor
    // cleaned up.
    EXPECT_EQ(morvek_test::read_text(folder / (prefix + std::to_string(used + 1) + ".tar.zst")), "taken");
}

// The flag can go up during a read or during either unpack pass, and each time the earlier pack
// stays in use. Reads and calls are counted from 1, so 0 in a row means the flag is not set at
// that stage.
TEST_F(ArtworkInstall, Cancellation) {
    struct Case {
        std::string name;
        int cancel_after_read = 0;
        int cancel_on_unpack = 0;
        int fail_on_unpack = 0;
        bool final_file = false;
    };
    // The last row cancels and fails in the same call: the outcome must be Cancelled, not the
    // failure's message. In the third row the archive already has its final name when the flag
    // goes up, so that file stays while current.json keeps naming the old one.
    const std::vector<Case> cases = {
        {"while downloading", 2, 0, 0, false},
        {"during the first unpack", 0, 1, 0, false},
        {"during the final unpack", 0, 2, 0, true},
        {"a failure while the flag is set", 0, 1, 1, false},
    };
    const std::string digest_name = published.release.sha256 + ".tar.zst";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        install_old();
        Task task;
        UnpackProbe probe{.cancel_on = c.cancel_on_unpack, .fail_on = c.fail_on_unpack, .task = &task};
        ChunkBody body{published.bytes, 1000, [&](int read) {
                           if (read == c.cancel_after_read) task.cancel();
                       }};
        Source source = body.source(std::nullopt);
        install(task, folder, published.release, source, probe.unpack());
        EXPECT_EQ(text(task.status()), "Cancelled");
        std::vector<std::string> files = {"current.json", "old.tar.zst"};
        if (c.final_file) files.insert(files.begin(), digest_name);
        EXPECT_EQ(names(folder), files);
        EXPECT_EQ(morvek_test::read_text(folder / "current.json"), "\"old.tar.zst\"");
    }
}

// Pins the built-in records and the shape of a download address: base, then "/releases/download/",
// tag and archive name. A newly published pack has to change these values together with the
// records.
TEST(DownloadRecords, TheBuiltInReleases) {
    using morvek_pc::online::artwork::release;
    const auto& m1 = release(Artwork::Dravel);
    const auto& m2 = release(Artwork::Morvek2);
    EXPECT_EQ(m1.tag, "artwork-v4");
    EXPECT_EQ(m1.archive, "morvek-hd.tar.zst");
    EXPECT_EQ(m1.bytes, 212'703'504u);
    EXPECT_EQ(m2.tag, "morvek2-artwork-v3");
    EXPECT_EQ(m2.archive, "morvek2-hd.tar.zst");
    EXPECT_EQ(m2.bytes, 327'639'866u);
    const std::string page(morvek_pc::online::publication::project_page());
    EXPECT_EQ(m1.url(), page + "/releases/download/artwork-v4/morvek-hd.tar.zst");
    EXPECT_EQ(m2.url("https://example.org/p"), "https://example.org/p/releases/download/morvek2-artwork-v3/morvek2-hd.tar.zst");
    const Release test{"t", "a.tar.zst", std::string(64, 'a'), 1};
    // The local file is named after the digest, not the archive name in the release, so packs with
    // different contents do not overwrite each other.
    EXPECT_EQ(destination("/x/morvek2", test), fs::path("/x/morvek2") / (std::string(64, 'a') + ".tar.zst"));
}

TEST(DownloadRecords, TheArtworkFolders) {
    TempDir dir;
    {
        ScopedEnv env({{"MORVEK_ARTWORK_DOWNLOADS", dir.path().string()}});
        EXPECT_EQ(*morvek_pc::online::artwork::directory(Artwork::Dravel), dir.path() / "morvek");
        EXPECT_EQ(*morvek_pc::online::artwork::directory(Artwork::Morvek2), dir.path() / "morvek2");
        // Asking for the folder must not create it.
        EXPECT_FALSE(fs::exists(dir.path() / "morvek"));
    }
    // With none of the three variables set there is no place to store downloads. The folder lookup
    // must pass on the storage error unchanged, while installed() just reports that nothing is
    // there.
    ScopedEnv none({{"MORVEK_ARTWORK_DOWNLOADS", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}});
    const auto expected = morvek_pc::storage::UserFile::path(morvek_pc::storage::UserFile::ArtworkDownloads);
    ASSERT_FALSE(expected);
    const auto folder = morvek_pc::online::artwork::directory(Artwork::Dravel);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), expected.error());
    EXPECT_FALSE(morvek_pc::online::artwork::installed(Artwork::Dravel));
}

TEST(DownloadRecords, InstalledReadsTheRecord) {
    TempDir dir;
    ScopedEnv env({{"MORVEK_ARTWORK_DOWNLOADS", dir.path().string()}});
    const fs::path folder = dir.path() / "morvek2";
    // A directory with an archive's name, so that the "sub.tar.zst" row names something that
    // exists but is not a regular file.
    fs::create_directories(folder / "sub.tar.zst");
    morvek_test::write_text(folder / "a.tar.zst", "a");
    // A record counts when it is a complete JSON string holding the plain name of a regular file
    // in the folder; a trailing newline is accepted. A number, an unclosed string, a name with a
    // path in it and a name with no file behind it all give no installed pack.
    const struct {
        std::string record;
        bool found;
    } cases[] = {
        {"\"a.tar.zst\"", true},   {"\"a.tar.zst\"\n", true}, {"\"../a.tar.zst\"", false},
        {"\"c:/a.tar.zst\"", false}, {"7", false},            {"\"missing.tar.zst\"", false},
        {"\"sub.tar.zst\"", false}, {"\"a.tar.zst", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        morvek_test::write_text(folder / "current.json", c.record);
        const auto found = morvek_pc::online::artwork::installed(Artwork::Morvek2);
        EXPECT_EQ(found.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(*found, folder / "a.tar.zst");
        }
    }
    // The record decides, not the folder's contents: a.tar.zst is still there, yet nothing counts
    // as installed.
    fs::remove(folder / "current.json");
    EXPECT_FALSE(morvek_pc::online::artwork::installed(Artwork::Morvek2));
}

}  // namespace

namespace {

// The slot over the local server: the main game's release served at its URL.
class DownloadSlot : public ::testing::Test {
protected:
    void SetUp() override {
        published = publish(work.path());
        // Its digest and size are right for its own bytes, so it gets through the download and is
        // refused at the unpack. It needs its own folder because publish reuses the same file
        // names.
        bad = publish(bad_dir.path(), R"({"version": 2})");
        archive_file = work.path() / "served.tar.zst";
        morvek_test::write_text(archive_file, published.bytes);
        folder = downloads.path() / "morvek";
    }
    // Must match the address a Release builds from the base "/p"; otherwise the server answers
    // 404.
    std::string path_of(const Release& r) const { return "/p/releases/download/" + r.tag + "/" + r.archive; }
    void serve(const Release& r, Route route) {
        // A route with no content of its own serves the good archive, so a test can pass just a
        // pause, or nothing at all.
        if (route.file.empty() && route.bytes.empty()) route.file = archive_file;
        server.route(path_of(r), route);
    }
    // The server's "/p" takes the place of the project page, which keeps requests on the local
    // machine.
    std::unique_ptr<Downloads> slot(const Release& dravel, const Release& morvek2) {
        return std::make_unique<Downloads>(dravel, morvek2, server.url("/p"), server.options());
    }
    // The slot's state once its worker has finished.
    static std::string settled(const Downloads& d) {
        // Waits about 20 seconds at most (2000 times 10 ms), then returns a text that matches no
        // expected outcome, so a stuck worker fails the test and does not hang it. An empty slot
        // is waited on in the same way.
        for (int i = 0; i < 2000; ++i) {
            const auto s = d.snapshot();
            if (s && !active(s->status)) return text(s->status);
            std::this_thread::sleep_for(10ms);
        }
        return "still active";
    }

    HttpsServer server;
    TempDir work;
    TempDir bad_dir;
    TempDir downloads;
    TempDir cache;
    // Reads both folders' paths while being built, so downloads and cache must stay declared above
    // it.
    ScopedEnv env{{{"MORVEK_ARTWORK_DOWNLOADS", downloads.path().string()},
                   {"MORVEK_ASSET_CACHE", cache.path().string()}}};
    Published published;
    Published bad;
    fs::path archive_file;
    fs::path folder;
};

TEST_F(DownloadSlot, DownloadsAndInstalls) {
    Release other = published.release;
    // Gives the other game an address that is not served, so success also shows that the slot
    // picked the release belonging to the requested game.
    other.tag = "m2";
    serve(published.release, {});
    auto d = slot(published.release, other);
    EXPECT_FALSE(d->snapshot());
    d->start(Artwork::Dravel);
    // The task is in the slot by the time start returns, so a caller can show it at once.
    EXPECT_EQ(d->snapshot()->game, Artwork::Dravel);
    EXPECT_EQ(settled(*d), "Ready " + published.release.sha256 + ".tar.zst");
    EXPECT_EQ(d->changes(), 1u);
    EXPECT_EQ(morvek_pc::online::artwork::installed(Artwork::Dravel), folder / (published.release.sha256 + ".tar.zst"));
    // The archive cache holds the unpacked pack under the archive's digest.
    EXPECT_TRUE(fs::is_regular_file(cache.path() / published.release.sha256 / "pack.json"));
    // A finished task stays until the next start.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(text(d->snapshot()->status), "Ready " + published.release.sha256 + ".tar.zst");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DownloadSlot, TheCachesRefusalKeepsThePackInUse) {
    fs::create_directories(folder);
    // The archive it names is deliberately absent. The test needs just the record to survive, and
    // the folder must end up holding nothing else.
    morvek_test::write_text(folder / "current.json", "\"old.tar.zst\"");
    const fs::path bad_file = work.path() / "bad.tar.zst";
    morvek_test::write_text(bad_file, bad.bytes);
    serve(bad.release, Route{.file = bad_file});
    auto d = slot(bad.release, bad.release);
    d->start(Artwork::Dravel);
    EXPECT_EQ(settled(*d), "Failed Unsupported artwork pack version");
    EXPECT_EQ(morvek_test::read_text(folder / "current.json"), "\"old.tar.zst\"");
    EXPECT_EQ(names(folder), std::vector<std::string>{"current.json"});
    // The counter tells a caller that the pack in use may have changed, so a refused pack must
    // leave it alone.
    EXPECT_EQ(d->changes(), 0u);
}

TEST_F(DownloadSlot, OneDownloadAtATime) {
    // Holding the response back keeps the worker busy long enough for the calls below to meet an
    // active task.
    serve(published.release, Route{.pause_at = 100, .pause = 1500ms});
    auto d = slot(published.release, published.release);
    d->start(Artwork::Dravel);
    // Waits up to 2 seconds for the request to arrive, so the cancellation falls within the
    // transfer and the request count of 1 below is settled.
    for (int i = 0; i < 200 && server.requests().empty(); ++i) std::this_thread::sleep_for(10ms);
    // A start during an active task is ignored, not queued, whichever game it names. The same
    // holds after cancel until the worker has stopped, so a caller has to wait for the finished
    // state before starting again.
    d->start(Artwork::Morvek2);
    d->start(Artwork::Dravel);
    EXPECT_EQ(d->snapshot()->game, Artwork::Dravel);
    EXPECT_TRUE(active(d->snapshot()->status));
    // Cancelled: still active until the worker reaches a check.
    d->cancel();
    EXPECT_TRUE(active(d->snapshot()->status)) << text(d->snapshot()->status);
    d->start(Artwork::Morvek2);
    EXPECT_EQ(d->snapshot()->game, Artwork::Dravel);
    EXPECT_EQ(settled(*d), "Cancelled");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(names(folder), std::vector<std::string>{});  // no partial file left
    // The next start makes a new task.
    server.route(path_of(published.release), Route{.file = archive_file});
    d->start(Artwork::Morvek2);
    EXPECT_EQ(d->snapshot()->game, Artwork::Morvek2);
    EXPECT_EQ(settled(*d), "Ready " + published.release.sha256 + ".tar.zst");
    EXPECT_EQ(server.requests().size(), 2u);
}

// Polls the slot from a second thread, as an interface would, while the worker changes the status.
// At least one poll must catch an active state, otherwise the two threads did not overlap.
TEST_F(DownloadSlot, SnapshotsWhileTheWorkerRuns) {
    serve(published.release, Route{.pause_at = 1000, .pause = 200ms});
    auto d = slot(published.release, published.release);
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread gui([&] {
        while (!stop) {
            if (const auto s = d->snapshot(); s && active(s->status)) ++seen;
            (void)d->changes();
        }
    });
    d->start(Artwork::Dravel);
    EXPECT_EQ(settled(*d), "Ready " + published.release.sha256 + ".tar.zst");
    // Must be reached before the thread object is destroyed: destroying a running std::thread ends
    // the program. The check above is therefore an EXPECT, which carries on after a mismatch, and
    // not an ASSERT.
    stop = true;
    gui.join();
    EXPECT_GT(seen.load(), 0);
}

TEST_F(DownloadSlot, FailuresBeforeAndAtTheRequest) {
    Release unknown = published.release;
    unknown.sha256 = "";
    Release upper = published.release;
    // Uppercase digits spell the same hash but are refused, so a release has to store its digest
    // in lowercase.
    for (auto& c : upper.sha256) c = char(std::toupper(c));
    for (const auto& r : {unknown, upper}) {
        auto d = slot(r, r);
        d->start(Artwork::Morvek2);
        // Read straight after start, without waiting: an unusable digest fails the task before
        // start returns and before a request is made.
        EXPECT_EQ(text(d->snapshot()->status), "Failed This build does not know the published pack's SHA-256");
    }
    EXPECT_TRUE(server.requests().empty());

    auto d = slot(published.release, published.release);  // nothing served: 404
    d->start(Artwork::Dravel);
    EXPECT_EQ(settled(*d), "Failed The requested URL returned error: 404");
    // One request in total, so an HTTP error is final and is not retried.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DownloadSlot, UnknownFolder) {
    serve(published.release, {});
    ScopedEnv none({{"MORVEK_ARTWORK_DOWNLOADS", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}});
    // Taken from the storage code while the variables are absent, so the test compares with the
    // real message and does not repeat its wording.
    const std::string message =
        morvek_pc::storage::UserFile::path(morvek_pc::storage::UserFile::ArtworkDownloads).error();
    ASSERT_FALSE(message.empty());
    auto d = slot(published.release, published.release);
    d->start(Artwork::Dravel);
    EXPECT_EQ(settled(*d), "Failed " + message);
    // The same failure has to show through this call too: it puts a failed task for the named game
    // into the slot and leaves the change counter at 0.
    d->use_local_pack(Artwork::Morvek2);
    EXPECT_EQ(d->snapshot()->game, Artwork::Morvek2);
    EXPECT_EQ(text(d->snapshot()->status), "Failed " + message);
    EXPECT_EQ(d->changes(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

// Going back to the local pack removes current.json, empties the slot and counts one change. The
// downloaded archive stays on disk; without the record it no longer counts as installed.
TEST_F(DownloadSlot, UseLocalPack) {
    auto d = slot(published.release, published.release);
    d->use_local_pack(Artwork::Dravel);  // nothing installed: still a change
    EXPECT_EQ(d->changes(), 1u);
    EXPECT_FALSE(d->snapshot());

    fs::create_directories(folder);
    morvek_test::write_text(folder / "a.tar.zst", "a");
    morvek_test::write_text(folder / "current.json", "\"a.tar.zst\"");
    EXPECT_TRUE(morvek_pc::online::artwork::installed(Artwork::Dravel));
    // Leaves a failed task behind for the next call to clear, and shows that a failed download
    // does not count as a change.
    d->start(Artwork::Dravel);  // a 404: a finished task in the slot
    EXPECT_EQ(settled(*d), "Failed The requested URL returned error: 404");
    d->use_local_pack(Artwork::Dravel);
    EXPECT_EQ(d->changes(), 2u);
    EXPECT_FALSE(d->snapshot());
    EXPECT_EQ(names(folder), std::vector<std::string>{"a.tar.zst"});
    EXPECT_FALSE(morvek_pc::online::artwork::installed(Artwork::Dravel));

    // A current.json that cannot be removed: the system's text.
    fs::create_directories(folder / "current.json" / "x");
    d->use_local_pack(Artwork::Dravel);
    EXPECT_EQ(text(d->snapshot()->status), "Failed Directory not empty");
    EXPECT_EQ(d->changes(), 2u);
}

}  // namespace
