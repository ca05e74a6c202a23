// The part visit with the player's imported equipment and the cast's: which
// attachments show by the drawn flag and draw style, where they ride, their
// place after the roster's parts, and what the walk leaves out for them.
#include "pc/visuals/appearance/visit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "pc/visuals/appearance/cast.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/models/models.h"
#include "pc/savestate/container.h"
#include "pc/window/savestate/state.h"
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

// Without a model set the walk is the roster's: every part in the roster's
// order with its own geometry, the frame's matrix where the frame holds the
// key, nothing more.
TEST(PartVisit, WithoutAModelSetEveryPartKeepsItsGeometryAndTakesTheFramesMatrix) {
    using Triple = std::tuple<ip::Part, const morvek_assets::model::Geometry*, Matrix>;
    const auto game = morvek_test::posed_game();
    for (const bool presented : {false, true}) {
        SCOPED_TRACE(presented ? "presented" : "simulated");
        std::vector<Triple> roster, walked;
        morvek_pc::render_mesh::visit_character_parts(
            game, presented, [&](const ip::Part& key, morvek_pc::render_mesh::Geometries g, const Matrix& m) {
                roster.emplace_back(key, g.data(), m);
            });
        ASSERT_GE(roster.size(), 3u);
        ip::Frame frame;
        const Matrix blended{morvek_core::math::kIdentityRotation, {-500, 600, 700}};
        frame.parts[std::get<0>(roster[1])] = blended;
        app::visit_parts(game, presented, nullptr, &frame,
                         [&](const ip::Part& key, morvek_pc::render_mesh::Geometries g, const Matrix& m) {
                             walked.emplace_back(key, g.data(), m);
                         });
        ASSERT_EQ(walked.size(), roster.size());
        for (size_t k = 0; k < walked.size(); ++k) {
            EXPECT_EQ(std::get<0>(walked[k]), std::get<0>(roster[k])) << k;
            EXPECT_EQ(std::get<1>(walked[k]), std::get<1>(roster[k])) << k;
            EXPECT_EQ(std::get<2>(walked[k]), k == 1 ? blended : std::get<2>(roster[k])) << k;
        }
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

// The cast: the posed game with all three actors drawn, the third first
// in the simulation's walk;
// the members (positions in the live list) wear one body, a copy of model
// 901's parts, with the kit's equipment in the given draw style.
struct CastVisit {
    morvek_core::game::Game game = morvek_test::posed_game();
    size_t player = game.player;
    size_t second = game.roster.live[1];
    size_t third = game.roster.live[2];
    morvek_pc::visuals::models::Models models;

    explicit CastVisit(const std::vector<std::pair<size_t, Draw>>& members) {
        game.visible_actors = {third, second, player};
        game.roster.get_mut(third)->attribute = 0;  // not left out of the presented walk
        app::Appearance look;
        look.parts = game.assets.character_models().at(morvek_test::kPosedModels[1]);
        std::map<uint64_t, app::cast::Actor> actors;
        for (const auto& [live, draw] : members) {
            auto& member = actors[game.roster.live[live]];
            member.equipment = morvek_test::kit_equipment();
            member.equipment.draw = draw;
        }
        models.cast = app::cast::Cast::create({std::move(look)}, std::move(actors));
    }
    const app::Appearance& look() const { return models.cast.appearances[0]; }
};

using Owned = std::vector<std::pair<size_t, size_t>>;  // (owner, attachment)

Owned owned(const Visits& visits) {
    Owned out;
    for (const auto& [key, matrix] : visits)
        if (const auto* a = std::get_if<ip::part::Appearance>(&key)) out.emplace_back(a->owner, a->piece);
    return out;
}

struct Drawn {
    Visits visits;
    std::map<std::pair<size_t, size_t>, const morvek_assets::model::Geometry*> geometry;  // (owner, node)
    std::map<std::pair<size_t, size_t>, Matrix> matrix;
};

Drawn drawn(const morvek_core::game::Game& game, bool presented, const morvek_pc::render_mesh::ModelSet* models,
            const app::Filter& filter = nullptr) {
    Drawn out;
    app::visit_parts_filtered(game, presented, models, nullptr, filter,
                              [&](const ip::Part& key, morvek_pc::render_mesh::Geometries g, const Matrix& m) {
                                  out.visits.emplace_back(key, m);
                                  if (const auto* p = std::get_if<ip::part::Actor>(&key)) {
                                      out.geometry[{p->owner, p->node}] = g.data();
                                      out.matrix[{p->owner, p->node}] = m;
                                  }
                              });
    return out;
}

TEST(PartVisitCast, CastAttachmentsFollowEveryRosterPartByIdentityThenThePlayers) {
    for (const bool presented : {false, true}) {
        CastVisit v({{2, Draw::Fixed}, {1, Draw::Single}});
        v.game.roster.get_mut(v.second)->attribute |= 0x40;  // drawn: classes 1, 2 and 4
        v.models.equipment = morvek_test::kit_equipment();
        const Drawn d = drawn(v.game, presented, &v.models);
        // Posed in the walk's order (the third first for the simulation's
        // state), their attachments in identity order, then the player's.
        ASSERT_FALSE(d.visits.empty());
        EXPECT_EQ(std::get<ip::part::Actor>(d.visits.front().first).owner, presented ? v.player : v.third);
        EXPECT_EQ(owned(d.visits), (Owned{{v.second, 1}, {v.second, 2}, {v.second, 4}, {v.third, 0}, {v.third, 1},
                                          {v.third, 4}, {v.player, 0}, {v.player, 1}, {v.player, 4}}))
            << presented;
        const size_t first = d.visits.size() - 9;
        for (size_t i = 0; i < d.visits.size(); ++i) {
            EXPECT_EQ(std::holds_alternative<ip::part::Actor>(d.visits[i].first), i < first) << i;
            if (const auto* a = std::get_if<ip::part::Appearance>(&d.visits[i].first)) {
                EXPECT_EQ(a->flag, presented);
            }
        }
        // The cast actors' parts in the cast body; their attachments ride the
        // matrices those parts were drawn at; their held and stowed weapons
        // give way.
        for (const size_t id : {v.second, v.third}) {
            const auto& actor = *v.game.roster.get(id);
            for (size_t k = 0; k < actor.models.size(); ++k)
                EXPECT_EQ(d.geometry.at({id, actor.models[k]}), v.look().parts[k].geometry.data()) << id << " " << k;
            for (const auto& weapon : actor.weapons) {
                if (weapon) {
                    EXPECT_FALSE(d.geometry.contains({id, weapon->model})) << id;
                }
            }
        }
        const auto& second = *v.game.roster.get(v.second);
        const auto& third = *v.game.roster.get(v.third);
        EXPECT_EQ(d.visits[first].second, moved(d.matrix.at({v.second, second.models[1]}), 1));
        EXPECT_EQ(d.visits[first + 5].second, moved(d.matrix.at({v.third, third.models[3]}), 4));
    }
}

TEST(PartVisitCast, OnlyPosedCastActorsGetCastAttachments) {
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, Draw>> members;
        bool third_hidden;
        bool stranger;  // the cast also names an actor the roster lacks
        std::vector<size_t> owners;  // in live positions, one per visited attachment triple
    };
    const Case cases[] = {
        {"undrawn member", {{2, Draw::Fixed}}, true, false, {0}},
        {"the player a member", {{0, Draw::Fixed}}, false, false, {0}},
        {"a stranger", {}, false, true, {0}},
    };
    for (const Case& c : cases) {
        CastVisit v(c.members);
        if (c.third_hidden) v.game.visible_actors = {v.second, v.player};
        if (c.stranger) v.models.cast.actors[4242].equipment = morvek_test::kit_equipment();
        v.models.equipment = morvek_test::kit_equipment();
        const Drawn d = drawn(v.game, false, &v.models);
        Owned expected;
        for (const size_t live : c.owners)
            for (const size_t piece : {0u, 1u, 4u}) expected.emplace_back(v.game.roster.live[live], piece);
        EXPECT_EQ(owned(d.visits), expected) << c.name;
        // The second actor is not a member: its own body and weapons.
        const auto& second = *v.game.roster.get(v.second);
        const auto& own = v.game.assets.character_models().at(second.drawn_mesh_kind);
        EXPECT_EQ(d.geometry.at({v.second, second.models[0]}), own[0].geometry.data()) << c.name;
        EXPECT_TRUE(d.geometry.contains({v.second, second.weapons[1]->model})) << c.name;
    }
    // A player in the cast is not seen by the equipment step: its held items
    // are not drawn either way.
    CastVisit v({{0, Draw::Fixed}});
    const Drawn d = drawn(v.game, false, &v.models);
    for (const auto& weapon : v.game.roster.get(v.player)->weapons) {
        if (weapon) {
            EXPECT_FALSE(d.geometry.contains({v.player, weapon->model}));
        }
    }
}

TEST(PartVisitCast, TheFilterSeesCastAttachmentKeysAndRejectedPartsStillPose) {
    CastVisit v({{1, Draw::Fixed}});
    const app::Filter no_parts = [](const ip::Part& key) { return !std::holds_alternative<ip::part::Actor>(key); };
    EXPECT_EQ(owned(drawn(v.game, false, &v.models, no_parts).visits),
              (Owned{{v.second, 0}, {v.second, 1}, {v.second, 4}}));
    const size_t second = v.second;
    const app::Filter no_second = [&](const ip::Part& key) {
        const auto* a = std::get_if<ip::part::Appearance>(&key);
        return !a || a->owner != second || a->piece != 1;
    };
    EXPECT_EQ(owned(drawn(v.game, false, &v.models, no_second).visits), (Owned{{v.second, 0}, {v.second, 4}}));
    EXPECT_TRUE(drawn(v.game, false, &v.models, [](const ip::Part&) { return false; }).visits.empty());
}


// The player drawn in a chosen body: a copy of its own model's parts (the
// posed player's five) with the given edits, each part's geometry its own.
struct PlayerVisit {
    morvek_core::game::Game game = morvek_test::posed_game();
    morvek_pc::visuals::models::Models models;

    const morvek_core::actor::Actor& player() const { return *game.roster.get(game.player); }
    std::vector<morvek_assets::model::Part> own() const {
        return game.assets.character_models().at(player().drawn_mesh_kind);
    }
    void wear(std::vector<morvek_assets::model::Part> parts) {
        for (auto& part : parts) part.geometry = {morvek_test::kit_geometry(int16_t(600 + part.number))};
        app::Appearance body;
        body.parents = app::parents(parts);
        body.parts = std::move(parts);
        models.player = std::move(body);
    }
    const app::Appearance& body() const { return *models.player; }
    // The drawn player parts by body-part index.
    std::map<size_t, std::pair<const morvek_assets::model::Geometry*, Matrix>> parts(const Drawn& d) const {
        std::map<size_t, std::pair<const morvek_assets::model::Geometry*, Matrix>> out;
        const auto& nodes = player().models;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (d.geometry.contains({player().id, nodes[i]}))
                out[i] = {d.geometry.at({player().id, nodes[i]}), d.matrix.at({player().id, nodes[i]})};
        return out;
    }
};

Matrix displaced(Matrix m, const std::array<float, 3>& by) {
    m.translation.x += int32_t(std::lround(by[0]));
    m.translation.y += int32_t(std::lround(by[1]));
    m.translation.z += int32_t(std::lround(by[2]));
    return m;
}

TEST(PartVisitPlayer, ABodyOfTheModelsShapeIsOffsetAndKeepsItsNodes) {
    for (const bool presented : {false, true}) {
        PlayerVisit v;
        const Drawn plain = drawn(v.game, presented, &v.models);
        auto parts = v.own();
        for (auto& part : parts) part.offset = {int16_t(part.offset[0] + 7), part.offset[1], int16_t(part.offset[2] - 3)};
        v.wear(parts);
        const Drawn d = drawn(v.game, presented, &v.models);
        const auto offsets = app::offsets(v.body(), v.game, presented, nullptr);
        ASSERT_FALSE(offsets.empty());
        const auto before = v.parts(plain), after = v.parts(d);
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(before.size(), after.size()) << presented;
        for (const auto& [i, drawn_part] : after) {
            SCOPED_TRACE(testing::Message() << "part " << i << (presented ? " presented" : ""));
            EXPECT_EQ(drawn_part.first, v.body().parts[i].geometry.data());
            const auto offset = offsets.find(v.player().models[i]);
            ASSERT_NE(offset, offsets.end());
            EXPECT_EQ(drawn_part.second, displaced(before.at(i).second, offset->second));
        }
        // The same keys in the same order as without the body.
        ASSERT_EQ(d.visits.size(), plain.visits.size());
        for (size_t k = 0; k < d.visits.size(); ++k) EXPECT_EQ(d.visits[k].first, plain.visits[k].first) << k;
    }
}

TEST(PartVisitPlayer, ABodyOfAnotherShapeIsRetargetedAndItsMissingPartsAreNotDrawn) {
    struct Case {
        const char* name;
        void (*edit)(std::vector<morvek_assets::model::Part>&);
        size_t parts;
    };
    const Case cases[] = {
        {"a parent changed", [](std::vector<morvek_assets::model::Part>& p) { p[4].parent = p[0].number; }, 5},
        {"one part fewer", [](std::vector<morvek_assets::model::Part>& p) { p.pop_back(); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerVisit v;
        auto parts = v.own();
        ASSERT_EQ(parts.size(), 5u);
        ASSERT_NE(parts[4].parent, parts[0].number);
        c.edit(parts);
        const Drawn plain = drawn(v.game, true, &v.models);
        v.wear(parts);
        const Drawn d = drawn(v.game, true, &v.models);
        const auto transforms = app::transforms(v.body(), v.game, true, nullptr);
        ASSERT_TRUE(transforms);
        ASSERT_EQ(transforms->size(), c.parts);
        const auto after = v.parts(d);
        // Every body part the presented walk shows, but none past the body.
        std::vector<size_t> indices;
        for (const auto& [i, part] : after) {
            indices.push_back(i);
            EXPECT_EQ(part.first, v.body().parts[i].geometry.data()) << i;
            EXPECT_EQ(part.second, (*transforms)[i]) << i;
        }
        std::vector<size_t> shown;
        for (const auto& [i, part] : v.parts(plain))
            if (i < c.parts) shown.push_back(i);
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(indices, shown);
    }
}

TEST(PartVisitPlayer, AHeldObjectMovesWithTheBodyPartItHangsFrom) {
    PlayerVisit v;
    auto parts = v.own();
    parts[4].parent = parts[0].number;
    for (auto& part : parts) part.offset = {int16_t(part.offset[0] + 40), int16_t(part.offset[1] - 25), part.offset[2]};
    const auto& weapons = v.player().weapons;
    ASSERT_TRUE(weapons[0] && weapons[4]);
    const size_t hung = weapons[0]->model, loose = weapons[4]->model;
    // Slot 0's item hangs below body part 2 through a node of its own; slot
    // 4's has no body part above it.
    const size_t between = v.game.scene.add(v.player().models[2], Matrix{});
    v.game.scene.models[hung].parent = between;
    const Drawn plain = drawn(v.game, false, &v.models);
    v.wear(parts);
    const Drawn d = drawn(v.game, false, &v.models);
    const auto transforms = app::transforms(v.body(), v.game, false, nullptr);
    ASSERT_TRUE(transforms);
    const auto id = v.player().id;
    EXPECT_EQ(d.matrix.at({id, hung}),
              app::relocate(plain.matrix.at({id, hung}), v.player().part_matrices[2], (*transforms)[2]));
    EXPECT_NE(d.matrix.at({id, hung}), plain.matrix.at({id, hung}));
    EXPECT_EQ(d.matrix.at({id, loose}), plain.matrix.at({id, loose}));
    // A parent chain that leaves the scene ends the walk: the matrix stays.
    v.game.scene.models[between].parent = v.game.scene.models.size() + 5;
    const Drawn outside = drawn(v.game, false, &v.models);
    EXPECT_EQ(outside.matrix.at({id, hung}), plain.matrix.at({id, hung}));
}

TEST(PartVisitPlayer, TheBodysSkinPoseFollowsThePlayerAndRejectingEverythingStillPosesIt) {
    PlayerVisit v;
    auto parts = v.own();
    parts[4].parent = parts[0].number;
    v.wear(parts);
    v.models.player->meshes.pose = app::skin::Pose::create(v.body().parts);
    const auto rest = *v.body().meshes.pose;
    const Drawn d = drawn(v.game, false, &v.models, [](const ip::Part&) { return false; });
    EXPECT_TRUE(d.visits.empty());
    const auto transforms = app::transforms(v.body(), v.game, false, nullptr);
    ASSERT_TRUE(transforms);
    auto expected = rest;
    expected.set(*transforms, app::attached_severed_pose(v.game, v.player(), v.body().parts, *transforms));
    EXPECT_EQ(*v.body().meshes.pose, expected);
    EXPECT_NE(*v.body().meshes.pose, rest);
}

TEST(PartVisitPlayer, AnOrdinarySkinnedMeshIsPosedOncePerRunOfOneActor) {
    auto game = morvek_test::posed_game();
    const auto& second = *game.roster.get(game.roster.live[1]);
    const auto& model = game.assets.character_models().at(second.drawn_mesh_kind);
    morvek_pc::visuals::models::Models models;
    morvek_pc::visuals::models::Meshes skinned;
    skinned.pose = app::skin::Pose::create(model);
    models.extra.push_back(std::move(skinned));
    for (const auto& part : model) models.extra_index[morvek_pc::visuals::models::identity(part.geometry)] = 0;
    auto& pose = *models.extra[0].pose;
    app::skin::Transform spoilt;
    spoilt.translation = {1e9f, 1e9f, 1e9f};
    // Each visit of the second actor's parts sees whether the walk set the
    // pose since the last visit, then spoils it.
    std::vector<bool> fresh;
    app::visit_parts(game, false, &models, nullptr,
                     [&](const ip::Part& key, morvek_pc::render_mesh::Geometries, const Matrix&) {
                         const auto* p = std::get_if<ip::part::Actor>(&key);
                         if (!p || p->owner != second.id) return;
                         const auto& nodes = second.models;
                         if (std::find(nodes.begin(), nodes.end(), p->node) == nodes.end()) return;
                         fresh.push_back(pose.buffer.at(0).translation != spoilt.translation);
                         std::fill(pose.buffer.begin(), pose.buffer.end(), spoilt);
                     });
    ASSERT_GE(fresh.size(), 2u);
    EXPECT_TRUE(fresh[0]);
    for (size_t i = 1; i < fresh.size(); ++i) EXPECT_FALSE(fresh[i]) << i;
    // The pose is the second actor's own.
    auto expected = app::skin::Pose::create(model);
    expected.set(second.part_matrices, app::attached_severed_pose(game, second, model, second.part_matrices));
    app::visit_parts(game, false, &models, nullptr, [](const ip::Part&, morvek_pc::render_mesh::Geometries, const Matrix&) {});
    EXPECT_EQ(pose, expected);
}

TEST(PartVisitPlayer, ARestoredStateWithoutThePlayerOrItsModelDrawsItsOwnBody) {
    struct Case {
        const char* name;
        void (*edit)(morvek_core::game::Game&);
        bool player_drawn;
    };
    const Case cases[] = {
        {"a model the mission lacks",
         [](morvek_core::game::Game& g) { g.roster.get_mut(g.player)->drawn_mesh_kind = 4321; }, false},
        {"an empty player slot", [](morvek_core::game::Game& g) { g.player = g.roster.slots.size() + 3; }, false},
        {"an attachment past the matrices", [](morvek_core::game::Game&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerVisit v;
        auto parts = v.own();
        parts[4].parent = parts[0].number;
        v.models.equipment = morvek_test::kit_equipment();
        v.models.equipment->entries[0].attachment = 200;
        const auto player_id = v.player().id;
        c.edit(v.game);
        v.wear(parts);
        v.models.player->meshes.pose = app::skin::Pose::create(v.body().parts);
        const Drawn d = drawn(v.game, true, &v.models);
        bool body_geometry = false;
        for (const auto& [key, geometry] : d.geometry)
            for (const auto& part : v.body().parts) body_geometry |= key.first == player_id && geometry == part.geometry.data();
        EXPECT_EQ(body_geometry, c.player_drawn);
        for (const auto& [owner, piece] : owned(d.visits)) EXPECT_NE(piece, 0u);
    }
}

// The same mends on states that came back through a save file: the slot
// container's bytes decoded and the loader's checks run, then drawn with a
// body of the model's shape (the walk's own matrices carry the equipment).
TEST(PartVisitPlayer, StatesReadBackFromASaveFileDrawWithoutFaults) {
    namespace container = morvek_pc::savestate;
    namespace savestate = morvek_pc::window::savestate;
    struct Case {
        const char* name;
        void (*edit)(morvek_core::game::Game&);
        std::string refusal;  // the reader's (the state is never drawn), or empty
        bool body_drawn;
        size_t matrices;  // the player's body-part matrices in the state
    };
    const Case cases[] = {
        {"a model the mission lacks",
         [](morvek_core::game::Game& g) { g.roster.get_mut(g.player)->drawn_mesh_kind = 4321; }, "", false, 15},
        {"body-part matrices cut short",
         [](morvek_core::game::Game& g) { g.roster.get_mut(g.player)->part_matrices.edit().resize(2); }, "", true, 2},
        {"a player index past the roster", [](morvek_core::game::Game& g) { g.player = g.roster.slots.size() + 3; },
         "Cannot decode this savestate: Saved game breaks its roster", false, 0},
        {"an empty player slot", [](morvek_core::game::Game& g) { g.roster.slots[g.player].reset(); },
         "Cannot decode this savestate: Roster lists empty slot 0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kit's running mission: a state the loader takes as it is.
        PlayerVisit v;
        v.game = morvek_test::MissionKit::shared();
        auto parts = v.own();
        for (auto& part : parts) part.offset = {int16_t(part.offset[0] + 7), part.offset[1], part.offset[2]};
        c.edit(v.game);
        savestate::LiveState live{std::cref(v.game)};
        const auto bytes = container::encode(live);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        auto read = container::decode<savestate::State>(*bytes);
        if (!read.ok()) {
            EXPECT_EQ(read.error(), c.refusal);
            continue;
        }
        EXPECT_EQ(c.refusal, "");
        const auto checked = read->validate();
        EXPECT_TRUE(checked.ok()) << checked.error();
        const auto& game = read->game;
        v.wear(parts);
        v.models.player->meshes.pose = app::skin::Pose::create(v.body().parts);
        v.models.equipment = morvek_test::kit_equipment();
        const Drawn d = drawn(game, false, &v.models);
        const auto* player = game.roster.get(game.player);
        bool body_geometry = false;
        for (const auto& [key, geometry] : d.geometry)
            for (const auto& part : v.body().parts)
                body_geometry |= player && key.first == player->id && geometry == part.geometry.data();
        EXPECT_EQ(body_geometry, c.body_drawn);
        // Only attachments on the matrices the state has.
        for (const auto& [owner, piece] : owned(d.visits))
            EXPECT_LT(v.models.equipment->entries.at(piece).attachment, c.matrices) << piece;
        if (c.matrices == 0) { EXPECT_TRUE(owned(d.visits).empty()); }
    }
}

}  // namespace appearance_visit_test
