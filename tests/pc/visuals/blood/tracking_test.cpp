// What the blood layer reads of the main game's bodies for wounds, gushes
// and weapon coats: a victim's drawn surface, the blow's direction, the
// death gushes' tracking, the weapon contacts and the weapons' update.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/settings/blood.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_set_fake.h"

namespace blood_tracking_test {
namespace {

namespace blood = morvek_pc::visuals::blood;
namespace body = blood::body;
namespace gush = blood::gush;
namespace part = morvek_pc::visuals::interpolation::part;
namespace rm = morvek_pc::render_mesh;
using morvek_core::actor::Actor;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using morvek_pc::settings::blood::Style;
using morvek_pc::visuals::interpolation::Part;
using Point = std::array<float, 3>;

// The posed kit game: the player, a second actor and a third one left out
// of the presented walk, in roster order.
struct Posed {
    // The slots below are read from this game, so it must be declared first. Player, second and
    // third are roster slot numbers, not actor ids or roots.
    Game game = morvek_test::posed_game();
    size_t player = game.player;
    size_t second = game.roster.live.at(1);
    size_t third = game.roster.live.at(2);

    // The kit's actors are copies of one: each gets a root of its own.
    Posed() {
        for (const size_t slot : game.roster.live) actor(slot).root_model = 7000 + slot;
    }

    // Dereferences the slot unchecked, so it may be called only for a slot that holds an actor.
    Actor& actor(size_t slot) { return *game.roster.slots.at(slot); }
    uint64_t root(size_t slot) { return actor(slot).root_model; }

    // The presented walk's parts of one actor, as (key, geometries, matrix).
    struct Seen {
        Part key;
        rm::Geometries geometries;
        Matrix matrix;
    };
    // Gives the expected values for the collection tests by running the presented walk itself and
    // filtering it down to one actor's body.
    std::vector<Seen> parts_of(size_t slot) {
        std::vector<Seen> out;
        const Actor& a = actor(slot);
        morvek_pc::visuals::appearance::visit_parts(game, true, nullptr, nullptr,
                                                    [&](const Part& key, rm::Geometries g, const Matrix& m) {
                                                        // std::get throws if the walk yields a part of
                                                        // another kind, so a change in what the kit game
                                                        // draws would show up here.
                                                        const auto& k = std::get<part::Actor>(key);
                                                        if (k.owner != a.id) return;
                                                        // A held item has the same owner but its node is not
                                                        // among the actor's body models, so this check
                                                        // leaves it out.
                                                        if (std::find(a.models.begin(), a.models.end(), k.node) !=
                                                            a.models.end())
                                                            out.push_back({key, g, m});
                                                    });
        return out;
    }
};

// Settings under which a death opens a gush. The player's own death stays excluded unless a test
// asks for it.
morvek_pc::settings::blood::Blood gushing(bool player_death = false) {
    morvek_pc::settings::blood::Blood s;
    s.death = Style::Modern;
    s.gush_style = Style::Modern;
    s.death_gush = 100;
    s.gush_seconds = 6;
    s.player_death = player_death;
    return s;
}

// ---- Body collection ---------------------------------------------------------

TEST(BloodBodyCollection, TheVictimsDrawnPartsInWorldSpace) {
    Posed p;
    const auto seen = p.parts_of(p.second);
    // Pins the kit's count, so the loop below cannot pass by comparing two empty lists.
    ASSERT_EQ(seen.size(), 5u);
    const auto parts = body::collect(p.game, nullptr, nullptr, p.root(p.second));
    ASSERT_EQ(parts.size(), seen.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // Keys are compared in normalised form, with the rendered flag cleared, so a part has one
        // identity whichever way it was drawn.
        EXPECT_EQ(parts[i].part, body::normalised(seen[i].key));
        EXPECT_FALSE(std::get<part::Actor>(parts[i].part).rendered);
        EXPECT_EQ(parts[i].matrix, seen[i].matrix);
        // The plain faces: the opaque triangle, not the semi-transparent one.
        std::vector<rm::Vertex> plain;
        // Builds the expected triangles with the part's own matrix, which puts them in world space
        // like the collected ones.
        rm::append_geometry(plain, seen[i].geometries, seen[i].matrix, nullptr);
        EXPECT_EQ(plain.size(), 3u);
        EXPECT_EQ(parts[i].triangles, plain);
    }
    // Nobody has this root; the held items are not body parts.
    EXPECT_TRUE(body::collect(p.game, nullptr, nullptr, 999999).empty());
}

TEST(BloodBodyCollection, TheModelSetsDeformedMeshWins) {
    Posed p;
    morvek_test::FakeModelSet models;
    models.claimed = 201;  // the second actor's part 1 (kit geometry 201)
    const auto parts = body::collect(p.game, &models, nullptr, p.root(p.second));
    ASSERT_EQ(parts.size(), 5u);
    // The claimed part takes the model set's triangles, while part 0, which the set does not
    // claim, still comes from the game's geometry.
    EXPECT_EQ(parts[1].triangles, models.triangles);
    EXPECT_NE(parts[0].triangles, models.triangles);
}

// ---- Blow direction ----------------------------------------------------------

TEST(BloodBlowDirection, TheNearestOtherLivingActorAcrossTheGround) {
    struct Case {
        const char* name;
        std::array<int32_t, 3> player, third;
        int16_t third_health;
        // No value means that nobody was in reach. A zero vector is different: an attacker was
        // found, but it stands exactly over or under the contact.
        std::optional<Point> direction;
    };
    // The contact has x and z at 0, so an actor's x and z are also its offset from the blow. Its
    // height of -500 must play no part.
    const Point at{0, -500, 0};
    // The direction is a unit vector from the contact towards the attacker. The reach excludes its
    // limit: a player at exactly 3,000 is not found. In the tie, both stand 1,000 away and the
    // player's lower slot wins, giving -1 along x. In the last case the nearer actor at 1,000 has
    // health 0, so the player at 2,000 is chosen.
    const std::vector<Case> cases = {
        {"nobody within 3,000", {3000, 0, 0}, {0, 0, -3001}, 10, std::nullopt},
        {"height does not count", {0, -9000, 2000}, {0, 0, 2500}, 10, Point{0, 0, 1}},
        {"at the contact's x and z", {0, 400, 0}, {0, 0, 2500}, 10, Point{0, 0, 0}},
        {"a tie goes to the lower slot", {-1000, 0, 0}, {1000, 0, 0}, 10, Point{-1, 0, 0}},
        {"the nearer one wins", {-2000, 0, 0}, {1000, 0, 0}, 10, Point{1, 0, 0}},
        {"a dead actor never attacks", {-2000, 0, 0}, {1000, 0, 0}, 0, Point{-1, 0, 0}},
    };
    for (const Case& c : cases) {
        Posed p;
        p.actor(p.player).position = {c.player[0], c.player[1], c.player[2]};
        p.actor(p.player).health = 10;
        p.actor(p.third).position = {c.third[0], c.third[1], c.third[2]};
        p.actor(p.third).health = c.third_health;
        // The victim itself stands nearest.
        p.actor(p.second).position = {0, 0, 1};
        // The victim is alive and one unit away, so it would win on distance; it has to be ruled
        // out by its root.
        p.actor(p.second).health = 10;
        EXPECT_EQ(body::blow_direction(p.game, at, p.root(p.second)), c.direction) << c.name;
    }
}

// ---- Gush tracking -----------------------------------------------------------

struct Tracked {
    Posed p;
    // Its health map holds the last update's values by root, while the map below holds this
    // update's. A death is a root above zero in the first and at zero in the second.
    blood::Blood b;
    std::map<uint64_t, int16_t> now;

    // Every actor alive last update; the second actor dead now.
    Tracked() {
        for (const size_t slot : p.game.roster.live) {
            b.health[p.root(slot)] = 20;
            p.actor(slot).health = 20;
        }
        die(p.second);
    }
    // Changes the actor but not the remembered health, so the next track call sees the death as
    // having just happened.
    void die(size_t slot) {
        p.actor(slot).health = 0;
        p.actor(slot).status = morvek_core::actor::state::State::Dead;
        p.actor(slot).motion.action = 0x1109;
    }
    // The player in a melee action paired with the body in `slot`.
    void hold(size_t slot, uint16_t action) {
        // The action field is signed, so the code is cast from its unsigned hex form. The pairing
        // is made through the body's root, not its slot.
        p.actor(p.player).motion.action = int16_t(action);
        p.actor(p.player).target_model = p.root(slot);
    }
    void refresh() {
        now.clear();
        for (const size_t slot : p.game.roster.live) now[p.root(slot)] = p.actor(slot).health;
    }
    // One update. The current health is gathered, compared with the remembered health, and stored
    // only afterwards; storing it first would make a fresh death look like an old one.
    void track(std::vector<body::Contact> contacts = {}, const morvek_pc::settings::blood::Blood& s = gushing()) {
        refresh();
        b.track_gushes(p.game, nullptr, nullptr, now, contacts, s);
        b.health = now;
    }
    // An empty result means the map has no entry for the actor, which is not the same as an entry
    // that is Stopped.
    std::optional<gush::Gush> of(size_t slot) {
        const auto found = b.gushes.find(p.root(slot));
        if (found == b.gushes.end()) return std::nullopt;
        return found->second;
    }
};

TEST(BloodGushTracking, ADeathWaitsThenFlowsFromTheFirstContactItsPartsOwn) {
    Tracked t;
    t.track();
    // Without a contact the death is noted, but the gush has no place to flow from yet.
    EXPECT_EQ(t.of(t.p.second), gush::Gush(gush::Waiting{}));

    // A contact of another body, then one of the victim's second part.
    const auto seen = t.p.parts_of(t.p.second);
    const size_t node = std::get<part::Actor>(seen[1].key).node;
    const Point at{5, 6, 7};
    // The first contact belongs to the player and the second names no part, so both are passed
    // over. The third is the first on the victim's own part and sets the anchor; the fourth comes
    // too late.
    t.track({{t.p.actor(t.p.player).models[0], {0, 0, 0}}, {std::nullopt, {1, 1, 1}}, {node, at}, {node, {9, 9, 9}}});
    const auto frame = blood::FloatMatrix::of(seen[1].matrix);
    ASSERT_TRUE(frame);
    // The anchor is stored in the part's own space, so the gush can follow the part as the body
    // moves.
    EXPECT_EQ(t.of(t.p.second),
              gush::Gush(gush::Flowing{body::normalised(seen[1].key), frame->to_local(at), 0}));
    // Anchored once: later contacts leave it.
    t.track({{node, {50, 50, 50}}});
    // Still the offset made from (5, 6, 7); the contact at (50, 50, 50) has not moved it.
    EXPECT_EQ(std::get<gush::Flowing>(*t.of(t.p.second)).offset, frame->to_local(at));
}

TEST(BloodGushTracking, WhoCannotGush) {
    // The change is applied after the second actor has died but before its death is tracked, so it
    // decides whether a gush opens at all.
    struct Case {
        const char* name;
        std::function<void(Tracked&)> change;
        bool opens;
    };
    // The first row is the control that does open. In the row for a death before the last update,
    // the remembered health is already 0, so there is no fall to notice. For another body held,
    // the player is simply paired with its own root.
    const std::vector<Case> cases = {
        {"an ordinary death", [](Tracked&) {}, true},
        {"kind 0xA3", [](Tracked& t) { t.p.actor(t.p.second).kind = 0xA3; }, false},
        {"kind 0xB0 is not excluded", [](Tracked& t) { t.p.actor(t.p.second).kind = 0xB0; }, true},
        {"action 0x1108", [](Tracked& t) { t.p.actor(t.p.second).motion.action = 0x1108; }, false},
        {"dead before the last update", [](Tracked& t) { t.b.health[t.p.root(t.p.second)] = 0; }, false},
        {"held in the player's stealth kill", [](Tracked& t) { t.hold(t.p.second, 0x0715); }, false},
        {"the player's stealth kill holds another body", [](Tracked& t) { t.hold(t.p.player, 0x0715); }, true},
        {"the player's ordinary attack on it", [](Tracked& t) { t.hold(t.p.second, 0x0713); }, true},
    };
    for (const Case& c : cases) {
        Tracked t;
        c.change(t);
        t.track();
        EXPECT_EQ(t.of(t.p.second).has_value(), c.opens) << c.name;
    }
    // An existing gush of a body that can no longer gush is stopped.
    Tracked t;
    // Opens the gush before the action changes, so this covers an entry that already exists: it
    // becomes Stopped, where a new death would get no entry.
    t.track();
    t.p.actor(t.p.second).motion.action = 0x1108;
    t.track();
    EXPECT_EQ(t.of(t.p.second), gush::Gush(gush::Stopped{}));
    Tracked held;
    held.track();
    // Action 0x0719 counts as a stealth kill just as 0x0715 does in the table above.
    held.hold(held.p.second, 0x0719);
    held.track();
    EXPECT_EQ(held.of(held.p.second), gush::Gush(gush::Stopped{}));
}

TEST(BloodGushTracking, ThePlayersGushNeedsPlayerDeath) {
    Tracked t;
    // Two bodies are dead from here on, because the constructor has already killed the second
    // actor.
    t.die(t.p.player);
    t.track({}, gushing(false));
    EXPECT_FALSE(t.of(t.p.player));
    Tracked on;
    on.die(on.p.player);
    on.track({}, gushing(true));
    ASSERT_EQ(on.of(on.p.player), gush::Gush(gush::Waiting{}));
    // Switched off later: the player's gush goes at the next update.
    on.track({}, gushing(false));
    EXPECT_FALSE(on.of(on.p.player));
    // The switch removes the player's entry alone; the other body's gush is untouched.
    EXPECT_TRUE(on.of(on.p.second));
}

TEST(BloodGushTracking, ACorpseAtRestBeforeAnyContactNeverGushesAndARevivalForgets) {
    Tracked t;
    t.track();
    Actor& body = t.p.actor(t.p.second);
    // These three values together put the corpse at rest: loops at -1, no vertical speed and no
    // map attributes. Resting before a contact ends the wait for good.
    body.motion.loops = -1;
    body.velocity[1] = 0;
    body.map.attributes = 0;
    t.track();
    EXPECT_EQ(t.of(t.p.second), gush::Gush(gush::Stopped{}));
    // A contact now does not start it.
    t.track({{body.models[0], {0, 0, 0}}});
    EXPECT_EQ(t.of(t.p.second), gush::Gush(gush::Stopped{}));
    // Health above zero removes the entry altogether, where resting had left it Stopped.
    body.health = 5;
    t.track();
    EXPECT_FALSE(t.of(t.p.second));
}

TEST(BloodGushTracking, AnUndrawnPartLeavesItWaiting) {
    Tracked t;
    t.track();
    // The third actor is left out of the presented walk.
    t.die(t.p.third);
    // Makes sure the third actor counts as alive in the last update, so its death is a new one.
    t.b.health[t.p.root(t.p.third)] = 20;
    t.track({{t.p.actor(t.p.third).models[0], {0, 0, 0}}});
    // The contact names the actor's own part, but the walk gives no matrix for it, so the point
    // cannot be turned into an offset and the gush keeps waiting.
    EXPECT_EQ(t.of(t.p.third), gush::Gush(gush::Waiting{}));
}

// ---- Weapons -----------------------------------------------------------------

TEST(BloodWeaponContacts, HitVibrationsAndThePlayersHold) {
    Posed p;
    using morvek_core::effects::RumbleAction;
    // Hit and TargetHit mark their slot as touched; Block and Attack do not. The third actor has a
    // Block and a TargetHit and is listed once, for the latter. Slot 7 is left out.
    p.game.effects.rumbles = {{p.second, RumbleAction::Hit},
                              {p.third, RumbleAction::Block},
                              {p.third, RumbleAction::TargetHit},
                              {7, RumbleAction::Attack}};
    EXPECT_EQ(blood::weapons::contacts(p.game, {}), (std::set<size_t>{p.second, p.third}));
    // Holding the second actor without a hold motion selected adds nothing.
    p.game.effects.rumbles.clear();
    p.actor(p.player).target_model = p.root(p.second);
    // The player is paired with the second actor and a contact on its body is passed in, so the
    // absent motion clip is the one thing that keeps the result empty.
    p.actor(p.player).motion.clip.reset();
    EXPECT_TRUE(blood::weapons::contacts(p.game, {{p.actor(p.second).models[0], {0, 0, 0}}}).empty());
}

TEST(BloodWeaponTick, DrawnWeaponsArePresentAndTouchedOnesCoat) {
    Posed p;
    // The second actor attacks; its drawn weapons are its held items.
    p.actor(p.second).status = morvek_core::actor::state::State::Attack;
    std::map<Part, rm::Geometries> weapons;
    const Actor& second = p.actor(p.second);
    // Walks the drawn parts to show that the item coated below really is drawn; otherwise the
    // update would have no reason to keep its coat.
    morvek_pc::visuals::appearance::visit_parts(p.game, true, nullptr, nullptr,
                                                [&](const Part& key, rm::Geometries g, const Matrix&) {
                                                    const auto& k = std::get<part::Actor>(key);
                                                    // The owner is an actor id but is used here as a
                                                    // slot number, so this lookup relies on the two
                                                    // being equal in the kit game.
                                                    for (const auto& w : p.actor(k.owner).weapons)
                                                        if (w && w->model == k.node)
                                                            weapons[body::normalised(key)] = g;
                                                });
    ASSERT_FALSE(weapons.empty());
    // Built with the rendered flag set and then normalised, which gives the same key the coats are
    // stored under.
    const Part held = body::normalised(Part{part::Actor{second.id, second.weapons[1]->model,
                                                        second.weapons[1]->number, true}});
    ASSERT_TRUE(weapons.contains(held));

    morvek_pc::settings::blood::Blood s;
    s.weapons = true;
    blood::weapons::Weapons w;
    std::vector<blood::Drop> drops;
    // Just this weapon gets a matrix, and it is the one weapon expected to be coated.
    const blood::weapons::Matrices transforms{{held, Matrix{morvek_core::math::kIdentityRotation, {0, 0, 0}}}};
    p.game.tick = 40;
    w.tick(p.game, nullptr, transforms, {p.second}, drops, s);
    ASSERT_EQ(w.coatings.size(), 1u);
    const auto& coat = w.coatings.at(held);
    // The coat records the game's tick at the contact, 40.
    EXPECT_EQ(coat.contact_tick, 40u);
    EXPECT_EQ(coat.vertices.size(), 3u);  // the item's opaque triangle

    // A weapon no longer drawn loses its coat at the next update.
    p.actor(p.second).weapons[1].reset();
    // The matrix is still supplied, so the coat goes because the weapon is no longer drawn, not
    // because its position is unknown.
    w.tick(p.game, nullptr, transforms, {}, drops, s);
    EXPECT_TRUE(w.coatings.empty());
}

}  // namespace
}  // namespace blood_tracking_test
