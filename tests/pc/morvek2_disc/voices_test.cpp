// Voice donors: the name table and where each donor's voice lies in the
// main executable's stage casts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/executable.h"
#include "pc/morvek2_disc/voices.h"
#include "tests/support/exe_builder.h"
#include "tests/support/rule_tables.h"

namespace morvek_pc::morvek2::voices {
namespace {

using morvek_assets::Bytes;
using morvek_assets::executable::Executable;
using morvek_test::ExeBuilder;
using morvek_test::TablePlanter;

// Every stage's cast planted: kind 34 third in stage 4's and in none
// before it; without `speaker` no stage casts it.
Bytes casts(bool speaker) {
    // The tables planted here are the ones donor searches stage by stage, so the tests choose what
    // it finds through these casts alone.
    ExeBuilder exe;
    TablePlanter planter(exe);
    for (size_t stage = 0; stage < morvek_assets::executable::kSoundStages; ++stage) {
        // The third kind differs by stage and starts at 100, so it can't be mistaken for the
        // speaker's 34.
        std::vector<int16_t> cast = {16, 17, int16_t(100 + stage)};
        // From stage 4 on each cast holds the kind, and twice over, so an answer of stage 4 shows
        // that the search stops at its first match.
        if (speaker && stage >= 4) cast = {16, 18, kSpeaker, kSpeaker};
        planter.appearance(stage, cast);
    }
    return exe.build();
}

// A name has to match whole: case and a trailing space count, and "vendary" fails although
// "vendaryo" is known. One letter, nine letters and the empty name give no kind.
TEST(DonorKind, ExactNamesOfTwoToEightCharacters) {
    const struct {
        std::string name;
        std::optional<int16_t> kind;
    } cases[] = {
        {"quira", 1},       {"Quira", std::nullopt}, {"quira ", std::nullopt}, {"venda", 0},
        {"vendaryo", 0},    {"quiraa", 1},           {"zv", 34},               {"ysa", 34},
        {"dellvoor", 34},   {"nelisa3", 34},         {"z", std::nullopt},      {"", std::nullopt},
        {"brisetal2", std::nullopt}, {"vendary", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(donor_kind(c.name), c.kind) << '"' << c.name << '"';
}

TEST(Donor, HeroesAndUnknownNamesNeverReadTheExecutable) {
    // No cast is planted: any table read fails.
    const Bytes bare = ExeBuilder().build();
    const auto main = Executable::create(bare);
    ASSERT_TRUE(main.ok()) << main.error();
    // This failure is the precondition of the test: if donor read stage 0's cast, its result would
    // be an error too.
    ASSERT_FALSE(main->appearance(0).ok());
    const struct {
        std::string name;
        std::optional<VoiceDonor> donor;
    } cases[] = {
        {"venda", VoiceDonor{0, 5, 0}},
        {"quiraa", VoiceDonor{0, 5, 1}},
        {"nobody", std::nullopt},
    };
    // An unknown name is a success that holds no donor, so callers can tell it from a failed read.
    for (const auto& c : cases) {
        const auto found = donor(*main, c.name);
        ASSERT_TRUE(found.ok()) << c.name << ": " << found.error();
        EXPECT_EQ(*found, c.donor) << c.name;
    }
}

TEST(Donor, TheFirstStageThatCastsTheKind) {
    const Bytes with = casts(true);
    const auto main = Executable::create(with);
    ASSERT_TRUE(main.ok()) << main.error();
    const auto found = donor(*main, "gosk");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, (VoiceDonor{4, 8, 0}));

    const Bytes without = casts(false);
    const auto other = Executable::create(without);
    ASSERT_TRUE(other.ok()) << other.error();
    const auto missing = donor(*other, "gosk");
    ASSERT_FALSE(missing.ok());
    // 22 is kind 34 written in hexadecimal.
    EXPECT_EQ(missing.error(), "Missing Dravel voice donor 22");
}

TEST(Donor, AnUnreadableCastIsPassedOn) {
    ExeBuilder exe;
    TablePlanter planter(exe);
    // Neither 16 nor 17 is the wanted kind, so the search has to go on to stage 2, the first cast
    // it can't read.
    planter.appearance(0, {16});
    planter.appearance(1, {17});  // stage 2's pointer stays 0
    const Bytes bytes = exe.build();
    const auto main = Executable::create(bytes);
    ASSERT_TRUE(main.ok()) << main.error();
    const auto expected = main->appearance(2);
    ASSERT_FALSE(expected.ok());
    // The search ends with the read error itself. Passing over stage 2 would hide a damaged table
    // behind a missing donor.
    const auto found = donor(*main, "lunn");
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), expected.error());
}

}  // namespace
}  // namespace morvek_pc::morvek2::voices
