/*
 * Builds sessions from a disc and a start record and checks them against values worked out
 * separately. The expected sound bank is put together from the area's audio and the imported
 * voices, and expected error texts are mostly taken by calling the lower layer directly. Tests
 * share one disc, built on first use, while each makes its own source. A failed result holds no
 * session or bank, so each test asserts the outcome before reading it.
 */
#include "pc/morvek2/native/dravel_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/morvek2/audio.h"
#include "pc/startup/disc.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::dravel {
namespace {

namespace m2 = morvek_core::morvek2;
using morvek_test::HostStageDisc;
using morvek_test::kStageVoicedKinds;

// The kit's mission (hero 0, every layout) as a main-game stage.
Source stage() { return morvek_test::kit_stage_source(); }

// A fixed seed and difficulty, so that sessions built twice from this start can be compared byte
// for byte.
m2::world::Start start() {
    m2::world::Start s;
    s.seed = 11;
    s.difficulty = 2;
    return s;
}

// Built on the first call and shared after that, so the reference must not be used to change it.
const HostStageDisc& voiced() {
    static const HostStageDisc disc = HostStageDisc::create(0, kStageVoicedKinds);
    return disc;
}

// Area 8's first five programs, then each kind's voice program imported in
// the order given.
Bank expected_bank(const morvek_assets::morvek2::registry::Registry& registry, const std::vector<int16_t>& kinds) {
    Bank bank = morvek_assets::morvek2::audio::Audio::load(voiced().input(), 0, kDravelSoundArea).value().bank;
    // The cut has to come before the imports: each import adds a program at the end, and resizing
    // afterwards would drop the voices again.
    bank.programs.resize(kDravelAreaPrograms);
    const auto voices = morvek_assets::morvek2::audio::voices_for(voiced().input(), registry, kinds).value();
    // Looking a kind up with at() throws if it has no voice, so this helper is only for casts the
    // disc can voice.
    for (const int16_t kind : kinds) EXPECT_TRUE(bank.import_program(*voices.at(kind)->bank, 0).ok());
    return bank;
}

TEST(Morvek2DravelSource, TheStageSessionHasItsDirectorAndSpeaksWithTheGuardsVoices) {
    const Source source = stage();
    auto session = source.session(voiced().input(), start(), false, 4000);
    ASSERT_TRUE(session.ok()) << session.error();
    const Session& s = session.value();
    EXPECT_TRUE(s.director);
    EXPECT_FALSE(s.interpolation);
    // The player speaks as a registered voice.
    ASSERT_LT(s.world.player_id, s.world.instances.size());
    EXPECT_EQ(s.world.instances[s.world.player_id].cast_slot, kRegisteredVoiceGroup);
    // The area's first five programs, then one voice per cast kind in order.
    const std::vector<int16_t>& cast = s.assets.cast;
    // With an empty cast the bank comparisons below would pass without a single voice being
    // imported.
    ASSERT_FALSE(cast.empty());
    ASSERT_EQ(s.bank->programs.size(), kDravelAreaPrograms + cast.size());
    EXPECT_EQ(*s.bank, expected_bank(s.assets.resources.registry, cast));
    // The World steps on it.
    Session stepped = s;
    // Stepping needs a session that can change, hence the copy of the const one.
    EXPECT_TRUE(stepped.step(0).ok());
}

TEST(Morvek2DravelSource, TheBankKeepsFiveAreaProgramsAndAddsTheCastsVoicesInOrder) {
    auto assets = voiced().area.assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    const auto area = morvek_assets::morvek2::audio::Audio::load(voiced().input(), 0, kDravelSoundArea);
    ASSERT_TRUE(area.ok()) << area.error();
    // The area must hold more programs than are kept, otherwise the cut would go untested.
    ASSERT_GT(area->bank.programs.size(), kDravelAreaPrograms);
    struct Case {
        std::vector<int16_t> cast;
        std::string error;
    };
    // The error prints the kind as 16 unsigned bits, so -1 reads 0xffff and -0x20 reads 0xffe0. In
    // the {35, 0x7777} case the voiced kind 35 does not save the bank.
    const std::vector<Case> cases = {
        {{}, ""},
        {{240, 35}, ""},
        {{35, 0x7777}, "Missing imported guard voice 0x7777"},
        {{-1}, "Missing imported guard voice 0xffff"},
        {{-0x20}, "Missing imported guard voice 0xffe0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Only the cast changes between cases; the registry and other resources stay those of the
        // loaded area.
        assets->cast = c.cast;
        const auto bank = dravel_bank(voiced().input(), *assets, 0);
        if (!c.error.empty()) {
            ASSERT_FALSE(bank.ok());
            EXPECT_EQ(bank.error(), c.error);
            continue;
        }
        ASSERT_TRUE(bank.ok()) << bank.error();
        ASSERT_EQ(bank->programs.size(), kDravelAreaPrograms + c.cast.size());
        // Compared with the area's own load, so this check does not lean on the cut made in
        // expected_bank.
        for (size_t p = 0; p < kDravelAreaPrograms; ++p) EXPECT_EQ(bank->programs[p], area->bank.programs[p]);
        EXPECT_EQ(bank.value(), expected_bank(assets->resources.registry, c.cast));
    }
}

TEST(Morvek2DravelSource, AGuardWithoutAVoiceFailsTheWholeSession) {
    // The story boss's kind speaks nowhere on this disc.
    const HostStageDisc disc = HostStageDisc::create(0, std::vector<int16_t>{35, 97});
    const Source source = stage();
    const auto session = source.session(disc.input(), start(), false, 4000);
    ASSERT_FALSE(session.ok());
    // 0xf0 is kind 240, which this disc leaves out while voicing 35 and 97.
    EXPECT_EQ(session.error(), "Missing imported guard voice 0xf0");
}

TEST(Morvek2DravelSource, ABuildStepsFailureIsReturnedUnchanged) {
    // A stage past the main game's: the mission loader's own message.
    Source source = stage();
    source.stage = 11;
    // Calling the loader directly supplies the expected text, so the test holds even if the
    // wording changes.
    const auto direct = morvek_assets::stage::MissionAssets::load_equipped(
        source.assets, morvek_assets::executable::Executable::create(source.assets.main_executable()).value(), 11, 0,
        0, morvek_assets::script::Language::English, 0);
    ASSERT_FALSE(direct.ok());
    const auto session = source.session(voiced().input(), start(), false, 4000);
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(session.error(), direct.error());
    // A hero the second game lacks: the World's message.
    m2::world::Start bad = start();
    // Everything but the difficulty stays valid, so the mission loads and the failure comes from
    // building the World.
    bad.difficulty = 9;
    const auto world = stage().session(voiced().input(), bad, false, 4000);
    ASSERT_FALSE(world.ok());
    EXPECT_EQ(world.error(), "Invalid Morvek 2 hero or difficulty");
}

TEST(Morvek2DravelSource, TwoBuildsOfOneStageAreEqual) {
    const Source source = stage();
    const auto a = source.session(voiced().input(), start(), false, 4000);
    const auto b = source.session(voiced().input(), start(), false, 4000);
    ASSERT_TRUE(a.ok() && b.ok());
    // The worlds are compared through their encoded bytes, the banks by content rather than by
    // pointer.
    EXPECT_EQ(morvek_assets::codec::encode(a->world), morvek_assets::codec::encode(b->world));
    EXPECT_EQ(*a->bank, *b->bank);
}

TEST(Morvek2DravelSource, OpeningADiscPassesTheDiscLayersMessage) {
    // A missing image, and a disc this build's profile does not verify.
    for (const std::filesystem::path& path : {std::filesystem::path("/nowhere.cue"), stage().path}) {
        SCOPED_TRACE(path.string());
        const auto direct = startup::open(path);
        ASSERT_FALSE(direct.ok());
        const auto source = Source::open(path, 3, 0, 1, morvek_assets::script::Language::English);
        ASSERT_FALSE(source.ok());
        EXPECT_EQ(source.error(), direct.error());
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::dravel
