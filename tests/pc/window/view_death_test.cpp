// An alternate death of the kit's hero through the game view: the hero
// killed in play falls with another of the disc's death motions, the
// view's frame draws the replayed body, and the same updates replay the
// same fall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/hero_death.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"

namespace {
namespace kit_death {

namespace view = morvek_pc::window::view;
using morvek_pc::campaign::Screen;
using morvek_pc::settings::blood::Style;

// Adds nothing to the shared fixture, which supplies game(), with_view and capture; it only gives
// these tests their own suite name.
class DeathKitView : public morvek_test::KitViewTest {};

struct Seen {
    std::optional<morvek_test::Picture> picture;
    morvek_assets::Bytes deaths;  // the view's death replays after the updates
    // Read once, after the last update.
    bool replayed = false;
    bool bled = false;
};

TEST_F(DeathKitView, AKilledHeroFallsWithAnotherMotionDrawnFromTheReplay) {
    const auto debug = morvek_pc::debug::Debug::defaults();
    const Screen playing = morvek_pc::campaign::screen::Playing{};
    // The chance is the only input that differs between runs; everything else is built anew
    // inside, so two runs can be compared directly.
    const auto run = [&](uint16_t chance, const std::string& name) {
        morvek_pc::settings::Settings settings;
        settings.alternate_death_chance = chance;
        settings.graphics.blood.ground = Style::Modern;
        settings.graphics.blood.death = Style::Modern;
        morvek_core::game::Game played = game();
        // The checks are EXPECT, because ASSERT's bare return would not compile in a lambda that
        // returns a Seen.
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(played.step(0).ok());
        morvek_test::kill_hero(played);
        Seen seen;
        with_view(
            [&](view::View& v) {
                for (int i = 0; i < 24; ++i) {
                    // The game moves first, so the tick sees the state this update left.
                    EXPECT_TRUE(played.step(0).ok());
                    v.cosmetic_tick(played, settings, debug);
                    // Latched over the updates, since the frame examined may no longer be
                    // presenting blood by the last one.
                    if (v.deaths.frame && v.deaths.frame->presented) seen.bled = true;
                }
                seen.replayed = v.deaths.death && v.deaths.death->motion;
                // Encoded to bytes so that a single equality compares the whole replay state of
                // two runs.
                seen.deaths = morvek_assets::codec::encode(v.deaths);
                seen.picture = capture(v, played, playing, settings, debug, name);
            },
            settings, &played);
        return seen;
    };
    const Seen replay = run(100, "death_kit_replay.png");
    // If the view's body never ran, Seen keeps its defaults and the checks below would fail for no
    // reason.
    if (!replay.picture) return;  // skipped without video
    const Seen again = run(100, "death_kit_replay_again.png");
    const Seen plain = run(0, "death_kit_game_death.png");
    EXPECT_TRUE(replay.replayed);
    EXPECT_TRUE(replay.bled) << "the replay carries its own blood";
    EXPECT_FALSE(plain.replayed);
    EXPECT_EQ(replay.deaths, again.deaths) << "the same updates replay the same fall";
    ASSERT_TRUE(plain.picture);
    // Must stop the test on a mismatch, because the loop indexes both pictures by the first one's
    // size.
    ASSERT_EQ(replay.picture->rgba.size(), plain.picture->rgba.size());
    size_t changed = 0;
    for (size_t i = 0; i + 3 < replay.picture->rgba.size(); i += 4) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d += std::abs(int(replay.picture->rgba[i + c]) - int(plain.picture->rgba[i + c]));
        // The sum covers red, green and blue but not alpha. A difference of 8 in each gives 24 and
        // is ignored; 9 in each gives 27 and counts.
        if (d > 24) ++changed;
    }
    EXPECT_GT(changed, 100u) << "the replayed body is drawn where the game's is not";
}

}  // namespace kit_death
}  // namespace
