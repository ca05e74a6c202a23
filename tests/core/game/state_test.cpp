/*
 * Checks that a whole Game survives being written, read and captured. The binary form must give
 * the same bytes again, let a restored game play on exactly as the saved one, and be refused when
 * it is malformed, cut short or breaks a rule that ties its parts together. Capture walks the same
 * game into a recorder, and the frames are compared with the binary form, including those that
 * reuse values or shared parts from the frame before. The last test settles when two games count
 * as the same scene. Most tests start from the mission kit's game and move it with a scripted pad
 * indexed by update number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace button = actor::button;
using morvek_assets::Bytes;
using morvek_test::FlatCapture;
using morvek_test::FrameCapture;
using morvek_test::MemoCapture;
using morvek_test::MissionKit;

using morvek_test::kInEndArea;

using morvek_test::ran;
using morvek_test::scripted_pad;

// The kit's mission with its whole cast awake, so that every part moves.
Game awake_full_cast() {
    Game game = MissionKit::shared(true);
    for (size_t id : game.roster.live) {
        actor::Actor& a = *game.roster.get_mut(id);
        // The complement is computed as an int, so the mask is cast back to the 16 bits of the
        // attribute.
        a.attribute &= uint16_t(~actor::kDormant);
        // Waking takes both changes: stage setup leaves a sleeping guard dormant and its first
        // model without this flag, which hides it from the collision pass.
        game.scene.models.at(a.models.front()).flags |= scene::kHasSlot;
    }
    return game;
}

// The pad depends on the absolute index, so playing 0 to 350 and then 350 to 500 gives the same
// input as one run. A failed ASSERT leaves this helper but not the test that called it.
void play_scripted(Game& game, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) ASSERT_TRUE(ran(game.step(scripted_pad(i)))) << i;
}

// The byte offset of a part in the game's binary form.
size_t offset_of(const Game& game, std::string_view part) {
    // Writes the parts in order until the named one is reached and returns the length so far. Once
    // reached is set it stays set, so later parts add nothing. A name that matches no part gives
    // the length of the whole form.
    codec::Writer w;
    bool reached = false;
    Game::fields(game, [&](const char* name, const auto& field) {
        if (name == part) reached = true;
        if (!reached) codec::write(w, field);
    });
    return w.bytes.size();
}

void expect_stable(const Game& game) {
    const Bytes bytes = codec::encode(game);
    const auto read = codec::decode<Game>(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    // Equal bytes show that nothing was lost on the way through the reader; the comparison after
    // it asks the same of the game's own equality.
    EXPECT_EQ(codec::encode(*read), bytes);
    EXPECT_TRUE(*read == game);
}

// ---------------------------------------------------------------------------
// The binary form

TEST(GameState, WrittenReadAndWrittenAgainGivesTheSameBytes) {
    // The cases cover a game before its first update, after one, in the middle of play, at its end
    // and in a tile mission.
    Game fresh = MissionKit::shared();
    Game one = fresh;
    ASSERT_TRUE(ran(one.step(button::kUp)));
    Game mid = awake_full_cast();
    play_scripted(mid, 0, 400);
    Game finished = MissionKit::shared();
    finished.player_actor().position = kInEndArea;
    // The outcome need not change on the first update, so up to three are allowed, and the check
    // after the loop fails if it is still running.
    for (int i = 0; i < 3 && finished.events.outcome == events::Outcome::Running; ++i)
        ASSERT_TRUE(ran(finished.step(0)));
    ASSERT_EQ(finished.events.outcome, events::Outcome::Complete);
    // A tile-mission state set by hand on its setup.
    Game trial = MissionKit::shared();
    trial.assets.trial_setup.emplace();
    // A restored tile mission must keep the mission's rules.
    trial.assets.trial_setup->mission =
        morvek_assets::trial::mission::Mission::create(0, morvek_assets::trial::mission::Objective::ReachLord, 16)
            .value();
    trial.assets.trial_setup->characters = {0, 16};
    trial.assets.trial_setup->cell_codes.assign(1024, 0);
    trial.assets.trial_setup->candles.resize(3);
    // The state has to go with the setup filled in above: a game holding one without the other is
    // refused when read.
    trial.trial.emplace();
    trial.trial->phase = trial::phase::Failed{trial::Reason::Spotted, 45};
    trial.trial->focus = trial.player;
    trial.trial->plate = std::array<int16_t, 2>{3, 7};

    const struct {
        const char* name;
        const Game& game;
    } cases[] = {{"update 0", fresh}, {"update 1", one}, {"mid-scene", mid}, {"finished", finished},
                 {"tile state", trial}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_stable(c.game);
    }
}

TEST(GameState, EveryStateAnUpdateLeavesReadsBack) {
    // The states this program writes always pass the read checks.
    Game game = awake_full_cast();
    for (size_t i = 0; i < 600; ++i) {
        ASSERT_TRUE(ran(game.step(scripted_pad(i))));
        // Every 25th update is checked, from 0 to 575, which makes 24 round trips in 600 updates.
        if (i % 25 == 0) {
            SCOPED_TRACE(i);
            expect_stable(game);
        }
    }
}

TEST(GameState, RestoredGameContinuesAsTheSavedOne) {
    Game straight = awake_full_cast();
    play_scripted(straight, 0, 350);
    auto restored = codec::decode<Game>(codec::encode(straight));
    ASSERT_TRUE(restored.ok()) << restored.error();
    Game resumed = std::move(restored).value();
    std::vector<Bytes> a, b;
    // Both games get the same pad for each index. The player's bytes are kept for all 150 updates,
    // so a difference that later evens out still shows, while the whole games are compared once at
    // the end.
    for (size_t i = 350; i < 500; ++i) {
        ASSERT_TRUE(ran(straight.step(scripted_pad(i))));
        ASSERT_TRUE(ran(resumed.step(scripted_pad(i))));
        a.push_back(codec::encode(straight.player_actor()));
        b.push_back(codec::encode(resumed.player_actor()));
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(codec::encode(resumed), codec::encode(straight));
}

TEST(GameState, MalformedFormsAreRefused) {
    Game game = MissionKit::shared();
    ASSERT_TRUE(ran(game.step(0)));
    const Bytes bytes = codec::encode(game);

    Bytes presence = bytes;
    // The form opens with the presence byte of the tile-mission state. It can be 0 or 1, so 2 has
    // to be refused.
    ASSERT_EQ(presence.at(0), 0);  // no tile mission
    presence[0] = 2;
    EXPECT_FALSE(codec::decode<Game>(presence).ok());

    // events: `time`, then the outcome's variant index.
    Bytes outcome = bytes;
    // The length of the time is measured by encoding it, as numbers take a varying count of bytes.
    // The check that the byte found is 0 guards against the offset drifting when fields are added.
    const size_t at = offset_of(game, "events") + codec::encode(game.events.time).size();
    ASSERT_EQ(outcome.at(at), 0);
    outcome[at] = 3;
    const auto refused = codec::decode<Game>(outcome);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Unknown variant index 3");
}

TEST(GameState, TruncatedFormsAreRefused) {
    Game game = awake_full_cast();
    play_scripted(game, 0, 30);
    // Every part after the assets (whose own tests sweep them) cut at every
    // tenth byte through its own reader, which the game's read runs.
    Game::fields(game, [&](const char* name, const auto& part) {
        if (std::string_view(name) == "assets") return;
        using Part = std::remove_cvref_t<decltype(part)>;
        const Bytes bytes = codec::encode(part);
        // Starts at 0, so an empty input is tried for each part that writes any bytes.
        for (size_t n = 0; n < bytes.size(); n += 10)
            EXPECT_FALSE(codec::decode<Part>(std::span(bytes).first(n)).ok()) << name << " " << n;
    });
    // The whole form cut inside every part and one byte short of its end.
    const Bytes bytes = codec::encode(game);
    std::vector<size_t> cuts = {bytes.size() - 1};
    // One byte past the start of each part. For a part that is a single byte this falls after it,
    // and the read then has to fail on the parts that follow.
    Game::fields(game, [&](const char* name, const auto&) { cuts.push_back(offset_of(game, name) + 1); });
    for (size_t n : cuts) {
        // If the last part is one byte long, its cut lands on the full length, which is a complete
        // form and would read correctly.
        if (n >= bytes.size()) continue;
        EXPECT_FALSE(codec::decode<Game>(std::span(bytes).first(n)).ok()) << n;
    }
}

// The mend: states that break what the update relies on.
TEST(GameState, StatesBreakingTheGamesInvariantsAreRefused) {
    const struct {
        const char* message;
        std::function<void(Game&)> edit;
    } cases[] = {
        {"Saved game breaks its roster",
         [](Game& g) {
             // The new slot is empty, so the roster's own rule on reserved slots is met and the
             // refusal comes from the game's check instead.
             g.roster.slots.emplace_back();
             g.roster.reserved = g.roster.slots.size() - 1;
         }},
        {"Saved game breaks its roster", [](Game& g) { g.player = g.roster.slots.size(); }},
        {"Saved game draws an actor it lacks", [](Game& g) { g.visible_actors.push_back(g.roster.slots.size()); }},
        {"Saved game arms a stage event it lacks",
         [](Game& g) { g.events.slots[1] = events::Slot{g.assets.scripts.edit().events.size(), g.player}; }},
        {"Saved game arms a stage event it lacks",
         [](Game& g) { g.events.pending = events::Pending{g.assets.scripts.edit().events.size() + 4, 0, 0}; }},
        {"Saved game's cinematic names a command or actor it lacks",
         [](Game& g) {
             // The index lies inside the slot list but the slot holds no actor, so a plain range
             // check would not catch it.
             g.roster.slots.emplace_back();
             g.cinematic.active = true;
             g.cinematic.focus = g.roster.slots.size() - 1;
         }},
        {"Saved game's cinematic names a command or actor it lacks",
         [](Game& g) {
             // The focus is a real actor here, which leaves the command position as the one thing
             // wrong.
             g.cinematic.active = true;
             g.cinematic.focus = g.player;
             g.cinematic.position = g.assets.scripts.edit().cutscenes.commands.size() + 1;
         }},
        {"Saved game's cinematic names a command or actor it lacks",
         [](Game& g) {
             // Active and focus are valid again; the controlled slot names an actor one past the
             // end of the roster.
             g.cinematic.active = true;
             g.cinematic.focus = g.player;
             g.cinematic.controlled[2] = cinematic::Controlled{g.roster.slots.size(), 0, 0};
         }},
        {"Saved game's tile-mission state does not match its setup", [](Game& g) { g.trial.emplace(); }},
        {"Saved game's tile-mission state does not match its setup",
         [](Game& g) { g.assets.trial_setup.emplace(); }},
        {"Saved game's HUD cursor is past the item panel", [](Game& g) { g.hud.cursor = 27; }},
        {"Saved game plays a clip it lacks",
         [](Game& g) { g.walking = walking::State{g.assets.clips().size(), false}; }},
        {"Saved game plays a clip it lacks",
         [](Game& g) { g.player_actor().motion_table.edit().emplace_back(0x0100, g.assets.clips().size()); }},
        {"Saved game names an actor definition it lacks",
         [](Game& g) { g.player_actor().definition = g.assets.characters.size(); }},
        {"Saved game names an actor definition it lacks",
         [](Game& g) { g.moveset.moveset_character = g.assets.characters.size(); }},
        {"Saved game's stage props do not match the stage", [](Game& g) { g.misc.lamp_nodes.push_back(0); }},
    };
    for (const auto& c : cases) {
        // Each case starts from the kit's own game, so one edit cannot hide or cause the refusal
        // of another.
        Game game = MissionKit::shared();
        c.edit(game);
        SCOPED_TRACE(c.message);
        // Writing does not check the rules, so a broken game can be encoded and the refusal comes
        // from the read.
        const auto read = codec::decode<Game>(codec::encode(game));
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.message);
    }
}

TEST(GameState, ReservedSlotWithinAnUpdateIsStillTheRostersOwnRule) {
    // The roster's own check speaks for a reserved slot holding an actor.
    Game game = MissionKit::shared();
    // Unlike the roster case in the table above, the reserved slot here is occupied, and the
    // message names its index.
    game.roster.reserved = game.player;
    const auto read = codec::decode<Game>(codec::encode(game));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "Reserved roster slot " + std::to_string(game.player) + " holds an actor");
}

// ---------------------------------------------------------------------------
// Capture

TEST(GameCapture, RebuildsTheBinaryForm) {
    Game game = awake_full_cast();
    play_scripted(game, 0, 60);
    FlatCapture capture;
    ASSERT_TRUE(ran(game.capture(capture)));
    EXPECT_EQ(capture.bytes(), codec::encode(game));
}

// Frames taken after every update of a fight, values copied from the frame
// before wherever they did not change, are each the whole game's form.
TEST(GameCapture, FramesTakingUnchangedValuesFromTheLastAreTheBinaryForm) {
    Game game = awake_full_cast();
    MemoCapture frames;
    for (size_t i = 0; i < 150; ++i) {
        ASSERT_TRUE(ran(game.step(scripted_pad(i)))) << i;
        // The frame is advanced before each capture, so that the recorder can take unchanged
        // values from the capture before.
        frames.next_frame();
        ASSERT_TRUE(ran(game.capture(frames))) << i;
        ASSERT_EQ(frames.bytes(), codec::encode(game)) << "after update " << i;
    }
}

// A long run, standing with the cast in view and then in play, a frame
// taken after every update: the frames are the game's form (checked for
// the first 300 and then every seventh, which keeps the run short), and a
// frame read back writes the same bytes.
TEST(GameCapture, FramesOfALongRunRestoreToTheSameBytes) {
    Game game = awake_full_cast();
    MemoCapture frames;
    for (size_t i = 0; i < 3000; ++i) {
        // The pad stays at 0 for the first 1000 updates. The script then starts at its entry 1000,
        // not at 0.
        ASSERT_TRUE(ran(game.step(i < 1000 ? 0 : scripted_pad(i)))) << i;
        frames.next_frame();
        ASSERT_TRUE(ran(game.capture(frames))) << i;
        if (i < 300 || i % 7 == 0) {
            ASSERT_EQ(frames.bytes(), codec::encode(game)) << "after update " << i;
        }
        // This runs on its own schedule of twelve updates, 0 to 2750. Update 500 is no multiple of
        // 7, so there the frame is read back without having been compared with the encoded game.
        if (i % 250 == 0) {
            const auto restored = codec::decode<Game>(frames.bytes());
            ASSERT_TRUE(restored.ok()) << restored.error();
            ASSERT_EQ(codec::encode(*restored), frames.bytes()) << "after update " << i;
        }
    }
}

TEST(GameCapture, SharesTheMathAndTheAssetsLargeParts) {
    Game game = MissionKit::shared();
    FrameCapture frames;
    ASSERT_TRUE(ran(game.capture(frames)));
    const auto first = frames.log();
    frames.next_frame();
    ASSERT_TRUE(ran(game.step(button::kUp)));
    ASSERT_TRUE(ran(game.capture(frames)));
    const auto second = frames.log();
    // Equal lengths mean that an index into one log names the same entry in the other, which the
    // position of the math below relies on.
    ASSERT_EQ(second.size(), first.size());
    // The second frame stores nothing anew: every shared entry refers back.
    EXPECT_EQ(std::count(second.begin(), second.end(), "shared"), 0);
    // What the first frame stored as shared must come back as references in the second, one for
    // one, although the game has moved on by an update.
    EXPECT_EQ(std::count(second.begin(), second.end(), "reference"),
              std::count(first.begin(), first.end(), "shared"));

    // The math is the third part: after the trial marker and the assets.
    FlatCapture assets_only;
    ASSERT_TRUE(ran(game.assets.capture(assets_only)));
    // The trial marker takes one entry and the assets as many as they log on their own, so the
    // math comes right after them.
    const size_t math = 1 + assets_only.log().size();
    EXPECT_EQ(second.at(math), "reference");

    // Other math tables make a new entry there.
    auto tables = game.math.tables();
    // A change to one table entry is enough to make the math differ by content.
    tables.arctangent[5] += 1;
    game.math = math::Math::create(tables).value();
    frames.next_frame();
    ASSERT_TRUE(ran(game.capture(frames)));
    const auto third = frames.log();
    EXPECT_EQ(third.at(math), "shared");
    // The math is the single new entry; the assets' large parts are still referred back to.
    EXPECT_EQ(std::count(third.begin(), third.end(), "shared"), 1);
}

TEST(GameCapture, TheFlatLogSharesTheMathByContent) {
    FlatCapture capture;
    ASSERT_TRUE(ran(MissionKit::shared().capture(capture)));
    FlatCapture assets_only;
    ASSERT_TRUE(ran(MissionKit::shared().assets.capture(assets_only)));
    EXPECT_EQ(capture.log().at(0), "value");
    EXPECT_EQ(capture.log().at(1 + assets_only.log().size()), "shared");
    // The 31 parts after the math, each a value.
    EXPECT_EQ(capture.log().size(), 1 + assets_only.log().size() + 1 + 31);
}

TEST(GameCapture, RecorderFailureEndsTheCaptureWithItsText) {
    const Game& game = MissionKit::shared();
    FlatCapture whole;
    ASSERT_TRUE(ran(game.capture(whole)));
    const Bytes before = codec::encode(game);
    // The recorder is made to fail at the first entry, early, halfway and at the last one. The log
    // must then hold exactly the n entries taken before the failure.
    for (size_t n : {size_t(0), size_t(1), size_t(5), whole.log().size() / 2, whole.log().size() - 1}) {
        FlatCapture capture;
        capture.fail_after = n;
        const auto status = game.capture(capture);
        ASSERT_FALSE(status.ok()) << n;
        EXPECT_EQ(status.error(), "Capture full");
        EXPECT_EQ(capture.log().size(), n);
    }
    // A capture that breaks off must leave the game as it was.
    EXPECT_EQ(codec::encode(game), before);
}

// ---------------------------------------------------------------------------
// Same scene

TEST(GameSameScene, SameStageKindAndAssets) {
    const Game& a = MissionKit::shared();
    const Game& other_seed = MissionKit::shared(false, 77);  // built apart: equal content, other allocations
    // The pointers have to differ, or the "another build" case would pass without comparing any
    // content.
    ASSERT_NE(a.assets.models, other_seed.assets.models);
    Game later = a;
    ASSERT_TRUE(ran(later.step(button::kUp)));
    Game hero1 = MissionKit().game(0x5EED, 1).value();
    Game french = a;
    french.assets.scripts.edit().language = morvek_assets::script::Language::French;
    Game tile = a;
    // The setup and the state are added together, as in a real tile mission.
    tile.assets.trial_setup.emplace();
    tile.trial.emplace();
    Game moved = a;
    // Moving one placement by a single unit already makes it another scene.
    moved.assets.placements.edit().at(0).position[0] += 1;
    Game models = a;
    // The models are held through a pointer to const, so they are copied, changed and put back as
    // a new allocation.
    auto changed = *a.assets.models;
    changed.begin()->second.at(0).geometry.emplace_back();
    models.assets.models = std::make_shared<const morvek_assets::stage::CharacterModels>(std::move(changed));
    Game sandbox = a;
    sandbox.assets.sandbox_vram = std::make_shared<const morvek_assets::texture::Vram>();

    const struct {
        const char* name;
        const Game& b;
        bool same;
    } cases[] = {{"itself", a, true},          {"another build", other_seed, true}, {"later update", later, true},
                 {"other hero", hero1, false}, {"script language", french, false},  {"tile mission", tile, false},
                 {"placements", moved, false}, {"character models", models, false}, {"sandbox image", sandbox, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Game::same_scene(a, c.b), c.same);
        // Asked both ways round, since the answer must not depend on which game comes first.
        EXPECT_EQ(Game::same_scene(c.b, a), c.same);
    }
}

}  // namespace
}  // namespace morvek_core::game
