// The cast: which body owns a part geometry, and the cast frame's per-visit
// poses, skin and handling of a cast actor's parts.
#include "pc/visuals/appearance/cast_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "pc/visuals/appearance/cast.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/models/models.h"
#include "tests/support/mission_kit.h"

namespace appearance_cast_test {

namespace app = morvek_pc::visuals::appearance;
namespace cast = app::cast;
namespace ip = morvek_pc::visuals::interpolation;
using morvek_core::math::Matrix;
using morvek_pc::visuals::models::identity;

app::Appearance body(std::vector<morvek_assets::model::Part> parts) {
    app::Appearance out;
    out.parts = std::move(parts);
    return out;
}

TEST(Cast, SourcesNameTheOwningAppearanceTheLaterWinning) {
    morvek_assets::model::Part a, b, empty;
    a.geometry = {morvek_test::kit_geometry(1)};
    b.geometry = {morvek_test::kit_geometry(2)};
    std::map<uint64_t, cast::Actor> actors;
    actors[7].appearance = 1;
    actors[9].appearance = 1;  // two actors share a body
    cast::Cast made = cast::Cast::create({body({a, empty}), body({b, empty})}, std::move(actors));
    const auto id_a = identity(made.appearances[0].parts[0].geometry);
    const auto id_b = identity(made.appearances[1].parts[0].geometry);
    EXPECT_EQ(made.sources, (std::map<morvek_pc::visuals::models::Identity, size_t>{{0, 1}, {id_a, 0}, {id_b, 1}}));
    EXPECT_EQ(made.actors.size(), 2u);
    EXPECT_EQ(made.source(id_b), &made.appearances[1].meshes);
    EXPECT_EQ(made.source(id_a + 1), nullptr);

    // The identities hold once the model set owns the cast.
    auto models = morvek_pc::visuals::models::Models::with_cast({}, std::move(made), {});
    ASSERT_TRUE(models.ok()) << models.error();
    EXPECT_EQ(&models->source(id_a), &models->cast.appearances[0].meshes);
    EXPECT_EQ(models->actor_cast(), &models->cast);
    EXPECT_EQ(morvek_pc::visuals::models::Models().actor_cast(), nullptr);
}

struct Dressed {
    morvek_core::game::Game game = morvek_test::posed_game();
    size_t second = game.roster.live[1];
    size_t third = game.roster.live[2];
    cast::Cast cast;

    // Both other actors in one body: a copy of their own model's parts,
    // cut to `parts` parts, with a skin pose.
    explicit Dressed(size_t parts = 5) {
        auto own = game.assets.character_models().at(morvek_test::kPosedModels[1]);
        own.resize(parts);
        app::Appearance look = body(own);
        look.meshes.pose = app::skin::Pose::create(look.parts);
        std::map<uint64_t, cast::Actor> actors;
        actors[second] = {};
        actors[third] = {};
        cast = cast::Cast::create({std::move(look)}, std::move(actors));
    }
    ip::Part key(size_t actor, size_t node) const {
        const auto& a = *game.roster.get(actor);
        return ip::part::Actor{a.id, node, a.drawn_mesh_kind, false};
    }
    ip::Part part(size_t actor, size_t i) const { return key(actor, game.roster.get(actor)->models[i]); }
};

struct Seen {
    ip::Part key;
    const morvek_assets::model::Geometry* geometry;
    Matrix matrix;
};

TEST(CastFrame, DrawsACastActorsBodyPartsInItsBodyAndKeepsThePose) {
    Dressed d;
    std::vector<Seen> seen;
    const auto record = [&](const ip::Part& key, morvek_pc::render_mesh::Geometries g, const Matrix& m) {
        seen.push_back({key, g.data(), m});
    };
    cast::CastFrame frame(d.cast, d.game, nullptr, false);
    const auto& look = d.cast.appearances[0];

    ASSERT_TRUE(frame.visit(d.part(d.second, 0), nullptr, record));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].geometry, look.parts[0].geometry.data());
    ASSERT_EQ(frame.poses().size(), 1u);
    const std::vector<Matrix> posed = frame.poses().at(d.second).matrices;
    EXPECT_EQ(seen[0].matrix, posed[0]);

    // The actor moves after its first part was drawn: the visit keeps the
    // pose it computed.
    // (The base follows the first part's matrix.)
    d.game.roster.get_mut(d.second)->part_matrices.edit()[0].translation.x += 5000;
    ASSERT_TRUE(frame.visit(d.part(d.second, 1), nullptr, record));
    EXPECT_EQ(seen.back().matrix, posed[1]);
    EXPECT_EQ(seen.back().geometry, look.parts[1].geometry.data());
    EXPECT_EQ(frame.poses().size(), 1u);
    // The next visit poses it afresh.
    cast::CastFrame next(d.cast, d.game, nullptr, false);
    ASSERT_TRUE(next.visit(d.part(d.second, 1), nullptr, record));
    EXPECT_NE(seen.back().matrix, posed[1]);

    // Held and stowed weapons are consumed undrawn; a rejected part still
    // poses its actor.
    const size_t before = seen.size();
    const auto& weapon = d.game.roster.get(d.second)->weapons[1];
    ASSERT_TRUE(weapon);
    EXPECT_TRUE(frame.visit(d.key(d.second, weapon->model), nullptr, record));
    EXPECT_TRUE(frame.visit(d.part(d.third, 2), [](const ip::Part&) { return false; }, record));
    EXPECT_EQ(seen.size(), before);
    EXPECT_EQ(frame.poses().size(), 2u);

    // Not the cast's: the player, an attachment key.
    EXPECT_FALSE(frame.visit(d.part(d.game.player, 0), nullptr, record));
    EXPECT_FALSE(frame.visit(ip::part::Appearance{d.second, 0, false}, nullptr, record));
    EXPECT_EQ(seen.size(), before);
    EXPECT_EQ(frame.poses().size(), 2u);
}

TEST(CastFrame, ASharedBodysSkinFollowsTheActorWhosePartsAreDrawn) {
    Dressed d;
    // Apart, so the two poses differ.
    for (auto& m : d.game.roster.get_mut(d.third)->part_matrices.edit()) m.translation.y += 777;
    const auto& skin = *d.cast.appearances[0].meshes.pose;
    const auto none = [](const ip::Part&, morvek_pc::render_mesh::Geometries, const Matrix&) {};
    cast::CastFrame frame(d.cast, d.game, nullptr, false);
    frame.visit(d.part(d.second, 0), nullptr, none);
    const auto second_skin = skin.buffer;
    frame.visit(d.part(d.third, 0), nullptr, none);
    const auto third_skin = skin.buffer;
    EXPECT_NE(second_skin, third_skin);
    // A later part of the same actor sets nothing: a stale write shows.
    d.cast.appearances[0].meshes.pose->buffer[0] = {};
    frame.visit(d.part(d.third, 1), nullptr, none);
    EXPECT_NE(skin.buffer, third_skin);
    frame.visit(d.part(d.second, 1), nullptr, none);
    EXPECT_EQ(skin.buffer, second_skin);
}

TEST(CastFrame, BrokenEntriesLeaveTheActorToTheCallerOrItsPartsUndrawn) {
    const auto none = [](const ip::Part&, morvek_pc::render_mesh::Geometries, const Matrix&) { ADD_FAILURE(); };
    {
        // A body of three parts: the actor's parts 3 and 4 are not drawn.
        Dressed d(3);
        cast::CastFrame frame(d.cast, d.game, nullptr, false);
        EXPECT_TRUE(frame.visit(d.part(d.second, 3), nullptr, none));
        EXPECT_TRUE(frame.visit(d.part(d.second, 4), nullptr, none));
    }
    {
        // An entry past the bodies, an identity the roster lacks, a model the
        // mission lacks: each actor keeps its own body.
        Dressed d;
        d.cast.actors[d.second].appearance = 1;
        d.cast.actors[4242] = {};
        d.game.roster.get_mut(d.third)->drawn_mesh_kind = 3333;
        cast::CastFrame frame(d.cast, d.game, nullptr, false);
        EXPECT_FALSE(frame.visit(d.part(d.second, 0), nullptr, none));
        EXPECT_FALSE(frame.visit(ip::part::Actor{4242, 1, 0, false}, nullptr, none));
        EXPECT_FALSE(frame.visit(d.part(d.third, 0), nullptr, none));
        EXPECT_TRUE(frame.poses().empty());
    }
}

}  // namespace appearance_cast_test
