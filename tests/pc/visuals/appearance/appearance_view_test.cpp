// The kit mission drawn by the game view with the player in a body of the
// model folder: a body of the hero's shape and one of another shape, both
// red boxes, each drawn where the hero stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/window/view/view.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/pack_folder.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace appearance_view_test {

namespace app = morvek_pc::visuals::appearance;
namespace view = morvek_pc::window::view;

class GlAppearanceView : public morvek_test::KitViewTest {};

// Pixels of the boxes' pure red (the kit hero's stripes are paler).
size_t red(const morvek_test::Picture& p) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4) n += p.rgba[i] > 200 && p.rgba[i + 1] < 25 && p.rgba[i + 2] < 25;
    return n;
}

// The pure red pixels' bounding box: (x0, y0, x1, y1).
std::array<uint32_t, 4> red_box(const morvek_test::Picture& p) {
    std::array<uint32_t, 4> box{p.width, p.height, 0, 0};
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* c = &p.rgba[(size_t(y) * p.width + x) * 4];
            if (c[0] <= 200 || c[1] >= 25 || c[2] >= 25) continue;
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    return box;
}

// A folder holding "fitted" (the hero's parent table and joints) and
// "other" (the last part moved to the root, twice as far out), every part a
// red box.
std::filesystem::path red_bodies(const morvek_test::TempDir& dir, const morvek_core::game::Game& game) {
    const auto& player = *game.roster.get(game.player);
    const auto& parts = game.assets.character_models().at(player.drawn_mesh_kind);
    const auto parents = app::parents(parts);
    std::vector<int> fitted_parents;
    std::vector<std::array<int, 3>> positions;
    for (size_t i = 0; i < parts.size(); ++i) {
        fitted_parents.push_back(parents[i] ? int(*parents[i]) : -1);
        positions.push_back({parts[i].offset[0], parts[i].offset[1], parts[i].offset[2]});
    }
    morvek_test::PackFolder folder(dir.path() / "bodies");
    folder.box_body("fitted", "Fitted", fitted_parents, positions);
    auto other_parents = fitted_parents;
    auto other_positions = positions;
    other_parents.back() = 0;
    for (int& c : other_positions.back()) c *= 2;
    folder.box_body("other", "Other", other_parents, other_positions);
    folder.write();
    return folder.root();
}

TEST_F(GlAppearanceView, ThePlayerIsDrawnInTheChosenBody) {
    morvek_core::game::Game played = game();
    // Past the opening view the camera stands behind the player.
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(played.step(0).ok());
    const morvek_test::TempDir dir;
    const auto folder = red_bodies(dir, played);
    morvek_pc::settings::Settings settings;
    settings.model_directory = folder.string();
    auto debug = morvek_pc::debug::Debug::defaults();
    const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
    const auto out = morvek_test::output_dir();
    std::optional<morvek_test::Picture> own, fitted, other;
    with_view(
        [&](view::View& v) {
            const auto frame = [&](const std::string& body, const char* name) {
                auto s = settings;
                s.player_model = body;
                const auto applied = v.settings(s, played);
                EXPECT_TRUE(applied) << applied.error();
                v.update(on_screen(played, playing), s, debug, std::nullopt, false, false, 60, 1.0f, true);
                const auto path = out / name;
                const auto done = v.capture(played, playing, debug, path);
                EXPECT_TRUE(done) << done.error();
                return morvek_test::read_png(path);
            };
            own = frame("", "appearance_own_body.png");
            fitted = frame("pack:fitted", "appearance_fitted_body.png");
            EXPECT_TRUE(v.models.player) << "the body of the hero's shape";
            other = frame("pack:other", "appearance_retargeted_body.png");
            EXPECT_TRUE(v.models.player) << "the body of another shape";
        },
        settings, &played);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(own && fitted && other);
    EXPECT_EQ(red(*own), 0u) << "the hero's own body has no box red";
    EXPECT_GT(red(*fitted), 2000u) << "the fitted red boxes";
    EXPECT_GT(red(*other), 2000u) << "the retargeted red boxes";
    // Both stand where the hero stands: the boxes' extent lies inside the
    // hero's own silhouette's columns, widened by a box.
    const auto fitted_box = red_box(*fitted), other_box = red_box(*other);
    for (const auto& box : {fitted_box, other_box}) {
        EXPECT_GT(box[0], own->width / 3);
        EXPECT_LT(box[2], 2 * own->width / 3);
        EXPECT_GT(box[3] - box[1], own->height / 4) << "a standing figure, not one box";
    }
    // The moved part changes the picture.
    EXPECT_NE(fitted->rgba, other->rgba);
}

}  // namespace appearance_view_test
