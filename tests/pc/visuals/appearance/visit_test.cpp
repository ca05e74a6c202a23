// The part visit with the player's imported equipment: which attachments
// show by the drawn flag and draw style, where they ride, their place after
// the roster's parts, and what the walk leaves out for them.
#include "pc/visuals/appearance/visit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/models/models.h"
#include "tests/support/mission_kit.h"

namespace appearance_visit_test {

namespace app = morvek_pc::visuals::appearance;
namespace ip = morvek_pc::visuals::interpolation;
using morvek_assets::weapon::Draw;
using morvek_core::math::Matrix;

using Visits = std::vector<std::pair<ip::Part, Matrix>>;

Visits visit(const morvek_core::game::Game& game, bool presented, const morvek_pc::render_mesh::ModelSet* models,
             const ip::Frame* frame = nullptr, const app::Filter& filter = nullptr) {
    Visits out;
    app::visit_parts_filtered(game, presented, models, frame, filter,
                              [&](const ip::Part& key, morvek_pc::render_mesh::Geometries, const Matrix& matrix) {
                                  out.emplace_back(key, matrix);
                              });
    return out;
}

// The attachment indices visited, in order.
std::vector<size_t> attachments(const Visits& visits) {
    std::vector<size_t> out;
    for (const auto& [key, matrix] : visits)
        if (const auto* a = std::get_if<ip::part::Appearance>(&key)) out.push_back(a->piece);
    return out;
}

morvek_pc::visuals::models::Models equipped() {
    morvek_pc::visuals::models::Models models;
    models.equipment = morvek_test::kit_equipment();
    return models;
}

Matrix moved(Matrix m, size_t entry) {
    const auto offset = morvek_test::kit_equipment().entries[entry].offset;
    Matrix local;
    local.translation = {offset[0], offset[1], offset[2]};
    return Matrix::compose(m, local);
}

TEST(PartVisit, EquipmentClassesByDrawnFlagAndDrawStyle) {
    struct Case {
        bool drawn;
        Draw draw;
        std::vector<size_t> visited;  // entry i has class i; entry 5 rides on part 99
    };
    const Case cases[] = {
        {false, Draw::Fixed, {0, 1, 4}}, {false, Draw::Twin, {0, 1, 4}},   {true, Draw::Fixed, {0, 1, 4}},
        {true, Draw::Single, {1, 2, 4}}, {true, Draw::Twin, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        auto game = morvek_test::posed_game();
        auto& player = *game.roster.get_mut(game.player);
        if (c.drawn) player.attribute |= 0x40;
        auto models = equipped();
        models.equipment->draw = c.draw;
        // Class 3 and 4 ride on the hidden part 3 and still show.
        EXPECT_EQ(attachments(visit(game, false, &models)), c.visited) << c.drawn << " " << int(c.draw);
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ(app::attachment_visible(k, c.drawn, c.draw),
                      std::find(c.visited.begin(), c.visited.end(), k) != c.visited.end())
                << c.drawn << " " << int(c.draw) << " class " << k;
    }
}

TEST(PartVisit, AttachmentsRideTheirBodyPartsAfterEveryRosterPart) {
    const auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    const auto models = equipped();
    for (const bool presented : {false, true}) {
        const Visits visits = visit(game, presented, &models);
        ASSERT_GE(visits.size(), 3u);
        // The last three visits are the attachments, keyed by the player and
        // the presented flag.
        const size_t first = visits.size() - 3;
        for (size_t i = 0; i < first; ++i) EXPECT_TRUE(std::holds_alternative<ip::part::Actor>(visits[i].first));
        EXPECT_EQ(attachments(visits), (std::vector<size_t>{0, 1, 4}));
        for (size_t i = first; i < visits.size(); ++i) {
            const auto& key = std::get<ip::part::Appearance>(visits[i].first);
            EXPECT_EQ(key.owner, player.id);
            EXPECT_EQ(key.flag, presented);
        }
        // Entries 0 and 1 ride on the matrices their body parts were drawn
        // at.
        std::map<size_t, Matrix> drawn;
        for (const auto& [key, matrix] : visits)
            if (const auto* p = std::get_if<ip::part::Actor>(&key); p && p->owner == player.id) drawn[p->node] = matrix;
        for (const size_t entry : {0u, 1u}) {
            ASSERT_TRUE(drawn.contains(player.models[entry])) << presented;
            EXPECT_EQ(visits[first + entry].second, moved(drawn.at(player.models[entry]), entry)) << presented;
        }
        // The player's held items give way to the equipment; the second
        // actor keeps its own.
        for (const auto& weapon : player.weapons) {
            if (weapon) {
                EXPECT_FALSE(drawn.contains(weapon->model)) << presented;
            }
        }
    }
    // Entry 4 on the hidden part 3, whose matrix is the kit's (1030, 3, 0).
    const Visits live = visit(game, false, &models);
    EXPECT_EQ(live.back().second.translation, (morvek_core::math::Vector3<int32_t>{1071, 23, -30}));

    // Without equipment the player's held items are walked and nothing
    // follows the roster.
    const morvek_pc::visuals::models::Models plain;
    for (const auto* set : {static_cast<const morvek_pc::render_mesh::ModelSet*>(&plain),
                            static_cast<const morvek_pc::render_mesh::ModelSet*>(nullptr)}) {
        const Visits bare = visit(game, false, set);
        EXPECT_TRUE(attachments(bare).empty());
        size_t held = 0;
        for (const auto& [key, matrix] : bare)
            if (const auto* p = std::get_if<ip::part::Actor>(&key))
                for (const auto& weapon : player.weapons) held += weapon && p->node == weapon->model;
        EXPECT_EQ(held, 3u);  // held in slots 0 and 4, the sword sheathed in slot 2
    }
}

TEST(PartVisit, AttachmentsFollowTheFramesBodyPartMatrix) {
    const auto game = morvek_test::posed_game();
    const auto& player = *game.roster.get(game.player);
    const auto models = equipped();
    ip::Frame frame;
    const Matrix blended{morvek_core::math::kIdentityRotation, {-500, 600, 700}};
    frame.parts[ip::part::Actor{player.id, player.models[1], player.drawn_mesh_kind, false}] = blended;
    const Visits visits = visit(game, false, &models, &frame);
    ASSERT_EQ(attachments(visits), (std::vector<size_t>{0, 1, 4}));
    EXPECT_EQ(visits[visits.size() - 2].second, moved(blended, 1));
    // Part 0 is not in the frame: its own matrix.
    EXPECT_EQ(visits[visits.size() - 3].second, moved(player.part_matrices[0], 0));
}

TEST(PartVisit, OnlyADrawnPlayerGetsAttachmentsAndTheFilterSeesTheirKeys) {
    auto game = morvek_test::posed_game();
    const size_t id = game.roster.get(game.player)->id;
    const auto models = equipped();

    // A filter that rejects attachment 1 and one that rejects everything.
    const app::Filter no_second = [](const ip::Part& key) {
        const auto* a = std::get_if<ip::part::Appearance>(&key);
        return !a || a->piece != 1;
    };
    EXPECT_EQ(attachments(visit(game, false, &models, nullptr, no_second)), (std::vector<size_t>{0, 4}));
    EXPECT_TRUE(visit(game, false, &models, nullptr, [](const ip::Part&) { return false; }).empty());
    // A filter that rejects the player's parts still lets the attachments
    // through: the player was seen.
    const app::Filter no_player_parts = [&](const ip::Part& key) {
        const auto* p = std::get_if<ip::part::Actor>(&key);
        return !p || p->owner != id;
    };
    EXPECT_EQ(attachments(visit(game, false, &models, nullptr, no_player_parts)), (std::vector<size_t>{0, 1, 4}));

    // The update showed only the second actor: no player part, no
    // attachment.
    game.visible_actors = {game.visible_actors.front()};
    ASSERT_NE(game.visible_actors.front(), game.player);
    const Visits visits = visit(game, false, &models);
    EXPECT_FALSE(visits.empty());
    EXPECT_TRUE(attachments(visits).empty());
}

}  // namespace appearance_visit_test
