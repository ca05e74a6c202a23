// The kit's contact stretch through the game view: the hero wades through
// the pool and walks on under the leaves card's crown, in rain; the view's
// cosmetic tick turns the game's water rings and the footfalls into
// droplets, ripples, wet marks and falling leaves, and the frame draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/visuals/contact/particle.h"
#include "pc/visuals/vegetation.h"
#include "pc/window/view/view.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/mission_kit.h"
#include "tests/support/pack_builder.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace {
namespace kit_contact {

namespace view = morvek_pc::window::view;
namespace vegetation = morvek_pc::visuals::vegetation;
using morvek_pc::campaign::Screen;
using morvek_pc::visuals::contact::ParticleKind;

class ContactKitView : public morvek_test::KitViewTest {};

constexpr uint16_t kForward = 0x1000;

TEST_F(ContactKitView, WadingAndWalkingUnderTheCrownInRainAreDrawn) {
    morvek_pc::settings::Settings settings;
    settings.graphics.asset_pack = true;
    auto& e = settings.graphics.effects;
    e.splashes = e.scatter = e.leaves = e.sparks = true;
    e.leaf_density = 200;
    settings.graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Rainstorm;
    const auto debug = morvek_pc::debug::Debug::defaults();
    const Screen playing = morvek_pc::campaign::screen::Playing{};
    // The hero in the pool's far end, facing -x: through the water, out of
    // it and on under the crown.
    morvek_core::game::Game played = game();
    morvek_core::actor::Actor* hero = played.roster.get_mut(played.player);
    ASSERT_NE(hero, nullptr);
    hero->position = {morvek_test::kKitPoolX + morvek_test::kKitPoolSize - 100, 0,
                      morvek_test::kKitPoolZ + morvek_test::kKitPoolSize / 2};
    with_view(
        [&](view::View& v) {
            std::string leaves;
            for (const auto& m : v.models.stage.materials)
                if (m.region && m.region->page == morvek_test::kKitLeavesPage && m.region->v == 0) leaves = m.identity;
            ASSERT_FALSE(leaves.empty());
            const auto loaded = v.load_pack(
                morvek_test::PackBuilder().vegetation(leaves, vegetation::Kind::Autumn).build(), played, settings);
            ASSERT_TRUE(loaded) << loaded.error();
            ASSERT_FALSE(v.contact.canopies.empty()) << "the autumn card is a canopy";

            size_t ripples = 0, marks = 0, droplets = 0, fallen = 0, wading_updates = 0;
            std::optional<morvek_test::Picture> waded, dry;
            morvek_pc::settings::Settings off = settings;
            off.graphics.effects = {};
            const auto frame = [&](const std::string& name, const morvek_pc::settings::Settings& s) {
                return capture(v, played, playing, s, debug, name);
            };
            for (int i = 0; i < 90; ++i) {
                ASSERT_TRUE(played.step(kForward).ok()) << "update " << i;
                v.cosmetic_tick(played, settings, debug);
                const auto& c = v.contact;
                ripples = std::max(ripples, c.ripples.size());
                marks = std::max(marks, c.wet_marks.size());
                const auto count = [&](ParticleKind kind) {
                    return size_t(std::count_if(c.particles.begin(), c.particles.end(),
                                                [&](const auto& p) { return p.kind == kind; }));
                };
                droplets = std::max(droplets, count(ParticleKind::Droplet));
                fallen = std::max(fallen, count(ParticleKind::Leaf));
                const auto* h = played.roster.get(played.player);
                if (h->position.x >= morvek_test::kKitPoolX) ++wading_updates;
                if (i == 20) {
                    waded = frame("contact_kit_wading.png", settings);
                    dry = frame("contact_kit_wading_effects_off.png", off);
                }
            }
            EXPECT_GT(wading_updates, 10u);
            EXPECT_GT(ripples, 0u) << "the game's rings become ripples";
            EXPECT_GT(marks, 0u) << "and wet marks";
            EXPECT_GT(droplets, 0u);
            EXPECT_GT(fallen, 0u) << "footfalls under the crown shake leaves down";
            (void)frame("contact_kit_leaves.png", settings);
            ASSERT_TRUE(waded && dry);
            ASSERT_EQ(waded->rgba.size(), dry->rgba.size());

            // The same wading frame with the contact effects off: the
            // effects' pixels are the difference, all on the ground below
            // the horizon, some lighter (droplets, rings) and some darker
            // (wet marks).
            const size_t w = waded->width, h = waded->height;
            size_t lower = 0, upper = 0, lighter = 0, darker = 0;
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) {
                    const size_t at = (y * w + x) * 4;
                    int a = 0, b = 0, d = 0;
                    for (size_t c = 0; c < 3; ++c) {
                        a += waded->rgba[at + c];
                        b += dry->rgba[at + c];
                        d += std::abs(int(waded->rgba[at + c]) - int(dry->rgba[at + c]));
                    }
                    if (d <= 12) continue;
                    (y >= h / 3 ? lower : upper) += 1;
                    (a > b ? lighter : darker) += 1;
                }
            EXPECT_GT(lower, 200u);
            EXPECT_LT(upper, lower / 10);
            EXPECT_GT(lighter, 100u);
            EXPECT_GT(darker, 100u);
        },
        settings, &played);
}

}  // namespace kit_contact
}  // namespace
