// The front end on the mission kit's disc: creation in order with every
// failure, the page clock, the title's chosen entries, the character and
// mission pages, the option table, the menu sound bank, language switches,
// the named artwork set and the movies' follow-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/format.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/movie.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/env.h"
#include "tests/support/fake_assets.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/kit_frontend.h"
#include "tests/support/mission_kit.h"
#include "tests/support/script_builder.h"
#include "tests/support/sound_bank.h"
#include "tests/support/status_checks.h"

namespace {

namespace frontend = morvek_pc::frontend;
using frontend::Event;
using frontend::Frontend;
using frontend::Page;
using morvek_assets::frontend::Movie;
using morvek_pc::campaign::Campaign;
using morvek_test::FakeAssets;
using morvek_test::MissionKit;
using morvek_test::ran;
using Tag = Page::Tag;

// Prefix of the error for a missing disc file; tests append the name as it was asked for, such as
// DEMO/NUMBER.TIM. The menu program is reported with a different message, so it is spelled out
// where it is tested.
const std::string kMissing = "Missing AFS asset K:/WORK/CDIMAGE/";

using morvek_test::kit_campaign;
using Made = morvek_test::KitFrontend;

const FakeAssets& kit_assets() { return morvek_test::kit_frontend_assets(); }
// The result holds a front end that is already created, together with its assets and campaign. Its
// list of reads starts empty, but the bank event queued by creation is still there, so tests
// comparing the whole queue call take() first. Without an argument the language is English.
Made made(std::optional<uint8_t> language = std::nullopt) { return morvek_test::kit_frontend(language); }

// A bank that does not parse is recorded as a test failure and replaced by an empty one, because a
// helper that returns a value cannot use the fatal ASSERT macros. The name must exist in the
// files, since at() throws otherwise.
morvek_assets::audio::bank::Bank parsed(const FakeAssets& assets, const std::string& name) {
    auto bank = morvek_assets::audio::bank::Bank::parse(assets.files.at(name));
    EXPECT_TRUE(bank.ok()) << bank.error();
    return bank.ok() ? *bank : morvek_assets::audio::bank::Bank{};
}

// Parses the file again and wraps it in a new pointer. The comparisons with queued events
// therefore hold only because two bank events are equal when their contents are, not when they
// share a pointer.
Event bank_event(const FakeAssets& assets, const std::string& name) {
    return Event{Event::Bank{std::make_shared<const morvek_assets::audio::bank::Bank>(parsed(assets, name))}};
}

// A track number asks for that music; nullopt is the event that stops it.
Event music(std::optional<uint32_t> track) { return Event{Event::Music{track}}; }

// Hands over the queued events and leaves an empty queue behind. Called as a bare statement it
// discards what earlier steps queued, so that the next comparison sees just the step under test.
std::vector<Event> take(Frontend& f) { return std::exchange(f.events, {}); }

// The order matters: the first test compares this list whole with the reads of a default, English
// creation. The missing-file test walks the same list, so a file newly read at creation has to be
// added here once, at its place in the order. The menu program is not a named file in the fake
// assets and is not listed.
const char* const kCreationReads[] = {
    "HUMAN/VENDARYO.MAD",       "HUMAN/QUIRA.MAD",           "HUMAN/VENDARYO.TPD",
    "HUMAN/QUIRA.TPD",          "HUMAN/WEAPON/NINJA.TMD",    "HUMAN/WEAPON/KODATI.TMD",
    "HUMAN/MOTION/STAGE9.AMD",  "DEMO/OPEN/TITLE.ARC",       "DEMO/PLAYER/PLAY_e.ARC",
    "DEMO/SCORE/SELSTG_e.ARC",  "DEMO/MENU/MENU_J.ARC",      "DEMO/RS_E_eng.TIM",
    "DEMO/NUMBER.TIM",          "DEMO/RANKS_e.ARC",          "DEMO/MISSION/ITEMS_e.ARC",
    "DEMO/MISSION/MARKS_e.ARC", "DEMO/MISSION/SHOP_e.TIM",   "DEMO/MISSION/RESULT_e.TIM",
    "DEMO/MISSION/TRAIN_e.TIM", "SOUND/ENGLISH/STAGE9V.VAB",
};

TEST(FrontendCreate, AFreshFrontEndStartsOnTheTitleWithTheMenuBankQueued) {
    Made m;
    Campaign campaign = kit_campaign();
    // This test uses a campaign of its own, so the defaults checked below do not depend on the one
    // inside the made bundle.
    auto created = Frontend::create(m.assets, "/discs/dravel.cue", campaign, frontend::Preferences{});
    ASSERT_TRUE(created.ok()) << created.error();
    const Frontend& f = *created;
    EXPECT_EQ(m.assets.reads, std::vector<std::string>(std::begin(kCreationReads), std::end(kCreationReads)));
    EXPECT_EQ(f.page, Page{});
    EXPECT_EQ(f.mission, 1u);
    EXPECT_EQ(f.layout_cursor, 0u);
    EXPECT_EQ(f.pointer, (std::array<float, 2>{35, -250}));
    EXPECT_EQ(f.volume_track, 15u);
    EXPECT_EQ(f.saved_volumes, (std::array<uint8_t, 2>{96, 96}));
    EXPECT_EQ(f.caption_option, 255);
    EXPECT_EQ(f.language_index, frontend::kEnglish);
    // The nine reds, the seed and the draw count belong together: creation makes one draw per red,
    // 9 in all, and the seed is what is left afterwards. One more draw anywhere in creation, or a
    // changed order, would shift these values.
    EXPECT_EQ(f.title_reds, (std::array<uint16_t, 9>{22, 30, 17, 27, 27, 27, 18, 27, 20}));
    EXPECT_EQ(f.seed, 0xBF54BC7Eu);
    EXPECT_EQ(f.draws, 9u);
    EXPECT_EQ(f.title, morvek_core::frontend::Title{});
    EXPECT_EQ(f.canvas.width, 320u);
    EXPECT_EQ(f.canvas.pixels.size(), size_t(320) * 240 * 4);
    EXPECT_EQ(f.disc_path, "/discs/dravel.cue");
    // An effect is numbered program × 16 + tone: 32 is program 2, tone 0; 35 is program 2, tone 3;
    // 81 is program 5, tone 1.
    EXPECT_EQ(f.menu_effects, (std::vector<int16_t>{32, 35, 81}));
    EXPECT_EQ(f.events, (std::vector<Event>{bank_event(m.assets, "SOUND/ENGLISH/STAGE9V.VAB")}));
    ASSERT_NE(f.replacements, nullptr);
    EXPECT_TRUE(f.replacements->empty());
    EXPECT_TRUE(f.repaint);
    // The pictures are the kit's English ones; the sprites are the sheet's.
    EXPECT_EQ(f.player_images, *morvek_assets::frontend::Image::archive(m.assets.files.at("DEMO/PLAYER/PLAY_e.ARC")));
    EXPECT_EQ(f.artwork.shop, *morvek_assets::frontend::Image::parse(m.assets.files.at("DEMO/MISSION/SHOP_e.TIM")));
    // The cursor, digits and icons come from the campaign's sprite sheet, not from the menu
    // archives: entry 50 is the cursor, 51 the digits, and the icons begin at 20. Sizes are enough
    // here to tell that the right entries were taken.
    const auto& sheet = campaign.game.assets.images;
    EXPECT_EQ(f.artwork.cursor.width, sheet[50].width);
    EXPECT_EQ(f.artwork.digits.height, sheet[51].height);
    EXPECT_EQ(f.artwork.icons[0].width, sheet[20].width);
}

TEST(FrontendCreate, ThePreferencesAreClampedAndTheCampaignsLanguageIsTaken) {
    Made m;
    // The language is set on the campaign, not in the preferences, and creation must take it from
    // there. The two finds at the end show that it already steers which files are read, instead of
    // English ones being loaded and switched afterwards.
    m.campaign.options.language = morvek_assets::script::Language::Italian;
    frontend::Preferences preferences;
    // All three values lie above their limits: scheme 9 becomes 3, music 200 becomes 127, and
    // effects 128, one step too high, also becomes 127.
    preferences.control_scheme = 9;
    preferences.music = 200;
    preferences.effects = 128;
    auto f = Frontend::create(m.assets, "", m.campaign, preferences);
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(f->preferences.control_scheme, 3u);
    EXPECT_EQ(f->preferences.music, 127);
    EXPECT_EQ(f->preferences.effects, 127);
    EXPECT_EQ(f->language_index, frontend::kItalian);
    EXPECT_NE(std::find(m.assets.reads.begin(), m.assets.reads.end(), "DEMO/RS_E_ita.TIM"), m.assets.reads.end());
    EXPECT_NE(std::find(m.assets.reads.begin(), m.assets.reads.end(), "SOUND/ITALIAN/STAGE9V.VAB"),
              m.assets.reads.end());
}

TEST(FrontendCreate, EachMissingFileFailsWithItsName) {
    for (const char* name : kCreationReads) {
        SCOPED_TRACE(name);
        // A fresh copy for each name, so exactly one file is absent at a time and the files erased
        // in earlier rounds are back. The exact error then shows that creation stops at that file
        // and passes its name on unchanged.
        FakeAssets assets = kit_assets();
        assets.files.erase(name);
        const auto f = Frontend::create(assets, "", kit_campaign(), {});
        ASSERT_FALSE(f.ok());
        EXPECT_EQ(f.error(), kMissing + name);
    }
    FakeAssets assets = kit_assets();
    // The menu program is held apart from the named files, so it is removed by emptying its own
    // member, and its error has its own wording.
    assets.menu.reset();
    EXPECT_EQ(Frontend::create(assets, "", kit_campaign(), {}).error(), "Missing disc file MORVEK/MENU.EXE");
}

TEST(FrontendCreate, ArchivesTooSmallForThePagesAreRefused) {
    const struct {
        // A pointer to the kit's member that sets how many pictures one archive gets, so a single
        // loop can shrink a different archive in each case. Descriptions and marks share one
        // message because both belong to the mission artwork.
        size_t morvek_test::FrontendKit::*count;
        std::string error;
    } cases[] = {
        {&morvek_test::FrontendKit::title_pictures, "Incomplete frontend artwork DEMO/OPEN/TITLE.ARC"},
        {&morvek_test::FrontendKit::player_pictures, "Incomplete frontend artwork DEMO/PLAYER/PLAY_e.ARC"},
        {&morvek_test::FrontendKit::stage_pictures, "Incomplete frontend artwork DEMO/SCORE/SELSTG_e.ARC"},
        {&morvek_test::FrontendKit::menu_pictures, "Incomplete frontend artwork DEMO/MENU/MENU_J.ARC"},
        {&morvek_test::FrontendKit::rank_pictures, "Incomplete frontend artwork DEMO/RANKS_e.ARC"},
        {&morvek_test::FrontendKit::description_pictures, "Incomplete mission menu artwork"},
        {&morvek_test::FrontendKit::mark_pictures, "Incomplete mission menu artwork"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        MissionKit kit;
        FakeAssets assets = kit_assets();
        // The kit's default count is taken as the least the pages accept. Raising a default in the
        // kit would break this test, because one picture fewer would then still be enough.
        const size_t least = kit.menus.*c.count;
        kit.menus.*c.count = least - 1;
        // The whole set of menu files is written over the copied ones, although just one archive
        // differs. The second pass does the same with the full count, which also undoes the short
        // archive before creation is tried again.
        for (auto& [name, bytes] : kit.menus.files(false)) assets.files[name] = bytes;
        EXPECT_EQ(Frontend::create(assets, "", kit_campaign(), {}).error(), c.error);
        kit.menus.*c.count = least;  // exactly enough
        for (auto& [name, bytes] : kit.menus.files(false)) assets.files[name] = bytes;
        EXPECT_TRUE(Frontend::create(assets, "", kit_campaign(), {}).ok());
    }
}

TEST(FrontendCreate, TheMenuBankMustHoldEffects) {
    FakeAssets assets = kit_assets();
    morvek_test::vab::Bank bank;
    // The bank is well formed and has a sample, but its one tone has mode 0. Effects are gathered
    // from mode 4 tones, so the list stays empty, and creation must refuse it with its own message
    // rather than a parse error.
    bank.programs[0] = morvek_test::vab::Program{1, 127, 64, {morvek_test::vab::Tone{.mode = 0, .sample = 1}}};
    bank.samples = {morvek_test::vab::block(0, 1, 0)};
    assets.files["SOUND/ENGLISH/STAGE9V.VAB"] = morvek_test::vab::build(bank);
    EXPECT_EQ(Frontend::create(assets, "", kit_campaign(), {}).error(), "Menu sound bank contains no effects");
    // Three bytes cannot be a bank. Just the failure is checked, since the wording comes from the
    // parser.
    assets.files["SOUND/ENGLISH/STAGE9V.VAB"] = {1, 2, 3};
    EXPECT_FALSE(Frontend::create(assets, "", kit_campaign(), {}).ok());
}

TEST(FrontendClock, ElapsedTimeBecomesPageTicksAtMostAQuarterSecond) {
    const struct {
        const char* name;
        Tag page;
        std::vector<double> elapsed;
        uint32_t ticks;
    } cases[] = {
        {"a tenth", Tag::Options, {0.1}, 6},
        {"a tenth on Missions", Tag::Missions, {0.1}, 3},
        {"a second", Tag::Options, {1.0}, 15},
        {"a second on Missions", Tag::Missions, {1.0}, 7},
        {"halves carry", Tag::Options, {1.0 / 120, 1.0 / 120, 1.0 / 120}, 1},
        {"negative and NaN", Tag::Options, {-1.0, std::nan("")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new front end, because the fraction of a tick left by one case would
        // carry over into the next.
        Made m = made();
        Frontend& f = *m.frontend;
        f.set_page(Page{c.page});
        for (const double e : c.elapsed) ASSERT_TRUE(ran(f.advance(e, false, m.campaign, m.assets)));
        EXPECT_EQ(f.page_ticks, c.ticks);
    }
    Made m = made();
    Frontend& f = *m.frontend;
    f.set_page(Page{Tag::Options});
    // Leaves half a tick, 60 / 120, in the accumulator, so that the held step below has something
    // it could wrongly use up or clear.
    ASSERT_TRUE(ran(f.advance(1.0 / 120, false, m.campaign, m.assets)));
    EXPECT_EQ(f.tick_accumulator, 0.5);
    f.repaint = false;
    // With hold set, a whole second passes without a tick, the half tick stays as it was and no
    // repaint is asked for.
    ASSERT_TRUE(ran(f.advance(1.0, true, m.campaign, m.assets)));  // hold
    EXPECT_EQ(f.page_ticks, 0u);
    EXPECT_EQ(f.tick_accumulator, 0.5);
    EXPECT_FALSE(f.repaint);
}

TEST(FrontendTitle, LeftAloneTheTitleFadesOutAndStartsTheOpening) {
    Made m = made();
    Frontend& f = *m.frontend;
    // Drops the bank event from creation, so the queue compared at the end holds what the title
    // itself caused.
    take(f);
    uint32_t ticks = 0;
    // The limit of 4000 steps ends the loop if the title never gives way. The expected change
    // comes after more than 3000 steps of 1/60 s, which is over 50 seconds.
    while (f.page.tag == Tag::Title && ticks < 4000) {
        ASSERT_TRUE(ran(f.advance(1.0 / 60, false, m.campaign, m.assets)));
        ++ticks;
    }
    EXPECT_GT(ticks, 3000u);
    EXPECT_EQ(f.page, Page::playing(Movie::Opening));
    EXPECT_FALSE(f.title.menu);
    // The kit's disc path names no real file, so the movie cannot be opened. That is not an error
    // of the step: the page still turns to the movie and the reason is kept as a notice that waits
    // for the user.
    EXPECT_EQ(f.notice, "/discs/dravel.cue: No such file or directory \u2014 Enter to continue");
    // The title's two sounds, then the music stopped for the movie.
    std::vector<Event> events = take(f);
    ASSERT_FALSE(events.empty());
    // The stop is checked and removed first, so what remains is exactly the two sounds in the
    // order the title played them.
    EXPECT_EQ(events.back(), music(std::nullopt));
    events.pop_back();
    EXPECT_EQ(events, (std::vector<Event>{Event{Event::Effect{31}}, Event{Event::Effect{1}}}));
}

TEST(FrontendTitle, TheChosenEntryOpensItsPage) {
    // Entries 0 and 1 open the same page with the same music and differ just in the training flag,
    // which decides later whether a confirmed hero leads to the missions or to the training movie.
    const struct {
        uint32_t cursor;
        Tag page;
        std::vector<Event> events;
        bool training;
    } cases[] = {
        {0, Tag::Character, {music(15)}, false},
        {1, Tag::Character, {music(15)}, true},
        {2, Tag::Blank, {music(std::nullopt), Event{Event::OpenEditor{}}}, false},
        {3, Tag::Options, {music(std::nullopt)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        Made m = made();
        Frontend& f = *m.frontend;
        // The second hero is chosen beforehand so that the reset to the first one can be seen when
        // the character page opens. The notice set below serves the same end: it must be gone
        // afterwards.
        f.characters.select(1, f.tables);
        // The title is put straight at the last moment of its fade-out, with the cursor on the
        // entry, so a single step of 1/60 s finishes the fade and opens the page.
        f.title = morvek_core::frontend::Title::at_menu();
        f.title.cursor = c.cursor;
        f.title.state = morvek_core::frontend::Title::kFadingOut;
        f.title.fade = 120;
        f.notice = "saved";
        take(f);
        ASSERT_TRUE(ran(f.advance(1.0 / 60, false, m.campaign, m.assets)));
        EXPECT_EQ(f.page.tag, c.page);
        EXPECT_EQ(f.events, c.events);
        EXPECT_EQ(f.training, c.training);
        EXPECT_EQ(f.page_ticks, 0u);
        EXPECT_TRUE(f.notice.empty());
        if (c.page == Tag::Character) {
            EXPECT_EQ(f.characters.selected, 0u);
            EXPECT_FALSE(f.characters.confirmed);
            EXPECT_EQ(f.characters.motions[0].action, frontend::characters::kHighlighted);
            EXPECT_EQ(f.characters.motions[1].action, frontend::characters::kStanding);
        }
    }
}

// Confirms a hero and ticks until the page changes.
void run_confirmed(Made& m, size_t hero, bool training) {
    Frontend& f = *m.frontend;
    f.set_page(Page{Tag::Character});
    f.training = training;
    f.characters.select(hero, f.tables);
    f.characters.confirm(f.tables);
    take(f);
    // The limit of 200 steps keeps a page that never changes from hanging the test. A fatal
    // failure in here leaves just this helper, not the calling test, whose own check of the page
    // then shows the fault.
    for (int i = 0; i < 200 && f.page.tag == Tag::Character; ++i)
        ASSERT_TRUE(ran(f.advance(1.0 / 60, false, m.campaign, m.assets)));
}

TEST(FrontendCharacter, AConfirmedHeroOpensTheMissionsWithThePointerAtTheStart) {
    Made m = made();
    // The campaign's mission is set to something other than 1 to show that confirming a hero
    // writes the character but leaves the mission alone, while the front end's own selection
    // starts at 1.
    m.campaign.options.mission = 7;
    run_confirmed(m, 1, false);
    const Frontend& f = *m.frontend;
    EXPECT_EQ(f.page.tag, Tag::Missions);
    EXPECT_EQ(f.canvas.width, 640u);
    EXPECT_EQ(m.campaign.options.character, 1);
    EXPECT_EQ(m.campaign.options.mission, 7u);  // chosen on the next page
    EXPECT_EQ(f.mission, 1u);
    EXPECT_EQ(f.layout_cursor, 0u);
    // Each hero has a table of marker positions, indexed by mission number minus one. Hero 1 is
    // the second hero, so the pointer starts on entry 0 of second_points.
    const auto start = f.tables.second_points[0];
    EXPECT_EQ(f.pointer, (std::array<float, 2>{float(start[0]), float(start[1])}));
    // The weapon's sound on the confirmation's frame 24.
    EXPECT_EQ(f.events, (std::vector<Event>{Event{Event::Effect{82}}}));
}

TEST(FrontendCharacter, TrainingSetsTheTrainingMissionAndPlaysItsIntroduction) {
    Made m = made();
    run_confirmed(m, 0, true);
    const Frontend& f = *m.frontend;
    EXPECT_EQ(f.page, Page::playing(Movie::Training));
    EXPECT_EQ(m.campaign.options.character, 0);
    // Training is mission 0 with layout 1, written to the campaign before the movie starts, so the
    // mission can be prepared from the campaign once the movie ends.
    EXPECT_EQ(m.campaign.options.mission, 0u);
    EXPECT_EQ(m.campaign.options.layout, 1u);
    // The order is part of the check: first the sound from the confirmation, then, from starting
    // the movie, the music stop and the movie's voice bank.
    EXPECT_EQ(f.events, (std::vector<Event>{Event{Event::Effect{82}}, music(std::nullopt),
                                            bank_event(m.assets, "SOUND/ENGLISH/TRAINING.VAB")}));
}

TEST(FrontendMissions, ThePointerSlidesOntoTheMarkerAndStops) {
    Made m = made();
    Frontend& f = *m.frontend;
    f.set_page(Page{Tag::Missions});
    f.mission = 4;
    // Mission numbers start at 1, so mission 4 has its marker at index 3.
    const auto marker = f.tables.first_points[3];
    f.pointer = {float(marker[0] + 25), float(marker[1] - 120)};
    // In one tick the pointer moves at most 10 across and 50 down or up, each axis on its own, and
    // the last move is cut short so it lands exactly. An offset of 25 goes 15, 5, 0 while −120
    // goes −70, −20, 0. The fourth entry repeats the marker because the pointer must rest there
    // without overshooting.
    const std::array<std::array<float, 2>, 4> expected = {{{float(marker[0] + 15), float(marker[1] - 70)},
                                                           {float(marker[0] + 5), float(marker[1] - 20)},
                                                           {float(marker[0]), float(marker[1])},
                                                           {float(marker[0]), float(marker[1])}}};
    for (const auto& at : expected) {
        // Missions runs 30 ticks a second, so 0.04 s is 1.2 ticks. Over the four steps the carried
        // parts reach 0.8, still short of a fifth tick, so each step moves the pointer exactly
        // once.
        ASSERT_TRUE(ran(f.advance(0.04, false, m.campaign, m.assets)));  // one tick, 0.2 carried
        EXPECT_EQ(f.pointer, at);
    }
}

TEST(FrontendOptions, EachEntryOpensItsPageWithItsStartingValue) {
    const struct {
        uint64_t entry;
        Page page;
        uint64_t value;  // the value cursor, or the row
        std::vector<Event> events;
    } cases[] = {
        {0, Page{Tag::Records}, 0, {music(12)}},
        {1, Page::choice(1), 2, {}},
        {2, Page::choice(2), 1, {}},
        {3, Page{Tag::Volume}, 0, {music(15)}},
        {4, Page{Tag::MusicTest}, 0, {}},
        {5, Page{Tag::Controls}, 2, {}},
        {6, Page::choice(6), 0, {}},
        {7, Page{Tag::MemoryCard}, 0, {}},
        {8, Page::choice(8), 1, {}},
        {9, Page::choice(9), 1, {}},  // English is the list's second
        {12, Page::choice(12), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Made m = made();
        Frontend& f = *m.frontend;
        f.preferences.stereo = false;
        f.preferences.control_scheme = 2;
        f.preferences.auto_save = false;
        f.preferences.music = 40;
        f.preferences.effects = 50;
        // Both cursors, and the music test's pair further down, start on values that no case
        // expects, so a page that forgets to set its starting value is caught.
        f.row_cursor = 1;
        f.value_cursor = 7;
        f.music_test = {3, 4};
        f.options_cursor = c.entry;
        take(f);
        f.open_option(2);
        EXPECT_EQ(f.page, c.page);
        EXPECT_EQ(f.parent_option, c.entry);
        EXPECT_EQ(f.events, c.events);
        // Records, Volume and MusicTest are moved through by row; the other pages keep their place
        // in the value cursor. The expected number is compared with whichever of the two the page
        // uses.
        const bool rows = c.page.tag == Tag::Records || c.page.tag == Tag::Volume || c.page.tag == Tag::MusicTest;
        EXPECT_EQ(rows ? f.row_cursor : f.value_cursor, c.value);
        if (c.page.tag == Tag::Volume) {
            // Opening the volume page copies the current music and effects levels, 40 and 50, into
            // saved_volumes.
            EXPECT_EQ(f.saved_volumes, (std::array<uint8_t, 2>{40, 50}));
        }
        if (c.page.tag == Tag::MusicTest) {
            EXPECT_EQ(f.music_test, (std::array<uint64_t, 2>{0, 0}));
        }
    }
    // The list on the page is shifted against the language index: 0, 1 and 2 stand one place
    // further down, and 3 comes first. The cursor must open on the language in use, so index 2
    // gives row 3 and index 3 gives row 0.
    const std::pair<uint8_t, uint64_t> languages[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for (const auto& [language, value] : languages) {
        Made m = made(language);
        m.frontend->options_cursor = 9;
        m.frontend->open_option(0);
        EXPECT_EQ(m.frontend->value_cursor, value) << int(language);
    }
}

TEST(FrontendMenuBank, EffectsAreModeFourTonesInProgramOrderAtMostAHundred) {
    Made m = made();
    Frontend& f = *m.frontend;
    morvek_test::vab::Bank bank;
    // Ten programs of twelve mode 4 tones make 120 effects, more than the 100 that are kept, so
    // the cut falls inside a program.
    for (int p = 0; p < 10; ++p) {
        morvek_test::vab::Program program{12, 127, 64, {}};
        for (int t = 0; t < 12; ++t) program.tones.push_back(morvek_test::vab::Tone{.mode = 4, .sample = 1});
        bank.programs[p] = program;
    }
    bank.samples = {morvek_test::vab::block(0, 1, 0)};
    m.assets.files["SOUND/ENGLISH/STAGE9V.VAB"] = morvek_test::vab::build(bank);
    take(f);
    ASSERT_TRUE(ran(f.menu_bank(m.assets)));
    ASSERT_EQ(f.menu_effects.size(), 100u);
    EXPECT_EQ(f.menu_effects[0], 0);
    EXPECT_EQ(f.menu_effects[11], 11);
    // The numbering is program × 16 + tone, so it jumps where a program ends: after the twelfth
    // tone, 11, comes program 1, tone 0, which is 16. Entry 99 is 8 × 12 + 3, hence program 8,
    // tone 3, which is 131.
    EXPECT_EQ(f.menu_effects[12], 16);
    EXPECT_EQ(f.menu_effects[99], 8 * 16 + 3);
    EXPECT_EQ(f.events.size(), 1u);

    // A bank that does not parse keeps the list and queues nothing.
    m.assets.files["SOUND/ENGLISH/STAGE9V.VAB"] = {0x70, 0x42, 0x41, 0x56};
    // The list is copied before the failing call. menu_bank() must parse the new bank completely
    // before it replaces the list or queues an event, or a bad file would leave the menu with
    // sounds that do not match its bank.
    const auto before = f.menu_effects;
    take(f);
    EXPECT_FALSE(f.menu_bank(m.assets).ok());
    EXPECT_EQ(f.menu_effects, before);
    EXPECT_TRUE(f.events.empty());
}

TEST(FrontendLanguage, TheCurrentLanguageReadsNothing) {
    Made m = made();
    // With no files left, a load of any kind would fail, so success here and the empty list of
    // reads both show that choosing the current language returns early.
    m.assets.files.clear();
    EXPECT_TRUE(ran(m.frontend->language(m.assets, frontend::kEnglish)));
    EXPECT_TRUE(m.assets.reads.empty());
    EXPECT_TRUE(m.frontend->events.size() == 1);  // only creation's bank
}

TEST(FrontendLanguage, ItalianReadsItsFilesInOrderAndQueuesItsBank) {
    Made m = made();
    Frontend& f = *m.frontend;
    take(f);
    // Cleared by hand, so the flag found set below can only come from the language switch.
    f.repaint = false;
    ASSERT_TRUE(ran(f.language(m.assets, frontend::kItalian)));
    // Shared pictures such as the title, the menu archive and the number strip are absent from
    // this list. The sound bank comes last, after the pictures have been replaced.
    EXPECT_EQ(m.assets.reads,
              (std::vector<std::string>{"DEMO/PLAYER/PLAY_i.ARC", "DEMO/SCORE/SELSTG_i.ARC", "DEMO/RS_E_ita.TIM",
                                        "DEMO/RANKS_i.ARC", "DEMO/MISSION/SHOP_i.TIM", "DEMO/MISSION/ITEMS_i.ARC",
                                        "DEMO/MISSION/RESULT_i.TIM", "DEMO/MISSION/TRAIN_i.TIM",
                                        "DEMO/MISSION/MARKS_i.ARC", "SOUND/ITALIAN/STAGE9V.VAB"}));
    EXPECT_EQ(f.language_index, frontend::kItalian);
    EXPECT_EQ(f.events, (std::vector<Event>{bank_event(m.assets, "SOUND/ITALIAN/STAGE9V.VAB")}));
    EXPECT_TRUE(f.repaint);
    EXPECT_EQ(f.rank_images, *morvek_assets::frontend::Image::archive(m.assets.files.at("DEMO/RANKS_i.ARC")));
    EXPECT_EQ(f.artwork.training_marks,
              *morvek_assets::frontend::Image::archive(m.assets.files.at("DEMO/MISSION/MARKS_i.ARC")));
    // Never reloaded by a switch.
    EXPECT_EQ(f.title_images, made().frontend->title_images);
}

TEST(FrontendLanguage, AFailureKeepsWhatWasReplacedAndTheOldIndex) {
    Made m = made();
    Frontend& f = *m.frontend;
    // The stage archive is the second file of a switch, so the player pictures before it are
    // already French when the error is returned. A switch is not undone on failure; the unchanged
    // index is what tells that it did not finish, and asking for the language again reloads
    // everything.
    m.assets.files.erase("DEMO/SCORE/SELSTG_f.ARC");
    const auto stage = f.stage_images;
    EXPECT_EQ(f.language(m.assets, frontend::kFrench).error(), kMissing + "DEMO/SCORE/SELSTG_f.ARC");
    EXPECT_EQ(f.player_images, *morvek_assets::frontend::Image::archive(m.assets.files.at("DEMO/PLAYER/PLAY_f.ARC")));
    EXPECT_EQ(f.stage_images, stage);
    EXPECT_EQ(f.language_index, frontend::kEnglish);

    // The mission artwork's archive below its count is checked before it
    // replaces the old one, and the index stays.
    Made n = made();
    MissionKit kit;
    // The kit's full set has 21 descriptions, so 20 is one too few. Just this one Japanese archive
    // is taken from the short kit; the other files stay complete.
    kit.menus.description_pictures = 20;
    n.assets.files["DEMO/MISSION/ITEMS_j.ARC"] = kit.menus.files(false).at("DEMO/MISSION/ITEMS_j.ARC");
    const auto descriptions = n.frontend->artwork.descriptions;
    EXPECT_EQ(n.frontend->language(n.assets, frontend::kJapanese).error(), "Incomplete mission menu artwork");
    EXPECT_EQ(n.frontend->artwork.descriptions, descriptions);
    // The shop picture is read before the descriptions, so it is already Japanese, while the
    // too-small archive was refused before it could take the old one's place.
    EXPECT_EQ(n.frontend->artwork.shop,
              *morvek_assets::frontend::Image::parse(n.assets.files.at("DEMO/MISSION/SHOP_j.TIM")));
    EXPECT_EQ(n.frontend->language_index, frontend::kEnglish);
}

TEST(FrontendArtwork, TheNamedSetHasOneEntryPerPicture) {
    Made m = made();
    Frontend& f = *m.frontend;
    const auto images = f.artwork_images();
    // Every kit picture differs: 16 + 3 + 30 + 30 + 5 + 2 + 5 + 21 + 7 +
    // 20 icons, less the sheet's repeated sprites, plus the heroes'.
    std::set<std::string> names;
    // Builds the expected name the way the set does: the picture is converted to pixels and its
    // identity is computed from those. Equal pictures therefore fall together in the set of names.
    const auto add = [&](const morvek_assets::frontend::Image& image) {
        names.insert(frontend::draw::identity(frontend::draw::pixels(image)));
    };
    for (const auto* list : {&f.title_images, &f.player_images, &f.stage_images, &f.menu_images, &f.rank_images,
                             &f.artwork.descriptions, &f.artwork.training_marks})
        for (const auto& image : *list) add(image);
    for (const auto* image : {&f.results_sheet, &f.number_strip, &f.artwork.shop, &f.artwork.mission_results,
                              &f.artwork.training_results, &f.artwork.cursor, &f.artwork.digits})
        add(*image);
    for (const auto& icon : f.artwork.icons) add(icon);
    for (const auto& [name, image] : f.characters.texture_images()) names.insert(name);
    std::set<std::string> keys;
    for (const auto& [name, image] : images) {
        keys.insert(name);
        // The key has to be the identity of the very picture stored under it, since replacements
        // are looked up by that name.
        EXPECT_EQ(frontend::draw::identity(image), name);
    }
    EXPECT_EQ(keys, names);

    // Two equal pictures give one entry.
    const auto second = f.title_images[1];
    // The first two title pictures are now equal, so they share an identity and the set shrinks by
    // one entry.
    f.title_images[1] = f.title_images[0];
    EXPECT_EQ(f.artwork_images().size(), images.size() - 1);

    // A front-end picture with a hero texture's pixels: one entry.
    f.title_images[1] = second;
    // Copies the name and the texture out, so they stay valid while the front end's pictures are
    // changed below.
    const auto [texture_name, texture] = *f.characters.texture_images().begin();
    std::vector<uint16_t> words;
    for (size_t i = 0; i < texture.pixels.size(); i += 4) {
        // Widening a five-bit colour to eight bits rounds down, so the way back has to round up.
        // The value 1 becomes 255 / 31 = 8; then (8 × 31 + 254) / 255 gives 1 again, while plain
        // division of 248 by 255 would give 0.
        const auto five = [](uint8_t c) { return uint16_t((c * 31 + 254) / 255); };  // back through c × 255 / 31
        const uint8_t a = texture.pixels[i + 3];
        // Alpha is packed back too: 0 becomes the word 0, 128 sets the top bit, and other alphas
        // leave that bit clear. Red takes the lowest five bits, green the next five and blue the
        // five above.
        words.push_back(a == 0 ? 0
                               : uint16_t(five(texture.pixels[i]) | five(texture.pixels[i + 1]) << 5 |
                                          five(texture.pixels[i + 2]) << 10 | (a == 128 ? 0x8000 : 0)));
    }
    const auto saved_sheet = f.results_sheet;
    f.results_sheet = *morvek_assets::frontend::Image::from_pixels(texture.width, texture.height, words);
    // Makes sure the conversion back was exact. If one pixel differed, the picture would get a
    // name of its own and the counts below would be checking something else.
    ASSERT_EQ(frontend::draw::identity(frontend::draw::pixels(f.results_sheet)), texture_name);
    const auto with_texture = f.artwork_images();
    EXPECT_EQ(with_texture.size(), images.size() - 1);  // the old sheet's entry is gone, no new one
    EXPECT_EQ(with_texture.at(texture_name), texture);
    // The old sheet goes back so that images.size() is again the right base for the briefing check
    // that follows.
    f.results_sheet = saved_sheet;

    // The briefing's two pictures only while one is held.
    frontend::preparation::Briefing briefing;
    // The two numbers give pictures that differ from each other and from the rest of the kit, so
    // holding the briefing adds exactly two entries.
    briefing.first_picture = *morvek_assets::frontend::Image::parse(morvek_test::kit_picture(60001));
    briefing.second_picture = *morvek_assets::frontend::Image::parse(morvek_test::kit_picture(60002));
    f.briefing = briefing;
    EXPECT_EQ(f.artwork_images().size(), images.size() + 2);
    ASSERT_TRUE(ran(f.reload_artwork()));  // no pack is configured
    ASSERT_NE(f.replacements, nullptr);
    // Reloading without a pack succeeds and leaves an empty set behind a valid pointer, not a null
    // one.
    EXPECT_TRUE(f.replacements->empty());
}

// A texel unlike its neighbours while they all share one colour: a dot the
// picture's own design does not have. White, the pages' ink, is left out,
// and so is a texel inside it (a glyph's one-texel hole).
std::optional<std::array<size_t, 2>> lone_texel(const morvek_assets::frontend::Image& image) {
    // A picture one texel wide or high is skipped. From here on each texel has at least three
    // neighbours, so the colour around it is always set when the loops over them end.
    if (image.width < 2 || image.height < 2) return std::nullopt;
    const auto at = [&](size_t x, size_t y) { return image.pixels[y * image.width + x]; };
    for (size_t y = 0; y < image.height; ++y)
        for (size_t x = 0; x < image.width; ++x) {
            const uint16_t own = at(x, y);
            // The mask drops the top bit, so white counts as white whether or not that bit is set.
            if ((own & 0x7FFF) == 0x7FFF) continue;
            std::optional<uint16_t> around;
            bool alike = true;
            // The window is cut at the edges: a corner texel has 3 neighbours and an edge texel 5
            // instead of 8. The test for y > 0 comes before the subtraction because size_t would
            // wrap at zero.
            for (size_t v = y > 0 ? y - 1 : 0; v <= std::min(y + 1, image.height - 1); ++v)
                for (size_t u = x > 0 ? x - 1 : 0; u <= std::min(x + 1, image.width - 1); ++u) {
                    if (u == x && v == y) continue;
                    if (!around) around = at(u, v);
                    alike = alike && at(u, v) == *around;
                }
            // All neighbours must agree to the bit and differ from the texel. If what surrounds it
            // is white, it is taken as a hole in a glyph and allowed.
            if (alike && around != own && (*around & 0x7FFF) != 0x7FFF) return std::array<size_t, 2>{x, y};
        }
    return std::nullopt;
}

// The kit is what a new player sees first: none of its pictures, in any
// language, nor the sprites the pages take from the game's sheet, carries a
// lone dot (as a texel that told the pictures apart once did at a corner),
// and they still all differ.
TEST(FrontendArtwork, NoKitPictureCarriesALoneDot) {
    // These four check the helper itself: a dot in the middle, found at 1, 1; a dot in a corner
    // with just three neighbours; a pair side by side, where each spoils the other's uniform
    // surroundings; and a hole in white, which is allowed.
    EXPECT_EQ(lone_texel(morvek_test::picture(3, 3, {1, 1, 1, 1, 2, 1, 1, 1, 1})), (std::array<size_t, 2>{1, 1}));
    EXPECT_EQ(lone_texel(morvek_test::picture(3, 2, {2, 1, 1, 1, 1, 1})), (std::array<size_t, 2>{0, 0}));
    EXPECT_EQ(lone_texel(morvek_test::picture(3, 2, {2, 2, 1, 1, 1, 1})), std::nullopt);
    EXPECT_EQ(lone_texel(morvek_test::picture(3, 3, {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 5, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF})),
              std::nullopt);

    std::map<std::string, std::vector<morvek_assets::frontend::Image>> pictures;
    for (const auto& [name, bytes] : kit_assets().files) {
        if (!name.starts_with("DEMO/")) continue;
        if (name.ends_with(".TIM")) {
            auto image = morvek_assets::frontend::Image::parse(bytes);
            ASSERT_TRUE(image.ok()) << name << ": " << image.error();
            pictures[name] = {std::move(*image)};
        } else if (name.ends_with(".ARC")) {
            auto images = morvek_assets::frontend::Image::archive(bytes);
            ASSERT_TRUE(images.ok()) << name << ": " << images.error();
            pictures[name] = std::move(*images);
        }
    }
    // Guards against an empty run: if the names in the kit changed and the filter above matched
    // little or nothing, the loops below would pass without looking at anything.
    ASSERT_GE(pictures.size(), 40u);
    Made m = made();
    const auto& artwork = m.frontend->artwork;
    pictures["the sheet's sprites"] = {artwork.cursor, artwork.digits};
    pictures["the sheet's sprites"].insert(pictures["the sheet's sprites"].end(), artwork.icons.begin(),
                                           artwork.icons.end());
    std::set<std::string> identities;
    size_t count = 0;
    for (const auto& [name, images] : pictures)
        for (size_t i = 0; i < images.size(); ++i) {
            const auto dot = lone_texel(images[i]);
            EXPECT_EQ(dot, std::nullopt) << name << " picture " << i << " at " << (dot ? (*dot)[0] : 0) << ", "
                                         << (dot ? (*dot)[1] : 0);
            // The sprites are checked for dots but not counted, because the sheet repeats some of
            // them. Names and files from the kit must each add a new identity, so the set ends up
            // as large as the count.
            if (name != "the sheet's sprites") {
                identities.insert(frontend::draw::identity(frontend::draw::pixels(images[i])));
                ++count;
            }
        }
    EXPECT_EQ(identities.size(), count) << "two kit pictures are alike";
}

// play_movie() cannot open the kit's disc, so each case starts with a notice and no player, and
// the test calls movie_finished() itself. The two hero endings lead to the same third movie: the
// first stop comes from finishing, the second stop and the ENDC bank from starting that next
// movie. Training stays on the movie page and asks for the mission instead.
TEST(FrontendMovies, EachMovieIsFollowedByItsPageAndEvents) {
    Made m = made();
    const auto menu = bank_event(m.assets, "SOUND/ENGLISH/STAGE9V.VAB");
    const struct {
        Movie movie;
        Page page;
        std::vector<Event> events;
    } cases[] = {
        {Movie::Opening, Page{Tag::Title}, {music(std::nullopt), menu, music(14)}},
        {Movie::Training, Page::playing(Movie::Training), {music(std::nullopt), Event{Event::PrepareMission{}}}},
        {Movie::FirstHeroEnding,
         Page::playing(Movie::ThirdEnding),
         {music(std::nullopt), music(std::nullopt), bank_event(m.assets, "SOUND/ENGLISH/ENDC.VAB")}},
        {Movie::SecondHeroEnding,
         Page::playing(Movie::ThirdEnding),
         {music(std::nullopt), music(std::nullopt), bank_event(m.assets, "SOUND/ENGLISH/ENDC.VAB")}},
        {Movie::ThirdEnding,
         Page{Tag::Results},
         {music(std::nullopt), menu, Event{Event::EndingFinished{}}, music(12)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.movie));
        Made n = made();
        Frontend& f = *n.frontend;
        ASSERT_TRUE(ran(f.play_movie(c.movie, n.assets)));
        EXPECT_EQ(f.page, Page::playing(c.movie));
        EXPECT_EQ(f.canvas.width, 320u);
        EXPECT_EQ(f.notice, "/discs/dravel.cue: No such file or directory \u2014 Enter to continue");
        take(f);
        // Gives the title a frame it would not have after creation, so a title that is merely
        // shown again, not restarted, fails the comparison below.
        f.title.frame = 77;
        const uint64_t draws = f.draws;
        ASSERT_TRUE(ran(f.movie_finished(n.assets)));
        EXPECT_EQ(f.page, c.page);
        EXPECT_EQ(f.events, c.events);
        if (c.movie == Movie::Opening) {
            EXPECT_EQ(f.title, morvek_core::frontend::Title{});  // a fresh sequence
            // The restarted title draws nine new reds, one draw each, as at creation.
            EXPECT_EQ(f.draws, draws + 9);
        }
    }
    // Off the movie page nothing happens.
    Frontend& f = *m.frontend;
    take(f);
    ASSERT_TRUE(ran(f.movie_finished(m.assets)));
    EXPECT_EQ(f.page, Page{});
    EXPECT_TRUE(f.events.empty());
}

TEST(FrontendMovies, AMissingVoiceBankLeavesThePage) {
    Made m = made();
    m.assets.files.erase("SOUND/FRENCH/TRAINING.VAB");
    Frontend& f = *m.frontend;
    // Sets the index directly instead of switching the language, so no French menu files are
    // loaded and the voice bank is the one thing that depends on it.
    f.language_index = frontend::kFrench;
    f.set_page(Page{Tag::Character});
    EXPECT_EQ(f.play_movie(Movie::Training, m.assets).error(), kMissing + "SOUND/FRENCH/TRAINING.VAB");
    // The bank is loaded before the page changes. With the opposite order the user would be left
    // on a movie page whose movie never started.
    EXPECT_EQ(f.page.tag, Tag::Character);
}

TEST(FrontendPages, LeaveAndTheTitlePresets) {
    Made m = made();
    Frontend& f = *m.frontend;
    // Runs the title for 40 steps so it no longer equals a fresh one; the comparison after leave()
    // then shows that the title goes on from where it was.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(ran(f.advance(1.0 / 60, false, m.campaign, m.assets)));
    const auto title = f.title;
    f.set_page(Page{Tag::Missions});
    f.briefing = frontend::preparation::Briefing{};
    f.leave();
    // Nothing was taken from the queue in this test, so the bank event from creation was still
    // waiting earlier on. It is gone once leave() has returned, which is also why the single
    // QuickLauncher event can be compared below.
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(f.briefing);
    EXPECT_EQ(f.page, Page{});
    EXPECT_EQ(f.canvas.width, 320u);
    EXPECT_EQ(f.title, title);

    f.quick_launcher();
    EXPECT_EQ(f.events, (std::vector<Event>{Event{Event::QuickLauncher{}}}));

    // enter_title: the menu at once, nine new reds, the bank, music 14.
    f.briefing = frontend::preparation::Briefing{};
    f.set_page(Page{Tag::Options});
    take(f);
    const uint64_t draws = f.draws;
    ASSERT_TRUE(ran(f.enter_title(m.assets)));
    EXPECT_EQ(f.title, morvek_core::frontend::Title::at_menu());
    EXPECT_EQ(f.draws, draws + 9);
    EXPECT_FALSE(f.briefing);
    EXPECT_EQ(f.page, Page{});
    // Unlike leave(), entering the title this way starts the menu anew: nine draws, the menu bank
    // again, then its music. The bank precedes the music in the queue.
    EXPECT_EQ(f.events, (std::vector<Event>{bank_event(m.assets, "SOUND/ENGLISH/STAGE9V.VAB"), music(14)}));

    // A failing bank is returned after the switch.
    m.assets.files.erase("SOUND/ENGLISH/STAGE9V.VAB");
    f.set_page(Page{Tag::Options});
    take(f);
    EXPECT_EQ(f.enter_title(m.assets).error(), kMissing + "SOUND/ENGLISH/STAGE9V.VAB");
    // The page has already changed when the bank fails, so the caller gets the error but the user
    // is on the title. Neither the bank nor the music is queued in that case.
    EXPECT_EQ(f.page, Page{});
    EXPECT_TRUE(f.events.empty());

    f.briefing = frontend::preparation::Briefing{};
    f.open_shop();
    EXPECT_EQ(f.page.tag, Tag::Shop);
    EXPECT_FALSE(f.briefing);
    EXPECT_EQ(f.events, (std::vector<Event>{music(std::nullopt)}));
    f.recorded_results();
    EXPECT_EQ(f.page.tag, Tag::Results);
}

TEST(FrontendDeterminism, TwoFrontEndsFedTheSameTimesAgree) {
    Made a = made(), b = made();
    // The times mix short steps, an exact quarter second and 0.3 s, which is above the limit for
    // one step, so fractions of a tick build up unevenly. Both front ends advance in turn within
    // one process, so state shared between them would make them drift apart.
    const double times[] = {0.016, 0.3, 0.001, 0.0333, 0.25, 0.1};
    for (int round = 0; round < 200; ++round) {
        for (Made* m : {&a, &b}) {
            const double t = times[round % 6];
            ASSERT_TRUE(ran(m->frontend->advance(t, false, m->campaign, m->assets)));
        }
    }
    const Frontend &x = *a.frontend, &y = *b.frontend;
    EXPECT_EQ(x.title, y.title);
    EXPECT_EQ(x.page, y.page);
    EXPECT_EQ(x.page_ticks, y.page_ticks);
    EXPECT_EQ(x.tick_accumulator, y.tick_accumulator);
    EXPECT_EQ(x.seed, y.seed);
    EXPECT_EQ(x.draws, y.draws);
    EXPECT_EQ(x.title_reds, y.title_reds);
    EXPECT_EQ(x.events, y.events);
    // One event is left over from creation; a second one proves that the title did something
    // during the run and that the equal queues are not just two untouched ones.
    EXPECT_GT(x.events.size(), 1u);
}

// -- Movies played -------------------------------------------------------

// The training introduction on a disc of its own, with English captions:
// cue 5 after the first picture, then a text.
struct MovieDisc {
    explicit MovieDisc(uint32_t pictures, morvek_test::SectorFormat format = morvek_test::SectorFormat::Mode2)
        : disc(morvek_test::write_movie_disc(dir.path(), {{"MORVEK/MOVIE/TRAINING.STR", pictures}}, format)) {}
    // Must stay above disc: members are built in this order, and writing the disc needs the
    // directory's path. The directory also has to exist while a front end plays from it, so tests
    // declare the MovieDisc before the Made.
    morvek_test::TempDir dir;
    morvek_test::WrittenDisc disc;
};

Made movie_made(const MovieDisc& movie) {
    Made m = made();
    // Points the front end at the written disc instead of the kit's path, which cannot be opened.
    // The change comes after creation, because creation reads from the fake assets.
    m.frontend->disc_path = movie.disc.cue;
    m.assets.files["ANIM/ENGLISH/STAGE14V.CAD"] =
        morvek_test::CadBuilder().wait(2).record(5, 0, {5}).text("GO").wait(0).bytes();
    return m;
}

// Steps of one picture period until `done` or the movie is gone.
std::vector<Event> play(Made& m, const std::function<bool(const Frontend&)>& done) {
    std::vector<Event> events;
    // The limit ends the loop when the condition is never met. With a pause of 300 µs per step
    // that is at least 30 seconds of real time, so a stuck movie shows up as a slow failure, not a
    // hang.
    for (int i = 0; i < 100000 && !done(*m.frontend); ++i) {
        EXPECT_TRUE(ran(m.frontend->advance(1.0 / 15, false, m.campaign, m.assets)));
        // The queue is emptied after each step and the events are appended, so the result is
        // everything queued during the run, in order.
        for (Event& e : take(*m.frontend)) events.push_back(std::move(e));
        // Movie time is passed in by hand and a step takes hardly any real time. The pause lets
        // work on other threads keep up.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return events;
}

TEST(FrontendMovies, TheTrainingIntroductionPlaysThenPreparesTheMission) {
    // At 15 pictures a second, 246 pictures last 16.4 seconds of movie time.
    const MovieDisc movie(246);
    morvek_test::ScopedEnv env(std::map<std::string, std::optional<std::string>>{{"MORVEK_PORTABLE_MOVIES", ""}});
    Made m = movie_made(movie);
    Frontend& f = *m.frontend;
    take(f);
    ASSERT_TRUE(ran(f.play_movie(Movie::Training, m.assets)));
    EXPECT_EQ(f.notice, "");
    ASSERT_TRUE(f.movie_player);
    // Starting the movie queues these two at once. They are taken here so that the list collected
    // while playing begins with the movie's own sound.
    EXPECT_EQ(take(f), (std::vector<Event>{music(std::nullopt), bank_event(m.assets, "SOUND/ENGLISH/TRAINING.VAB")}));

    const auto events = play(m, [](const Frontend& f) { return !f.movie_player; });
    EXPECT_EQ(f.notice, "");
    // A fatal check, because the first event is read by index and the rest through begin() + 1.
    ASSERT_GE(events.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<Event::MovieAudio>(events[0].value));
    ASSERT_NE(std::get<Event::MovieAudio>(events[0].value).clip, nullptr);
    // The sound clip is checked on its own above and the rest is compared whole: the caption
    // track's cue 5 while playing, then the stop and the request for the mission. No one calls
    // movie_finished() here; advance() does that step when the movie ends.
    EXPECT_EQ(std::vector<Event>(events.begin() + 1, events.end()),
              (std::vector<Event>{Event{Event::Cue{5}}, music(std::nullopt), Event{Event::PrepareMission{}}}));
}

// The movie page shows the player's picture: the front end's painting is
// the player's own over a cleared canvas.
TEST(FrontendMovies, TheMoviePageShowsThePlayersPicture) {
    const MovieDisc movie(246);
    morvek_test::ScopedEnv env(std::map<std::string, std::optional<std::string>>{{"MORVEK_PORTABLE_MOVIES", ""}});
    Made m = movie_made(movie);
    Frontend& f = *m.frontend;
    ASSERT_TRUE(ran(f.play_movie(Movie::Training, m.assets)));
    // Waits for the third picture so there is something to see; the other condition ends the wait
    // if the player is lost, and the check below then prints the notice.
    play(m, [](const Frontend& f) { return !f.movie_player || f.movie_player->shown() >= 3; });
    ASSERT_TRUE(f.movie_player) << f.notice;
    f.paint(m.campaign);
    auto expected = morvek_pc::frontend::raster::Canvas::create(f.canvas.width);
    // Builds the expected canvas by hand with the same width, cleared first and then painted by
    // the player, so anything else the front end drew on this page would show as a difference.
    expected.clear();
    f.movie_player->paint(expected);
    EXPECT_EQ(f.canvas.pixels, expected.pixels);
    // Two blank canvases would also be equal. A byte that is neither 0 nor 255 shows that a
    // decoded picture was painted.
    EXPECT_TRUE(std::any_of(f.canvas.pixels.begin(), f.canvas.pixels.end(), [](uint8_t v) { return v != 0 && v != 255; }))
        << "a picture, not a cleared canvas";
}

TEST(FrontendMovies, APlaybackErrorBecomesTheNoticeAndStopsTheMusic) {
    // Ten pictures run out before the player has what it needs, unlike the 246 used for a movie
    // that plays to its end, so playback breaks off with an error.
    const MovieDisc movie(10);
    morvek_test::ScopedEnv env(std::map<std::string, std::optional<std::string>>{{"MORVEK_PORTABLE_MOVIES", ""}});
    Made m = movie_made(movie);
    Frontend& f = *m.frontend;
    ASSERT_TRUE(ran(f.play_movie(Movie::Training, m.assets)));
    take(f);
    const auto events = play(m, [](const Frontend& f) { return !f.notice.empty(); });
    EXPECT_EQ(f.notice, "Movie decoder disconnected \u2014 Enter to continue");
    // The player is dropped but the page stays, so the notice can be read. The step itself reports
    // success, and the way on is movie_finished(), with the same events as after a complete movie.
    EXPECT_FALSE(f.movie_player);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), music(std::nullopt));
    EXPECT_EQ(f.page, Page::playing(Movie::Training));
    // The user continues as if the movie had ended.
    ASSERT_TRUE(ran(f.movie_finished(m.assets)));
    EXPECT_EQ(take(f), (std::vector<Event>{music(std::nullopt), Event{Event::PrepareMission{}}}));
}

// Confirm, start and back skip a movie; a hero's ending plays out while
// its player lasts.
TEST(FrontendMovies, CommandsSkipAMovieButNotAHerosEndingWhileItPlays) {
    morvek_test::TempDir dir;
    // Both movies go on one disc because the test starts the second from the same front end. The
    // directory is declared first so that it outlives the files' use.
    const auto disc = morvek_test::write_movie_disc(
        dir.path(), {{"MORVEK/MOVIE/TRAINING.STR", 246}, {"MORVEK/MOVIE/ENDVEND.STR", 246}});
    morvek_test::ScopedEnv env(std::map<std::string, std::optional<std::string>>{{"MORVEK_PORTABLE_MOVIES", ""}});
    Made m = made();
    m.frontend->disc_path = disc.cue;
    for (const char* track : {"ANIM/ENGLISH/STAGE14V.CAD", "ANIM/ENGLISH/STAGE12V.CAD"})
        m.assets.files[track] = morvek_test::CadBuilder().wait(0).bytes();
    Frontend& f = *m.frontend;
    ASSERT_TRUE(ran(f.play_movie(Movie::FirstHeroEnding, m.assets)));
    ASSERT_TRUE(f.movie_player) << f.notice;
    take(f);
    using morvek_pc::campaign::Command;
    for (const Command c : {Command::Confirm, Command::Start, Command::Back})
        ASSERT_TRUE(ran(f.action(c, m.campaign, m.assets)));
    // Three commands that would skip another movie change nothing here: the player is still there,
    // the page is the same and nothing was queued.
    EXPECT_TRUE(f.movie_player);
    EXPECT_EQ(f.page, Page::playing(Movie::FirstHeroEnding));
    EXPECT_TRUE(take(f).empty());

    ASSERT_TRUE(ran(f.play_movie(Movie::Training, m.assets)));
    ASSERT_TRUE(f.movie_player) << f.notice;
    take(f);
    ASSERT_TRUE(ran(f.action(Command::Start, m.campaign, m.assets)));
    EXPECT_FALSE(f.movie_player);
    // Skipping queues the same events as reaching the end, so the mission is prepared either way.
    EXPECT_EQ(take(f), (std::vector<Event>{music(std::nullopt), Event{Event::PrepareMission{}}}));
}

TEST(FrontendMovies, AMovieThatCannotStartWaitsForTheUser) {
    // An ISO image holds just the plain data of each sector, without the raw Mode 2 framing that
    // the movie's XA audio needs. The movie is refused at the start, yet play_movie() still
    // succeeds and leaves the notice on the movie page.
    const MovieDisc movie(10, morvek_test::SectorFormat::Iso);
    Made m = movie_made(movie);
    Frontend& f = *m.frontend;
    ASSERT_TRUE(ran(f.play_movie(Movie::Training, m.assets)));
    EXPECT_EQ(f.notice, "XA audio requires a raw Mode 2 BIN/CUE image \u2014 Enter to continue");
    EXPECT_FALSE(f.movie_player);
    EXPECT_EQ(f.page, Page::playing(Movie::Training));
}

TEST(FrontendMovies, TheCaptionOptionPicksTheShownLanguageBeforeEachStep) {
    const MovieDisc movie(246);
    morvek_test::ScopedEnv env(std::map<std::string, std::optional<std::string>>{{"MORVEK_PORTABLE_MOVIES", ""}});
    Made m = movie_made(movie);
    Frontend& f = *m.frontend;
    ASSERT_TRUE(ran(f.play_movie(Movie::Training, m.assets)));
    ASSERT_TRUE(f.movie_player);
    // A language whose track is missing: the step returns the load's error.
    f.caption_option = frontend::kFrench;
    // A step of zero time with hold set is enough to run the selection, so the missing French
    // track is reported at once and not when the next picture is due.
    EXPECT_EQ(f.advance(0, true, m.campaign, m.assets).error(), kMissing + "ANIM/FRENCH/STAGE14V.CAD");
    m.assets.files["ANIM/FRENCH/STAGE14V.CAD"] = morvek_test::CadBuilder().text("SALUT").wait(0).bytes();
    f.repaint = false;
    // Held, only the selection runs.
    ASSERT_TRUE(ran(f.advance(10, true, m.campaign, m.assets)));
    EXPECT_EQ(f.movie_player->captions().language, morvek_assets::script::Language::French);
    EXPECT_TRUE(f.repaint);
    EXPECT_FALSE(f.movie_player->started());
    // No option: back to the front end's language.
    f.caption_option = frontend::kNoLanguage;
    // Without a caption option the choice falls back to the front end's language, which is still
    // English, and again takes effect while held.
    ASSERT_TRUE(ran(f.advance(0, true, m.campaign, m.assets)));
    EXPECT_EQ(f.movie_player->captions().language, morvek_assets::script::Language::English);
    EXPECT_FALSE(f.movie_player->captions().second);
}

}  // namespace
