/*
 * Checks which faults of a game disc are found on opening, which only by verify_contents, and in
 * what order. Each test builds files, puts them in a disc image, detects the disc and opens it
 * against a profile. Opening compares MAIN.EXE and needs DATA.VOL to be present; verify_contents
 * compares the contents of DATA.VOL, MENU.EXE and ENDING.EXE. Profiles are taken before a test
 * damages a file, so that the damage shows as a mismatch. A byte counter shared with the image
 * reader shows what was refused without being read.
 */
#include "assets/game/game_assets.h"

#include <gtest/gtest.h>

#include <atomic>

#include "assets/sha256.h"
#include "tests/support/dravel_disc.h"

namespace morvek_assets::game {
namespace {

using morvek_test::BuiltIso;
using morvek_test::DravelDisc;
using morvek_test::IsoBuilder;
using morvek_test::SectorFormat;

// Counts the bytes read from the image, to show what was not read.
class CountingReadAt final : public ReadAt {
public:
    CountingReadAt(Bytes bytes, std::shared_ptr<std::atomic<uint64_t>> counter)
        : inner_(std::move(bytes)), counter_(std::move(counter)) {}
    uint64_t len() const override { return inner_.len(); }
    // The requested size is counted before the read, so failed reads count too. The method is
    // const, yet the count can change because it lies behind the pointer.
    Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override {
        *counter_ += buffer.size();
        return inner_.read_exact_at(offset, buffer);
    }

private:
    MemoryReadAt inner_;
    // Shared because the reader is handed over to the disc, while the test still has to read the
    // count afterwards.
    std::shared_ptr<std::atomic<uint64_t>> counter_;
};

struct Opened {
    std::shared_ptr<std::atomic<uint64_t>> read = std::make_shared<std::atomic<uint64_t>>(0);
    // A placeholder failure, replaced by open_image. If detection fails, its error stands here
    // instead.
    Result<disc::Disc> disc = fail("not opened");
};

Opened open_image(Bytes image) {
    Opened o;
    // Detection reads through the counter as well, so the count is already above zero when a test
    // gets the disc.
    o.disc = disc::Disc::detect(std::make_unique<CountingReadAt>(std::move(image), o.read));
    return o;
}

Result<GameAssets> open_files(const DravelDisc& game, const DravelDisc::Files& files, const BuildProfile& profile,
                              SectorFormat format = SectorFormat::Iso) {
    // The counter is dropped on return. Tests that look at the bytes read call open_image
    // themselves.
    auto o = open_image(morvek_test::to_layout(game.iso(files), format));
    return GameAssets::open(MORVEK_TRY(std::move(o.disc)), profile);
}

TEST(GameAssets, OpensAndVerifiesTheFixtureInEveryLayout) {
    DravelDisc game;
    const auto files = game.files();
    for (auto format : {SectorFormat::Iso, SectorFormat::Mode1, SectorFormat::Mode2, SectorFormat::Mode2_2336}) {
        SCOPED_TRACE(disc::name(format));
        // The profile comes from the files, not from the image, so one profile has to fit all four
        // sector layouts.
        const GameAssets assets = open_files(game, files, DravelDisc::profile(files), format).value();
        EXPECT_TRUE(assets.verify_contents().ok()) << assets.verify_contents().error();
        EXPECT_EQ(assets.main, files.main);
        EXPECT_EQ(assets.afs.entries.size(), 11u);
        EXPECT_EQ(assets.disc.format(), format);
    }
}

TEST(GameAssets, AssetsAndStagesOfTheFixture) {
    DravelDisc game;
    game.add_asset("SYSTEM/FONT.BIN", Bytes(5000, 0x42));
    const auto files = game.files();
    const GameAssets assets = open_files(game, files, DravelDisc::profile(files)).value();
    // The lookup ignores case and takes a path below the archive's root; the error for a missing
    // asset shows the full stored path with that root in front.
    EXPECT_EQ(assets.asset("system/font.bin").value(), Bytes(5000, 0x42));
    EXPECT_EQ(assets.asset("STAGE/ST03/TEST.BIN").value().size(), 103u);
    EXPECT_EQ(assets.asset("STAGE/ST03/NONE.BIN").error(), "Missing AFS asset K:/WORK/CDIMAGE/STAGE/ST03/NONE.BIN");

    const auto stages = assets.stages().value();
    ASSERT_EQ(stages.size(), 11u);
    EXPECT_EQ(stages[0].title, "Training");
    EXPECT_EQ(stages[0].mission, 0);
    EXPECT_EQ(stages[10].folder, "ST10");
    EXPECT_EQ(stages[3].focus, (std::array<int32_t, 3>{3000, -750, 2970}));
    // The field is unsigned, so a stored -2 appears as 2^64 - 2.
    EXPECT_EQ(stages[0].aux, uint64_t(-2));
    EXPECT_EQ(assets.read_executable("MORVEK/MENU.EXE").value(), files.menu);
    EXPECT_EQ(assets.menu_executable().value(), files.menu);
    // Comparing addresses shows that this is a view of the bytes held in main and not a copy, so
    // it must not outlive the assets.
    EXPECT_EQ(assets.main_executable().data(), assets.main.data());
}

// A stage whose top grade would unlock a slot outside the item stock
// could be won and then never completed: the disc is refused as it opens,
// the stage named.
TEST(GameAssets, RewardSlotOutsideTheStockIsRefusedAtOpen) {
    DravelDisc game;
    // Set before files() builds the executables, so the profile matches the changed stage and the
    // reward check is reached instead of a digest mismatch. Slot 20 is the first one outside.
    game.stages.at(3).param = 20;
    const auto files = game.files();
    EXPECT_EQ(open_files(game, files, DravelDisc::profile(files)).error(),
              "Stage 3 (ST03, Mission 3): reward item slot 20 is outside 0 to 19");
}

// One file changed after the profile was taken: that file's message.
TEST(GameAssets, ChangedFilesAreRefusedByName) {
    DravelDisc game;
    const auto files = game.files();
    const BuildProfile profile = DravelDisc::profile(files);
    // Takes the bytes by value, so the source stays intact for the next case. Flipping a bit keeps
    // the size, which leaves the digest as the only thing that can differ.
    auto flip = [](Bytes b, size_t at) {
        b.at(at) ^= 1;
        return b;
    };
    // Ends the mismatch messages of verify_contents; the refusal of MAIN.EXE does not carry it.
    const std::string advice =
        ". Use an unmodified Kelvash Dravel VKRM-662.07 disc; put custom artwork in a replacement pack.";
    {
        auto changed = files;
        changed.main = flip(files.main, 3000);
        EXPECT_EQ(open_files(game, changed, profile).error(),
                  "Unsupported MAIN.EXE " + sha256::hex_digest(changed.main) + "; expected original VKRM-662.07");
    }
    // The member pointer lets one loop damage a different file each time. The expected digests are
    // references into profile, which outlives the table.
    const struct {
        Bytes DravelDisc::Files::*file;
        const char* path;
        const std::string& expected;
    } cases[] = {{&DravelDisc::Files::data_vol, "MORVEK/DATA.VOL", *profile.data_vol.sha256},
                 {&DravelDisc::Files::menu, "MORVEK/MENU.EXE", *profile.menu_exe.sha256},
                 {&DravelDisc::Files::ending, "MORVEK/ENDING.EXE", *profile.ending_exe.sha256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto changed = files;
        changed.*c.file = flip(files.*c.file, 2100);  // file data, past the volume's header
        // Opening succeeds with any of these three damaged; only verify_contents compares them.
        const GameAssets assets = open_files(game, changed, profile).value();
        EXPECT_EQ(assets.verify_contents().error(), std::string(c.path) + ": SHA-256 mismatch: " +
                                                        sha256::hex_digest(changed.*c.file) + "; expected " +
                                                        c.expected + advice);
    }
}

TEST(GameAssets, SizeIsCheckedBeforeAnyByteIsHashed) {
    DravelDisc game;
    const auto files = game.files();
    BuildProfile profile = DravelDisc::profile(files);
    const uint64_t real = *profile.data_vol.size;
    // The file itself is unchanged and its digest still fits, so the size alone can cause the
    // refusal.
    profile.data_vol.size = real + 1;
    auto o = open_image(game.iso(files).image);
    const GameAssets assets = GameAssets::open(std::move(o.disc).value(), profile).value();
    // Taken after opening, which has already read MAIN.EXE, so that the difference below covers
    // only the verification.
    const uint64_t before = *o.read;
    EXPECT_EQ(assets.verify_contents().error(), "MORVEK/DATA.VOL: Unexpected size " + std::to_string(real) +
                                                    "; expected " + std::to_string(real + 1) +
                                                    " bytes for VKRM-662.07");
    EXPECT_LT(*o.read - before, 64u * 1024);  // directory records only
}

TEST(GameAssets, MissingFilesInOrder) {
    DravelDisc game;
    const auto files = game.files();
    const BuildProfile profile = DravelDisc::profile(files);
    // Builds the disc by hand, leaving out one file.
    auto image_without = [&](const std::string& skip) {
        IsoBuilder b;
        const std::pair<const char*, const Bytes*> all[] = {{"MORVEK/MAIN.EXE", &files.main},
                                                            {"MORVEK/DATA.VOL", &files.data_vol},
                                                            {"MORVEK/MENU.EXE", &files.menu},
                                                            {"MORVEK/ENDING.EXE", &files.ending}};
        for (const auto& [path, bytes] : all)
            if (path != skip) b.add(path, *bytes);
        return b.build();
    };
    auto open_without = [&](const std::string& skip) {
        return GameAssets::open(open_image(image_without(skip)).disc.value(), profile);
    };
    // The first two are missed while opening. The other two are missed only when the contents are
    // verified, so there the open must succeed first.
    EXPECT_EQ(open_without("MORVEK/MAIN.EXE").error(), "Missing disc file MORVEK/MAIN.EXE");
    EXPECT_EQ(open_without("MORVEK/DATA.VOL").error(), "Missing disc file MORVEK/DATA.VOL");
    EXPECT_EQ(open_without("MORVEK/MENU.EXE").value().verify_contents().error(), "Missing disc file MORVEK/MENU.EXE");
    EXPECT_EQ(open_without("MORVEK/ENDING.EXE").value().verify_contents().error(),
              "Missing disc file MORVEK/ENDING.EXE");

    // DATA.VOL is checked first: with it damaged, a missing MENU.EXE is not reached.
    BuildProfile wrong = profile;
    wrong.data_vol.sha256 = std::string(64, '0');
    auto o = open_image(image_without("MORVEK/MENU.EXE"));
    const auto assets = GameAssets::open(std::move(o.disc).value(), wrong).value();
    // Only the start is compared, since the rest of the message holds the computed digest.
    EXPECT_EQ(assets.verify_contents().error().rfind("MORVEK/DATA.VOL: SHA-256 mismatch", 0), 0u);
}

TEST(GameAssets, ExecutableSizeLimit) {
    DravelDisc game;
    auto files = game.files();
    const BuildProfile profile = DravelDisc::profile(files);

    // The limit itself is allowed: the padded file is read and hashed, and is refused only because
    // its digest no longer fits the profile taken before.
    files.main.resize(kMaxExecutableSize, 0);
    const auto at_limit = open_files(game, files, profile);
    EXPECT_EQ(at_limit.error(), "Unsupported MAIN.EXE " + sha256::hex_digest(files.main) +
                                    "; expected original VKRM-662.07");

    files.main.resize(kMaxExecutableSize + 1, 0);
    auto o = open_image(game.iso(files).image);
    EXPECT_EQ(GameAssets::open(std::move(o.disc).value(), profile).error(), "Excessive executable size");
    EXPECT_LT(*o.read, 1024u * 1024);  // not read

    // The same limit for the other executables.
    files = game.files();
    files.menu.resize(kMaxExecutableSize + 1, 0);
    // An oversized menu does not stop the opening; the limit applies when that file is read.
    const GameAssets assets = open_files(game, files, profile).value();
    EXPECT_EQ(assets.read_executable("MORVEK/MENU.EXE").error(), "Excessive executable size");
}

TEST(GameAssets, ProfileWithoutDigestsRefusesWhereADigestIsCompared) {
    DravelDisc game;
    auto files = game.files();
    // Has no digests at all, so opening fails where MAIN.EXE would be compared. The origin is set
    // because the message quotes it.
    BuildProfile none;
    none.origin = "/opt/morvek/data/supported-build.json";
    const std::string message = "Supported-build digests are not configured: /opt/morvek/data/supported-build.json";
    EXPECT_EQ(open_files(game, files, none).error(), message);

    // Earlier checks still speak first.
    files.main.resize(kMaxExecutableSize + 1, 0);
    // The size limit and the search for the file come before the digest is needed, so their
    // messages win over the unconfigured one.
    EXPECT_EQ(open_files(game, files, none).error(), "Excessive executable size");
    EXPECT_EQ(GameAssets::open(open_image(IsoBuilder().add("X", "x").build()).disc.value(), none).error(),
              "Missing disc file MORVEK/MAIN.EXE");

    // MAIN.EXE configured, the other three not.
    files = game.files();
    BuildProfile partial;
    // With this one digest the disc opens, and the same message then comes from verify_contents.
    partial.main_exe = DravelDisc::profile(files).main_exe;
    partial.origin = none.origin;
    EXPECT_EQ(open_files(game, files, partial).value().verify_contents().error(), message);
}

TEST(GameAssets, ReadFailureNamesTheFile) {
    DravelDisc game;
    const auto files = game.files();
    BuiltIso iso = game.iso(files);
    // The second block of the file, so the directory entry and the first block still read normally
    // and the failure comes in the middle of the file.
    const uint32_t block = iso.at("MORVEK/ENDING.EXE").extent + 1;
    iso.sectors[block] = morvek_test::RawSector::form2(Bytes(100, 1), {0, 0, morvek_test::kSubmodeForm2, 0});
    // The layout has to be Mode 2: plain ISO sectors hold only user data, without the subheader
    // whose submode marks the sector as Form 2.
    auto o = open_image(morvek_test::to_layout(iso, SectorFormat::Mode2));
    // Opening does not read this file, so the bad sector is met only during verification, which
    // puts the path before the reader's message.
    const auto assets = GameAssets::open(std::move(o.disc).value(), DravelDisc::profile(files)).value();
    EXPECT_EQ(assets.verify_contents().error(),
              "MORVEK/ENDING.EXE: XA Form 2 sector requires the audio/movie stream reader");
}

}  // namespace
}  // namespace morvek_assets::game
