// The kit's menu program as the second game's screens read it: the title,
// the mission selection with its missions and music, the prologue and the
// movies the title plays when left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "assets/morvek2/campaign.h"
#include "core/morvek2/progress.h"
#include "core/morvek2/selection.h"
#include "pc/morvek2/native/film/film.h"
#include "pc/morvek2/native/selection/selection.h"
#include "pc/morvek2/native/title/title.h"
#include "tests/support/morvek2_kit.h"

namespace morvek2_kit_menu {
namespace {

namespace native = morvek_pc::morvek2::native;
namespace core = morvek_core::morvek2::selection;
using morvek_core::morvek2::progress::Progress;

// The title and the selection load from the kit's MENU.EXE; each hero's
// offered missions are the kit's, with their lines, and each leads through
// the campaign's start table to one of the kit's playable areas.
TEST(Morvek2KitMenu, TheScreensReadTheKitsMenuProgram) {
    const auto input = morvek_test::Morvek2Kit::shared().input();
    const auto title = native::title::Title::load(input);
    ASSERT_TRUE(title.ok()) << title.error();
    EXPECT_EQ(title->resources.sprites.size(), native::title::kSprites);

    const auto screen = native::selection::Selection::load(input, Progress{}, false);
    ASSERT_TRUE(screen.ok()) << screen.error();
    EXPECT_GT(screen->music->frames.size(), 0u) << "the selection's music sounds";
    const auto campaign = morvek_assets::morvek2::campaign::Campaign::load(input);
    ASSERT_TRUE(campaign.ok()) << campaign.error();

    struct Offered {
        size_t hero, slot;
        size_t sequence;
        const char* first_line;
    };
    const std::vector<Offered> offered = {
        {0, 0, morvek_test::kKitSequence, "Walk forward onto the goal ahead,"},
        {0, 1, morvek_test::kKitPatrolSequence, "Two guards patrol a walled corner."},
        {1, 0, morvek_test::kKitBenchmarkSequences[2], "Quira's first steps: walk forward"},
        {2, 0, morvek_test::kKitBenchmarkSequences[3], "Brenomar's first steps: walk"},
    };
    const auto& rules = screen->resources.rules;
    size_t slots = 0;
    for (const auto& hero : rules.slots)
        for (const auto& slot : hero) slots += slot.has_value();
    EXPECT_EQ(slots, offered.size()) << "no slot beyond the kit's missions";
    for (const Offered& o : offered) {
        SCOPED_TRACE("hero " + std::to_string(o.hero) + " slot " + std::to_string(o.slot));
        EXPECT_TRUE(rules.slots[o.hero][o.slot].has_value());
        EXPECT_EQ(rules.texts[11 * o.hero + o.slot][0], o.first_line);
        EXPECT_EQ(campaign->starts[o.hero][o.slot], std::optional<size_t>(o.sequence));
    }
    // A fresh record opens each hero's first mission alone.
    EXPECT_TRUE(screen->open(0));
    EXPECT_FALSE(screen->open(1));
}

// Left on the title, the opening movie and then the title movie play to
// their end; the prologue before a hero's first mission plays until its
// narration has been heard, a little over 24 seconds (updates at 30 a
// second, no button).
TEST(Morvek2KitMenu, TheFilmsPlayToTheirEnd) {
    const auto input = morvek_test::Morvek2Kit::shared().input();
    struct Film {
        const char* name;
        std::function<morvek_assets::Result<bool>()> step;  // finished after this update
        int at_least, at_most;
    };
    auto opening = native::film::Movie::title(input, true);
    auto title = native::film::Movie::title(input, false);
    auto prologue = native::film::Prologue::load(input);
    ASSERT_TRUE(opening.ok()) << opening.error();
    ASSERT_TRUE(title.ok()) << title.error();
    ASSERT_TRUE(prologue.ok()) << prologue.error();
    const auto movie = [&](native::film::Movie& m) {
        return [&]() -> morvek_assets::Result<bool> {
            MORVEK_TRY(m.step_title(input, 0));
            return m.finished;
        };
    };
    const std::vector<Film> films = {
        {"opening movie", movie(*opening), 150, 200},
        {"title movie", movie(*title), 75, 100},
        {"prologue", [&]() -> morvek_assets::Result<bool> {
             prologue->step(0, false);
             return prologue->finished();
         },
         720, 800},
    };
    for (const Film& film : films) {
        int updates = 0;
        bool finished = false;
        while (!finished && updates < 2 * film.at_most) {
            const auto stepped = film.step();
            ASSERT_TRUE(stepped.ok()) << film.name << " at update " << updates << ": " << stepped.error();
            finished = *stepped;
            ++updates;
        }
        EXPECT_TRUE(finished) << film.name;
        EXPECT_GE(updates, film.at_least) << film.name;
        EXPECT_LE(updates, film.at_most) << film.name;
    }
}

// The kit's two button sequences on the selection screen, pressed one
// button at a time as docs/kit.md gives them: the first unlocks Brenomar,
// the second opens every mission; one press wrong does neither.
TEST(Morvek2KitMenu, TheSecretSequencesUnlockWhatTheySay) {
    const auto screen = native::selection::Selection::load(morvek_test::Morvek2Kit::shared().input(), Progress{}, false);
    ASSERT_TRUE(screen.ok()) << screen.error();
    using core::kDown, core::kLeft, core::kRight, core::kSelect, core::kStart, core::kUp;
    struct Case {
        const char* name;
        std::vector<uint16_t> presses;
        bool brenomar, all_open;
    };
    const std::vector<Case> cases = {
        {"Brenomar's",
         {kLeft, kRight, kLeft, kRight, kUp, kUp, kDown, kDown, kSelect, kSelect, kSelect, kSelect, kStart},
         true, false},
        {"every mission's", {kSelect, kStart, kSelect, kStart, kUp, kDown, kUp, kDown, kStart}, false, true},
        {"one press wrong", {kSelect, kStart, kSelect, kStart, kUp, kDown, kUp, kUp, kStart}, false, false},
    };
    for (const Case& c : cases) {
        core::Selection state = core::Selection::make(0, Progress{}, false).value();
        for (const uint16_t press : c.presses) {
            state.step(press, screen->resources.rules);
            state.step(0, screen->resources.rules);
        }
        EXPECT_EQ(state.progress.brennomar_unlocked, c.brenomar) << c.name;
        EXPECT_EQ(state.progress.records[0][1].time_tenths != morvek_core::morvek2::progress::kClosed, c.all_open)
            << c.name;
    }
}

}  // namespace
}  // namespace morvek2_kit_menu
