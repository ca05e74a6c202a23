// The main game's cosmetic blood through the game view: blood the game
// spills around the hero lands, the view's cosmetic tick stains the ground
// under it, and the frame draws the stains that the frame without blood
// lacks; a jump back in time starts the blood afresh.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"

namespace {
namespace kit_blood {

namespace view = morvek_pc::window::view;
namespace fx = morvek_core::effects;
using morvek_pc::campaign::Screen;
using morvek_pc::settings::blood::Style;

class BloodKitView : public morvek_test::KitViewTest {};

// Twelve spurts around the hero at `height` above the ground, in `phase`.
void spill(morvek_core::game::Game& game, int32_t height, uint8_t phase, int16_t timer) {
    const auto at = game.roster.get(game.player)->position;
    for (size_t i = 0; i < 12; ++i) {
        fx::blood::Blood b;
        const int32_t dx = int32_t(i % 4) * 120 - 180;
        const int32_t dz = int32_t(i / 4) * 120 - 120;
        b.position = {at.x + dx, at.y - height, at.z + dz};
        b.state = phase;
        b.timer = timer;
        b.scale = 4096;
        game.effects.slots.at(150 + i) = fx::Effect{b};
    }
}

TEST_F(BloodKitView, SpilledBloodStainsTheGroundAndAJumpBackStartsAfresh) {
    morvek_pc::settings::Settings settings;
    auto& blood = settings.graphics.blood;
    blood.ground = Style::Modern;
    blood.death = Style::Modern;
    morvek_pc::settings::Settings off = settings;
    off.graphics.blood.amount = 0;
    const auto debug = morvek_pc::debug::Debug::defaults();
    const Screen playing = morvek_pc::campaign::screen::Playing{};
    morvek_core::game::Game played = game();
    with_view(
        [&](view::View& v) {
            const uint64_t start = played.tick + 100;
            // Seen afresh, then followed while the spurts fall and land.
            played.tick = start;
            spill(played, 200, 0, 10);
            v.cosmetic_tick(played, settings, debug);
            played.tick = start + 1;
            spill(played, 100, 0, 9);
            v.cosmetic_tick(played, settings, debug);
            EXPECT_EQ(v.blood.marks.count, 0u) << "effects seen at a fresh start leave nothing";
            // They vanish; a fresh set spurts and lands.
            played.tick = start + 2;
            for (size_t i = 0; i < 12; ++i) played.effects.slots.at(150 + i).reset();
            v.cosmetic_tick(played, settings, debug);
            played.tick = start + 3;
            spill(played, 150, 0, 10);
            v.cosmetic_tick(played, settings, debug);
            played.tick = start + 4;
            spill(played, 5, 1, 10);
            v.cosmetic_tick(played, settings, debug);
            EXPECT_EQ(v.blood.marks.count, 12u) << "each landing spurt stains the ground";

            const auto stained = capture(v, played, playing, settings, debug, "blood_kit_stains.png");
            const auto clean = capture(v, played, playing, off, debug, "blood_kit_stains_off.png");
            ASSERT_TRUE(stained && clean);
            ASSERT_EQ(stained->rgba.size(), clean->rgba.size());
            size_t red = 0, lower = 0;
            const size_t w = stained->width, h = stained->height;
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) {
                    const size_t at = (y * w + x) * 4;
                    const int r = stained->rgba[at], g = stained->rgba[at + 1], b = stained->rgba[at + 2];
                    const int d = std::abs(r - int(clean->rgba[at])) + std::abs(g - int(clean->rgba[at + 1])) +
                                  std::abs(b - int(clean->rgba[at + 2]));
                    if (d <= 12) continue;
                    if (r > g + 20 && r > b + 20) ++red;
                    if (y >= h / 3) ++lower;
                }
            EXPECT_GT(red, 200u) << "dark red stains the frame without blood lacks";
            EXPECT_GT(lower, red / 2) << "on the ground";

            // Back in time: everything afresh, the spurts seen then marked.
            played.tick = start;
            v.cosmetic_tick(played, settings, debug);
            EXPECT_EQ(v.blood.marks.count, 0u);
            EXPECT_EQ(v.blood.last_tick, start);
        },
        settings, &played);
}

}  // namespace kit_blood
}  // namespace
