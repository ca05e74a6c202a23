// Showcase scenes: the request read through the strict reader, and the front
// end staged from the kit's disc into reproducible states.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/json_read.h"
#include "core/progress/inventory.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/showcase.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/kit_front_end.h"

namespace showcase_test {
namespace {

namespace showcase = morvek_pc::frontend::showcase;
namespace screen = morvek_pc::campaign::screen;
using morvek_pc::frontend::Frontend;
using morvek_pc::frontend::Page;
using showcase::Menu;
using showcase::Scene;
using Tag = Page::Tag;

// Compared whole against what the scene itself returns, but only as a substring of the reader's
// message, which also carries a position in the document.
constexpr const char* kLanguageError = "Frontend demo language must be en, ja, fr or it";

TEST(ShowcaseScene, DocumentsReadWithTheirDefaultsAndErrors) {
    struct Case {
        const char* json;
        std::optional<Scene> scene;
        const char* error;  // a part of the reader's message
    };
    // A scene can be written as an object with its fields in either order, or as an array with the
    // page first and the language second. The language may be left out in both forms and is then
    // "en"; the page may not. A page is a plain string or a one-key object holding null, so
    // {"briefing":null} reads and {"briefing":1} does not.
    const Case cases[] = {
        {R"({"page":"language","language":"it"})", Scene{Menu::Language, "it"}, ""},
        {R"({"page":"title"})", Scene{Menu::Title, "en"}, ""},
        {R"({"language":"fr","page":"volume"})", Scene{Menu::Volume, "fr"}, ""},
        {R"(["missions"])", Scene{Menu::Missions, "en"}, ""},
        {R"(["shop","ja"])", Scene{Menu::Shop, "ja"}, ""},
        {R"({"page":{"briefing":null}})", Scene{Menu::Briefing, "en"}, ""},
        {R"({"page":"title","language":"EN"})", std::nullopt, kLanguageError},
        {R"({"page":"title","language":"english"})", std::nullopt, kLanguageError},
        {R"({"page":"title","extra":1})", std::nullopt, "unknown field `extra`"},
        {R"({"page":"title","page":"shop"})", std::nullopt, "duplicate field `page`"},
        {R"({})", std::nullopt, "missing field `page`"},
        {R"([])", std::nullopt, "invalid length 0"},
        {R"(["shop","ja",1])", std::nullopt, "trailing"},
        {R"({"page":"credits"})", std::nullopt, "unknown variant `credits`"},
        {R"({"page":{"briefing":1}})", std::nullopt, "expected unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = morvek_assets::codec::read_json<Scene>(std::string_view(c.json));
        if (c.scene) {
            // Fatal, because the next line dereferences the result and there is no scene to read
            // after a failure.
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(*read, *c.scene);
            continue;
        }
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
        EXPECT_NE(read.error().find("line 1 column"), std::string::npos) << read.error();
    }
}

// Codes match byte for byte: upper case, a longer word, a trailing space and the empty string are
// all refused. The number paired with each code is the expected index, and -1 marks a code that
// must be refused.
TEST(ShowcaseScene, LanguageCodesAreExact) {
    EXPECT_EQ(showcase::english, "en");
    EXPECT_EQ(Scene{}.language_code, "en");
    const std::pair<const char*, int> cases[] = {{"en", 0}, {"fr", 1}, {"it", 2}, {"ja", 3}, {"EN", -1},
                                                 {"english", -1}, {"", -1}, {"jp", -1}, {"en ", -1}};
    for (const auto& [code, language] : cases) {
        SCOPED_TRACE(code);
        // Built directly rather than read from JSON, so language() and validate() are shown to
        // refuse a bad code without the reader's help.
        const Scene scene{Menu::Title, code};
        const auto got = scene.language();
        if (language < 0) {
            EXPECT_EQ(got.error(), kLanguageError);
            EXPECT_EQ(scene.validate().error(), kLanguageError);
        } else {
            ASSERT_TRUE(got.ok());
            EXPECT_EQ(*got, language);
            EXPECT_TRUE(scene.validate().ok());
        }
    }
}

// Fixture for the staging tests: a campaign of its own and a front end created against it. Tests
// check front before calling stage() or wander(), since both dereference it without looking.
struct Staged {
    // Declared before front and initialised before the constructor body, which passes it to
    // Frontend::create.
    morvek_pc::campaign::Campaign campaign = morvek_test::kit_front_end().campaign;
    std::optional<Frontend> front;

    Staged() {
        auto made = Frontend::create(morvek_test::kit_front_end().assets, "", campaign, {});
        // A constructor cannot use the fatal ASSERT macros, so a failed creation is recorded here
        // and leaves front empty; the ASSERT_TRUE(s.front) in each test then stops it.
        EXPECT_TRUE(made.ok()) << made.error();
        if (made.ok()) front.emplace(std::move(*made));
    }
    // Passes the fixture's campaign along with the scene, because staging also writes to it: the
    // language option, and the screen for the shop.
    morvek_assets::Status stage(Menu page, const char* language = "en") {
        return front->stage_showcase(Scene{page, language}, morvek_test::kit_front_end().assets, campaign);
    }
    // The user's path away from a staged state: ticks, cursors, draws.
    void wander() {
        // The values set here differ from the ones staging must leave (both cursors 0, training
        // off, no Quit in the queue), so a field that staging forgot to reset shows up in the
        // checks that follow.
        front->options_cursor = 7;
        front->value_cursor = 2;
        front->mission = 6;
        front->random();
        front->characters.select(0, front->tables);
        front->characters.confirmed = true;
        front->training = true;
        front->events.push_back(morvek_pc::frontend::Event{morvek_pc::frontend::Event::Quit{}});
        (void)front->advance(0.2, false, campaign, morvek_test::kit_front_end().assets);
    }
};

TEST(ShowcaseStage, EveryPageButTheBriefingIsPastItsFadeWithNoEventQueued) {
    struct Case {
        Menu menu;
        Page page;
        uint32_t width;
    };
    const Case cases[] = {
        {Menu::Title, {Tag::Title}, 320},        {Menu::Character, {Tag::Character}, 320},
        {Menu::Missions, {Tag::Missions}, 640},  {Menu::Options, {Tag::Options}, 320},
        {Menu::Controls, {Tag::Controls}, 320},  {Menu::Volume, {Tag::Volume}, 320},
        {Menu::Language, Page::choice(9), 320},  {Menu::Shop, {Tag::Shop}, 320},
        {Menu::Title, {Tag::Title}, 320},  // after the shop: the front end's phase again
    };
    // One fixture serves all the rows, so each page is staged on top of the one before it, and the
    // closing Title row has to undo the shop's campaign screen.
    Staged s;
    ASSERT_TRUE(s.front);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.menu));
        s.wander();
        ASSERT_TRUE(s.stage(c.menu).ok());
        const Frontend& f = *s.front;
        EXPECT_EQ(f.page, c.page);
        EXPECT_EQ(f.page_ticks, 120u);
        EXPECT_TRUE(f.events.empty());
        EXPECT_EQ(f.canvas.width, c.width);
        EXPECT_EQ(f.canvas.height, 240u);
        // Four bytes a pixel: 320 x 240 gives 307200 bytes, and the 640-wide missions page 614400.
        EXPECT_EQ(f.canvas.pixels.size(), size_t(c.width) * 240 * 4);
        // Expected on every page, not only on the language page, which is choice(9).
        EXPECT_EQ(f.parent_option, 9u);
        EXPECT_EQ(f.options_cursor, 0u);
        EXPECT_EQ(f.value_cursor, 0u);
        EXPECT_FALSE(f.training);
        EXPECT_EQ(f.tick_accumulator, 0);
        if (c.menu == Menu::Shop) {
            ASSERT_TRUE(morvek_pc::campaign::on<screen::Inventory>(s.campaign));
            const auto& loadout = std::get<screen::Inventory>(s.campaign.screen).loadout;
            // Only character 1 uses the second stock; any other value falls back to the first.
            const size_t hero = s.campaign.options.character == 1 ? 1 : 0;
            EXPECT_EQ(loadout, morvek_core::progress::inventory::Loadout::make(s.campaign.progress.stock[hero],
                                                                               s.campaign.shop.limits, false));
            EXPECT_EQ(s.campaign.cursor, 0u);
        } else {
            EXPECT_TRUE(morvek_pc::campaign::on<screen::Frontend>(s.campaign));
        }
    }
}

TEST(ShowcaseStage, StagingTwiceGivesTheSameStateAsAfterCreation) {
    Staged s;
    ASSERT_TRUE(s.front);
    // Taken before the first staging, so the later checks compare with the state right after
    // creation and not merely with an earlier staging.
    const uint32_t created_seed = s.front->seed;
    const uint64_t created_draws = s.front->draws;
    const auto created_reds = s.front->title_reds;
    for (const Menu menu : {Menu::Title, Menu::Missions, Menu::Character, Menu::Shop}) {
        SCOPED_TRACE(int(menu));
        ASSERT_TRUE(s.stage(menu).ok());
        const Frontend& f = *s.front;
        EXPECT_EQ(f.seed, created_seed);
        // The fixed value makes the seed the same from run to run; equality with created_seed
        // alone would also hold for a seed that varied between runs.
        EXPECT_EQ(f.seed, 0xBF54BC7Eu);
        EXPECT_EQ(f.draws, created_draws);
        EXPECT_EQ(f.title_reds, created_reds);
        // These are copies of the first staging, while f is a reference and goes on showing the
        // live front end through wander() and the second staging.
        const auto title = f.title;
        const auto characters = f.characters.motions;
        const auto pointer = f.pointer;
        const auto campaign_screen = s.campaign.screen;
        s.wander();
        ASSERT_TRUE(s.stage(menu).ok());
        EXPECT_EQ(f.title, title);
        EXPECT_EQ(f.title, morvek_core::frontend::Title::at_menu());
        EXPECT_EQ(f.characters.motions, characters);
        EXPECT_FALSE(f.characters.confirmed);
        EXPECT_EQ(f.pointer, pointer);
        EXPECT_EQ(f.seed, created_seed);
        EXPECT_EQ(f.draws, created_draws);
        EXPECT_EQ(f.title_reds, created_reds);
        // wander() set the front end's mission to 6, so staging has to take it from the campaign
        // again.
        EXPECT_EQ(f.mission, s.campaign.options.mission);
        EXPECT_EQ(s.campaign.screen, campaign_screen);
    }
}

TEST(ShowcaseStage, TheCampaignsHeroIsHighlightedAndItsMissionMarked) {
    Staged s;
    ASSERT_TRUE(s.front);
    namespace characters = morvek_pc::frontend::characters;
    // Hero 1 comes first and 0 second on the same fixture, so the second pass also proves that the
    // highlight leaves the hero staged before.
    for (const int16_t hero : {1, 0}) {
        SCOPED_TRACE(hero);
        s.campaign.options.character = hero;
        s.campaign.options.mission = 4;
        ASSERT_TRUE(s.stage(Menu::Missions).ok());
        const Frontend& f = *s.front;
        EXPECT_EQ(f.characters.selected, size_t(hero));
        EXPECT_EQ(f.characters.motions[size_t(hero)].action, characters::kHighlighted);
        EXPECT_EQ(f.characters.motions[size_t(1 - hero)].action, characters::kStanding);
        EXPECT_EQ(f.mission, 4u);
        EXPECT_EQ(f.layout_cursor, 0u);
        // Missions count from 1 and the table from 0, so mission 4 has its marker at index 3.
        const auto& marker = f.tables.first_points[3];
        EXPECT_EQ(f.pointer, (std::array<float, 2>{float(marker[0]), float(marker[1])}));
    }
}

TEST(ShowcaseStage, AMissionOutsideTheMenusShowsMissionOne) {
    // A recording on the training (or anything past 10) stages mission 1's
    // marker; the campaign keeps its mission.
    for (const uint64_t number : {0u, 11u, 400u}) {
        SCOPED_TRACE(number);
        // A new fixture for each number, so mission 1 cannot be left over from the previous pass.
        Staged s;
        ASSERT_TRUE(s.front);
        s.campaign.options.mission = number;
        ASSERT_TRUE(s.stage(Menu::Missions).ok());
        EXPECT_EQ(s.front->mission, 1u);
        // Mission 1's entry. Using the number itself would give index 399 for 400, and for 0 the
        // unsigned subtraction would wrap.
        const auto& marker = s.front->tables.first_points[0];
        EXPECT_EQ(s.front->pointer, (std::array<float, 2>{float(marker[0]), float(marker[1])}));
        EXPECT_EQ(s.campaign.options.mission, number);
        s.front->paint(s.campaign);  // and the page paints without reading outside its tables
    }
}

TEST(ShowcaseStage, TheLanguageIsSwitchedAndStoredInTheCampaign) {
    Staged s;
    ASSERT_TRUE(s.front);
    ASSERT_TRUE(s.stage(Menu::Language, "it").ok());
    EXPECT_EQ(s.front->page, Page::choice(9));
    EXPECT_EQ(s.front->value_cursor, 0u);  // Japanese heads the list
    EXPECT_EQ(s.front->language_index, morvek_pc::frontend::kItalian);
    EXPECT_EQ(s.campaign.options.language, morvek_assets::script::Language::Italian);
    // Set before painting so that the page's text can be read back from labels rather than from
    // pixels.
    s.front->canvas.text_mode = true;
    s.front->paint(s.campaign);
    ASSERT_FALSE(s.front->canvas.labels.empty());
    EXPECT_EQ(s.front->canvas.labels.front().text, "言語選択");

    // No language is passed, so the default "en" applies and must replace the Italian staged
    // above, in the front end and in the campaign alike.
    ASSERT_TRUE(s.stage(Menu::Title).ok());
    EXPECT_EQ(s.front->language_index, morvek_pc::frontend::kEnglish);
    EXPECT_EQ(s.campaign.options.language, morvek_assets::script::Language::English);
}

TEST(ShowcaseStage, ABadLanguageChangesNothing) {
    Staged s;
    ASSERT_TRUE(s.front);
    // French is staged first because it is not the default: finding it still set below shows that
    // a refused code neither switches the language nor resets it to English.
    ASSERT_TRUE(s.stage(Menu::Options, "fr").ok());
    s.wander();
    const auto page = s.front->page;
    const auto ticks = s.front->page_ticks;
    const auto events = s.front->events;
    const auto cursor = s.front->options_cursor;
    const auto campaign = s.campaign;
    for (const char* code : {"EN", "english"}) {
        // The shop is asked for because staging it would change both the page and the campaign's
        // screen, so a change made before the code is checked would be seen.
        EXPECT_EQ(s.stage(Menu::Shop, code).error(), kLanguageError);
        EXPECT_EQ(s.front->page, page);
        EXPECT_EQ(s.front->page_ticks, ticks);
        EXPECT_EQ(s.front->events, events);
        EXPECT_EQ(s.front->options_cursor, cursor);
        EXPECT_EQ(s.front->language_index, morvek_pc::frontend::kFrench);
        EXPECT_TRUE(s.campaign == campaign);
    }
}

// The briefing is staged in its scrolling narration: the fade in done, the
// narration marked as playing and run for a fifth of its sectors' ticks,
// the music stopped; staging it again gives the same briefing.
TEST(ShowcaseStage, ABriefingSceneStagesTheNarrationPartWay) {
    Staged s;
    ASSERT_TRUE(s.front);
    s.wander();
    const auto staged_status = s.stage(Menu::Briefing, "ja");
    ASSERT_TRUE(staged_status.ok()) << staged_status.error();
    const Frontend& f = *s.front;
    EXPECT_EQ(f.language_index, morvek_pc::frontend::kJapanese);
    EXPECT_EQ(f.page, Page{Tag::Briefing});
    ASSERT_TRUE(f.briefing);
    const auto& b = *f.briefing;
    EXPECT_EQ(b.data.first_page, morvek_test::FrontendKit::briefing_name(morvek_pc::frontend::kJapanese, 0));
    EXPECT_TRUE(b.narration_ready);
    EXPECT_EQ(b.fade, 0);
    // 60 ticks: 32 of fade, the 33rd asks for the narration, then it waits;
    // once ready, one tick enters the hold and each further one counts.
    const auto& track = b.data.narration;
    ASSERT_GT(track.end, track.start);
    // A fifth of the span, rounded down, as 60 / 300 is 1 / 5: a span of 1003 gives 60180 / 300 =
    // 200 ticks. The widening comes before the multiplication so the product does not overflow 32
    // bits.
    const uint32_t more = uint32_t(uint64_t(track.end - track.start) * 60 / 300);
    // A span below 5 rounds down to 0, and more - 1 would then wrap to the largest unsigned value.
    ASSERT_GT(more, 0u);
    EXPECT_EQ(b.narration_ticks, more - 1);
    // The hold lasts until the count passes hold_time() + 1. With 200 ticks the count is 199; a
    // hold time of 100 would then give the scroll, and one of 198 or more still the hold.
    EXPECT_EQ(b.phase, more - 1 > uint32_t(b.hold_time()) + 1 ? morvek_pc::frontend::preparation::kScroll
                                                             : morvek_pc::frontend::preparation::kHold);
    EXPECT_EQ(f.events, (std::vector<morvek_pc::frontend::Event>{
                            morvek_pc::frontend::Event{morvek_pc::frontend::Event::Music{}}}));
    EXPECT_TRUE(std::holds_alternative<morvek_pc::campaign::screen::Frontend>(s.campaign.screen));

    // A copy, since b refers into the front end, which is about to be disturbed and staged again.
    // The last check goes through front->briefing afresh for the same reason.
    const auto staged = b;
    s.wander();
    ASSERT_TRUE(s.stage(Menu::Briefing, "ja").ok());
    ASSERT_TRUE(s.front->briefing);
    EXPECT_EQ(*s.front->briefing, staged);
}

}  // namespace
}  // namespace showcase_test
