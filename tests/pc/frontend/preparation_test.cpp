// The mission preparation on the kit's front end: the room probe of the
// stage's construction file, the way into the briefing or the shop, and the
// briefing's phases from fade in to the shop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/bytes.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/preparation.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/kit_frontend.h"
#include "tests/support/status_checks.h"

namespace {

namespace frontend = morvek_pc::frontend;
namespace preparation = frontend::preparation;
using frontend::Event;
using frontend::Frontend;
using frontend::Page;
using morvek_test::ran;
using Tag = Page::Tag;

struct Record {
    uint16_t type;
    uint32_t value;
};

// Builds 32-byte records with the type in bytes 0 and 1 and the value in bytes 4 to 7, both low
// byte first. The remaining bytes stay zero. An empty list gives an empty file.
std::vector<uint8_t> construction(const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    for (const auto& r : records) {
        std::vector<uint8_t> row(32, 0);
        row[0] = uint8_t(r.type);
        row[1] = uint8_t(r.type >> 8);
        for (int b = 0; b < 4; ++b) row[4 + b] = uint8_t(r.value >> (8 * b));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// A file counts as lit when a record of type 11 with value 3 is found among the first 200 records
// of type 11. Records of other types are passed over and do not use up that limit.
TEST(PreparationRoom, TheFirstTwoHundredEnvironmentRecordsDecide) {
    const std::vector<Record> plain(199, Record{11, 2});
    // Puts the given record after 199 unlit ones of type 11, then appends the rest. With {5, 0} in
    // that place, the following {11, 3} is the 201st record but the 200th of type 11, so it is
    // still read.
    auto with_200th = [&](Record last, std::vector<Record> after) {
        auto records = plain;
        records.push_back(last);
        records.insert(records.end(), after.begin(), after.end());
        return construction(records);
    };
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        bool lit;
    } cases[] = {
        {"31 bytes", std::vector<uint8_t>(31, 0), false},
        {"one of kind 3", construction({{11, 3}}), true},
        {"kind 3 after others", construction({{4, 3}, {11, 1}, {11, 3}}), true},
        {"other types are skipped", construction({{4, 3}, {12, 3}, {11, 0}}), false},
        {"the 200th of kind 3", with_200th({11, 3}, {}), true},
        {"the 200th not, the 201st unread", with_200th({11, 2}, {{11, 3}}), false},
        {"other types do not count", with_200th({5, 0}, {{11, 3}}), true},
        {"a partial last record is not read", [] {
             auto f = construction({{11, 2}});
             const auto lit = construction({{11, 3}});
             // The 31 bytes kept already hold the type and value of a lit record, so reading past
             // the last whole record would wrongly give true.
             f.insert(f.end(), lit.begin(), lit.begin() + 31);
             return f;
         }(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(preparation::room_lighting(c.file), c.lit) << c.name;
}

TEST(PreparationRoom, TheChosenStagesFileSetsTheFlagAndItsErrorsAreReturned) {
    auto m = morvek_test::kit_frontend();
    Frontend& f = *m.frontend;
    // Finds the stage whose mission equals the chosen one. Negative missions are ruled out before
    // the cast, which would turn them into huge unsigned numbers. The pointer refers into the
    // campaign's stage list, so that list must not change while it is in use.
    const auto* stage = [&]() -> const morvek_assets::game::Stage* {
        for (const auto& s : m.campaign.stages)
            if (s.mission >= 0 && uint64_t(s.mission) == m.campaign.options.mission) return &s;
        return nullptr;
    }();
    ASSERT_NE(stage, nullptr);
    const std::string name = "STAGE/" + stage->folder + "/STAGE.CON";
    m.assets.files[name] = construction({{11, 3}});
    ASSERT_TRUE(ran(f.prepare_room(m.campaign, m.assets)));
    EXPECT_TRUE(f.room);
    // The same front end is used again, which shows that a later unlit file clears the flag set by
    // the earlier one.
    m.assets.files[name] = construction({{11, 1}});
    ASSERT_TRUE(ran(f.prepare_room(m.campaign, m.assets)));
    EXPECT_FALSE(f.room);
    m.assets.files.erase(name);
    EXPECT_FALSE(f.prepare_room(m.campaign, m.assets).ok());
}

// Mission 0 skips the briefing even though the last argument is true, and the final event is
// Proceed rather than the Music event of the other paths.
TEST(PreparationPrepare, TheTrainingGoesStraightToTheShop) {
    auto m = morvek_test::kit_frontend();
    m.campaign.options.mission = 0;
    bool has_training = false;
    for (const auto& s : m.campaign.stages)
        if (s.mission == 0) {
            has_training = true;
            // Each stage with mission 0 gets a construction file, so whichever one is looked up
            // has a file to read.
            m.assets.files["STAGE/" + s.folder + "/STAGE.CON"] = construction({{11, 3}});
        }
    ASSERT_TRUE(has_training) << "the kit has a training stage";
    Frontend& f = *m.frontend;
    ASSERT_TRUE(ran(f.prepare(m.campaign, m.assets, true)));
    EXPECT_EQ(f.page.tag, Tag::Shop);
    EXPECT_FALSE(f.briefing);
    ASSERT_FALSE(f.events.empty());
    EXPECT_EQ(f.events.back(), Event{Event::Proceed{}});
}

TEST(PreparationPrepare, WithoutBriefingTheShopOpens) {
    auto m = morvek_test::kit_frontend();
    Frontend& f = *m.frontend;
    // A leftover briefing is planted first, to show that prepare() drops it on the way to the
    // shop.
    f.briefing = preparation::Briefing{};
    ASSERT_TRUE(ran(f.prepare(m.campaign, m.assets, false)));
    EXPECT_EQ(f.page.tag, Tag::Shop);
    EXPECT_FALSE(f.briefing);
    ASSERT_FALSE(f.events.empty());
    EXPECT_EQ(f.events.back(), Event{Event::Music{std::nullopt}});
}

TEST(PreparationPrepare, TheBriefingOfTheLanguageStageAndHeroIsLoaded) {
    for (const uint8_t language : {uint8_t(255), uint8_t(1)}) {
        // The cast makes the trace print a number, since a uint8_t would be shown as a character.
        SCOPED_TRACE(int(language));
        auto m = morvek_test::kit_frontend();
        m.campaign.options.language = morvek_assets::script::Language(language);
        Frontend& f = *m.frontend;
        ASSERT_TRUE(ran(f.prepare(m.campaign, m.assets, true)));
        // Language 255 falls back to kEnglish, while 1 is kept as it is. The result also picks the
        // picture files compared below.
        const uint8_t shown = language == 255 ? frontend::kEnglish : language;
        EXPECT_EQ(f.language_index, shown);
        EXPECT_EQ(f.page.tag, Tag::Briefing);
        ASSERT_TRUE(f.briefing);
        const auto& b = *f.briefing;
        EXPECT_EQ(b.data.first_page, morvek_test::FrontendKit::briefing_name(shown, 0));
        EXPECT_EQ(b.first_picture,
                  *morvek_assets::frontend::Image::parse(m.assets.files.at(morvek_test::FrontendKit::briefing_name(shown, 0))));
        EXPECT_EQ(b.second_picture,
                  *morvek_assets::frontend::Image::parse(m.assets.files.at(morvek_test::FrontendKit::briefing_name(shown, 1))));
        EXPECT_EQ(b.hold_time(), morvek_test::FrontendKit::kBriefingHold);
        EXPECT_EQ(b.scroll_speed(), morvek_test::FrontendKit::kBriefingScroll);
        EXPECT_EQ(b.fade, 254);
        // The scroll starts at −160 × 256, so a speed of 256 would need 160 ticks to bring it to
        // zero.
        EXPECT_EQ(b.scroll, -40960);
        EXPECT_EQ(b.phase, preparation::kFadeIn);
        EXPECT_FALSE(b.narration_ready);
        EXPECT_EQ(f.page_ticks, 0u);
        ASSERT_FALSE(f.events.empty());
        EXPECT_EQ(f.events.back(), Event{Event::Music{std::nullopt}});
    }
    // A stage above 10 or a hero above 1 is refused by the record's reader.
    auto m = morvek_test::kit_frontend();
    EXPECT_EQ(preparation::Briefing::load(m.assets, 0, 11, 0).error(), "Invalid mission briefing selection");
    // Stage 3 is within range here, so the hero alone causes the refusal, just as the stage alone
    // does in the call before.
    EXPECT_EQ(preparation::Briefing::load(m.assets, 0, 3, 2).error(), "Invalid mission briefing selection");
}

// Drives one briefing tick by tick through its phases, checking just before and just after each
// change so that a shift of a single tick fails. The steps build on each other: the counters carry
// over, so altering one loop count moves the later expectations.
TEST(PreparationBriefing, PhasesFromTheFadeInToTheShop) {
    auto m = morvek_test::kit_frontend();
    Frontend& f = *m.frontend;
    preparation::Briefing b;
    b.data.narration.path = "MORVEK/XA/M05.XA";
    b.data.narration.start = 100;
    b.data.narration.end = 400;  // 300 sectors: 120 ticks of scrolling
    // The first value is the hold time and the second the scroll added per tick.
    b.data.values = {30, 256};
    // The front end works on its own copy, so b still holds the original narration for the event
    // comparison later on.
    f.briefing = b;
    f.set_page(Page{Tag::Briefing});
    f.events.clear();

    // Fade in: 254 to 0 in 32 ticks, the narration asked for on the 33rd.
    for (int t = 0; t < 32; ++t) f.advance_briefing();
    // The fade drops by 8 a tick: 31 ticks leave 254 − 248 = 6, and the 32nd stops at 0 instead of
    // going below it.
    EXPECT_EQ(f.briefing->fade, 0);
    EXPECT_TRUE(f.events.empty());
    f.advance_briefing();
    EXPECT_EQ(f.events, (std::vector<Event>{Event{Event::Track{b.data.narration}}}));
    EXPECT_EQ(f.briefing->phase, preparation::kWaitNarration);
    // Waiting until the narration plays; without audio at once.
    for (int t = 0; t < 5; ++t) f.advance_briefing();
    EXPECT_EQ(f.briefing->phase, preparation::kWaitNarration);
    f.narration_ready(nullptr);
    EXPECT_TRUE(f.briefing->narration_ready);
    // The ready flag is acted on by the next tick, which enters the hold.
    f.advance_briefing();
    EXPECT_EQ(f.briefing->phase, preparation::kHold);
    // The hold: until the counter passes the record's 30.
    for (int t = 0; t < 31; ++t) f.advance_briefing();
    EXPECT_EQ(f.briefing->phase, preparation::kHold);
    f.advance_briefing();
    EXPECT_EQ(f.briefing->phase, preparation::kScroll);
    // Ticks spent in the hold count towards the narration's 120, so 88 are left for scrolling. The
    // tick that ends the hold does not scroll yet.
    EXPECT_EQ(f.briefing->narration_ticks, 32u);
    EXPECT_EQ(f.briefing->scroll, -40960);
    // Scrolling ends on the first tick with 120 narration ticks counted.
    for (int t = 0; t < 87; ++t) f.advance_briefing();
    EXPECT_EQ(f.briefing->phase, preparation::kScroll);
    f.advance_briefing();
    EXPECT_EQ(f.briefing->narration_ticks, 120u);
    EXPECT_EQ(f.briefing->phase, preparation::kScrollFadeOut);
    // The tick that ends the phase still scrolls, so all 88 ticks add 256 each.
    EXPECT_EQ(f.briefing->scroll, -40960 + 88 * 256);
    // The fade out scrolls on and ends in the shop.
    f.events.clear();
    for (int t = 0; t < 31; ++t) f.advance_briefing();
    ASSERT_TRUE(f.briefing);
    // The fade now rises by 8 a tick, 31 × 8 = 248, while the scroll has moved 88 + 31 = 119
    // times.
    EXPECT_EQ(f.briefing->fade, 248);
    EXPECT_EQ(f.briefing->scroll, -40960 + 119 * 256);
    // The 32nd tick of the fade out removes the briefing, so f.briefing must not be dereferenced
    // after it.
    f.advance_briefing();
    EXPECT_FALSE(f.briefing);
    EXPECT_EQ(f.page.tag, Tag::Shop);
    EXPECT_EQ(f.events, (std::vector<Event>{Event{Event::Music{std::nullopt}}}));
    // Nothing happens without a briefing.
    f.advance_briefing();
    EXPECT_EQ(f.page.tag, Tag::Shop);
}

}  // namespace
