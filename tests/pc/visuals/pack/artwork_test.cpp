/*
 * Checks how a downloaded artwork archive is found and what the built-in release records hold. The
 * path under test runs from the environment through directory(), which picks one folder per game,
 * to installed(), which reads current.json there and answers with an archive path or nothing.
 * release() is tested apart from that path, first for its JSON form and fixed values, then for
 * handing one shared object to many threads. The environment is process-wide state, so each test
 * that depends on it sets its variables through ScopedEnv before calling anything.
 */
#include "pc/visuals/pack/artwork.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "assets/json_read.h"

#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::online::artwork {
namespace {

namespace fs = std::filesystem;
using morvek_test::write_text;

TEST(InstalledArtwork, OnlyARecordNamingAnArchiveInTheFolderCounts) {
    morvek_test::TempDir dir;
    // The variable names the parent folder only. Each game then has its own subfolder, morvek or
    // morvek2, as the two directory() checks below show.
    morvek_test::ScopedEnv env({{"MORVEK_ARTWORK_DOWNLOADS", dir.path().string()}});
    const fs::path folder = dir.path() / "morvek";
    const std::string key(64, 'a');
    ASSERT_TRUE(write_text(folder / (key + ".tar.zst"), "archive"));
    // This archive really exists, so the "../outside.tar.zst" record must be refused for leaving
    // the folder and not for naming an absent file.
    ASSERT_TRUE(write_text(dir.path() / "outside.tar.zst", "archive"));
    // A directory whose name ends like an archive: the name exists inside the folder, but only a
    // file may count.
    fs::create_directories(folder / "folder.tar.zst");
    EXPECT_EQ(directory(Artwork::Dravel).value(), folder);
    EXPECT_EQ(directory(Artwork::Morvek2).value(), dir.path() / "morvek2");

    struct Case {
        const char* record;  // current.json; none: a FIFO in its place
        bool found;
    };
    // The record is a JSON string, so the quotes are part of the file's text. The bare 12 below is
    // valid JSON too, but of the wrong type.
    const std::string good = "\"" + key + ".tar.zst\"";
    const Case cases[] = {
        {good.c_str(), true},
        {R"("../outside.tar.zst")", false},
        {R"("c:/x.tar.zst")", false},
        {"12", false},
        {R"("missing.tar.zst")", false},
        {R"("folder.tar.zst")", false},
        {"\"a.tar.zst\" trailing", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record ? c.record : "FIFO");
        // mkfifo fails when the path already exists, so the previous case's record must go first.
        // On the first pass there is nothing to remove, which fs::remove accepts.
        fs::remove(folder / "current.json");
        if (c.record)
            ASSERT_TRUE(write_text(folder / "current.json", c.record));
        else
            ASSERT_EQ(::mkfifo((folder / "current.json").c_str(), 0644), 0);
        // Opening a FIFO for reading normally blocks until a writer appears, and none does here,
        // so installed() has to turn it down without waiting.
        const auto started = std::chrono::steady_clock::now();
        const auto r = installed(Artwork::Dravel);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        if (c.found)
            EXPECT_EQ(r, folder / (key + ".tar.zst"));
        else
            EXPECT_EQ(r, std::nullopt);
    }
    // The other game's folder has no record.
    EXPECT_EQ(installed(Artwork::Morvek2), std::nullopt);
}

TEST(InstalledArtwork, NoDownloadsLocationGivesItsMessageAndNoPack) {
    morvek_test::ScopedEnv env({{"MORVEK_ARTWORK_DOWNLOADS", std::nullopt},
                                {"XDG_DATA_HOME", std::nullopt},
                                {"HOME", std::nullopt},
                                {"APPDATA", std::nullopt}});
    const auto folder = directory(Artwork::Dravel);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Set HOME, XDG_DATA_HOME or MORVEK_ARTWORK_DOWNLOADS");
    // installed() has no way to carry the message: a failed directory() simply becomes "no pack".
    EXPECT_EQ(installed(Artwork::Dravel), std::nullopt);
}

TEST(ArtworkRelease, TheDescriptorsKeysAndTheBuiltInTexts) {
    namespace codec = morvek_assets::codec;
    // The keys `format` and `x` are not asked for below and must not make the read fail. The byte
    // count is 2^64 - 1, which a detour through a double would round.
    const auto read = codec::read_json<Release>(std::string_view(
        R"({"format": 1, "tag": "t", "archive": "a.tar.zst", "sha256": "", "bytes": 18446744073709551615, "x": [{}]})"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->tag, "t");
    EXPECT_EQ(read->archive, "a.tar.zst");
    EXPECT_EQ(read->bytes, UINT64_MAX);
    // The text is 42 characters long, so column 42 is the closing brace, the point where the
    // reader knows that `bytes` never came.
    EXPECT_EQ(codec::read_json<Release>(std::string_view(R"({"tag": "t", "archive": "a", "sha256": ""})")).error(),
              "missing field `bytes` at line 1 column 42");

    const Release& dravel = release(Artwork::Dravel);
    const Release& morvek2 = release(Artwork::Morvek2);
    EXPECT_EQ(std::tie(dravel.tag, dravel.archive, dravel.bytes),
              std::tuple("artwork-v4", "morvek-hd.tar.zst", uint64_t{212'703'504}));
    EXPECT_EQ(std::tie(morvek2.tag, morvek2.archive, morvek2.bytes),
              std::tuple("morvek2-artwork-v3", "morvek2-hd.tar.zst", uint64_t{327'639'866}));
    // Not published yet: no digest, so no download can pass its check.
    EXPECT_EQ(dravel.sha256, "");
    EXPECT_EQ(morvek2.sha256, "");
}

TEST(ArtworkRelease, EightThreadsAskingAtOnceGetTheOneRecord) {
    for (const Artwork game : {Artwork::Dravel, Artwork::Morvek2}) {
        std::atomic<int> ready{0};
        // Each thread writes only its own slot, so the array needs no lock, and join() makes the
        // writes visible before they are read.
        std::array<const Release*, 8> seen{};
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                // The index is captured by value because the loop changes it. The other captures
                // are references, valid because the threads are joined before these locals go
                // away.
                ++ready;
                // Spins until all eight threads have counted in, so that the calls to release()
                // overlap instead of running one after another.
                while (ready.load() < int(seen.size())) {
                }
                seen[i] = &release(game);
            });
        for (auto& t : threads) t.join();
        // Compares addresses, not contents: equal copies would fail here.
        for (const Release* r : seen) EXPECT_EQ(r, &release(game));
    }
}

}  // namespace
}  // namespace morvek_pc::online::artwork
