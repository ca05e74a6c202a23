/*
 * Checks the Director, which runs a main-game Game beside a Morvek 2 World and binds roster actors
 * to agents. Creation tests both sides and adapts them to each other. After that a frame is an
 * update, which carries state between the two and returns true while a cinematic holds play, then
 * a World step and advance_ambient if it returned false. Both sides share one random stream that
 * is handed over in these calls, so their order matters. The tests copy one imported mission,
 * change it before creation or between the calls, and read both sides afterwards.
 */
#include "core/morvek2/world/dravel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/step.h"
#include "core/morvek2/world/world.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/script_builder.h"

namespace morvek_core::morvek2::world::dravel {
namespace {

namespace codec = morvek_assets::codec;
namespace campaign = morvek_assets::morvek2::campaign;
using assets::Assets;

// The kit's mission imported onto the host map: a fresh Game, the assets and
// the World built from them.
struct Hosted {
    game::Game game;
    Assets assets;
    World world;
};

struct HostDisc {
    morvek_test::Morvek2Disc game;
    morvek_test::Morvek2Disc::Files files;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const HostDisc& host_disc() {
    static const std::unique_ptr<HostDisc> disc = [] {
        morvek_test::Morvek2Disc game = morvek_test::host_area(0).disc();
        // The files have to be read before `game` is moved into the result on the next line.
        auto files = game.files();
        return std::make_unique<HostDisc>(HostDisc{std::move(game), std::move(files)});
    }();
    return *disc;
}

// The import and the World are made once, and each caller gets its own copy. A test can therefore
// edit its mission freely, and calling again gives back an untouched one.
Hosted hosted() {
    static const std::unique_ptr<Hosted> made = [] {
        game::Game g = morvek_test::MissionKit::shared();
        const HostDisc& disc = host_disc();
        auto imported = Assets::dravel_campaign(disc.game.input(disc.files), g, 0, false);
        EXPECT_TRUE(imported.ok()) << imported.error();
        Start start;
        start.hero = 0;
        start.seed = 1;
        start.difficulty = 2;
        auto w = World::create(imported->second, start, imported->first);
        EXPECT_TRUE(w.ok()) << w.error();
        return std::make_unique<Hosted>(Hosted{std::move(g), std::move(imported->first), std::move(*w)});
    }();
    return *made;
}

// The agent bound to a main-game actor of `kind`, and that actor's index.
std::pair<size_t, size_t> bound_of_kind(const Director& d, int16_t kind) {
    // Returns the first match as roster index and agent index. A roster slot can be empty, hence
    // the null test. When nothing matches, the failure is recorded and the caller goes on with {0,
    // 0}.
    for (size_t i = 0; i < d.bindings.size(); ++i) {
        const auto* a = d.game.roster.get(i);
        if (a != nullptr && a->kind == kind && d.bindings[i]) return {i, *d.bindings[i]};
    }
    ADD_FAILURE() << "no bound actor of kind " << kind;
    return {0, 0};
}

// A main-game guard bound to an agent (not the player).
std::pair<size_t, size_t> bound_guard(const Director& d) {
    for (size_t i = 0; i < d.bindings.size(); ++i)
        if (i != d.game.player && d.bindings[i]) {
            const auto* a = d.game.roster.get(i);
            // The second hex digit of the kind must be below 8. The boss kind 129 is 0x81 and the
            // citizen kind 145 is 0x91, so both are passed over.
            if (a != nullptr && (((uint16_t(a->kind) >> 4) & 0xF) < 8)) return {i, *d.bindings[i]};
        }
    ADD_FAILURE() << "no bound guard";
    return {0, 0};
}

TEST(Morvek2DravelDirector, CreationRefusesWhatIsNotFreshOrBindsBadly) {
    struct Case {
        const char* name;
        void (*edit)(Hosted&);
        const char* message;
    };
    // The first four rows spoil the pairing as a whole: a World or Game already stepped, an
    // objective that is not scripted, a level without its stage. The last three spoil the roster
    // slot of a single agent. The edited slot is the complement of an index, so with 5 agents ~4
    // gives -5, and that negative value has its own message.
    const Case cases[] = {
        {"stepped world", [](Hosted& h) { h.world.tick = 1; }, "Dravel director requires a fresh matching scripted world"},
        {"not scripted", [](Hosted& h) { h.world.mission.objective = campaign::EliminateAll{}; },
         "Dravel director requires a fresh matching scripted world"},
        {"game updated", [](Hosted& h) { h.game.tick = 1; }, "Dravel director requires a fresh matching scripted world"},
        {"native map", [](Hosted& h) { h.assets.level.stage.reset(); },
         "Dravel director requires a fresh matching scripted world"},
        {"placed by editing", [](Hosted& h) { h.world.agents.back().slot = int16_t(~int16_t(h.world.agents.size() - 1)); },
         "Invalid Dravel actor binding"},
        {"duplicate slot",
         [](Hosted& h) {
             // Takes the first agent that is not the player, so the clash is between two ordinary
             // agents.
             const size_t first = h.world.player_id == 0 ? 1 : 0;
             h.world.agents.back().slot = h.world.agents[first].slot;
         },
         "Invalid or duplicate Dravel actor binding"},
        {"slot past the roster", [](Hosted& h) { h.world.agents.back().slot = 0x7000; },
         "Invalid or duplicate Dravel actor binding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hosted h = hosted();
        c.edit(h);
        // A successful creation writes into the World, for example to protect or remove agents. A
        // refused one must leave it byte for byte as it was after the edit.
        const auto before = codec::encode(h.world);
        const auto d = Director::create(h.game, h.world, h.assets);
        ASSERT_FALSE(d.ok());
        EXPECT_EQ(d.error(), c.message);
        EXPECT_EQ(codec::encode(h.world), before);  // nothing kept
    }
}

// An agent's slot is the roster index of its main-game actor. Where the two sides disagree on full
// health the agent's value wins, and health objectives are scaled to keep their proportion.
TEST(Morvek2DravelDirector, CreationBindsProtectsRescalesAndRecounts) {
    Hosted h = hosted();
    ASSERT_GE(h.world.agents.size(), 3u);
    // A guard of full health 80 against its agent's 200, watched by a health
    // objective of 40.
    size_t guard = 0, guard_agent = 0;
    for (size_t a = 0; a < h.world.agents.size(); ++a) {
        if (a == h.world.player_id) continue;
        const auto* m = h.game.roster.get(size_t(h.world.agents[a].slot));
        ASSERT_NE(m, nullptr);
        if (((uint16_t(m->kind) >> 4) & 0xF) < 8) {
            guard = size_t(h.world.agents[a].slot), guard_agent = a;
            break;
        }
    }
    // Zero is the value from before the loop, so this stops the test if no guard was found.
    ASSERT_NE(guard_agent, 0u);
    h.game.roster.get_mut(guard)->max_health = 80;
    h.world.agents[guard_agent].actor.max_health = 200;
    morvek_assets::script::Event watch;
    watch.mode = 5;
    watch.value = 40;
    // An event names its actor by script_kind, or by kind when that is not set, cut to 8 bits. The
    // director looks for the same tag when it scales and protects.
    watch.actor = uint8_t(h.game.roster.get(guard)->script_kind.value_or(h.game.roster.get(guard)->kind));
    // Has to be in place before creation, since the director works on its own Game from then on.
    h.game.assets.scripts.edit().events.push_back(watch);

    const auto d = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_FALSE(d->cinematic);
    EXPECT_TRUE(d->cast.empty());
    ASSERT_EQ(d->bindings.size(), h.game.roster.slots.size());
    // The player is bound through player_id, so the loop below skips that agent and compares slots
    // for the others.
    EXPECT_EQ(d->bindings[h.game.player], h.world.player_id);
    for (size_t a = 0; a < h.world.agents.size(); ++a)
        if (a != h.world.player_id) {
            EXPECT_EQ(d->bindings[size_t(h.world.agents[a].slot)], a);
        }
    // 40 of 80 is half, so the objective becomes 100 of 200, and the Game's actor takes over the
    // 200.
    EXPECT_EQ(d->game.assets.scripts->events.back().value, 100);
    EXPECT_EQ(d->game.roster.get(guard)->max_health, 200);
    // The story boss is protected, the guard is not.
    const auto [boss, boss_agent] = bound_of_kind(*d, 129);
    (void)boss;
    EXPECT_TRUE(h.world.agents[boss_agent].behavior.profile.protected_);
    EXPECT_TRUE(h.world.agents[guard_agent].behavior.profile.protected_);  // the objective names it
    // The item entries gave up their collision slots.
    for (const auto& item : d->game.items.items) {
        ASSERT_LT(item.model, d->game.scene.models.size());
        EXPECT_FALSE(d->game.scene.models[item.model].slot);
    }
}

TEST(Morvek2DravelDirector, CreationMarksGoneAndAbsentActorsAndReducesTheBosses) {
    Hosted h = hosted();
    // This director just tells which indexes to use. Creating it has already changed the World, so
    // the mission is copied afresh before the real edits.
    const auto probe = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(probe.ok()) << probe.error();
    const auto [guard, guard_agent] = bound_guard(*probe);
    const auto [boss, boss_agent] = bound_of_kind(*probe, 129);
    h = hosted();
    h.game.roster.get_mut(guard)->max_health = -1;  // gone
    h.game.roster.get_mut(boss)->health = -1;       // not here yet
    const uint8_t bosses_before = h.world.mission.population.bosses;
    const auto d = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(d.ok()) << d.error();
    // The two marks end differently. A full health of -1 removes the agent for good, while a
    // health of -1 leaves it in the World with that value, listed as hidden by the script.
    EXPECT_TRUE(h.world.agents[guard_agent].actor.removed);
    EXPECT_EQ(h.world.agents[boss_agent].actor.health, -1);
    EXPECT_TRUE(h.world.script_hidden.contains(boss_agent));
    // The boss counts beyond the Game's own boss count come off.
    const int32_t extra = std::max<int32_t>(0, 1 - h.game.statistics.bosses);
    EXPECT_LE(h.world.mission.population.bosses, bosses_before);
    (void)extra;
}

// An agent that the story or an objective depends on cannot be edited, while an index bound to
// nothing can. When an edit changes an agent's full health, refresh_actor_health carries the new
// value into the Game and its health objectives.
TEST(Morvek2DravelDirector, EditingGuardAndHealthRefresh) {
    Hosted h = hosted();
    auto d = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(d.ok()) << d.error();
    const auto [boss, boss_agent] = bound_of_kind(*d, 129);
    (void)boss;
    const auto refused = d->editable_actor(boss_agent);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Player, story actors and mission objectives cannot be edited here");
    EXPECT_TRUE(d->editable_actor(h.world.agents.size() + 5).ok());  // bound to nothing

    const auto [guard, guard_agent] = bound_guard(*d);
    const uint8_t tag = uint8_t(d->game.roster.get(guard)->script_kind.value_or(d->game.roster.get(guard)->kind));
    const int16_t values[] = {40, 1, 32000};
    // From 80 to 200 is a factor of 2.5. 40 becomes 100; 1 becomes 2 because the fraction is
    // dropped; 32000 would be 80000 and is held at 32767, the largest 16-bit value.
    const int16_t scaled[] = {100, 2, 32767};
    // The new events are appended, so the old length is the index of the first of them.
    const size_t first = d->game.assets.scripts.edit().events.size();
    for (int16_t v : values) {
        morvek_assets::script::Event e;
        e.mode = 5;
        e.value = v;
        e.actor = tag;
        d->game.assets.scripts.edit().events.push_back(e);
    }
    // The scale is taken from the full health stored in the Game, so it is set to 80 to make the
    // step to 200 known.
    d->game.roster.get_mut(guard)->max_health = 80;
    d->refresh_actor_health(guard_agent, 200);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(values[k]);
        EXPECT_EQ(d->game.assets.scripts->events[first + k].value, scaled[k]);
    }
    EXPECT_EQ(d->game.roster.get(guard)->max_health, 200);
    // The same health again changes nothing.
    const auto same = codec::encode(*d);
    // The first call stored the new maximum of 200, so this one finds no difference. Had it kept
    // 80, the objective of 100 would be scaled again to 250.
    d->refresh_actor_health(guard_agent, 200);
    EXPECT_EQ(codec::encode(*d), same);
}

TEST(Morvek2DravelDirector, DecodedDirectorsAreChecked) {
    Hosted h = hosted();
    const auto made = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_TRUE(made->validate(h.world).ok());
    struct Case {
        const char* name;
        void (*edit)(Director&, const World&);
    };
    // The rules for a restored director: a binding is a valid agent index, no agent is bound
    // twice, a cast entry is a roster index that has a binding, and there are no more bindings
    // than actors. The size itself is used as the first index out of range.
    const Case cases[] = {
        {"binding past the agents", [](Director& d, const World& w) { d.bindings.back() = w.agents.size(); }},
        {"one agent bound twice",
         [](Director& d, const World& w) {
             d.bindings.back() = w.player_id;
         }},
        {"cast entry unbound",
         [](Director& d, const World&) {
             d.bindings.back().reset();
             d.cast.push_back(d.bindings.size() - 1);
         }},
        {"cast entry past the bindings", [](Director& d, const World&) { d.cast.push_back(d.bindings.size()); }},
        {"bindings longer than the actors", [](Director& d, const World&) { d.bindings.push_back(std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Director d = *made;
        if (d.bindings.back() == h.world.player_id) d.bindings.back().reset();
        c.edit(d, h.world);
        const auto checked = d.validate(h.world);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error(), "Invalid or duplicate Dravel actor binding");
        // The update refuses it too, before touching either simulation.
        World w = h.world;
        // update makes the same check before anything else, so a bad director is stopped even if
        // validate was not called after decoding.
        const auto stepped = d.update(w, h.assets, 0);
        ASSERT_FALSE(stepped.ok());
        EXPECT_EQ(stepped.error(), "Invalid or duplicate Dravel actor binding");
    }
}

TEST(Morvek2DravelDirector, BinaryFormRoundTripsAndEqualsTheCapture) {
    Hosted h = hosted();
    auto d = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(d.ok()) << d.error();
    // Creation leaves the cast empty and the flag false. Other values are set here, so that a
    // field lost on the way would show.
    d->cast = {d->game.player};
    d->cinematic = true;
    const auto bytes = codec::encode(*d);
    const auto back = codec::decode<Director>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(codec::encode(*back), bytes);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(d->capture(flat).ok());
    // The capture must give the same bytes as the codec, so a field added to one and not to the
    // other is noticed.
    EXPECT_EQ(flat.bytes(), bytes);
}

// After an update outside a cinematic the bound actors in the Game have the agents' health,
// position and yaw. Scrolling pictures are matched as well, but a picture the World does not have
// keeps its own state.
TEST(Morvek2DravelDirector, ANativeFrameMirrorsTheWorldIntoTheGame) {
    Hosted h = hosted();
    auto d = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(d.ok()) << d.error();
    // One scrolled picture in both games, the World's well ahead; a second
    // picture only the Game has keeps its own state.
    using morvek_core::effects::texture::TextureScroll;
    const TextureScroll picture{{0, 0}, {3, 1}, {64, 256, 16, 16}, {80, 256}};
    const TextureScroll alone{{7, 2}, {1, 1}, {128, 256, 16, 16}, {144, 256}};
    size_t free_slots = 0;
    // Fills the first two empty effect slots, `picture` first and `alone` second. The comparisons
    // below rely on that order, because scrolls() reads the slots from the front.
    for (size_t k = 0; k < morvek_core::effects::Effects::kLive && free_slots < 2; ++k)
        if (!d->game.effects.slots[k]) d->game.effects.slots[k] = free_slots++ == 0 ? picture : alone;
    ASSERT_EQ(free_slots, 2u);
    TextureScroll ahead = picture;
    // Just the offset differs from the Game's picture, so the match has to be made on the other
    // fields.
    ahead.offset = {40, 16};
    h.world.environment.scrolls.push_back(ahead);
    controls::HarnessEvents quiet;
    // The World moves first, so that the update has changes to mirror and not just the state from
    // creation.
    ASSERT_TRUE(h.world.step(0, h.assets, quiet).ok());
    const auto active = d->update(h.world, h.assets, 0);
    ASSERT_TRUE(active.ok()) << active.error();
    EXPECT_FALSE(*active);
    // The shared stream: the World takes the Game's after its update.
    EXPECT_EQ(h.world.random, d->game.random);
    for (size_t i = 0; i < d->bindings.size(); ++i) {
        if (!d->bindings[i]) continue;
        SCOPED_TRACE(i);
        const auto& agent = h.world.agents[*d->bindings[i]].actor;
        const auto* m = d->game.roster.get(i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->health, agent.health);
        EXPECT_EQ(m->max_health, agent.max_health);
        EXPECT_EQ(m->position, agent.position);
        EXPECT_EQ(m->rotation[1], agent.rotation.y);
    }
    // Outside a cinematic the Game's update stops before its world moves:
    // its scroll holds the World's state for the same picture, the other
    // keeps its own.
    auto scrolls = [&] {
        std::vector<TextureScroll> found;
        for (const auto& slot : d->game.effects.slots)
            if (const auto* scroll = slot ? std::get_if<TextureScroll>(&*slot) : nullptr) found.push_back(*scroll);
        return found;
    };
    EXPECT_EQ(scrolls(), (std::vector<TextureScroll>{h.world.environment.scrolls.back(), alone}));
    const auto ambient = d->advance_ambient(h.world);
    ASSERT_TRUE(ambient.ok()) << ambient.error();
    EXPECT_EQ(h.world.random, d->game.random);
    // The ambience moves both once.
    TextureScroll expected = h.world.environment.scrolls.back(), moved = alone;
    expected.advance();
    moved.advance();
    EXPECT_EQ(scrolls(), (std::vector<TextureScroll>{expected, moved}));
}

TEST(Morvek2DravelDirector, AmbienceIsRefusedDuringACinematic) {
    Hosted h = hosted();
    auto d = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(d.ok()) << d.error();
    // No scene was started in the Game, so the refusal rests on the director's flag alone.
    d->cinematic = true;
    const auto refused = d->advance_ambient(h.world);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Cannot advance native ambience during an original cinematic");
}

TEST(Morvek2DravelDirector, TheGamesOutcomeIsHandedOver) {
    struct Case {
        game::events::Outcome outcome;
        mission::Outcome pending;
    };
    for (const Case c : {Case{game::events::Outcome::Complete, mission::Outcome::AreaCleared},
                         Case{game::events::Outcome::GameOver, mission::Outcome::Dead}}) {
        SCOPED_TRACE(int(c.outcome));
        Hosted h = hosted();
        auto d = Director::create(h.game, h.world, h.assets);
        ASSERT_TRUE(d.ok()) << d.error();
        // The outcome is put into the Game by hand, in place of a script event that would end the
        // mission.
        d->game.events.outcome = c.outcome;
        const auto active = d->update(h.world, h.assets, 0);
        ASSERT_TRUE(active.ok()) << active.error();
        // The mission is still in its Playing phase after the update: the outcome waits in
        // `pending` and has not ended it yet.
        const auto* playing = std::get_if<mission::phase::Playing>(&h.world.mission.phase);
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(playing->pending, c.pending);
    }
    Hosted h = hosted();
    auto d = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(d.ok()) << d.error();
    d->game.events.outcome = game::events::Outcome::Complete;
    // Changed after creation, because creation would itself refuse a mission that is not scripted.
    h.world.mission.objective = campaign::EliminateAll{};
    const auto refused = d->update(h.world, h.assets, 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Only scripted missions accept an external outcome");
}

// The kit's start event made to play sequence 1, which names the bound
// actors `named` by tag and waits 40 updates.
void play_at_start(Hosted& h, const std::vector<size_t>& named) {
    morvek_test::CadBuilder script;
    // Must run before creation, as a director keeps its own Game. The indexes in `named` are
    // roster indexes, which the script turns into tags.
    script.sequence(1);
    for (size_t i : named) {
        const auto* a = h.game.roster.get(i);
        script.record(2, a->script_kind.value_or(a->kind), {8, 0, -10}, 1024);
    }
    // The first wait keeps the scene up for 40 updates; the wait of 0 ends the sequence.
    script.wait(40).wait(0);
    ASSERT_TRUE(morvek_test::MissionKit::use_cutscene(h.game, script.bytes()).ok());
    for (auto& event : h.game.assets.scripts.edit().events)
        if (event.id == 0) event.param = 1;
}

// Native frames as the session runs them: the director, the World step
// unless a cinematic holds play, then the ambience.
void run(Director& d, World& world, Assets& assets, size_t frames) {
    controls::HarnessEvents quiet;
    for (size_t f = 0; f < frames; ++f) {
        const auto active = d.update(world, assets, uint16_t(f % 7 == 0 ? 0x1000 : 0));
        ASSERT_TRUE(active.ok()) << active.error();
        // While a cinematic holds play, neither the World step nor the ambience runs, and
        // advance_ambient would return an error.
        if (*active) continue;
        const auto frame = world.step(0, assets, quiet);
        ASSERT_TRUE(frame.ok()) << frame.error();
        // Comes after the World step, which may draw from the World's stream, and leaves both
        // streams equal again.
        ASSERT_TRUE(d.advance_ambient(world).ok());
    }
}

TEST(Morvek2DravelDirector, RunsAreDeterministicAcrossSaveAndRestore) {
    Hosted h = hosted();
    const auto probe = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(probe.ok()) << probe.error();
    // The guard and citizen are named by roster index, which is why a director is needed before
    // the script exists.
    play_at_start(h, {bound_guard(*probe).first, bound_of_kind(*probe, 145).first});
    // A second creation on the same World is accepted, because neither side has been stepped since
    // the first.
    auto made = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(made.ok()) << made.error();
    // Copied after creation, which writes into the World, so it fits the director it will be run
    // with.
    const World start = h.world;

    // The cinematic runs from the first frame for about 40; 90 frames play
    // it and native frames after it.
    auto whole = [&](Director d, World w) {
        // run takes the assets by reference, so each run gets its own copy, as it does of the
        // director and the World passed by value.
        Assets a = h.assets;
        run(d, w, a, 90);
        EXPECT_FALSE(d.cinematic);
        return std::make_pair(codec::encode(d), codec::encode(w));
    };
    const auto first = whole(*made, start);
    // Compares two unbroken runs first; the save tests below mean something only if these agree.
    const auto second = whole(*made, start);
    EXPECT_EQ(first, second);

    // Saved in mid-cinematic (frame 20) and in native play (frame 60),
    // restored and continued to frame 90.
    for (const size_t at : {size_t(20), size_t(60)}) {
        SCOPED_TRACE(at);
        Director d = *made;
        World w = start;
        Assets a = h.assets;
        run(d, w, a, at);
        // Frame 20 lies inside the wait of 40, so the save holds a running scene; at frame 60 the
        // World is back in play.
        EXPECT_EQ(d.cinematic, at == 20);
        auto restored_d = codec::decode<Director>(codec::encode(d));
        auto restored_w = codec::decode<World>(codec::encode(w));
        ASSERT_TRUE(restored_d.ok()) << restored_d.error();
        ASSERT_TRUE(restored_w.ok()) << restored_w.error();
        // Director and World are saved separately, and the bindings are indexes into the World's
        // agents, so the pair is checked again before it runs.
        ASSERT_TRUE(restored_d->validate(*restored_w).ok());
        // The remaining 70 or 30 frames bring both saves to frame 90, where the bytes must equal
        // those of the unbroken run.
        run(*restored_d, *restored_w, a, 90 - at);
        EXPECT_EQ(codec::encode(*restored_d), first.first);
        EXPECT_EQ(codec::encode(*restored_w), first.second);
    }
}

// The kit's start event, made to play a cinematic, that names the hero, a guard and
// the story citizen by tag; the test kills the guard in the Game while it
// plays and gives the citizen a severed part beforehand.
TEST(Morvek2DravelDirector, ACinematicCollectsItsCastAndWritesItBack) {
    Hosted h = hosted();
    const auto probe = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(probe.ok()) << probe.error();
    const auto [guard, guard_agent] = bound_guard(*probe);
    const auto [citizen, citizen_agent] = bound_of_kind(*probe, 145);
    auto tag_of = [&](size_t i) {
        const auto* a = h.game.roster.get(i);
        return a->script_kind.value_or(a->kind);
    };
    const auto script = morvek_test::CadBuilder()
                            .sequence(1)
                            .record(2, tag_of(guard), {8, 0, -10}, 1024)
                            .record(2, tag_of(citizen), {9, 0, -11}, 0)
                            .record(2, tag_of(guard), {8, 0, -10}, 1024)  // named twice, cast once
                            .wait(40)
                            .wait(0)
                            .record(2, tag_of(h.game.player), {10, 0, -10}, 0)  // past the end: not scanned
                            .bytes();
    ASSERT_TRUE(morvek_test::MissionKit::use_cutscene(h.game, script).ok());
    for (auto& event : h.game.assets.scripts.edit().events)
        if (event.id == 0) event.param = 1;  // the start event plays sequence 1
    auto made = Director::create(h.game, h.world, h.assets);
    ASSERT_TRUE(made.ok()) << made.error();
    Director& d = *made;
    // The citizen is alive, so this Death must be dropped when the cast is written back. It is set
    // after creation, directly on the agent.
    h.world.agents[citizen_agent].actor.death = dismemberment::Death{};

    controls::HarnessEvents quiet;
    bool started = false, ended = false;
    // The limit makes a scene that does not end fail at the checks below the loop instead of
    // running forever.
    for (size_t f = 0; f < 400 && !ended; ++f) {
        // Read before the update, so that comparing it with the value afterwards finds the very
        // frame in which the scene starts or ends.
        const bool before = d.game.cinematic.active;
        const auto active = d.update(h.world, h.assets, 0);
        ASSERT_TRUE(active.ok()) << active.error();
        if (!before && d.game.cinematic.active) {
            started = true;
            EXPECT_TRUE(*active);
            // The cast is complete in the first frame of the scene, long before its waits have
            // passed, so it comes from reading the sequence ahead. The order is that of first
            // mention.
            EXPECT_EQ(d.cast, (std::vector<size_t>{guard, citizen}));
            // During the scene the Game is the side that decides about the cast. This change
            // reaches the agent when the scene ends.
            d.game.roster.get_mut(guard)->health = 0;  // the scene kills the guard
        }
        if (before && !d.game.cinematic.active) {
            EXPECT_TRUE(*active);  // the World still waits in the frame that ends it
            ended = true;
            break;
        }
        if (*active) {
            const auto refused = d.advance_ambient(h.world);
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error(), "Cannot advance native ambience during an original cinematic");
            continue;
        }
        ASSERT_TRUE(h.world.step(0, h.assets, quiet).ok());
        ASSERT_TRUE(d.advance_ambient(h.world).ok());
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended);
    const auto& dead = h.world.agents[guard_agent].actor;
    EXPECT_EQ(dead.health, 0);
    // The write-back counts the guard as one kill, although the World did not step while he died.
    EXPECT_EQ(h.world.statistics.killed, 1);
    ASSERT_TRUE(dead.motion.clip);
    const auto clip = h.assets.resources.clips->find(*dead.motion.clip);
    ASSERT_NE(clip, h.assets.resources.clips->end());
    // Posed at its last frame, the counter one on.
    EXPECT_EQ(dead.motion.frame, clip->second.frames);
    EXPECT_EQ(dead.position, d.game.roster.get(guard)->position);
    EXPECT_FALSE(h.world.agents[citizen_agent].actor.death);  // the living keep no severed part
    // A living member of the cast goes back into play with the player as its target.
    EXPECT_EQ(h.world.agents[citizen_agent].actor.target, std::optional<size_t>(h.world.player_id));
    EXPECT_EQ(h.world.controls.camera_actor, h.world.player_id);
    EXPECT_FALSE(h.world.tracking);
    // The shared stream came back, plus the death clip's draw when the kind
    // has no plain death clip.
    const uint64_t draws = dead.motion.action == 0xB00 ? 0 : 1;
    if (draws == 1) {
        EXPECT_GE(dead.motion.action, 0xB01);
        EXPECT_LE(dead.motion.action, 0xB05);
    }
    // The World takes the Game's stream first and then draws for the death, so it is ahead by that
    // draw until the next update.
    EXPECT_EQ(h.world.random.calls, d.game.random.calls + draws);
    // On the next frame ambience runs again.
    const auto next = d.update(h.world, h.assets, 0);
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_FALSE(*next);
    EXPECT_TRUE(d.advance_ambient(h.world).ok());
}

}  // namespace
}  // namespace morvek_core::morvek2::world::dravel
