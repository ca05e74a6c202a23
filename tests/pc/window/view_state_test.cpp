// The view's cosmetic state captured and put back, and the view's section
// of a diagnostic report, on a view of the mission kit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/window/view/state.h"
#include "pc/window/view/view.h"
#include "tests/support/kit_view_test.h"

namespace {

namespace view = morvek_pc::window::view;
using morvek_core::game::Game;

// Checks a view's cosmetic state and its diagnostic report on views that the kit fixture hands to
// a callback through with_view. One test fills the sky clock, history and weather, captures them,
// disturbs them and restores from the encoded copy, so that a second capture must equal the first.
// The other reads the JSON section before and after a model is forced.
class ViewState : public morvek_test::KitViewTest {};

TEST_F(ViewState, CaptureThenRestoreLeavesEveryMemberAndSamplesTheFrameAfresh) {
    with_view([&](view::View& v) {
        v.sky_clock.emplace();
        v.sky_clock->last_tick = 12;
        v.sky_clock->start = 600;
        v.sky_clock->minutes = 601.25;
        v.history.tick(game());
        v.weather.last_tick = 12;
        const view::state::State before = v.capture_state();
        EXPECT_EQ(before, v.capture_state());  // the view unchanged
        const auto canopies = v.contact.canopies;

        // Without moving these members away from their captured values, a restore that did nothing
        // would still pass the comparison below. The frame is filled only so that its removal can
        // be seen.
        v.sky_clock.reset();
        v.weather.last_tick.reset();
        v.history = {};
        v.frame.emplace();
        // Through its binary form, as a save state keeps it.
        const auto decoded = morvek_assets::codec::decode<view::state::State>(morvek_assets::codec::encode(before));
        // An assertion that stops here, because the next line dereferences the decoded value,
        // which is absent after a failed decode.
        ASSERT_TRUE(decoded) << decoded.error();
        v.restore_state(*decoded, game());
        EXPECT_EQ(v.capture_state(), before);
        EXPECT_FALSE(v.frame.has_value());
        EXPECT_EQ(v.contact.canopies, canopies);  // the stage's, kept
    });
}

TEST_F(ViewState, TheViewsDiagnosticSectionWithoutAnyPack) {
    with_view([&](view::View& v) {
        const nlohmann::json j = v.diagnostic_snapshot();
        for (const char* key : {"adapter", "window_pixels", "render_pixels", "window_backend", "scale_factor",
                                "present_mode", "surface_format", "supported_msaa", "gpu_timestamps_supported",
                                "gpu_profiling_active", "lights", "model_interpolation", "player_model",
                                "randomizer_player", "artwork"})
            EXPECT_TRUE(j.contains(key)) << key;
        EXPECT_EQ(j["window_backend"], "Unknown");  // SDL's off-screen driver
        EXPECT_TRUE(j["randomizer_player"].is_null());
        const nlohmann::json& art = j["artwork"];
        EXPECT_EQ(art["error"], v.pack_error ? nlohmann::json(*v.pack_error) : nlohmann::json(nullptr));
        for (const char* key : {"textures", "models", "model_patches", "water_rules", "vegetation_rules",
                                "body_textures", "custom_bodies"})
            EXPECT_EQ(art[key], 0) << key;
        // The key is present but null until a model is forced; the next snapshot then gives the
        // name, so each call reads the view's current members.
        v.forced_model = "wolf";
        EXPECT_EQ(v.diagnostic_snapshot()["randomizer_player"], "wolf");
    });
}

}  // namespace
