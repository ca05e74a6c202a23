// The disc cache seen from the command line: verify given a .tar.zst.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "assets/sha256.h"
#include "pc/source/archive.h"
#include "pc/startup.h"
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
using morvek_test::DravelDisc;
using morvek_test::ProfiledProgram;
using morvek_test::RunResult;
using morvek_test::TempDir;
using morvek_test::read_text;

struct Seen {
    int64_t root_changed = 0;  // the cache root's modification time, ns
    ino_t marker = 0;
};

Seen look(const fs::path& root, const fs::path& marker) {
    struct stat a {}, b {};
    EXPECT_EQ(stat(root.c_str(), &a), 0);
    EXPECT_EQ(stat(marker.c_str(), &b), 0);
    return {int64_t(a.st_mtim.tv_sec) * 1000000000 + a.st_mtim.tv_nsec, b.st_ino};
}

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
    ASSERT_EQ(morvek_test::run({"tar", "-C", (work / "src").string(), "--zstd", "-cf", archive.string(), "Game"}).status,
              0);
    const std::string key = morvek_assets::sha256::hex_digest(read_text(archive));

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
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    r = verify(program.path(), home, archive);
    EXPECT_EQ(r.status, 0) << r.err;
    const Seen second = look(root, marker);
    EXPECT_EQ(second.root_changed, first.root_changed);
    EXPECT_EQ(second.marker, first.marker);

    // The same disc against a build it is not: unpacked fine, refused at the
    // game check.
    DravelDisc other_game;
    auto other = other_game.files();
    other.main.at(2100) ^= 0x80;
    ProfiledProgram strict(DravelDisc::profile_json(other));
    r = verify(strict.path(), home, archive);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unsupported MAIN.EXE "), std::string::npos) << r.err;
    EXPECT_EQ(look(root, marker).root_changed, first.root_changed);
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
        ASSERT_FALSE(s.ok());
        EXPECT_TRUE(s.error().starts_with(archive.string() + ": ")) << s.error();
        const bool at_game_check = s.error().find("Supported-build digests are not configured") != std::string::npos ||
                                   s.error().find("Unsupported MAIN.EXE") != std::string::npos;
        EXPECT_TRUE(at_game_check) << s.error();
    };

    game_check(startup::open(archive, counted.cache()));
    morvek_test::ArchiveCounts seen = counted.take();
    EXPECT_EQ(seen.extractions, 1);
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

}  // namespace
}  // namespace morvek_pc::source::platform::archive
