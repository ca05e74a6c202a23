// The kit's areas played to an end through the campaign, one update at a
// time as the window plays them: guards that decide, swing and strike an
// idle hero down until the area is lost, a hero whose Square swings fell
// both guards and clear the area into its results or break the crate into
// debris and its pickup, a walk onto the lone area's goal, and a disc
// refused at the area for a results screen it could not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/morvek2/frontend.h"
#include "assets/morvek2/volume.h"
#include "core/morvek2/input.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/mission.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/replay.h"
#include "pc/session/replay.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_kit_fight.h"

namespace morvek2_kit_fight {
namespace {

namespace campaign = morvek_pc::morvek2::native::campaign;
namespace m2 = morvek_core::morvek2;
using campaign::Playback;

// What both hosts play: the hosted game's Normal, and play-m2-jp's.
constexpr uint8_t kDifficulty = 2;
constexpr uint32_t kSeed = 1;

Playback kit_playback(size_t sequence, uint8_t difficulty = kDifficulty, uint32_t seed = kSeed) {
    auto loaded = Playback::load(morvek_test::Morvek2Kit::shared().input(), sequence, difficulty, seed, std::nullopt,
                                 std::nullopt);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    Playback playback = std::move(loaded).value();
    // The window's default: a death waits for Continue.
    playback.hold.wait_after_death = true;
    return playback;
}

morvek_pc::morvek2::native::Session* gameplay(Playback& p) {
    auto* g = std::get_if<campaign::content::Gameplay>(&p.content.value);
    return g ? &g->session : nullptr;
}

m2::actor::Actor& hero(morvek_pc::morvek2::native::Session& s) { return s.world.agents[s.world.player_id].actor; }

std::vector<size_t> guards(const morvek_pc::morvek2::native::Session& s) {
    std::vector<size_t> out;
    for (size_t slot = 0; slot < s.world.agents.size(); ++slot)
        if (s.world.agents[slot].actor.kind == morvek_test::kAreaGuard) out.push_back(slot);
    return out;
}

bool swinging(const m2::actor::Actor& a) {
    const auto action = uint16_t(a.motion.action);
    return action >= 0x0900 && action <= 0x0926;
}

using morvek_test::kit_fight_pad;

// A guard's health, update by update, while the fight pads play.
struct Fought {
    std::vector<std::vector<int16_t>> health;  // per guard, its distinct values in order
    std::vector<bool> drawn;                   // each guard's weapon was drawn when it fell
    std::optional<m2::mission::Outcome> outcome;
    int updates = 0;
    std::set<std::string> unhandled;  // events the session could only report
};
Fought fight(Playback& p, int limit, bool until_one) {
    auto* s = gameplay(p);
    const std::vector<size_t> slots = guards(*s);
    Fought out{std::vector<std::vector<int16_t>>(slots.size()), std::vector<bool>(slots.size(), false), {}, 0};
    for (size_t g = 0; g < slots.size(); ++g) out.health[g].push_back(s->world.agents[slots[g]].actor.health);
    for (; out.updates < limit && !p.hold.pending; ++out.updates) {
        const auto stepped = p.step(kit_fight_pad(*s, out.updates));
        EXPECT_TRUE(stepped.ok()) << "update " << out.updates << ": " << stepped.error();
        if (!stepped.ok()) break;
        s = gameplay(p);
        if (!s) break;
        bool felled = false;
        for (size_t g = 0; g < slots.size(); ++g) {
            const m2::actor::Actor& a = s->world.agents[slots[g]].actor;
            if (a.health != out.health[g].back()) {
                out.health[g].push_back(a.health);
                if (a.health <= 0) out.drawn[g] = (a.flags & m2::actor::kWeaponDrawn) != 0;
            }
            felled = felled || a.health <= 0;
        }
        if (const auto* ending = std::get_if<m2::mission::phase::Ending>(&s->world.mission.phase))
            out.outcome = ending->outcome;
        out.unhandled = s->reported_events;
        if (until_one && felled) break;
    }
    return out;
}

// Left alone on sequence 28, the hero is found by the guards, who draw and
// swing at it: its health falls on updates on which a guard is swinging,
// it dies, the death hold waits, and Continue leads to the failure panel.
// On every difficulty and whatever the seed: a guard that faces the hero
// at a decision strikes at the rules' chance (a guard off the screen
// decides on every update), and a guard whose swing carried it past the
// hero turns back to it.
TEST(Morvek2KitFight, AnIdleHeroIsStruckDownByTheGuardsAndTheAreaIsLost) {
    struct Case {
        const char* name;
        uint8_t difficulty;
        uint32_t seed;
    };
    for (const Case& c : {Case{"normal, as both hosts play it", kDifficulty, kSeed}, Case{"easy", 1, kSeed},
                          Case{"hard", 3, kSeed}, Case{"easy, another seed", 1, 2},
                          Case{"normal, another seed", 2, 4}}) {
        SCOPED_TRACE(c.name);
        Playback p = kit_playback(morvek_test::kKitPatrolSequence, c.difficulty, c.seed);
        auto* session = gameplay(p);
        ASSERT_NE(session, nullptr);
        const std::vector<size_t> slots = guards(*session);
        ASSERT_EQ(slots.size(), 2u);
        int16_t health = hero(*session).health;
        int blows = 0, update = 0;
        for (; update < 3000 && !p.hold.pending; ++update) {
            const auto stepped = p.step(0);
            ASSERT_TRUE(stepped.ok()) << "update " << update << ": " << stepped.error();
            session = gameplay(p);
            ASSERT_NE(session, nullptr) << "update " << update;
            const int16_t now = hero(*session).health;
            if (now < health) {
                ++blows;
                const bool struck = std::any_of(slots.begin(), slots.end(), [&](size_t slot) {
                    return swinging(session->world.agents[slot].actor);
                });
                EXPECT_TRUE(struck) << "the hero lost health at update " << update << " with no guard swinging";
            }
            health = now;
        }
        ASSERT_TRUE(p.hold.pending) << "the hero still stands after 3,000 updates with health " << health;
        EXPECT_GE(blows, 2);
        EXPECT_EQ(hero(*session).health, 0);
        EXPECT_TRUE(std::holds_alternative<m2::campaign::destination::MissionFailed>(p.hold.pending->destination));
        // The hero's death is heard, as every event of the fight is handled.
        EXPECT_TRUE(session->reported_events.empty()) << *session->reported_events.begin();
        // The hold waits for the player.
        for (int wait = 0; wait < 30; ++wait) ASSERT_TRUE(p.step(0).ok());
        EXPECT_TRUE(p.hold.pending);
        p.action = campaign::action::Continue{};
        ASSERT_TRUE(p.step(0).ok());
        EXPECT_TRUE(std::holds_alternative<campaign::content::MissionFailed>(p.content.value));
    }
}

// Whether a body's centre stands inside a block's footprint on the floor
// below its top, deeper than the grid's tenth (the stage's collision holds
// tenths, so a centre less than 10 past a face still finds the floor
// outside).
bool inside(const morvek_test::KitBlock& b, const m2::actor::Actor& a) {
    constexpr int32_t kTenth = 9;
    return a.position.y > b.top && a.position.x > b.x0 + kTenth && a.position.x < b.x1 - kTenth &&
           a.position.z > b.z0 + kTenth && a.position.z < b.z1 - kTenth;
}

// Left alone by the ledge and the wall, the hero is shoved about by the
// guards' lunges and blows, but no shove leaves its centre inside either
// block's footprint (where the floor ends) for more than one update, and
// it still dies within the idle death's bound: on every difficulty, with
// the seed both hosts start from and others.
TEST(Morvek2KitFight, NoLungeLeavesTheIdleHeroInsideABlock) {
    struct Case {
        uint8_t difficulty;
        uint32_t seed;
    };
    std::vector<Case> cases;
    for (const uint8_t difficulty : {1, 2, 3})
        for (const uint32_t seed : {kSeed, 2u, 3u, 4u, 5u}) cases.push_back({difficulty, seed});
    for (const Case& c : cases) {
        SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + ", seed " + std::to_string(c.seed));
        Playback p = kit_playback(morvek_test::kKitPatrolSequence, c.difficulty, c.seed);
        auto* session = gameplay(p);
        ASSERT_NE(session, nullptr);
        std::vector<std::string> rows;
        int inside_for = 0, longest = 0, update = 0;
        for (; update < 3000 && !p.hold.pending; ++update) {
            const auto stepped = p.step(0);
            ASSERT_TRUE(stepped.ok()) << "update " << update << ": " << stepped.error();
            session = gameplay(p);
            ASSERT_NE(session, nullptr);
            const m2::actor::Actor& a = hero(*session);
            std::string row = std::to_string(update) + ": hero " + std::to_string(a.position.x) + "," +
                              std::to_string(a.position.z) + " v " + std::to_string(a.velocity.x) + "," +
                              std::to_string(a.velocity.z) + " act " + std::to_string(a.motion.action) + " hp " +
                              std::to_string(a.health) + " mat " + std::to_string(a.terrain.material) + " fl " +
                              std::to_string(a.flags);
            for (const size_t slot : guards(*session)) {
                const m2::actor::Actor& g = session->world.agents[slot].actor;
                row += " | g " + std::to_string(g.position.x) + "," + std::to_string(g.position.z) + " act " +
                       std::to_string(g.motion.action);
            }
            rows.push_back(row);
            const bool in = inside(morvek_test::kKitLedge, a) || inside(morvek_test::kKitWall, a);
            inside_for = in ? inside_for + 1 : 0;
            if (inside_for > longest) {
                longest = inside_for;
                if (longest == 2) {
                    std::string trail;
                    for (size_t r = rows.size() > 12 ? rows.size() - 12 : 0; r < rows.size(); ++r)
                        trail += rows[r] + "\n";
                    ADD_FAILURE() << "inside a block from update " << update - 1 << ":\n" << trail;
                }
            }
        }
        EXPECT_LE(longest, 1);
        EXPECT_TRUE(p.hold.pending) << "the hero still stands after 3,000 updates";
    }
}

// Seen, the guards come at the hero with their weapons drawn and swing back;
// a player who turns to the nearest, walks up and cuts at it lands cut
// after cut, each taking part of its health (a guard on its guard is no
// unwary one felled by a single blow), until it falls, the hero still
// standing.
TEST(Morvek2KitFight, TheHerosCutsFellASeenGuard) {
    Playback p = kit_playback(morvek_test::kKitPatrolSequence);
    ASSERT_NE(gameplay(p), nullptr);
    const Fought f = fight(p, 3000, true);
    auto* s = gameplay(p);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(hero(*s).health, 0) << "the hero fell first, after " << f.updates << " updates";
    std::optional<size_t> felled;
    for (size_t g = 0; g < f.health.size(); ++g)
        if (f.health[g].back() <= 0) felled = g;
    ASSERT_TRUE(felled) << "no guard fell in " << f.updates << " updates";
    const std::vector<int16_t>& steps = f.health[*felled];
    EXPECT_TRUE(f.drawn[*felled]) << "the guard fell without having drawn";
    EXPECT_GE(steps.size(), 3u) << "felled at a blow";
    EXPECT_TRUE(std::is_sorted(steps.rbegin(), steps.rend()));
}

// Both guards felled in a fight clear the eliminate-all area, and its
// results screen follows.
TEST(Morvek2KitFight, BothSeenGuardsFelledClearTheAreaIntoItsResults) {
    Playback p = kit_playback(morvek_test::kKitPatrolSequence);
    ASSERT_NE(gameplay(p), nullptr);
    Fought f = fight(p, 3000, false);
    EXPECT_FALSE(p.hold.pending) << "the hero fell after " << f.updates << " updates";
    EXPECT_TRUE(f.unhandled.empty()) << *f.unhandled.begin();
    for (size_t g = 0; g < f.health.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_LE(f.health[g].back(), 0);
        EXPECT_TRUE(f.drawn[g]);
    }
    // The area's ending runs on to its results.
    for (int update = 0; update < 600 && gameplay(p); ++update) {
        const auto stepped = p.step(0);
        ASSERT_TRUE(stepped.ok()) << stepped.error();
        if (auto* s = gameplay(p))
            if (const auto* ending = std::get_if<m2::mission::phase::Ending>(&s->world.mission.phase))
                f.outcome = ending->outcome;
    }
    ASSERT_TRUE(f.outcome);
    EXPECT_EQ(*f.outcome, m2::mission::Outcome::AreaCleared);
    EXPECT_TRUE(std::holds_alternative<campaign::content::Results>(p.content.value))
        << "content " << int(p.content.tag());
}

// The kit's sample fight (fight.txt), replayed as replay-m2 replays it,
// fells both guards by the hero's own cuts: its last rows say the area is
// cleared, with the hero standing and both guards at 0, and a second replay
// prints the same rows.
TEST(Morvek2KitFight, TheKitsFightInputWinsItsReplay) {
    const auto runs = morvek_pc::session::parse_inputs(morvek_test::kit_fight_input());
    ASSERT_TRUE(runs.ok()) << runs.error() << morvek_test::kit_fight_input();
    // An idle start, long enough to pause a window in.
    EXPECT_GE(runs->front().ticks, 20u);
    EXPECT_LE(runs->front().ticks, uint32_t(morvek_test::kKitFightLeadIn));
    EXPECT_EQ(runs->front().buttons, 0);
    std::string first;
    for (int replay = 0; replay < 2; ++replay) {
        SCOPED_TRACE(replay);
        Playback p = kit_playback(morvek_test::kKitPatrolSequence);
        std::ostringstream out;
        const auto played = morvek_pc::morvek2::native::replay::play(p, *runs, out);
        ASSERT_TRUE(played.ok()) << played.error();
        std::vector<std::string> rows;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        ASSERT_GE(rows.size(), 4u);
        // The last update's rows: the hero's, then the two guards'.
        const auto field = [](const std::string& row, size_t n) {
            std::istringstream cells(row);
            std::string cell;
            for (size_t k = 0; k <= n; ++k) std::getline(cells, cell, ',');
            return cell;
        };
        const std::vector<std::string> last(rows.end() - 3, rows.end());
        EXPECT_EQ(field(last[0], 10), "AreaCleared") << last[0];
        EXPECT_GT(std::stoi(field(last[0], 6)), 0) << last[0];
        for (size_t g = 1; g < last.size(); ++g) {
            EXPECT_EQ(field(last[g], 2), std::to_string(morvek_test::kAreaGuard)) << last[g];
            EXPECT_EQ(field(last[g], 6), "0") << last[g];
        }
        if (replay == 0)
            first = out.str();
        else
            EXPECT_EQ(out.str(), first);
    }
}

// Unseen (the practice tools' switch that keeps the guards from noticing
// the hero), the hero walks up the open floor between the wall and the
// ledge and presses Square at the guards: each press starts an attack, the
// nearest unwary guard falls to it, and with both guards dead the
// eliminate-all area is cleared and the results screen follows.
TEST(Morvek2KitFight, TheHerosSquareFellsBothGuardsAndTheAreaIsCleared) {
    Playback p = kit_playback(morvek_test::kKitPatrolSequence);
    auto* session = gameplay(p);
    ASSERT_NE(session, nullptr);
    session->world.ai.ignore_player = true;
    const std::vector<size_t> slots = guards(*session);
    ASSERT_EQ(slots.size(), 2u);
    bool hero_swung = false;
    std::vector<bool> felled(slots.size(), false);
    std::optional<m2::mission::Outcome> outcome;
    int update = 0;
    for (; update < 3000 && gameplay(p); ++update) {
        const auto stepped = p.step(kit_fight_pad(*gameplay(p), update));
        ASSERT_TRUE(stepped.ok()) << "update " << update << ": " << stepped.error();
        auto* s = gameplay(p);
        if (!s) break;
        hero_swung = hero_swung || swinging(hero(*s));
        for (size_t g = 0; g < slots.size(); ++g)
            if (s->world.agents[slots[g]].actor.health == 0) felled[g] = true;
        if (const auto* ending = std::get_if<m2::mission::phase::Ending>(&s->world.mission.phase))
            outcome = ending->outcome;
    }
    EXPECT_TRUE(hero_swung);
    EXPECT_EQ(felled, std::vector<bool>(slots.size(), true));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, m2::mission::Outcome::AreaCleared);
    EXPECT_TRUE(std::holds_alternative<campaign::content::Results>(p.content.value))
        << "content " << int(p.content.tag()) << " after " << update << " updates";
}

// The crate between the wall and the ledge, struck by the hero's Square
// swing, breaks: it is spent and gone, its eight pieces are thrown up and
// out, fall and lie on the floor until the debris has aged out, and the
// pickup it held lies where it stood, where the hero takes it. No event of
// the break is left unhandled.
TEST(Morvek2KitFight, TheHerosSquareBreaksTheCrateIntoDebrisAndThePickupItTakes) {
    Playback p = kit_playback(morvek_test::kKitPatrolSequence);
    auto* s = gameplay(p);
    ASSERT_NE(s, nullptr);
    s->world.ai.ignore_player = true;
    const auto crate_object = [&]() -> const m2::environment::Object& { return gameplay(p)->world.environment.objects[2]; };
    ASSERT_EQ(crate_object().kind, morvek_test::kKitCrateKind);
    ASSERT_TRUE(crate_object().bounds);
    const size_t shape = *crate_object().bounds;
    const int32_t crate_z = morvek_test::kKitCrateAt[2];
    const auto step = [&](uint16_t pad) {
        const auto stepped = p.step(pad);
        ASSERT_TRUE(stepped.ok()) << stepped.error();
        s = gameplay(p);
        ASSERT_NE(s, nullptr);
    };
    // Up to within a swing of its near face.
    for (int update = 0; update < 100 && hero(*s).position.z < crate_z - morvek_test::kKitCrateHalf - 300; ++update)
        step(m2::input::kUp);
    int update = 0;
    for (; update < 200 && crate_object().kind == morvek_test::kKitCrateKind; ++update)
        step(update % 8 < 2 ? m2::input::kSquare : 0);
    ASSERT_EQ(crate_object().kind, -1) << "the crate still stands after " << update << " updates";
    EXPECT_FALSE(s->world.collision.get(crate_object().model)) << "the broken crate keeps its collider";
    // The pickup lies where the crate stood.
    const auto lying = [&] {
        return std::count_if(s->world.items.entries.begin(), s->world.items.entries.end(), [](const auto& entry) {
            const auto* pickup = std::get_if<m2::items::pickup::Pickup>(&entry.state);
            return pickup && pickup->item == 1 && pickup->flight.position.z == morvek_test::kKitCrateAt[2];
        });
    };
    ASSERT_EQ(lying(), 1);
    const uint8_t carried = hero(*s).inventory.counts[1];

    // The pieces, from the box the crate filled: 600 across, the floor at 0.
    constexpr int32_t kHalfPiece = morvek_test::kKitCrateHalf / 2;
    int frames = 0;
    int32_t widest = 0, highest = 0;
    std::vector<m2::effects::debris::Drawing> last;
    for (; frames < 200; ++frames) {
        step(0);
        const auto& pieces = s->frame.effects.pieces;
        if (pieces.empty()) break;
        last = pieces;
        ASSERT_EQ(pieces.size(), m2::effects::debris::kPieces);
        for (const auto& piece : pieces) {
            EXPECT_EQ(piece.model, shape);
            widest = std::max(widest, std::abs(piece.position.z - crate_z));
            highest = std::max(highest, -piece.position.y);
        }
    }
    EXPECT_GE(frames, 40);
    EXPECT_LT(frames, 200);
    EXPECT_GT(widest, 2 * morvek_test::kKitCrateHalf);  // thrown well clear of where it stood
    EXPECT_GT(highest, 2 * morvek_test::kKitCrateHalf);  // up above its top
    // They end lying on the floor.
    for (const auto& piece : last) EXPECT_EQ(piece.position.y, -kHalfPiece);
    EXPECT_TRUE(s->reported_events.empty()) << *s->reported_events.begin();

    // The hero, standing by it, may have taken it while the pieces fell;
    // else it walks onto where the crate stood.
    for (int walk = 0; walk < 100 && lying() == 1; ++walk)
        step(hero(*s).position.z < crate_z ? m2::input::kUp : m2::input::kDown);
    EXPECT_EQ(lying(), 0);
    EXPECT_EQ(hero(*s).inventory.counts[1], carried + 1);
}

// Sequence 9's goal lies on the floor ahead: walking forward reaches it,
// the area is won and its results are shown.
TEST(Morvek2KitFight, AWalkToTheLoneAreasGoalWinsIt) {
    Playback p = kit_playback(morvek_test::kKitSequence);
    ASSERT_NE(gameplay(p), nullptr);
    std::optional<m2::mission::Outcome> outcome;
    int update = 0;
    for (; update < 600 && gameplay(p); ++update) {
        ASSERT_TRUE(p.step(m2::input::kUp).ok()) << "update " << update;
        if (auto* s = gameplay(p))
            if (const auto* ending = std::get_if<m2::mission::phase::Ending>(&s->world.mission.phase))
                outcome = ending->outcome;
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, m2::mission::Outcome::Arrived);
    EXPECT_TRUE(std::holds_alternative<campaign::content::Results>(p.content.value))
        << "content " << int(p.content.tag()) << " after " << update << " updates";
}

// Cross (Space on the keyboard) jumps straight up from standing: the hero
// rises well clear of the floor, comes down and lands on the spot it jumped
// from, standing again.
TEST(Morvek2KitFight, CrossJumpsAndLandsWhereItJumped) {
    Playback p = kit_playback(morvek_test::kKitSequence);
    for (int update = 0; update < 10; ++update) ASSERT_TRUE(p.step(0).ok());
    auto* session = gameplay(p);
    ASSERT_NE(session, nullptr);
    const auto from = hero(*session).position;
    int32_t highest = from.y;
    bool jumped = false;
    for (int update = 0; update < 90; ++update) {
        ASSERT_TRUE(p.step(update == 0 ? m2::input::kCross : 0).ok()) << "update " << update;
        session = gameplay(p);
        ASSERT_NE(session, nullptr);
        const m2::actor::Actor& a = hero(*session);
        highest = std::min(highest, a.position.y);
        jumped = jumped || a.state.value() == m2::actor::State::Jumping;
    }
    const m2::actor::Actor& a = hero(*session);
    EXPECT_TRUE(jumped);
    EXPECT_LT(highest, from.y - 500);
    EXPECT_EQ(a.position, from);
    EXPECT_EQ(a.state.value(), m2::actor::State::Normal);
}

// The kit without its results sheet: the area that leads to the results is
// refused as it loads, naming the missing file.
TEST(Morvek2KitFight, ADiscWithoutTheResultsSheetIsRefusedAtTheArea) {
    struct Stripped {
        morvek_test::Morvek2Disc game;
        morvek_test::Morvek2Disc::Files files;
    };
    static const Stripped stripped = [] {
        Stripped out{morvek_test::Morvek2Kit::shared().game, {}};
        namespace v = morvek_assets::morvek2::volume;
        const auto hashes = std::pair{v::hash(std::string(morvek_assets::morvek2::frontend::kGameImageFolder)),
                                      v::hash("result.tim")};
        auto& resources = out.game.volume.resources;
        std::erase_if(resources, [&](const auto& r) { return r.hashes == hashes; });
        out.files = out.game.files();
        return out;
    }();
    for (const size_t sequence : {morvek_test::kKitSequence, morvek_test::kKitPatrolSequence}) {
        SCOPED_TRACE(sequence);
        const auto loaded =
            Playback::load(stripped.game.input(stripped.files), sequence, kDifficulty, kSeed, std::nullopt, std::nullopt);
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().find("result.tim"), std::string::npos) << loaded.error();
    }
}

}  // namespace
}  // namespace morvek2_kit_fight

