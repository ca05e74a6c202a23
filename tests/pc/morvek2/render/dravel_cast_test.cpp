// The cast of a first-game cinematic on the second game's engine: which of
// the kit's hosted stage actors are drawn with a body of the stage's
// imported rigs, and the messages of a broken session.
#include "pc/morvek2/native/render/dravel/cast.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "pc/morvek2/native/dravel_source.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/cast_frame.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/models/models.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::render::dravel::cast {
namespace {

namespace m2 = morvek_core::morvek2;

// The session is handed out as a const reference, so a test copies it before changing anything.
const Session& hosted() { return morvek_test::hosted_stage_session(); }

// The members are public because the case tables' lambdas reach them through a Morvek2DravelCast&,
// which protected access would refuse inside the derived test classes.
class Morvek2DravelCast : public ::testing::Test {
public:
    // Runs once before each test and again by hand for each table case, so it must rebuild
    // everything: a fresh session copy, and both lists emptied, or a second run would append the
    // same indices to `bound`.
    void SetUp() override {
        session = hosted();
        bound.clear();
        body.clear();
        ASSERT_TRUE(session.director);
        const auto& game = director().game;
        // The bound actors beside the player, each given fifteen parts.
        for (size_t i = 0; i < director().bindings.size(); ++i) {
            // One index serves both the bindings and the roster slots, so an actor counts only
            // when both hold something at it.
            if (i == game.player || !director().bindings[i] || !game.roster.get(i)) continue;
            bound.push_back(i);
        }
        // The sharing tests use bound[0] and bound[1].
        ASSERT_GE(bound.size(), 2u);
        // A kind whose body the stage's rigs hold with fifteen parts or more.
        for (const auto& actor : session.assets.resources.registry.actors) {
            const auto rig = session.assets.rigs.find(actor.model);
            if (rig != session.assets.rigs.end() && rig->second->parts.size() >= 15) {
                kind = actor.kind;
                body = actor.model;
                break;
            }
        }
        ASSERT_FALSE(body.empty());
        // Every bound actor starts out fit to be drawn in the cast body, so a case has to spoil
        // just one condition.
        for (size_t i : bound) wear(i, kind);
    }

    m2::world::dravel::Director& director() { return session.director->director; }
    morvek_core::actor::Actor& actor(size_t index) { return *director().game.roster.get_mut(index); }
    // A binding holds an index into the world's agents. It is dereferenced unchecked, so call this
    // only for a bound actor.
    m2::actor::Actor& agent(size_t index) { return session.world.agents[*director().bindings[index]].actor; }
    // The actor's agent of `kind` and the actor of fifteen parts.
    void wear(size_t index, int16_t worn) {
        agent(index).kind = worn;
        agent(index).definition_override.reset();
        // Cuts or grows the list to exactly fifteen, one above the fourteen that the short-actor
        // case falls to.
        actor(index).models.resize(15);
    }
    // Prepares from the session as it stands, so changes must come before the call. It does not go
    // through director(), which lets the case without a director use it too.
    morvek_assets::Result<visuals::appearance::cast::Cast> cast() { return prepare(session, settings::Graphics{}); }

    Session session;
    // Roster indices, not actor ids: the prepared cast is keyed by actor(i).id.
    std::vector<size_t> bound;
    int16_t kind = 0;
    // The name under which the chosen rig is found in the session's rigs.
    std::string body;
};

TEST_F(Morvek2DravelCast, TwoActorsOfOneBodyShareItsAppearance) {
    director().cast = {bound[0], bound[1]};
    const auto made = cast();
    ASSERT_TRUE(made.ok()) << made.error();
    ASSERT_EQ(made.value().appearances.size(), 1u);
    ASSERT_EQ(made.value().actors.size(), 2u);
    for (size_t i : {bound[0], bound[1]}) {
        const auto record = made.value().actors.find(actor(i).id);
        ASSERT_NE(record, made.value().actors.end());
        EXPECT_EQ(record->second.appearance, 0u);
    }
    // Naming an actor twice records it once.
    director().cast = {bound[0], bound[0]};
    const auto again = cast();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value().actors.size(), 1u);
}

TEST_F(Morvek2DravelCast, ThePlayerUnboundAndShortActorsAreDrawnAsTheMainGameDrawsThem) {
    struct Case {
        std::string name;
        std::function<void(Morvek2DravelCast&)> change;
    };
    // Each case fails one condition, and the result is still a success with nothing in it: an
    // actor that does not qualify is left out, not reported.
    const std::vector<Case> cases{
        {"the player, bound and of the cast's kind",
         [](Morvek2DravelCast& t) {
             // The bindings may end before the player's index: with 3 bindings and player 5 they
             // grow to 6. An unbound player then borrows the first bound actor's agent, so a
             // missing binding cannot be why it is left out.
             auto& d = t.director();
             d.cast = {d.game.player};
             if (d.bindings.size() <= d.game.player) d.bindings.resize(d.game.player + 1);
             if (!d.bindings[d.game.player]) d.bindings[d.game.player] = *d.bindings[t.bound[0]];
         }},
        {"an unbound actor",
         [](Morvek2DravelCast& t) {
             t.director().cast = {t.bound[0]};
             t.director().bindings[t.bound[0]].reset();
         }},
        {"an actor of 14 parts",
         [](Morvek2DravelCast& t) {
             t.director().cast = {t.bound[0]};
             t.actor(t.bound[0]).models.resize(14);
         }},
        {"a rig of 14 parts",
         [](Morvek2DravelCast& t) {
             t.director().cast = {t.bound[0]};
             // Edits a copy of the rig and puts it back under the same name, leaving the actor's
             // own fifteen parts as they were.
             auto rig = *t.session.assets.rigs.at(t.body);
             rig.parts.resize(14);
             t.session.assets.rigs.insert_or_assign(t.body, morvek_assets::Frozen(std::move(rig)));
         }},
    };
    for (const Case& c : cases) {
        // Starts from a fresh session, so one case's damage does not reach the next.
        SetUp();
        c.change(*this);
        const auto made = cast();
        ASSERT_TRUE(made.ok()) << c.name << ": " << made.error();
        EXPECT_TRUE(made.value().actors.empty()) << c.name;
        EXPECT_TRUE(made.value().appearances.empty()) << c.name;
    }
}

TEST_F(Morvek2DravelCast, ABrokenSessionGivesItsMessage) {
    struct Case {
        std::string name;
        std::function<void(Morvek2DravelCast&)> change;
        std::string message;
    };
    // Unlike the actors left out above, these make the preparation fail. An index past the roster
    // and an empty slot within it give the same message.
    const std::vector<Case> cases{
        {"no director", [](Morvek2DravelCast& t) { t.session.director.reset(); }, "Missing cinematic director"},
        {"a kind without a definition",
         [](Morvek2DravelCast& t) {
             t.director().cast = {t.bound[0]};
             t.agent(t.bound[0]).kind = 30000;
         },
         "Missing cinematic cast definition"},
        {"a roster index past the roster",
         [](Morvek2DravelCast& t) { t.director().cast = {t.director().game.roster.slots.size() + 3}; },
         "Invalid cinematic roster slot"},
        {"an empty roster slot",
         [](Morvek2DravelCast& t) {
             t.director().cast = {t.bound[0]};
             t.director().game.roster.slots[t.bound[0]].reset();
         },
         "Invalid cinematic roster slot"},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change(*this);
        const auto made = cast();
        ASSERT_FALSE(made.ok()) << c.name;
        EXPECT_EQ(made.error(), c.message) << c.name;
    }
}

// A cinematic under way shows the bound actors: the stage state keeps them
// hidden from the main game's drawing until one starts.
TEST_F(Morvek2DravelCast, TheWalkDrawsTheCastInItsBodyAndTwoActorsShareItsSkinInTurn) {
    director().cast = {bound[0], bound[1]};
    auto& game = director().game;
    // Clears bit 0x80 alone: 0x0083 becomes 0x0003.
    for (size_t i : {bound[0], bound[1]}) actor(i).attribute &= uint16_t(~0x80);
    // Apart, so the two actors' poses differ.
    for (auto& m : actor(bound[1]).part_matrices.edit()) m.translation.y += 777;
    game.visible_actors = {game.player, bound[0], bound[1]};
    auto made = cast();
    ASSERT_TRUE(made.ok()) << made.error();
    visuals::models::Models models;
    models.cast = std::move(made.value());
    ASSERT_EQ(models.cast.appearances.size(), 1u);
    auto& look = models.cast.appearances[0];
    ASSERT_EQ(look.parts.size(), 15u);
    // `look` refers into models.cast, so the walk poses this same skin, and the callback below can
    // read its buffer.
    if (!look.meshes.pose) look.meshes.pose = visuals::appearance::skin::Pose::create(look.parts);
    for (const bool presented : {false, true}) {
        SCOPED_TRACE(presented ? "presented" : "simulated");
        // Per cast actor: the body-part indices drawn in the cast body, and
        // the skin pose each of its parts was drawn with.
        std::map<size_t, std::vector<size_t>> drawn;
        // Holds copies of the buffer taken at each part, since the shared skin is posed anew for
        // the next actor.
        std::map<size_t, std::vector<std::vector<visuals::appearance::skin::Transform>>> skins;
        std::map<size_t, std::map<size_t, morvek_core::math::Matrix>> matrices;
        std::vector<size_t> owners;  // the cast actors in visit order
        visuals::appearance::visit_parts(
            game, presented, &models, nullptr,
            [&](const visuals::interpolation::Part& key, render_mesh::Geometries g,
                const morvek_core::math::Matrix& m) {
                const auto* p = std::get_if<visuals::interpolation::part::Actor>(&key);
                if (!p) return;
                for (size_t k = 0; k < look.parts.size(); ++k) {
                    // A part is known by the address of its geometry, so parts drawn from other
                    // bodies match nothing and go unrecorded.
                    if (look.parts[k].geometry.data() != g.data()) continue;
                    drawn[p->owner].push_back(k);
                    skins[p->owner].push_back(look.meshes.pose->buffer);
                    matrices[p->owner][k] = m;
                    // Adds an owner only when it changes: visits A, A, B give two entries, but A,
                    // B, A would give three.
                    if (owners.empty() || owners.back() != p->owner) owners.push_back(p->owner);
                }
            });
        std::vector<size_t> every(15);
        for (size_t k = 0; k < every.size(); ++k) every[k] = k;
        const size_t first = actor(bound[0]).id, second = actor(bound[1]).id;
        // Checked before the lookups below, because operator[] would add an empty entry for a
        // missing actor.
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[first], every);
        EXPECT_EQ(drawn[second], every);
        // One run per actor, each posing the shared skin for itself.
        EXPECT_EQ(owners.size(), 2u);
        // Works out one actor's pose apart from the walk: visiting its first part is enough for
        // the frame to hold the pose, which is returned by value because the frame ends with the
        // call.
        const auto expected = [&](size_t index) {
            visuals::appearance::cast::CastFrame frame(models.cast, game, nullptr, presented);
            frame.visit(visuals::interpolation::part::Actor{actor(index).id, actor(index).models[0],
                                                            actor(index).drawn_mesh_kind, presented},
                        nullptr, [](const auto&, auto, const auto&) {});
            return frame.poses().at(actor(index).id);
        };
        for (const size_t index : {bound[0], bound[1]}) {
            const auto pose = expected(index);
            const size_t id = actor(index).id;
            for (size_t k = 0; k < 15; ++k) EXPECT_EQ(matrices[id][k], pose.matrices[k]) << id << " " << k;
            // A separate skin, so the expected buffer is not read from the shared one under test.
            auto skin = visuals::appearance::skin::Pose::create(look.parts);
            skin.set(pose.matrices,
                     visuals::appearance::attached_severed_pose(game, *pose.actor, look.parts, pose.matrices));
            // All fifteen parts must have seen their own actor's pose; a skin still set for the
            // other actor would differ here.
            for (const auto& seen : skins[id]) EXPECT_EQ(seen, skin.buffer) << id;
        }
        // Shows that the two poses really differ; were they equal, the checks above could not tell
        // whose pose was used.
        EXPECT_NE(skins[first].front(), skins[second].front());
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::render::dravel::cast

