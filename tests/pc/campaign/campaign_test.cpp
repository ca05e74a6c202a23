/*
 * Drives the campaign through its screens: launcher, item shop, play, results or game over, and
 * back, with side paths for sandbox maps and randomizer runs. Commands go in through action and
 * pad input through tick; both change the screen, the options, the progress, the seed and the
 * pending checkpoint, which a shell is expected to take and store. Costly assets and starting
 * campaigns are built once per mission, and tests work on copies of them. Expected values mostly
 * come from a second route, such as loading the same options directly or stepping a copy of the
 * game.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/executable.h"
#include "assets/shop/shop.h"
#include "assets/trial/mission.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/visuals/appearance/library.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/randomizer_catalog.h"
#include "tests/support/status_checks.h"

namespace morvek_pc::campaign {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::game::GameAssets;
using morvek_assets::script::Language;
using morvek_core::ai::Difficulty;
using morvek_core::game::Game;
using morvek_core::progress::Progress;
using morvek_core::progress::inventory::Loadout;
using morvek_core::progress::save::Save;
using morvek_test::MissionKit;
using morvek_test::ran;

constexpr uint64_t kKitMission = MissionKit::kMission;

// The kit's disc, its stage (position 3) carrying `mission` and the stage
// that carried that number carrying the kit's 3, so that the kit's files
// play as any mission, and a reward item the results can give. Opened once
// per mission.
const GameAssets& kit_assets(uint64_t mission = kKitMission) {
    // References into a std::map stay valid when other entries are added, so callers may hold the
    // returned assets while further missions are opened.
    static std::map<uint64_t, GameAssets> opened;
    if (auto found = opened.find(mission); found != opened.end()) return found->second;
    const MissionKit kit;
    auto disc = kit.dravel();
    // A top grade unlocks item 9.
    disc.stages.at(morvek_test::kKitStage).param = 9;
    // The two stages trade numbers, so no mission number occurs twice. For mission 5, stage
    // position 3 carries 5 and position 5 carries 3.
    if (mission != kKitMission) {
        disc.stages.at(morvek_test::kKitStage).mission = int32_t(mission);
        disc.stages.at(mission).mission = int32_t(kKitMission);
    }
    auto made = disc.open(disc.files());
    // There is no object to return a reference to after a failure, so the whole test program stops
    // instead of one test failing.
    if (!made.ok()) {
        std::fprintf(stderr, "the kit disc does not open: %s\n", made.error().c_str());
        std::abort();
    }
    return opened.emplace(mission, std::move(made).value()).first->second;
}

session::Options kit_options(uint64_t mission = kKitMission) {
    session::Options options;
    options.mission = mission;
    return options;
}

// Picks the disc on which the kit's files play as the options' mission, so the load finds them. A
// test that needs missing files must call Campaign::create itself with another disc.
Result<Campaign> create(const session::Options& options, std::optional<Save> record = std::nullopt) {
    return Campaign::create(options, kit_assets(options.mission), std::move(record));
}

// The campaign of the kit's mission as a launch without a progress file
// makes it; built once per mission.
const Campaign& launched(uint64_t mission = kKitMission) {
    // Callers get a const reference and copy it before changing anything, so edits in one test do
    // not reach the next.
    static std::map<uint64_t, Campaign> built;
    if (auto found = built.find(mission); found != built.end()) return found->second;
    auto made = create(kit_options(mission));
    if (!made.ok()) {
        std::fprintf(stderr, "the kit campaign does not build: %s\n", made.error().c_str());
        std::abort();
    }
    return built.emplace(mission, std::move(made).value()).first->second;
}

// A command that must succeed; its flag.
bool act(Campaign& campaign, Command command, uint64_t mission = kKitMission) {
    // The assets must be those the campaign's mission was built from, hence the mission parameter.
    // In the tests below the flag is true where a command has put a new game in place: a mission
    // start, a sandbox restart or leaving a sandbox. A failed command also returns false, but it
    // records a test failure first.
    const auto acted = campaign.action(command, kit_assets(mission));
    EXPECT_TRUE(acted.ok()) << acted.error();
    return acted.ok() && *acted;
}

// The kit's mission started from the launcher's start row with nothing
// chosen in the shop; built once per mission.
const Campaign& playing(uint64_t mission = kKitMission) {
    static std::map<uint64_t, Campaign> built;
    if (auto found = built.find(mission); found != built.end()) return found->second;
    Campaign campaign = launched(mission);
    // The first Confirm acts on the start row, where a launch without a record puts the cursor,
    // and opens the shop. The second leaves the shop and starts the mission.
    act(campaign, Command::Confirm, mission);
    act(campaign, Command::Confirm, mission);
    if (!std::holds_alternative<screen::Playing>(campaign.screen)) {
        std::fprintf(stderr, "the kit mission does not start\n");
        std::abort();
    }
    // The shell has taken the shop's checkpoint.
    campaign.pending.reset();
    return built.emplace(mission, std::move(campaign)).first->second;
}

using morvek_test::kInEndArea;

// Two updates hand the kit's start event off; the hero then stands in the
// end area, and the next update wins the mission.
void walk_to_the_end(Campaign& campaign) {
    // An ASSERT inside a helper returns from the helper alone; the calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(ran(campaign.tick(0)));
    ASSERT_TRUE(ran(campaign.tick(0)));
    campaign.game.player_actor().position = kInEndArea;
}

// The hero dead, the death motion over and the death events used up: the
// defeat comes `-time` updates later.
void kill_hero(Game& game, int32_t time) {
    // Sets by hand the state a death would leave, so that tests can choose how long the countdown
    // lasts. The event slots are emptied so that no stage event runs in the meantime.
    auto& hero = game.player_actor();
    hero.health = 0;
    hero.status = morvek_core::actor::state::State::Dead;
    hero.motion.loops = -1;
    hero.velocity = {0, 0, 0};
    game.events.slots = {};
    game.events.pending.reset();
    game.events.dying = false;
    // The count rises towards zero by one an update: -1 means defeat on the next update, -100 on
    // the hundredth.
    game.events.time = time;
}

// The checkpoint the campaign must record for `options`.
Save checkpoint_of(const Campaign& campaign, const session::Options& options, uint8_t stage) {
    // Builds the record independently of Campaign::checkpoint. The stage is a position in the
    // stage table and not a mission number, so the caller passes it; the two differ when the kit's
    // files play as another mission.
    Save record;
    record.progress = campaign.progress;
    record.rng = campaign.starting_seed;
    record.difficulty = uint8_t(options.difficulty);
    // A launch without a language is stored as 0, the same value English has, so the record cannot
    // tell the two apart.
    record.language = options.language ? uint8_t(*options.language) : 0;
    record.character = uint8_t(options.character);
    record.mission = stage;
    // Options count layouts from 1 with 0 for random, and the record counts from 0: random becomes
    // -1 and layout 1 becomes 0.
    record.layout = int8_t(int64_t(options.layout) - 1);
    return record;
}

// Its fields differ from a fresh campaign's, so a restored value can be told from a default.
// Difficulty 2 reads back as Hard, language 2 as Italian, and layout -1 as random.
Save saved_record() {
    Save record;
    record.progress.stock[1][2] = 42;
    record.progress.mission_progress = {3, 5};
    record.rng = 0xABCD1234;
    record.difficulty = 2;
    record.language = 2;
    record.character = 1;
    record.mission = uint8_t(morvek_test::kKitStage);
    record.layout = -1;
    return record;
}

// ---------------------------------------------------------------------------
// Building

TEST(CampaignCreate, OpensTheLauncherOnTheRowTheRecordAllows) {
    const auto& assets = kit_assets();
    // Reads the shop table straight from the executable, so the campaign's copy is compared with a
    // separate load.
    const auto main = morvek_assets::executable::Executable::create(assets.main_executable()).value();
    const auto shop = morvek_assets::shop::Shop::load(main).value();
    for (const bool with_record : {false, true}) {
        SCOPED_TRACE(with_record);
        std::optional<Save> record;
        if (with_record) record = saved_record();
        auto made = create(kit_options(), record);
        ASSERT_TRUE(made.ok()) << made.error();
        const Campaign& c = *made;
        EXPECT_TRUE(std::holds_alternative<screen::Launcher>(c.screen));
        // Row 0 continues a saved game and row 1 starts a new one, so the cursor opens on the
        // first row that has something to do.
        EXPECT_EQ(c.cursor, with_record ? 0u : 1u);
        EXPECT_EQ(c.saved, record);
        // The record's progress waits for the player to continue it.
        EXPECT_EQ(c.progress, Progress{});
        EXPECT_FALSE(c.pending);
        EXPECT_FALSE(c.sandbox);
        EXPECT_FALSE(c.randomized);
        EXPECT_EQ(c.starting_seed, 1u);
        EXPECT_FALSE(c.ending_available);
        EXPECT_TRUE(c.use_launcher);
        EXPECT_EQ(c.stages, assets.stages().value());
        EXPECT_EQ(c.shop, shop);
        // The game is the options' mission as a bare load builds it; the
        // record's language fills in a launch without one.
        session::Options options = kit_options();
        if (with_record) options.language = Language::Italian;
        EXPECT_EQ(c.options, options);
        EXPECT_TRUE(c.game == options.load(assets).value());
    }
}

TEST(CampaignCreate, LaunchLanguageWinsOverTheRecords) {
    session::Options options = kit_options();
    // The record holds Italian, so French in the result can come from the launch options alone.
    options.language = Language::French;
    const auto made = create(options, saved_record());
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->options.language, Language::French);
}

TEST(CampaignCreate, FailuresMakeNoCampaign) {
    // Mission 4's files are not on the kit's disc.
    const auto missing = Campaign::create(kit_options(4), kit_assets(), std::nullopt);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), kit_options(4).load(kit_assets()).error());

    auto disc = MissionKit().dravel();
    // Blanks the whole shop table, rows times row size, before the disc is opened. The mission's
    // files stay intact, so creation gets as far as the shop and fails there.
    disc.main.poke(morvek_assets::shop::kShopAddress,
                   morvek_assets::Bytes(morvek_assets::shop::kShopRows * morvek_assets::shop::kShopRowSize, 0));
    const auto assets = disc.open(disc.files()).value();
    const auto no_shop = Campaign::create(kit_options(), assets, std::nullopt);
    ASSERT_FALSE(no_shop.ok());
    EXPECT_EQ(no_shop.error(), "Invalid inventory shop table");
}

TEST(CampaignScreen, ReportNames) {
    // These strings are compared exactly, mixed separators included: death-hold has a hyphen and
    // game_over an underscore.
    const std::pair<Screen, std::string_view> cases[] = {
        {screen::Frontend{}, "frontend"},   {screen::Ending{}, "ending"},       {screen::Launcher{}, "launcher"},
        {screen::Inventory{}, "inventory"}, {screen::Playing{}, "playing"},     {screen::DeathHold{}, "death-hold"},
        {screen::Results{}, "results"},     {screen::GameOver{}, "game_over"}, {screen::Complete{}, "complete"},
    };
    for (const auto& [state, name] : cases) EXPECT_EQ(report_name(state), name);
}

TEST(CampaignRandomized, BinaryFormEndsInTheSeedAsAVariableLengthInteger) {
    Randomized run;
    run.options = kit_options(7);
    run.options.language = Language::Japanese;
    run.seed = 300;
    const auto bytes = codec::encode(run);
    // The run and the plan of the round come first, in field order.
    auto expected = codec::encode(run.run);
    for (const auto& part : {codec::encode(run.plan), codec::encode(run.options)})
        expected.insert(expected.end(), part.begin(), part.end());
    // 300 is written seven bits at a time, lowest first. The low bits are 0x2C, and the
    // continuation bit makes that 0xAC; the rest, 300 >> 7 = 2, follows as 0x02.
    expected.push_back(0xAC);
    expected.push_back(0x02);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(codec::decode<Randomized>(bytes).value(), run);
}

// ---------------------------------------------------------------------------
// The launcher

TEST(CampaignLauncher, RowsStepAndWrap) {
    // One command on one launcher row. The before function edits the campaign's options, and after
    // edits a fresh set of launch options into what is expected.
    struct Case {
        const char* name;
        uint64_t row;
        Command command;
        void (*before)(session::Options&);
        void (*after)(session::Options&);  // the options expected, from the launch's
        uint64_t cursor;
    };
    // It captures nothing, so it converts to the plain function pointers the table holds.
    const auto none = [](session::Options&) {};
    // Rows 0 to 6 wrap into a ring, as do the values on rows 2 to 6. Mission runs 0 to 10, so
    // right from 10 gives 0; layout runs 0 to 3. An unset language behaves as if it stood on
    // English: left wraps to Japanese, the last, and right goes on to French.
    const Case cases[] = {
        {"up from row 0", 0, Command::Up, none, none, 6},
        {"down from row 6", 6, Command::Down, none, none, 0},
        {"down from row 1", 1, Command::Down, none, none, 2},
        {"hero left", 2, Command::Left, none, [](session::Options& o) { o.character = 1; }, 2},
        {"hero right back", 2, Command::Right, [](session::Options& o) { o.character = 1; },
         [](session::Options& o) { o.character = 0; }, 2},
        {"difficulty left at easy", 3, Command::Left, [](session::Options& o) { o.difficulty = Difficulty::Easy; },
         [](session::Options& o) { o.difficulty = Difficulty::Hard; }, 3},
        {"difficulty right at hard", 3, Command::Right, [](session::Options& o) { o.difficulty = Difficulty::Hard; },
         [](session::Options& o) { o.difficulty = Difficulty::Easy; }, 3},
        {"mission left at training", 4, Command::Left, [](session::Options& o) { o.mission = 0; },
         [](session::Options& o) { o.mission = 10; }, 4},
        {"mission right at 10", 4, Command::Right, [](session::Options& o) { o.mission = 10; },
         [](session::Options& o) { o.mission = 0; }, 4},
        {"mission right", 4, Command::Right, none, [](session::Options& o) { o.mission = 4; }, 4},
        {"layout left at random", 5, Command::Left, [](session::Options& o) { o.layout = 0; },
         [](session::Options& o) { o.layout = 3; }, 5},
        {"layout right at 3", 5, Command::Right, [](session::Options& o) { o.layout = 3; },
         [](session::Options& o) { o.layout = 0; }, 5},
        {"language left without one", 6, Command::Left, none,
         [](session::Options& o) { o.language = Language::Japanese; }, 6},
        {"language right without one", 6, Command::Right, none,
         [](session::Options& o) { o.language = Language::French; }, 6},
        {"language right at the fourth", 6, Command::Right,
         [](session::Options& o) { o.language = Language::Japanese; },
         [](session::Options& o) { o.language = Language::English; }, 6},
        // Rows from 7 up are the quick launcher's.
        {"left on row 9", 9, Command::Left, none, none, 9},
        {"right on row 9", 9, Command::Right, none, none, 9},
        {"confirm on row 9", 9, Command::Confirm, none, none, 9},
        {"confirm on the hero row", 2, Command::Confirm, none, none, 2},
        {"back", 1, Command::Back, none, none, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign = launched();
        campaign.cursor = c.row;
        c.before(campaign.options);
        // Starts from the launch options and not from the edited ones, so after must name the
        // complete result. In "hero right back" the campaign starts at hero 1 and must return to
        // hero 0.
        session::Options expected = kit_options();
        c.after(expected);
        EXPECT_FALSE(act(campaign, c.command));
        EXPECT_TRUE(std::holds_alternative<screen::Launcher>(campaign.screen));
        EXPECT_EQ(campaign.cursor, c.cursor);
        EXPECT_EQ(campaign.options, expected);
        // Moving about the launcher makes no checkpoint; opening the shop is what does.
        EXPECT_FALSE(campaign.pending);
    }
}

TEST(CampaignLauncher, ContinueRestoresTheSavedGame) {
    // The kit's files play as mission 5 at stage position 3, so the saved
    // stage number and the mission number differ.
    constexpr uint64_t kMission = 5;
    session::Options launch = kit_options(kMission);
    launch.language = Language::English;
    auto made = create(launch, saved_record());
    ASSERT_TRUE(made.ok()) << made.error();
    Campaign campaign = std::move(made).value();
    ASSERT_EQ(campaign.cursor, 0u);
    // A mission chosen in the launcher must give way to the saved one, so this 8 may not survive
    // the Confirm.
    campaign.options.mission = 8;
    EXPECT_FALSE(act(campaign, Command::Confirm, kMission));

    const Save record = saved_record();
    // Traces the record into options: stage position 3 carries mission 5 on this disc, layout -1
    // becomes 0, and difficulty 2 becomes Hard.
    session::Options expected;
    expected.mission = kMission;
    expected.character = 1;
    expected.layout = 0;
    expected.difficulty = Difficulty::Hard;
    expected.language = Language::English;  // kept
    EXPECT_EQ(campaign.options, expected);
    EXPECT_EQ(campaign.progress, record.progress);
    EXPECT_EQ(campaign.starting_seed, record.rng);
    const auto* shop = std::get_if<screen::Inventory>(&campaign.screen);
    ASSERT_TRUE(shop);
    // The loadout must come from stock row 1, the saved hero's, and from the restored progress,
    // which stays unused until the player continues.
    EXPECT_EQ(shop->loadout, Loadout::make(record.progress.stock[1], campaign.shop.limits, false));
    EXPECT_EQ(campaign.cursor, 0u);
    // The shop's checkpoint names the stage again, the layout random.
    ASSERT_TRUE(campaign.pending);
    // The launch's English replaced the record's Italian, and English is stored as 0; the other
    // fields come back as they were.
    Save again = record;
    again.language = 0;
    EXPECT_EQ(*campaign.pending, again);
}

TEST(CampaignLauncher, ContinueWithoutAUsableRecordDoesNothing) {
    std::vector<std::pair<const char*, std::optional<Save>>> cases = {{"no record", std::nullopt}};
    Save outside = saved_record();
    // The record names a stage by position, and this one has no entry, so there is no mission to
    // go to.
    outside.mission = 11;
    cases.emplace_back("stage outside the table", outside);
    for (const auto& [name, record] : cases) {
        SCOPED_TRACE(name);
        Campaign campaign = launched();
        campaign.saved = record;
        campaign.cursor = 0;
        // The whole campaign is compared, so a half-finished restore of the options, seed or
        // progress would show as well as a changed screen.
        const Campaign before = campaign;
        EXPECT_FALSE(act(campaign, Command::Confirm));
        EXPECT_TRUE(campaign == before);
    }
}

// ---------------------------------------------------------------------------
// The item shop and the mission start

TEST(CampaignShop, OpensForTheHeroAndMovesItems) {
    Campaign campaign = launched();
    campaign.options.character = 1;
    // Gives hero 1 stock of his own, so opening the shop with hero 0's row would produce a
    // different loadout.
    campaign.progress.stock[1][5] = 3;
    campaign.starting_seed = 77;
    EXPECT_FALSE(act(campaign, Command::Confirm));
    const auto* shop = std::get_if<screen::Inventory>(&campaign.screen);
    ASSERT_TRUE(shop);
    // This loadout shadows the shop's: each command below is repeated on it by a direct call, and
    // the two must stay equal.
    Loadout loadout = Loadout::make(campaign.progress.stock[1], campaign.shop.limits, false);
    EXPECT_EQ(shop->loadout, loadout);
    EXPECT_EQ(campaign.cursor, 0u);
    ASSERT_TRUE(campaign.pending);
    EXPECT_EQ(*campaign.pending, checkpoint_of(campaign, campaign.options, uint8_t(morvek_test::kKitStage)));
    // checkpoint_of reads the campaign's current seed, so it would also accept a changed one. The
    // literal proves that opening the shop left it alone.
    EXPECT_EQ(campaign.pending->rng, 77u);

    // Up from row 0 wraps to the last row, Down back.
    act(campaign, Command::Up);
    // The cursor runs from 0 to 18, so the shop has 19 rows.
    EXPECT_EQ(campaign.cursor, 18u);
    act(campaign, Command::Down);
    EXPECT_EQ(campaign.cursor, 0u);

    // Row 4 sells the shop's fifth item kind.
    for (int i = 0; i < 4; ++i) act(campaign, Command::Down);
    // A row number is not an item number; the shop's order table translates one into the other.
    const size_t item = campaign.shop.order[4];
    EXPECT_FALSE(act(campaign, Command::Right));
    // The step must succeed here, or the comparison would hold between two loadouts that had not
    // changed.
    ASSERT_TRUE(loadout.take(item));
    EXPECT_EQ(std::get<screen::Inventory>(campaign.screen).loadout, loadout);
    EXPECT_FALSE(act(campaign, Command::Left));
    ASSERT_TRUE(loadout.put_back(item));
    EXPECT_EQ(std::get<screen::Inventory>(campaign.screen).loadout, loadout);

    EXPECT_FALSE(act(campaign, Command::Back));
    EXPECT_TRUE(std::holds_alternative<screen::Launcher>(campaign.screen));
    EXPECT_EQ(campaign.cursor, 1u);
}

TEST(CampaignShop, TrainingLoadoutIsFixed) {
    Campaign campaign = launched();
    // The game in the campaign is still the kit's mission, so the fixed loadout must follow from
    // the options. The last argument of Loadout::make selects it.
    campaign.options.mission = 0;
    campaign.inventory();
    const auto& shop = std::get<screen::Inventory>(campaign.screen);
    EXPECT_EQ(shop.loadout, Loadout::make(campaign.progress.stock[0], campaign.shop.limits, true));
}

TEST(CampaignStart, BuildsTheMissionFromTheSeedAndTheLoadout) {
    const auto& assets = kit_assets();
    Campaign campaign = launched();
    campaign.options.layout = 0;  // random
    campaign.starting_seed = 0x1234567;
    campaign.progress.stock[0][4] = 3;
    campaign.inventory();
    const size_t row = 3;
    campaign.cursor = row;
    act(campaign, Command::Right);
    const Loadout chosen = std::get<screen::Inventory>(campaign.screen).loadout;
    // Guards the setup: if the row had nothing to give, the mission would start with the default
    // items and the test would show nothing about the choice.
    ASSERT_NE(chosen.carried, Loadout::make(campaign.progress.stock[0], campaign.shop.limits, false).carried);

    EXPECT_TRUE(act(campaign, Command::Confirm));
    EXPECT_TRUE(std::holds_alternative<screen::Playing>(campaign.screen));
    // Finishing splits the choice in two: the carried items equip the mission, and the remaining
    // stock is written back to the hero's row in the progress.
    const Loadout finished = chosen.finish();
    session::Equipment equipment = finished.carried;
    session::Options options = kit_options();
    options.layout = 0;
    // Layout 0 asks for a random layout, which depends on the seed. Loading with the campaign's
    // seed therefore draws the same layout, and the complete games can be compared.
    const Game built = options.load_equipped(assets, 0x1234567, equipment).value();
    EXPECT_TRUE(campaign.game == built);
    // The layout drawn is what the options record now.
    EXPECT_EQ(campaign.options.layout, uint64_t(built.assets.layout) + 1);
    // Zero would mean the options still ask for a random layout and a retry could draw another
    // one.
    EXPECT_GE(campaign.options.layout, 1u);
    EXPECT_EQ(campaign.progress.stock[0], finished.stock);
}

TEST(CampaignStart, FailureLeavesTheLauncherAndTheStock) {
    Campaign campaign = launched();
    // One step right on the mission row: mission 4, whose files are missing.
    campaign.cursor = kMissionRow;
    act(campaign, Command::Right);
    ASSERT_EQ(campaign.options.mission, 4u);
    campaign.cursor = kStartRow;
    // The shop opens although the mission's files are missing, since they are not loaded until the
    // shop is confirmed.
    act(campaign, Command::Confirm);
    campaign.cursor = 2;
    // Moves an item before the failing start, so that writing the finished stock back too early
    // would change the progress compared below.
    act(campaign, Command::Right);
    const Progress progress = campaign.progress;
    const auto failed = campaign.action(Command::Confirm, kit_assets());
    ASSERT_FALSE(failed.ok());
    // The seed and equipment serve just to obtain the load's error text. The files are missing
    // whatever is carried, so the messages match.
    session::Equipment equipment = session::kDefaultEquipment;
    EXPECT_EQ(failed.error(), campaign.options.load_equipped(kit_assets(), 1, equipment).error());
    EXPECT_TRUE(std::holds_alternative<screen::Launcher>(campaign.screen));
    EXPECT_EQ(campaign.progress, progress);
    EXPECT_EQ(campaign.cursor, 2u);  // until Up or Down brings it back
    EXPECT_TRUE(campaign.game == launched().game);
}

// ---------------------------------------------------------------------------
// Mission ends

TEST(CampaignTick, NothingOutsidePlaying) {
    const Screen screens[] = {screen::Frontend{}, screen::Ending{}, screen::Launcher{}, screen::Inventory{},
                              screen::DeathHold{}, screen::Results{}, screen::GameOver{}, screen::Complete{}};
    for (const Screen& s : screens) {
        Campaign campaign = playing();
        // The game underneath stays one that could run, so an update let through on another screen
        // would alter it and fail the comparison.
        campaign.screen = s;
        const Campaign before = campaign;
        ASSERT_TRUE(ran(campaign.tick(0x1000)));
        EXPECT_TRUE(campaign == before) << report_name(s);
    }
}

TEST(CampaignTick, AdvancesTheGameAsAStep) {
    Campaign campaign = playing();
    // Feeds the same pads to a bare copy of the game. Equality afterwards shows that a tick with
    // no mission end does nothing to the game beyond one step.
    Game game = campaign.game;
    for (const uint16_t pad : {uint16_t(0), uint16_t(0x1000), uint16_t(0x2000)}) {
        ASSERT_TRUE(ran(campaign.tick(pad)));
        ASSERT_TRUE(ran(game.step(pad)));
    }
    EXPECT_TRUE(campaign.game == game);
    EXPECT_TRUE(std::holds_alternative<screen::Playing>(campaign.screen));
    EXPECT_FALSE(campaign.pending);
}

// The gift draws of a won mission from a default stock: each gift draws
// until it names one of the first eight items.
uint64_t gift_draws(morvek_core::random::Random random, int gifts) {
    // The generator is passed by value, so counting the draws does not advance the caller's.
    uint64_t draws = 0;
    for (int gift = 0; gift < gifts; ++gift)
        for (;;) {
            ++draws;
            // The draw names items 1 to 18: remainder 7 gives item 8 and is kept, while remainder
            // 8 gives item 9 and is drawn again.
            if (random.next() % 18 + 1 <= 8) break;
        }
    return draws;
}

TEST(CampaignTick, WonMissionRecordsTheNextCheckpoint) {
    Campaign campaign = playing();
    Progress progress = campaign.progress;
    walk_to_the_end(campaign);
    // Steps a copy past the winning update to catch the game as it stands before the campaign
    // draws gifts from its generator.
    Game stepped = campaign.game;
    ASSERT_TRUE(ran(stepped.step(0)));
    ASSERT_EQ(stepped.events.outcome, morvek_core::game::events::Outcome::Complete);
    ASSERT_TRUE(ran(campaign.tick(0)));

    // The report of the finish record, entered into the campaign's progress.
    morvek_core::progress::Completion done;
    // Assembles by hand the completion that the campaign must enter, then applies it to the
    // progress copied before the win. The report and the progress must both match.
    done.stage = stepped.assets.stage;
    done.character = 0;
    done.layout = uint8_t(stepped.assets.layout);
    done.result = stepped.record();
    // The destination's size sets how many inventory entries are copied, so the inventory must
    // hold at least that many.
    std::copy_n(stepped.player_actor().inventory.begin(), done.carried.size(), done.carried.begin());
    // Entering the completion draws from the generator, so it works on a copy. The stepped game
    // keeps its own state as the base for counting draws below.
    morvek_core::random::Random random = stepped.random;
    const auto report = progress.complete(done, random).value();
    const auto* results = std::get_if<screen::Results>(&campaign.screen);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->report, report);
    EXPECT_EQ(campaign.progress, progress);
    EXPECT_EQ(campaign.progress.mission_progress[0], 3);

    // Every draw is a gift's.
    static constexpr int kGifts[] = {3, 5, 0, 5, 0};
    const int grade = report.breakdown.grade;
    // The table is indexed by grade: grade 0 gives three gifts, grades 1 and 3 give five, grades 2
    // and 4 none. Rejected draws count as calls too, which is why the expected number comes from a
    // replay.
    EXPECT_EQ(campaign.game.random.calls - stepped.random.calls, gift_draws(stepped.random, kGifts[grade]));
    // The next mission starts from the generator as the gift draws left it, so this must be read
    // after them.
    EXPECT_EQ(campaign.starting_seed, campaign.game.random.seed);

    // The checkpoint names the next mission with the layout proposed.
    session::Options next = kit_options(4);
    next.layout = 1;
    EXPECT_EQ(campaign.next_options(), next);
    ASSERT_TRUE(campaign.pending);
    EXPECT_EQ(*campaign.pending, checkpoint_of(campaign, next, 4));
    // The win proposes the next mission without moving to it; the options change when the player
    // confirms the results.
    EXPECT_EQ(campaign.options, kit_options());
}

TEST(CampaignTick, ClockIsCappedInTheFinishRecord) {
    Campaign campaign = playing();
    walk_to_the_end(campaign);
    // Far above the cap, so the finish record must hold the limit itself and not the count.
    campaign.game.clock = 200000;
    ASSERT_TRUE(ran(campaign.tick(0)));
    const auto* results = std::get_if<screen::Results>(&campaign.screen);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->report.result.clock, 107970);
}

TEST(CampaignTick, LastMissionShowsTheEndingOnlyWhenAvailable) {
    struct Case {
        const char* name;
        bool ending;
        bool randomized;
        bool shows_ending;
    };
    // The ending needs two things: it must be available, and the mission must not belong to a
    // randomizer run. Otherwise the results appear.
    const Case cases[] = {
        {"no ending", false, false, false},
        {"ending", true, false, true},
        {"ending in a randomizer run", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mission 10 is played from stage position 3 on this disc, so the checkpoint expected
        // below carries 3 and not 10.
        Campaign campaign = playing(10);
        campaign.ending_available = c.ending;
        // The braces fill run, plan, the options to return to and the seed to return to; the empty
        // ones take no part here.
        if (c.randomized) campaign.randomized = Randomized{{}, {}, kit_options(2), 99};
        walk_to_the_end(campaign);
        const Campaign before = campaign;
        ASSERT_TRUE(ran(campaign.tick(0)));
        EXPECT_EQ(std::holds_alternative<screen::Ending>(campaign.screen), c.shows_ending);
        EXPECT_EQ(std::holds_alternative<screen::Results>(campaign.screen), !c.shows_ending);
        if (c.randomized) {
            // A round's result touches nothing of the campaign.
            EXPECT_EQ(campaign.progress, before.progress);
            EXPECT_EQ(campaign.starting_seed, before.starting_seed);
            EXPECT_FALSE(campaign.pending);
        } else {
            // After the last mission the checkpoint stays on it.
            ASSERT_TRUE(campaign.pending);
            EXPECT_EQ(*campaign.pending, checkpoint_of(campaign, campaign.options, uint8_t(morvek_test::kKitStage)));
        }
    }
}

TEST(CampaignTick, LostMissionRecordsTheSameMission) {
    Campaign campaign = playing();
    // Differs from the game's generator, so the comparison below shows that losing carries the
    // generator's seed over.
    campaign.starting_seed = 5;
    kill_hero(campaign.game, -1);
    ASSERT_TRUE(ran(campaign.tick(0)));
    EXPECT_TRUE(std::holds_alternative<screen::GameOver>(campaign.screen));
    EXPECT_EQ(campaign.starting_seed, campaign.game.random.seed);
    ASSERT_TRUE(campaign.pending);
    EXPECT_EQ(*campaign.pending, checkpoint_of(campaign, kit_options(), uint8_t(morvek_test::kKitStage)));

    // In a randomizer run nothing is recorded.
    Campaign round = playing();
    round.randomized = Randomized{};
    kill_hero(round.game, -1);
    ASSERT_TRUE(ran(round.tick(0)));
    EXPECT_TRUE(std::holds_alternative<screen::GameOver>(round.screen));
    // The round's defeat leaves the seed as it was, unlike the ordinary defeat above.
    EXPECT_EQ(round.starting_seed, playing().starting_seed);
    EXPECT_FALSE(round.pending);
}

TEST(CampaignTick, TileMissionEndsInTheFrontEnd) {
    for (const auto outcome : {morvek_core::game::events::Outcome::Complete,
                               morvek_core::game::events::Outcome::GameOver}) {
        Campaign campaign = playing();
        // A tile mission the update can run: the kit's, with one guard
        // beside the player.
        namespace mission = morvek_assets::trial::mission;
        auto tile = MissionKit().tile_game(MissionKit::tile_setup(
            mission::Objective::EliminateEnemies, {mission::Placement{morvek_test::kGuardKind, {30, 30}, {}}}));
        ASSERT_TRUE(tile.ok()) << tile.error();
        // Swaps the tile mission in under a campaign that is already playing, so the tick must
        // recognise it from the game itself.
        campaign.game = std::move(tile).value();
        // The outcome is set by hand before the update, which spares the test from playing the
        // mission out.
        campaign.game.events.outcome = outcome;
        const Progress progress = campaign.progress;
        ASSERT_TRUE(ran(campaign.tick(0)));
        EXPECT_TRUE(std::holds_alternative<screen::Frontend>(campaign.screen));
        EXPECT_EQ(campaign.progress, progress);
        EXPECT_FALSE(campaign.pending);
    }
}

TEST(CampaignTick, FailingUpdateChangesNothingElse) {
    Campaign campaign = playing();
    // A start event that hands off to itself forever.
    auto& events = campaign.game.assets.scripts.edit().events;
    ASSERT_FALSE(events.empty());
    events[0].next_first = 0;
    events[0].next_second = morvek_core::game::events::kNone;
    // The event state is built from the script table, so it must be made again after the edit for
    // the loop to take effect.
    campaign.game.events =
        morvek_core::game::events::Events::make(events, campaign.game.roster, campaign.game.player);
    const auto failed = campaign.tick(0);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(std::holds_alternative<screen::Playing>(campaign.screen));
    EXPECT_FALSE(campaign.pending);
}

// ---------------------------------------------------------------------------
// Commands after and during a mission

TEST(CampaignResults, CommandsLeadOn) {
    // One command on the results screen. The campaign holds an edited mission number and no
    // matching game, which is enough because these commands open the shop or another screen and
    // load nothing.
    struct Case {
        const char* name;
        uint64_t mission;
        Command command;
        uint64_t next_mission;  // the options' afterwards
        std::string_view screen;
        uint64_t cursor;
    };
    // Confirm and Back move on to the next mission, while Start and Retry keep the one just
    // played. Mission 10 has no successor and the training leads back to itself.
    const Case cases[] = {
        {"confirm: the next mission's shop", 3, Command::Confirm, 4, "inventory", 0},
        {"start: the same mission's shop", 3, Command::Start, 3, "inventory", 0},
        {"retry: the same mission's shop", 3, Command::Retry, 3, "inventory", 0},
        {"back: the launcher on the next mission", 3, Command::Back, 4, "launcher", 0},
        {"confirm after the last mission", 10, Command::Confirm, 10, "complete", 7},
        {"back after the last mission", 10, Command::Back, 10, "launcher", 0},
        {"confirm after the training", 0, Command::Confirm, 0, "inventory", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign = launched();
        campaign.options.mission = c.mission;
        campaign.screen = screen::Results{};
        // Starts the cursor away from 0, so a reset can be seen. Going to the complete screen
        // leaves it at 7.
        campaign.cursor = 7;
        EXPECT_FALSE(act(campaign, c.command));
        EXPECT_EQ(report_name(campaign.screen), c.screen);
        EXPECT_EQ(campaign.options.mission, c.next_mission);
        EXPECT_EQ(campaign.cursor, c.cursor);
    }
}

TEST(CampaignResults, OtherScreensLeadOn) {
    // The same check for the remaining screens. A command that a screen does not answer must leave
    // the screen and the cursor at 5, and none of these commands may change the options.
    struct Case {
        const char* name;
        Screen from;
        Command command;
        std::string_view to;
        uint64_t cursor;
    };
    // On the launcher the cursor at 5 stands on the layout row. Start counts as Confirm, and
    // Confirm does nothing on that row.
    const Case cases[] = {
        {"game over confirm", screen::GameOver{}, Command::Confirm, "inventory", 0},
        {"game over start", screen::GameOver{}, Command::Start, "inventory", 0},
        {"game over retry", screen::GameOver{}, Command::Retry, "inventory", 0},
        {"game over back", screen::GameOver{}, Command::Back, "launcher", 0},
        {"game over up", screen::GameOver{}, Command::Up, "game_over", 5},
        {"complete confirm", screen::Complete{}, Command::Confirm, "launcher", 0},
        {"complete back", screen::Complete{}, Command::Back, "launcher", 0},
        {"complete retry", screen::Complete{}, Command::Retry, "complete", 5},
        {"ending confirm", screen::Ending{}, Command::Confirm, "ending", 5},
        {"frontend confirm", screen::Frontend{}, Command::Confirm, "frontend", 5},
        {"launcher start", screen::Launcher{}, Command::Start, "launcher", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign = launched();
        campaign.screen = c.from;
        campaign.cursor = 5;
        EXPECT_FALSE(act(campaign, c.command));
        EXPECT_EQ(report_name(campaign.screen), c.to);
        EXPECT_EQ(campaign.cursor, c.cursor);
        EXPECT_EQ(campaign.options, kit_options());
    }
    // Start on the launcher is a confirm: row 1 opens the shop.
    Campaign campaign = launched();
    act(campaign, Command::Start);
    EXPECT_TRUE(std::holds_alternative<screen::Inventory>(campaign.screen));
}

TEST(CampaignPlaying, BackAndRetryReopenTheShop) {
    // Leaving a running mission. The checkpoint field says whether the shop was opened, which is
    // what makes a record; the training's Back goes to the launcher without one.
    struct Case {
        const char* name;
        uint64_t mission;
        Command command;
        std::string_view screen;
        bool checkpoint;
    };
    const Case cases[] = {
        {"back", 3, Command::Back, "inventory", true},
        {"retry", 3, Command::Retry, "inventory", true},
        {"back in the training", 0, Command::Back, "launcher", false},
        {"retry in the training", 0, Command::Retry, "inventory", true},
        {"confirm", 3, Command::Confirm, "playing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign = playing();
        ASSERT_TRUE(ran(campaign.tick(0x1000)));
        // Gives the generator a known value, so that it can be followed from the game into the
        // starting seed and then into the checkpoint.
        campaign.game.random.seed = 0xFEED;
        campaign.options.mission = c.mission;
        campaign.pending.reset();
        EXPECT_FALSE(act(campaign, c.command));
        EXPECT_EQ(report_name(campaign.screen), c.screen);
        EXPECT_EQ(campaign.options.mission, c.mission);
        if (c.command != Command::Confirm) {
            // A retry goes on from where the generator stood and does not repeat the seed the
            // mission began with.
            EXPECT_EQ(campaign.starting_seed, 0xFEEDu);
        }
        ASSERT_EQ(campaign.pending.has_value(), c.checkpoint);
        if (c.checkpoint) {
            EXPECT_EQ(campaign.pending->rng, 0xFEEDu);
        }
        if (c.screen == "launcher") {
            EXPECT_EQ(campaign.cursor, 0u);
        }
    }
}

TEST(CampaignDeath, FinishingTheHoldRunsTheCountdown) {
    // A death hold that is cut short. The updates field is how many steps the command must run,
    // and fails says that the countdown was still going when it gave up.
    struct Case {
        const char* name;
        int32_t time;       // the events' clock when the hold ends
        bool counting;      // false: the stage events are off, so the count stays
        uint64_t updates;   // run
        bool fails;
    };
    // The rows fit a limit of one update more than the count, and no more than 101. A count of 5
    // that stands still stops after 6 updates, and a count of 250 stops after 101.
    const Case cases[] = {
        {"one update left", -1, true, 1, false},
        {"a hundred", -100, true, 100, false},
        {"250: at most 101", -250, true, 101, true},
        {"a count that stays", -5, false, 6, true},
        {"no count", 0, true, 0, false},
    };
    for (const Command command : {Command::Confirm, Command::Back, Command::Retry}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Campaign campaign = playing();
            kill_hero(campaign.game, c.time);
            if (c.time == 0) campaign.game.player_actor().health = 1;  // alive: no defeat to wait for
            campaign.game.events.enabled = c.counting;
            // The hold carries the retry seed, which must be put into the generator before the
            // remaining updates run.
            campaign.screen = screen::DeathHold{0xBEEF};
            // The same updates on a copy whose generator is the retry seed.
            Game expected = campaign.game;
            expected.random.seed = 0xBEEF;
            for (uint64_t i = 0; i < c.updates; ++i) ASSERT_TRUE(ran(expected.step(0)));

            const uint64_t tick = campaign.game.tick;
            const auto finished = campaign.action(command, kit_assets());
            // On failure too the updates already run stay in the game; they are not rolled back.
            EXPECT_EQ(campaign.game.tick - tick, c.updates);
            EXPECT_TRUE(campaign.game == expected);
            if (c.fails) {
                ASSERT_FALSE(finished.ok());
                EXPECT_EQ(finished.error(), "Death sequence did not finish its countdown");
                // An unfinished countdown leaves the hold and returns to play, so the caller gets
                // an error and a campaign that is still playing.
                EXPECT_TRUE(std::holds_alternative<screen::Playing>(campaign.screen));
            } else {
                ASSERT_TRUE(finished.ok()) << finished.error();
                EXPECT_FALSE(*finished);
                EXPECT_TRUE(std::holds_alternative<screen::GameOver>(campaign.screen));
            }
        }
    }
}

TEST(CampaignDeath, OtherCommandsKeepTheHold) {
    Campaign campaign = playing();
    kill_hero(campaign.game, -1);
    campaign.screen = screen::DeathHold{7};
    // The defeat is one update away here, so a command that ran even a single step would change
    // the game and fail the comparison.
    const Campaign before = campaign;
    for (const Command command : {Command::Up, Command::Down, Command::Left, Command::Right}) {
        EXPECT_FALSE(act(campaign, command));
        EXPECT_TRUE(campaign == before);
    }
}

// ---------------------------------------------------------------------------
// Options and checkpoints

TEST(CampaignNextOptions, ProposesTheFirstLayoutWithoutARecord) {
    using morvek_core::game::score::Record;
    // A single nonzero field is enough for a slot to count as played.
    const Record filled{.bosses = 1};
    // Describes which layouts a hero has records for on the coming stage, and the mission and
    // layout to propose from that.
    struct Case {
        const char* name;
        uint64_t mission;
        std::vector<size_t> recorded;  // hero 1's filled layout slots on stage mission + 1
        uint64_t next_mission;
        uint64_t next_layout;
    };
    // Slots count from 0 and layouts from 1. With slots 0 and 2 filled, slot 1 is the first gap,
    // so layout 2 is proposed; with no gap left the answer is 0, random. When the mission does not
    // change, the chosen layout 3 stays.
    const Case cases[] = {
        {"nothing played", 3, {}, 4, 1},
        {"first played", 3, {0}, 4, 2},
        {"first and third played", 3, {0, 2}, 4, 2},
        {"all played: random", 3, {0, 1, 2}, 4, 0},
        {"ninth", 9, {0}, 10, 2},
        {"training stays", 0, {0}, 0, 3},
        {"last mission stays", 10, {0}, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign = launched();
        campaign.options.mission = c.mission;
        campaign.options.layout = 3;
        campaign.options.character = 1;
        campaign.options.difficulty = Difficulty::Easy;
        campaign.options.language = Language::Italian;
        // For the training and the last mission the records go on the stage itself, so a proposal
        // wrongly made from them would replace the layout 3.
        const size_t stage = c.mission == 0 || c.mission == 10 ? c.mission : c.mission + 1;
        for (const size_t slot : c.recorded) campaign.progress.records[1][stage][slot] = filled;
        // Hero 0's records are not hero 1's.
        campaign.progress.records[0][stage] = {filled, filled, filled};
        session::Options expected = campaign.options;
        expected.mission = c.next_mission;
        expected.layout = c.next_layout;
        EXPECT_EQ(campaign.next_options(), expected);
    }
}

TEST(CampaignCheckpoint, RecordedOnlyForOrdinaryMissions) {
    // One edit to a launched campaign and whether a checkpoint may still be recorded after it.
    struct Case {
        const char* name;
        void (*edit)(Campaign&);
        bool recorded;
    };
    // The middle cases mark the campaign or its game as something other than an ordinary mission.
    // The last one removes the stage carrying mission 7, so the record has no position to name.
    const Case cases[] = {
        {"plain", [](Campaign&) {}, true},
        {"randomizer run", [](Campaign& c) { c.randomized = Randomized{}; }, false},
        {"tile mission", [](Campaign& c) { c.game.trial = morvek_core::game::trial::State{}; }, false},
        {"own texture image",
         [](Campaign& c) { c.game.assets.sandbox_vram = std::make_shared<const morvek_assets::texture::Vram>(); },
         false},
        {"mission without a stage", [](Campaign& c) { std::erase_if(c.stages, [](const auto& s) { return s.mission == 7; }); },
         false},
    };
    session::Options options = kit_options(7);
    options.layout = 0;
    options.character = 1;
    options.difficulty = Difficulty::Hard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign = launched();
        campaign.starting_seed = 0x31337;
        campaign.progress.completed = 0x55;
        c.edit(campaign);
        campaign.checkpoint(options);
        // A refused checkpoint is no error; the sign of it is that pending stays empty.
        ASSERT_EQ(campaign.pending.has_value(), c.recorded);
        if (!c.recorded) continue;
        const Save& record = *campaign.pending;
        EXPECT_EQ(record, checkpoint_of(campaign, options, 7));
        EXPECT_EQ(record.layout, -1);  // a random layout: the byte 255
        EXPECT_EQ(record.language, 0);  // no language
        EXPECT_EQ(record.rng, 0x31337u);
        EXPECT_EQ(record.progress.completed, 0x55u);
    }
    // A later checkpoint replaces one not yet taken.
    Campaign campaign = launched();
    campaign.checkpoint(options);
    // Pending holds one record, so the later call replaces the earlier and no queue builds up.
    campaign.checkpoint(kit_options(2));
    EXPECT_EQ(campaign.pending, checkpoint_of(campaign, kit_options(2), 2));
}

// ---------------------------------------------------------------------------
// Second-game maps and randomizer runs, as far as this build has them

// The bare map of the second-game sandbox disc, where the hero starts on
// the open floor; with `guards`, its sequence's actors as guards of that
// kind without their second-game models.
morvek2::Sandbox second_game_map(std::optional<int16_t> guards = std::nullopt) {
    const auto& disc = morvek_test::Morvek2Sandbox::shared();
    // The two reads name the map in different ways: guards need the sequence that places actors,
    // while the bare map is given by its own number.
    auto map = guards ? morvek2::Sandbox::read(disc.input(), "/discs/morvek2.cue", std::nullopt,
                                               morvek_test::kSandboxSequence, guards)
                      : morvek2::Sandbox::read(disc.input(), "/discs/morvek2.cue", morvek_test::kSandboxBareMap,
                                               std::nullopt, std::nullopt);
    if (!map.ok()) {
        std::fprintf(stderr, "the sandbox disc does not open: %s\n", map.error().c_str());
        std::abort();
    }
    // Part of the value that the tests compare, so maps made here match one another in this flag
    // as well.
    map->guard_models = false;
    return std::move(map).value();
}

// The campaign playing the bare map from the kit's launcher.
Campaign in_sandbox() {
    Campaign campaign = launched();
    const auto started = campaign.start_sandbox(second_game_map(), kit_assets());
    // An EXPECT, since the function returns a value and gtest's fatal ASSERT macros fit void
    // functions only.
    EXPECT_TRUE(started.ok()) << started.error();
    return campaign;
}

TEST(CampaignSandbox, StartsAtOnceWithTheSavedProgress) {
    Campaign campaign = playing();
    campaign.saved = saved_record();
    campaign.pending = saved_record();
    // Sets up a run, a results screen and a pending record together, to show that starting a map
    // puts all three aside.
    campaign.randomized = Randomized{{}, {}, kit_options(2), 77};
    campaign.screen = screen::Results{};
    const morvek2::Sandbox map = second_game_map(morvek_test::kGuardKind);
    ASSERT_TRUE(ran(campaign.start_sandbox(map, kit_assets())));
    EXPECT_TRUE(on<screen::Playing>(campaign));
    EXPECT_EQ(campaign.sandbox, map);
    EXPECT_FALSE(campaign.randomized);
    EXPECT_FALSE(campaign.pending);
    // The progress and the seed are taken from the saved record and replace what the campaign had
    // when the map was started.
    EXPECT_EQ(campaign.progress, saved_record().progress);
    EXPECT_EQ(campaign.starting_seed, saved_record().rng);
    EXPECT_TRUE(campaign.game == map.load(kit_assets(), campaign.options).value());
    EXPECT_EQ(campaign.game.assets.enemies.size(), 3u);

    // Another map replaces it.
    ASSERT_TRUE(ran(campaign.start_sandbox(second_game_map(), kit_assets())));
    EXPECT_EQ(campaign.sandbox, second_game_map());
}

TEST(CampaignSandbox, AMapThatDoesNotLoadIsDropped) {
    Campaign campaign = in_sandbox();
    campaign.pending = saved_record();
    const Campaign before = campaign;
    const auto started = campaign.start_sandbox(second_game_map(19), kit_assets());
    ASSERT_FALSE(started.ok());
    // The literal is split after \x93 because a hex escape takes in the hex digits that follow it
    // and would swallow the 20.
    EXPECT_EQ(started.error(), "Sandbox guards must be Dravel kinds 16\xE2\x80\x93" "20");
    // The map held before, its game and the pending record all survive, so a failed load leaves
    // the campaign playing as it was.
    EXPECT_TRUE(campaign == before);
}

// One row of the campaign's states for each command a held map answers
// itself.
TEST(CampaignSandbox, HeldMapRestartsOrLeaves) {
    const Campaign started = in_sandbox();
    const Game fresh = started.game;
    Campaign played = started;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(ran(played.tick(0x1000)));
    // Makes sure the played game has moved away from its start; otherwise a restart could not be
    // told from doing nothing.
    ASSERT_FALSE(played.game == fresh);
    // A row with rebuilt set expects the map's game loaded afresh and the flag true; the others
    // expect an untouched campaign. A death hold on a map restarts at once instead of running its
    // countdown.
    const struct {
        const char* name;
        Screen screen;
        Command command;
        bool rebuilt;
    } cases[] = {
        {"retry while playing", screen::Playing{}, Command::Retry, true},
        {"start while playing", screen::Playing{}, Command::Start, false},
        {"confirm on game over", screen::GameOver{}, Command::Confirm, true},
        {"retry on game over", screen::GameOver{}, Command::Retry, true},
        {"confirm in the death hold", screen::DeathHold{0xBEEF}, Command::Confirm, true},
        {"confirm while playing", screen::Playing{}, Command::Confirm, false},
        {"confirm in the front end", screen::Frontend{}, Command::Confirm, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Campaign campaign = played;
        campaign.screen = c.screen;
        const Campaign before = campaign;
        EXPECT_EQ(act(campaign, c.command), c.rebuilt);
        if (c.rebuilt) {
            EXPECT_TRUE(on<screen::Playing>(campaign));
            EXPECT_TRUE(campaign.game == fresh);
            EXPECT_EQ(campaign.sandbox, started.sandbox);
        } else {
            EXPECT_TRUE(campaign == before);
        }
    }
    // Back leaves for the launcher's start row and the options' mission.
    Campaign campaign = played;
    // Leaving also returns true, since the options' own mission is loaded in place of the map's
    // game.
    EXPECT_TRUE(act(campaign, Command::Back));
    EXPECT_FALSE(campaign.sandbox);
    EXPECT_TRUE(on<screen::Launcher>(campaign));
    EXPECT_EQ(campaign.cursor, 1u);
    EXPECT_TRUE(campaign.game == kit_options().load(kit_assets()).value());
}

TEST(CampaignSandbox, NeverRecordsACheckpoint) {
    Campaign campaign = in_sandbox();
    campaign.checkpoint(campaign.options);
    EXPECT_FALSE(campaign.pending);
    // Opening the shop records a checkpoint in an ordinary mission, so it is tried here as a
    // second route to one.
    campaign.inventory();
    EXPECT_FALSE(campaign.pending);
}

TEST(CampaignRandomizer, ARunThatDoesNotLoadChangesNothing) {
    // No bodies: the default rules find no enemy model.
    const visuals::appearance::library::Library library;
    Campaign campaign = launched();
    const Campaign before = campaign;
    // An empty run uses the default rules. The refusal comes before anything is changed, as the
    // comparison with the earlier copy shows.
    const auto started = campaign.start_randomizer({}, kit_assets(), library);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "Allow at least one enemy model");
    EXPECT_TRUE(campaign == before);
    // Without a run there is nothing to leave.
    ASSERT_TRUE(ran(campaign.end_randomizer(kit_assets())));
    EXPECT_TRUE(campaign == before);
}

TEST(CampaignRandomizer, ARoundTakesItsPlansOptionsUntilTheRunEnds) {
    const auto library = morvek_test::randomizer_library({{"disc:0", 0}, {"disc:1", 1}});
    randomizer::generate::Run run;
    run.document.seed = "campaign";
    run.document.rules.mission = MissionKit::kMission;
    run.document.rules.layout = 0;
    // With the difficulty left open and the layout random, the rules do not fix the round. The
    // expected options are therefore read from the plan of a separate load.
    run.document.rules.difficulty.reset();
    run.document.rules.language = randomizer::config::Language::Italian;
    run.document.rules.enemies = randomizer::config::Enemies::Original;
    Campaign campaign = launched();
    const session::Options before = campaign.options;
    const uint32_t seed = campaign.starting_seed;
    campaign.pending = saved_record();
    // The rounds follow one another without ending the run, so from the second on the campaign's
    // options are already those of a round.
    for (uint32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        run.round = round;
        ASSERT_TRUE(ran(campaign.start_randomizer(run, kit_assets(), library)));
        ASSERT_TRUE(campaign.randomized);
        const auto loaded = run.load(kit_assets(), library).value();
        EXPECT_EQ(campaign.randomized->run, run);
        EXPECT_EQ(campaign.randomized->plan, loaded.second);
        EXPECT_TRUE(campaign.game == loaded.first);
        // The options to go back to are those from before the first round.
        EXPECT_EQ(campaign.randomized->options, before);
        // Like the options, the seed to go back to is kept from before the first round and is not
        // overwritten by later ones.
        EXPECT_EQ(campaign.randomized->seed, seed);
        const auto& plan = loaded.second;
        EXPECT_EQ(campaign.options.mission, plan.mission);
        EXPECT_EQ(campaign.options.layout, plan.layout);
        EXPECT_EQ(campaign.options.character, plan.character);
        EXPECT_EQ(uint8_t(campaign.options.difficulty), plan.difficulty);
        EXPECT_EQ(campaign.options.language, Language::Italian);
        EXPECT_TRUE(std::holds_alternative<screen::Playing>(campaign.screen));
        EXPECT_FALSE(campaign.pending);
    }
    ASSERT_TRUE(ran(campaign.end_randomizer(kit_assets())));
    EXPECT_FALSE(campaign.randomized);
    EXPECT_EQ(campaign.options, before);
    EXPECT_EQ(campaign.starting_seed, seed);
}

TEST(CampaignRandomizer, LeavingRestoresTheOptionsAndSeedFromBefore) {
    Campaign campaign = playing();
    // These options differ from the campaign's own, so what is restored must come from the run's
    // saved copy.
    session::Options before = kit_options();
    before.character = 1;
    before.language = Language::French;
    campaign.randomized = Randomized{{}, {}, before, 4321};
    campaign.options.mission = 7;
    campaign.starting_seed = 9;
    campaign.pending = saved_record();
    ASSERT_TRUE(ran(campaign.end_randomizer(kit_assets())));
    EXPECT_FALSE(campaign.randomized);
    EXPECT_EQ(campaign.options, before);
    EXPECT_EQ(campaign.starting_seed, 4321u);
    EXPECT_TRUE(std::holds_alternative<screen::Launcher>(campaign.screen));
    EXPECT_EQ(campaign.cursor, 1u);
    EXPECT_FALSE(campaign.pending);
    EXPECT_TRUE(campaign.game == before.load(kit_assets()).value());

    // A run whose options do not build is kept.
    Campaign failing = playing();
    // Mission 4's files are missing on this disc, so the game to go back to cannot be loaded.
    failing.randomized = Randomized{{}, {}, kit_options(4), 4321};
    const Campaign held = failing;
    ASSERT_FALSE(failing.end_randomizer(kit_assets()).ok());
    // The run must not be dropped before that load succeeds, or the campaign would be left with a
    // round's options and nothing to restore them from.
    EXPECT_TRUE(failing == held);
}

// ---------------------------------------------------------------------------
// A whole play-through

// The scripted pad: forward, a turn, idle, a slash.
uint16_t scripted_pad(uint64_t update) {
    // Each phase lasts 30 updates and the cycle 120: updates 0 to 29 go forward, 30 to 59 turn, 60
    // to 89 idle, 90 to 119 slash, and 120 goes forward again.
    switch ((update / 30) % 4) {
    case 0: return 0x1000;
    case 1: return 0x1000 | 0x2000;
    case 2: return 0x0000;
    default: return 0x4000;
    }
}

// Launcher, shop, 2,000 updates of play, a retry and the next start; the
// campaign's bytes and its game's.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> play_through() {
    Campaign campaign = launched();
    act(campaign, Command::Down);  // row 2
    act(campaign, Command::Down);  // row 3
    act(campaign, Command::Right);  // hard
    act(campaign, Command::Down);
    act(campaign, Command::Down);  // row 5
    act(campaign, Command::Left);  // layout random
    act(campaign, Command::Up);
    act(campaign, Command::Up);
    act(campaign, Command::Up);
    act(campaign, Command::Up);  // row 1
    act(campaign, Command::Confirm);
    // Moves to the second shop row and takes an item, so the start uses a chosen loadout and not
    // the default one.
    act(campaign, Command::Down);
    act(campaign, Command::Right);
    EXPECT_TRUE(act(campaign, Command::Confirm));
    for (uint64_t update = 0; update < 2000; ++update) {
        EXPECT_TRUE(ran(campaign.tick(scripted_pad(update))));
        // The mission may end before the 2,000 updates are over. Retry opens the shop from play,
        // results and game over alike, so the steps after the loop still fit.
        if (!std::holds_alternative<screen::Playing>(campaign.screen)) break;
    }
    act(campaign, Command::Retry);
    EXPECT_TRUE(std::holds_alternative<screen::Inventory>(campaign.screen));
    EXPECT_TRUE(act(campaign, Command::Confirm));
    for (uint64_t update = 0; update < 60; ++update) EXPECT_TRUE(ran(campaign.tick(scripted_pad(update))));
    // The game is encoded on its own as well, so a mismatch can be placed inside the game or in
    // the campaign around it.
    return {codec::encode(campaign), codec::encode(campaign.game)};
}

TEST(CampaignPlayThrough, RunsTheSameTwice) {
    // Both runs copy the same cached campaign and share its assets, so state that the first run
    // left behind in them would show in the second.
    const auto first = play_through();
    const auto second = play_through();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
    // The campaign's record reads back as itself.
    const auto decoded = codec::decode<Campaign>(first.first);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // Compares encodings again, which proves that nothing the binary form carries is lost or
    // altered by decoding.
    EXPECT_EQ(codec::encode(*decoded), first.first);
}

TEST(CampaignPlayThrough, MissionToMissionAndBack) {
    // Launcher, shop, the kit's mission won, the next mission's shop, whose
    // files the kit lacks; the stored checkpoint continues it.
    Campaign campaign = playing();
    walk_to_the_end(campaign);
    ASSERT_TRUE(ran(campaign.tick(0)));
    ASSERT_TRUE(std::holds_alternative<screen::Results>(campaign.screen));
    // Read after the win, so it already includes the gift draws; the checkpoint must carry this
    // value through the shop and the failed start.
    const uint32_t seed = campaign.game.random.seed;
    EXPECT_FALSE(act(campaign, Command::Confirm));
    EXPECT_TRUE(std::holds_alternative<screen::Inventory>(campaign.screen));
    EXPECT_EQ(campaign.options.mission, 4u);
    const auto failed = campaign.action(Command::Confirm, kit_assets());
    ASSERT_FALSE(failed.ok());
    // The failed start falls back to the launcher, yet the checkpoint made on opening the shop
    // stays pending.
    EXPECT_TRUE(std::holds_alternative<screen::Launcher>(campaign.screen));

    // The shell stores the pending checkpoint; a new campaign continues it.
    ASSERT_TRUE(campaign.pending);
    EXPECT_EQ(campaign.pending->rng, seed);
    EXPECT_EQ(campaign.pending->mission, 4);
    const Save stored = *campaign.pending;
    // The launch options still name the kit's mission, so mission 4 below can come from the record
    // alone.
    auto again = create(kit_options(), stored);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->cursor, 0u);
    EXPECT_FALSE(act(*again, Command::Confirm));
    EXPECT_EQ(again->options.mission, 4u);
    // The record stores this layout as 0, and continuing turns it back into 1.
    EXPECT_EQ(again->options.layout, 1u);
    EXPECT_EQ(again->starting_seed, seed);
    EXPECT_EQ(again->progress, campaign.progress);
    EXPECT_TRUE(std::holds_alternative<screen::Inventory>(again->screen));
}

}  // namespace
}  // namespace morvek_pc::campaign
