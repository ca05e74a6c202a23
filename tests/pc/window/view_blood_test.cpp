// The main game's cosmetic blood through the game view: blood the game
// spills around the hero lands, the view's cosmetic tick stains the ground
// under it, and the frame draws the stains that the frame without blood
// lacks; a jump back in time starts the blood afresh. A guard cut down by
// the hero's sword carries a wound mark, bleeds and pools where it lies,
// and going back before the blow and playing the same input again gives
// the same state. The sword that cut it is drawn with a coat of blood.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/visuals/blood/body.h"
#include "pc/visuals/blood/weapons.h"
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

constexpr uint16_t kAttack = 0x0080;
constexpr size_t kGuard = 1;  // the kit's patrolling guard

morvek_pc::settings::Settings modern_blood() {
    morvek_pc::settings::Settings s;
    auto& b = s.graphics.blood;
    b.hit = b.drips = b.death = b.ground = Style::Modern;
    b.model_stains = true;
    b.spurts = 100;
    b.death_gush = 100;
    return s;
}

// The hero's sword, six updates pressed and six released.
uint16_t pad(uint64_t update) { return (update / 6) % 2 ? kAttack : 0; }

// The kit's game with the guard in front of the hero (who faces +x), in
// reach of its sword.
morvek_core::game::Game guard_in_reach(const morvek_core::game::Game& game) {
    morvek_core::game::Game start = game;
    const auto at = start.roster.get(start.player)->position;
    auto& guard = *start.roster.slots.at(kGuard);
    guard.position = at;
    // The kit's blade volume stands 900 along the hand, 300 across.
    guard.position.x += 800;
    return start;
}

// Dark red: what blood is drawn as, and nothing else of the kit's frame.
size_t dark_red(const morvek_test::Picture& p) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
        const int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
        if (r >= 50 && r <= 200 && g * 3 < r && b * 3 < r) ++n;
    }
    return n;
}

struct Outcome {
    bool wounded = false;                // a wound and its mark, 10 updates after the blow
    std::optional<uint64_t> killed;      // the update the guard's health reached 0
    bool pooled = false;                 // its death pool, 90 updates on
    morvek_assets::Bytes game, blood;    // after the last update
};

TEST_F(BloodKitView, AGuardCutDownBleedsPoolsAndReplaysTheSameAfterGoingBack) {
    const auto debug = morvek_pc::debug::Debug::defaults();
    const Screen playing = morvek_pc::campaign::screen::Playing{};
    const morvek_pc::settings::Settings settings = modern_blood();
    morvek_pc::settings::Settings plain = settings;
    plain.graphics.blood.hit = plain.graphics.blood.drips = plain.graphics.blood.death =
        plain.graphics.blood.ground = plain.graphics.blood.gush_style = plain.graphics.blood.severed_style = Style::Off;
    plain.graphics.blood.model_stains = false;

    // The guard in reach, weak enough that the sword's first blow (31)
    // kills it.
    morvek_core::game::Game start = guard_in_reach(game());
    auto& guard = *start.roster.slots.at(kGuard);
    guard.health = 30;
    const uint64_t root = guard.root_model;

    std::optional<morvek_test::Picture> bloody, clean;
    Outcome first, again;
    with_view(
        [&](view::View& v) {
            morvek_core::game::Game played = start;
            std::optional<morvek_core::game::Game> before_blow;
            std::optional<uint64_t> blow;
            uint64_t last = 600;
            for (uint64_t u = 0; u < last; ++u) {
                if (u == 30) before_blow = played;
                const int16_t health = played.roster.get(kGuard)->health;
                ASSERT_TRUE(played.step(pad(u)).ok());
                v.cosmetic_tick(played, settings, debug);
                const auto* g = played.roster.get(kGuard);
                if (g->health < health) blow = u;
                if (blow && u == *blow + 10) first.wounded = !v.blood.wounds.empty() && !v.blood.marks.attached.empty();
                if (g->health == 0 && !first.killed) {
                    first.killed = u;
                    last = u + 90;
                }
            }
            ASSERT_TRUE(first.killed) << "the guard never fell";
            first.pooled = v.blood.pooled.contains(root);
            first.game = morvek_assets::codec::encode(played);
            first.blood = morvek_assets::codec::encode(v.blood);
            bloody = capture(v, played, playing, settings, debug, "blood_kit_guard_pool.png");
            clean = capture(v, played, playing, plain, debug, "blood_kit_guard_plain.png");

            // Back before the blow: the layer resynchronises and the same
            // input makes the same wounds, stains and pool.
            played = *before_blow;
            for (uint64_t u = 30; u < last; ++u) {
                ASSERT_TRUE(played.step(pad(u)).ok());
                v.cosmetic_tick(played, settings, debug);
            }
            again.game = morvek_assets::codec::encode(played);
            again.blood = morvek_assets::codec::encode(v.blood);
        },
        settings, &start);
    if (!bloody) return;  // skipped without video
    EXPECT_TRUE(first.wounded) << "the blow leaves a wound mark on the guard";
    EXPECT_TRUE(first.pooled) << "the fallen guard's pool";
    EXPECT_EQ(first.game, again.game);
    EXPECT_EQ(first.blood, again.blood) << "the same blood after going back";
    ASSERT_TRUE(clean);
    EXPECT_GT(dark_red(*bloody), dark_red(*clean) + 200) << "the stains and the pool are drawn";
}

// Pixels dark red (blood, not the hero's bright red cloth) in `coated` that
// `clean` draws otherwise.
size_t added_red(const morvek_test::Picture& coated, const morvek_test::Picture& clean) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < coated.rgba.size() && i + 3 < clean.rgba.size(); i += 4) {
        const int r = coated.rgba[i], g = coated.rgba[i + 1], b = coated.rgba[i + 2];
        const int d = std::abs(r - int(clean.rgba[i])) + std::abs(g - int(clean.rgba[i + 1])) +
                      std::abs(b - int(clean.rgba[i + 2]));
        if (d > 24 && r >= 40 && r <= 170 && g * 4 < r && b * 4 < r) ++n;
    }
    return n;
}

TEST_F(BloodKitView, TheSwordThatCutsAGuardIsDrawnWithItsCoatOnBothFaces) {
    namespace blood = morvek_pc::visuals::blood;
    namespace part = morvek_pc::visuals::interpolation::part;
    morvek_pc::debug::Debug debug = morvek_pc::debug::Debug::defaults();
    const Screen playing = morvek_pc::campaign::screen::Playing{};
    morvek_pc::settings::Settings settings;
    settings.graphics.blood.weapons = true;
    const morvek_core::game::Game start = guard_in_reach(game());

    // Dark red the coat adds and dark red the clean sword's frame has over
    // the coated one, from each face of the flat blade: the front, which the
    // blade draws, and the back, which it leaves undrawn.
    std::array<size_t, 2> coated_red{}, clean_red{};
    bool looked = false;
    with_view(
        [&](view::View& v) {
            morvek_core::game::Game played = start;
            std::optional<uint64_t> blow;
            for (uint64_t u = 0; u < 200 && !(blow && u > *blow + 4); ++u) {
                const int16_t health = played.roster.get(kGuard)->health;
                ASSERT_TRUE(played.step(pad(u)).ok());
                v.cosmetic_tick(played, settings, debug);
                if (!blow && played.roster.get(kGuard)->health < health) blow = u;
            }
            ASSERT_TRUE(blow) << "the sword never reached the guard";
            std::optional<morvek_pc::visuals::interpolation::Part> sword;
            for (const auto& [key, c] : v.blood.weapons.coatings)
                if (const auto* k = std::get_if<part::Actor>(&key); k && k->owner == played.player) sword = key;
            ASSERT_TRUE(sword) << "the hero's sword is coated";
            const blood::weapons::Coating& coat = v.blood.weapons.coatings.at(*sword);
            EXPECT_FLOAT_EQ(coat.amount, 0.7f);
            ASSERT_FALSE(coat.vertices.empty());

            // The blade's middle and its face's direction in the world now.
            const auto placed = blood::body::transforms(played, &v.models, nullptr, true, {*sword});
            ASSERT_TRUE(placed && placed->contains(*sword));
            const morvek_core::math::Matrix& m = placed->at(*sword);
            std::array<float, 3> middle{}, normal{};
            for (const auto& vertex : coat.vertices)
                for (size_t i = 0; i < 3; ++i) middle[i] += vertex.position[i] / float(coat.vertices.size());
            const auto world = [&](const std::array<float, 3>& p, bool move) {
                std::array<float, 3> out{};
                for (size_t i = 0; i < 3; ++i) {
                    for (size_t j = 0; j < 3; ++j) out[i] += float(m.rotation[i][j]) / 4096.0f * p[j];
                    if (move) out[i] += float(i == 0 ? m.translation.x : i == 1 ? m.translation.y : m.translation.z);
                }
                return out;
            };
            middle = world(middle, true);
            normal = world(coat.vertices.front().normal, false);

            const auto kept = v.blood.weapons;
            for (size_t face = 0; face < 2; ++face) {
                // 700 units off the blade along its normal, a little aside
                // so that nothing lies exactly edge-on.
                const float sign = face == 0 ? 1.0f : -1.0f;
                morvek_pc::debug::camera::Camera camera;
                for (size_t i = 0; i < 3; ++i) camera.position[i] = middle[i] + sign * 700.0f * normal[i];
                camera.position[1] -= 60.0f;
                const std::array<float, 3> look{middle[0] - camera.position[0], middle[1] - camera.position[1],
                                                middle[2] - camera.position[2]};
                camera.yaw = std::atan2(look[0], look[2]);
                camera.pitch = std::atan2(-look[1], std::hypot(look[0], look[2]));
                camera.fov = 30.0f;
                debug.free_camera = camera;
                v.blood.weapons = kept;
                const std::string name = "blood_kit_sword_face" + std::to_string(face);
                const auto coated = capture(v, played, playing, settings, debug, name + ".png");
                v.blood.weapons.clear();
                const auto clean = capture(v, played, playing, settings, debug, name + "_clean.png");
                ASSERT_TRUE(coated && clean);
                coated_red[face] = added_red(*coated, *clean);
                clean_red[face] = added_red(*clean, *coated);
            }
            looked = true;
        },
        settings, &start);
    if (!looked) return;  // skipped without video, or failed above
    for (size_t face = 0; face < 2; ++face) {
        SCOPED_TRACE(face == 0 ? "the face the coat is turned to" : "the other face");
        EXPECT_GT(coated_red[face], 3000u) << "the coat draws dark red over the blade";
        // Only the drops the coat hides are red the clean frame has alone.
        EXPECT_LT(clean_red[face] * 10, coated_red[face]) << "the clean blade draws none";
    }
}

}  // namespace kit_blood
}  // namespace
