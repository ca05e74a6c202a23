// The view's cosmetic tick in its pure parts: which systems run under the
// settings, and where the weather and contact effects are centred.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/vec4.hpp>

#include "pc/debug/debug.h"
#include "pc/renderer/camera.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"

namespace {

namespace view = morvek_pc::window::view;
using morvek_pc::settings::blood::Blood;
using morvek_pc::settings::blood::Style;

// Blood with every trigger of the cosmetic blood off.
Blood quiet_blood() {
    // Fields not named here, such as amount, seconds and gush_seconds, keep their defaults. The
    // table below relies on those being above zero, since its drips row turns on nothing but the
    // style and still expects active blood.
    Blood b;
    b.ground = Style::Off;
    b.death = Style::Off;
    b.drips = Style::Off;
    b.gush_style = Style::Off;
    b.severed_style = Style::Off;
    b.player_death = b.retain_original = b.weapons = b.model_stains = false;
    b.death_gush = b.severed = 0;
    return b;
}

TEST(ViewCosmetics, BloodIsActiveByEachTrigger) {
    // change is a plain function pointer, so the lambdas in the table can't capture anything; each
    // row may only alter the Blood it is handed.
    struct Case {
        const char* what;
        void (*change)(Blood&);
        bool active;
    };
    // Rows come in near pairs that differ by one field, so a failure points at the rule broken:
    // Style::Original for the ground counts for nothing by itself, while OriginalHd with
    // retain_original does count.
    const Case cases[] = {
        {"nothing", [](Blood&) {}, false},
        {"modern ground", [](Blood& b) { b.ground = Style::Modern; }, true},
        {"original ground alone", [](Blood& b) { b.ground = Style::Original; }, false},
        {"original ground retained", [](Blood& b) { b.ground = Style::OriginalHd; b.retain_original = true; }, true},
        {"original death alone", [](Blood& b) { b.death = Style::Original; }, false},
        {"original death of the player", [](Blood& b) { b.death = Style::Original; b.player_death = true; }, true},
        {"modern death", [](Blood& b) { b.death = Style::Modern; }, true},
        {"a death gush", [](Blood& b) { b.death = Style::Original; b.death_gush = 50; b.gush_style = Style::Modern; }, true},
        {"a gush without its seconds",
         [](Blood& b) {
             // Same values as the row above except for gush_seconds, so the zero duration alone
             // must turn the gush off. The death style can't keep it active, as an original death
             // alone is inactive.
             b.death = Style::Original;
             b.death_gush = 50;
             b.gush_style = Style::Modern;
             b.gush_seconds = 0;
         },
         false},
        {"severed parts", [](Blood& b) { b.severed = 30; b.severed_style = Style::Original; }, true},
        {"weapons", [](Blood& b) { b.weapons = true; }, true},
        {"model stains", [](Blood& b) { b.model_stains = true; }, true},
        {"drips", [](Blood& b) { b.drips = Style::Original; }, true},
        {"drips without seconds", [](Blood& b) { b.drips = Style::Original; b.seconds = 0; }, false},
        {"amount 0 overrides", [](Blood& b) { b.weapons = true; b.ground = Style::Modern; b.amount = 0; }, false},
    };
    for (const Case& c : cases) {
        // A fresh quiet value for each row keeps one row's trigger from leaking into the next.
        Blood b = quiet_blood();
        c.change(b);
        EXPECT_EQ(morvek_pc::visuals::blood::active(b), c.active) << c.what;
    }
}

TEST(ViewCosmetics, SystemsFollowTheirSettings) {
    morvek_pc::settings::Graphics g;
    // Blood is silenced first so that the first flag of Cosmetics stays false in every comparison
    // below.
    g.blood = quiet_blood();
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Original;
    g.weather.baked_snow = false;
    g.effects = {};
    EXPECT_FALSE(view::active_cosmetics(g).any()) << "every cosmetic setting off";

    // Each block copies the all-off base and changes one thing, so the flags expected can come
    // only from that change.
    morvek_pc::settings::Graphics snow = g;
    snow.weather.mode = morvek_pc::settings::weather::WeatherMode::Snow;
    // Snow raises two flags, the second and the third, although baked_snow is still off: falling
    // snow brings footprints with it.
    EXPECT_EQ(view::active_cosmetics(snow), (view::Cosmetics{false, true, true, false}));

    morvek_pc::settings::Graphics baked = g;
    baked.weather.baked_snow = true;
    EXPECT_EQ(view::active_cosmetics(baked), (view::Cosmetics{false, false, true, false})) << "footprints alone";

    // Walks pointers to members, so each of the four switches is tried alone and any one must be
    // enough to raise the fourth flag.
    for (bool morvek_pc::settings::effects::Effects::*effect :
         {&morvek_pc::settings::effects::Effects::sparks, &morvek_pc::settings::effects::Effects::splashes,
          &morvek_pc::settings::effects::Effects::scatter, &morvek_pc::settings::effects::Effects::leaves}) {
        morvek_pc::settings::Graphics contact = g;
        contact.effects.*effect = true;
        EXPECT_EQ(view::active_cosmetics(contact), (view::Cosmetics{false, false, false, true}));
    }
    morvek_pc::settings::Graphics lightning = g;
    // Both are switched on together, so one check of any() covers the two of them.
    lightning.effects.lightning = lightning.effects.gunfire = true;
    EXPECT_FALSE(view::active_cosmetics(lightning).any()) << "lightning and gunfire are lights, not contact";
}

TEST(ViewCosmetics, TheEyeIsTheFreeCameraThenTheOrbitThenTheGameCamera) {
    morvek_core::math::Matrix game_view;
    game_view.translation = {1200, -800, 3000};
    morvek_pc::debug::Debug debug;
    const std::array<float, 3> eye = view::cosmetic_eye(debug, game_view);
    // The game camera's eye is where its view puts the origin.
    const glm::vec4 origin = morvek_pc::renderer::view_matrix(game_view) * glm::vec4(eye[0], eye[1], eye[2], 1.0f);
    // The tolerance absorbs float rounding, as the translation's components run into the
    // thousands.
    EXPECT_NEAR(origin.x, 0, 0.05f);
    EXPECT_NEAR(origin.y, 0, 0.05f);
    EXPECT_NEAR(origin.z, 0, 0.05f);
    // Rules out an eye left at zero, which the three checks above would not catch if the view
    // matrix dropped its translation.
    EXPECT_GT(std::abs(eye[0]) + std::abs(eye[1]) + std::abs(eye[2]), 100.0f);

    debug.orbit_camera = morvek_pc::debug::camera::Camera{{5, 6, 7}, 0.0f, 0.0f};
    EXPECT_EQ(view::cosmetic_eye(debug, game_view), (std::array<float, 3>{5, 6, 7}));
    // The orbit camera is still set here, so this result proves that the free camera wins over it
    // and not merely over the game camera.
    debug.free_camera = morvek_pc::debug::camera::Camera{{-1, -2, -3}, 0.0f, 0.0f};
    EXPECT_EQ(view::cosmetic_eye(debug, game_view), (std::array<float, 3>{-1, -2, -3}));
}

}  // namespace
