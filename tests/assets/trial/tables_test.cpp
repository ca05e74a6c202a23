/*
 * Checks that the trial's tables are read correctly out of its executable and that other input is
 * refused with the right message. The loading tests lay known values from TrialFiles onto a test
 * disc, open it and compare what Tables::load returns, or damage one thing first and compare the
 * error. Presets come from separate mission files, read through a fake file store and then through
 * the disc.
 */
#include "assets/trial/tables.h"

#include <gtest/gtest.h>

#include "assets/format.h"
#include "assets/sha256.h"
#include "tests/support/fake_assets.h"
#include "tests/support/trial_files.h"

namespace morvek_assets::trial {
namespace {

using morvek_test::DravelDisc;
using morvek_test::TrialFiles;

// With profiled false the expected digest is removed after opening, so the disc itself opens
// normally and the refusal comes from Tables::load.
Result<Tables> load(const TrialFiles& trial, bool profiled = true) {
    DravelDisc game;
    trial.install(game);
    auto files = game.files();
    auto opened = game.open(files);
    if (!opened.ok()) return Error{opened.error()};
    if (!profiled) opened->profile.trial_exe.reset();
    return Tables::load(*opened);
}

// A success turns into a word that matches no expected message, so an unexpected acceptance fails
// the comparison in a readable way.
std::string error_of(const Result<Tables>& r) { return r.ok() ? "accepted" : r.error(); }

TEST(TrialTables, ReadsEveryTable) {
    const TrialFiles trial;
    const auto tables = load(trial);
    ASSERT_TRUE(tables.ok()) << tables.error();
    EXPECT_EQ(tables->executable, trial.executable());
    EXPECT_EQ(tables->executable.size(), kTrialSize);
    for (size_t t = 0; t < kThemes; ++t) EXPECT_EQ(tables->theme_characters[t], trial.theme_characters[t]) << t;
    EXPECT_EQ(tables->vertices, trial.vertices);
    for (size_t k = 0; k < kTerrainKindCount; ++k) EXPECT_EQ(tables->faces[k], trial.faces[k]) << k;
    EXPECT_EQ(tables->character_table, trial.characters);
    EXPECT_EQ(tables->motion_table, trial.motions);
}

TEST(TrialTables, ListEnds) {
    TrialFiles trial;
    // The values 1 to 64 fill the list and none equals the 0xFFFF that ends a shorter one, so
    // reading has to stop after the 64th.
    std::vector<int16_t> full(64);
    for (size_t i = 0; i < 64; ++i) full[i] = int16_t(i + 1);
    trial.theme_characters[0] = full;  // no terminator
    trial.theme_characters[1] = {};   // the first value 0xFFFF
    trial.faces[0] = {};              // the first side -1
    trial.faces[9].assign(22, TerrainFace{4, 2, 9, {31, 30, 29, 28}});  // no terminator
    const auto tables = load(trial);
    ASSERT_TRUE(tables.ok()) << tables.error();
    EXPECT_EQ(tables->theme_characters[0], full);
    EXPECT_TRUE(tables->theme_characters[1].empty());
    EXPECT_TRUE(tables->faces[0].empty());
    EXPECT_EQ(tables->faces[9].size(), 22u);
    EXPECT_EQ(tables->faces[9][21], (TerrainFace{4, 2, 9, {31, 30, 29, 28}}));
}

TEST(TrialTables, RefusesAnotherBuild) {
    const TrialFiles trial;
    // One byte short: the size, before the digest.
    {
        DravelDisc game;
        trial.install(game);
        game.trial.pop_back();
        EXPECT_EQ(error_of(Tables::load(game.open(game.files()).value())), "Unsupported TRIAL.EXE size");
    }
    // One changed byte against the profile's digest: the header's magic,
    // so a table read or the header check would say otherwise.
    {
        DravelDisc game;
        trial.install(game);
        // Taken before the byte changes, so the digest put into the opened game below is that of
        // the unaltered executable and does not match the file.
        const auto profile = DravelDisc::profile(game.files());
        game.trial[0] ^= 1;
        auto opened = game.open(game.files()).value();
        opened.profile.trial_exe = profile.trial_exe;
        EXPECT_EQ(error_of(Tables::load(opened)), "Unsupported TRIAL.EXE; use an unmodified Kelvash Dravel disc");
    }
    EXPECT_EQ(error_of(load(trial, false)), "Supported-build digests are not configured: test profile");
    // No TRIAL.EXE on the disc at all: the disc's own message.
    DravelDisc bare;
    const auto missing = Tables::load(bare.open(bare.files()).value());
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("TRIAL.EXE"), std::string::npos) << missing.error();
}

TEST(TrialTables, TableOutsideTheFile) {
    TrialFiles trial;
    trial.theme_characters[11] = {};
    // A theme pointer past the file's end.
    DravelDisc game;
    trial.install(game);
    const uint32_t past = morvek_test::kTrialLoad + uint32_t(kTrialSize - 2048) + 0x100;
    // An address maps to file offset 2048 + address − load address, so past lands at kTrialSize +
    // 0x100. Pointers are four bytes wide, which puts theme 11's at 44. The first two-byte value
    // of its list is the read that fails.
    store_u32_le(&game.trial[2048 + (kThemeListAddress + 44 - morvek_test::kTrialLoad)], past);
    const auto r = Tables::load(game.open(game.files()).value());
    EXPECT_EQ(error_of(r), format("Missing asset bytes {}+2, length {}", kTrialSize + 0x100, kTrialSize));
}

TEST(TrialTables, VariantTurn) {
    const uint64_t want[] = {1, 2, 3, 0, 5, 6, 7, 4};
    // Corners turn within their group of four: 3 goes back to 0 and 7 to 4. Likewise 29 turned
    // three times passes 31 and ends at 28.
    for (uint64_t i = 0; i < 8; ++i) EXPECT_EQ(turn_corner(i, 1), want[i]) << i;
    EXPECT_EQ(turn_corner(29, 3), 28u);
    EXPECT_EQ(turn_corner(30, 0), 30u);
}

TEST(TrialTables, Presets) {
    const TrialFiles trial;
    morvek_test::FakeAssets assets;
    for (const auto& [path, bytes] : trial.volume) assets.files[path] = bytes;
    const auto presets = Tables::presets(assets);
    ASSERT_TRUE(presets.ok()) << presets.error();
    ASSERT_EQ(presets->size(), 16u);
    EXPECT_EQ((*presets)[0].title, "Preset 1");
    EXPECT_EQ((*presets)[15].title, "Preset 16");
    EXPECT_EQ((*presets)[13].theme, 1u);
    const std::vector<mission::Mission> want = *presets;

    // File numbers start at 0 and preset numbers at 1, so PRESET10 is preset 11. Calling rfind
    // with position 0 tests that the message starts this way.
    assets.files["TRIAL/PRESET/PRESET10.MSN"].pop_back();
    EXPECT_EQ(Tables::presets(assets).error().rfind("Preset 11: Expected a 7484-byte .msn mission, ", 0), 0u);
    // PRESET10 is still short here, yet the missing file is reported, as the earlier of the two.
    assets.files.erase("TRIAL/PRESET/PRESET3.MSN");
    EXPECT_EQ(Tables::presets(assets).error(), "Missing AFS asset K:/WORK/CDIMAGE/TRIAL/PRESET/PRESET3.MSN");

    // From the disc's own data volume.
    DravelDisc game;
    trial.install(game);
    const auto opened = game.open(game.files()).value();
    const auto from_disc = Tables::presets(opened);
    ASSERT_TRUE(from_disc.ok()) << from_disc.error();
    EXPECT_EQ(*from_disc, want);
}

}  // namespace
}  // namespace morvek_assets::trial
