// The capture recorder against the tests' flat capture, which writes the
// rebuilt form directly: frames of a toy state and of the kit game.
#include "pc/rewind/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "assets/change_stamp.h"
#include "assets/codec.h"
#include "assets/font/japanese.h"
#include "assets/morvek2/story/faces.h"
#include "assets/morvek2/texture.h"
#include "assets/texture/vram.h"
#include "pc/demo/sparring.h"
#include "pc/rewind/history.h"
#include "pc/savestate/container.h"
#include "pc/window/savestate/state.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/rewind_frames.h"
#include "tests/support/texture_files.h"

namespace morvek_pc::rewind {
namespace {

using morvek_assets::Status;
using morvek_test::Toy;

std::vector<uint8_t> flat_bytes(const std::function<Status(morvek_assets::checkpoint::Capture&)>& capture) {
    morvek_test::FlatCapture flat;
    EXPECT_TRUE(capture(flat).ok());
    return flat.bytes();
}

Snapshot frame_of(capture::Recorder& recorder, const Toy& toy) {
    recorder.begin();
    EXPECT_TRUE(toy.capture(recorder).ok());
    auto finished = recorder.finish();
    EXPECT_TRUE(finished.ok());
    return finished.ok() ? std::move(finished).value() : Snapshot{};
}

std::vector<const Resource*> resources(const Snapshot& s) {
    std::vector<const Resource*> out;
    for (const Segment& segment : s.segments)
        if (const auto* shared = std::get_if<Segment::Shared>(&segment.part)) out.push_back(shared->resource.get());
    return out;
}

TEST(RewindRecorder, AToyFrameRebuildsToTheFlatBytesAndReadsBack) {
    capture::Recorder recorder;
    Toy toy;
    toy.tick = 77;
    const Snapshot frame = frame_of(recorder, toy);
    EXPECT_EQ(frame.bytes().value(), flat_bytes([&](auto& c) { return toy.capture(c); }));
    EXPECT_EQ(frame.bytes().value(), morvek_assets::codec::encode(toy));
    EXPECT_EQ(frame.decode<Toy>().value(), toy);
    // The value, the video words raw and the tail are in the data; the
    // list and the asset are references.
    ASSERT_EQ(frame.segments.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<Segment::Words>(frame.segments[2].part));
    EXPECT_EQ(std::get<Segment::Words>(frame.segments[2].part).range.second -
                  std::get<Segment::Words>(frame.segments[2].part).range.first,
              2 * toy.vram.size());
    ASSERT_EQ(recorder.cached.size(), 2u);
    EXPECT_EQ(recorder.cached[1].cost, capture::kPointerCost);
    EXPECT_GT(recorder.cached[0].cost, 2 * recorder.cached[0].resource->len);
    // Words of no words: a count of 0 and an empty range.
    recorder.begin();
    ASSERT_TRUE(recorder.words({}).ok());
    const Snapshot none = recorder.finish().value();
    EXPECT_EQ(none.data, std::vector<uint8_t>{0});
    EXPECT_EQ(std::get<Segment::Words>(none.segments[0].part).range, (std::pair<size_t, size_t>{1, 1}));
}

TEST(RewindRecorder, UnchangedPartsAreReferencedAndChangesMakeOneResource) {
    capture::Recorder recorder;
    Toy toy;
    const Snapshot first = frame_of(recorder, toy);
    const Snapshot same = frame_of(recorder, toy);
    EXPECT_EQ(resources(same), resources(first));

    // A changed list: a new resource for it alone.
    toy.scenery[4] = 9;
    const Snapshot changed = frame_of(recorder, toy);
    EXPECT_NE(resources(changed)[0], resources(first)[0]);
    EXPECT_EQ(resources(changed)[1], resources(first)[1]);
    EXPECT_EQ(changed.bytes().value(), morvek_assets::codec::encode(toy));

    // An equal asset through another pointer is another resource.
    toy.asset = std::make_shared<const std::string>(*toy.asset);
    const Snapshot copied = frame_of(recorder, toy);
    EXPECT_EQ(resources(copied)[0], resources(changed)[0]);
    EXPECT_NE(resources(copied)[1], resources(changed)[1]);
}

// Two assets whose order swaps, a part of another type at a place, and a
// part that is left out for a frame.
struct Shuffle {
    std::shared_ptr<const std::string> a = std::make_shared<const std::string>(300, 'a');
    std::shared_ptr<const std::string> b = std::make_shared<const std::string>(300, 'b');
    bool swapped = false;
    bool as_text = false;   // the first shared part a text rather than a list
    bool skip_last = false;

    Status capture(morvek_assets::checkpoint::Capture& c) const {
        if (as_text)
            MORVEK_TRY(c.shared(std::string(8, '\0')));
        else
            MORVEK_TRY(c.shared(std::vector<uint8_t>(8, 0)));
        MORVEK_TRY(c.shared_arc(swapped ? b : a));
        MORVEK_TRY(c.shared_arc(swapped ? a : b));
        if (!skip_last) MORVEK_TRY(c.shared(std::vector<int16_t>(50, 1)));
        return {};
    }
};

Snapshot shuffle_frame(capture::Recorder& recorder, const Shuffle& s) {
    recorder.begin();
    EXPECT_TRUE(s.capture(recorder).ok());
    Snapshot out = recorder.finish().value();
    EXPECT_EQ(out.bytes().value(), flat_bytes([&](auto& c) { return s.capture(c); }));
    return out;
}

TEST(RewindRecorder, PointersAreFoundWhereTheyMovedAndTypesNeverMix) {
    capture::Recorder recorder;
    Shuffle s;
    // The first frame is kept so that no later resource can take the
    // address of one of its own.
    const Snapshot first_frame = shuffle_frame(recorder, s);
    const std::vector<const Resource*> first = resources(first_frame);
    ASSERT_EQ(first.size(), 4u);

    s.swapped = true;
    const std::vector<const Resource*> swapped = resources(shuffle_frame(recorder, s));
    EXPECT_EQ(swapped, (std::vector<const Resource*>{first[0], first[2], first[1], first[3]}));

    // The same bytes as another type: a miss, a new resource.
    s.as_text = true;
    const std::vector<const Resource*> text = resources(shuffle_frame(recorder, s));
    EXPECT_NE(text[0], first[0]);
    EXPECT_EQ(text[3], first[3]);

    // Left out for a frame, the last part is gone from the cache.
    s.skip_last = true;
    EXPECT_EQ(resources(shuffle_frame(recorder, s)).size(), 3u);
    EXPECT_EQ(recorder.cached.size(), 3u);
    s.skip_last = false;
    EXPECT_NE(resources(shuffle_frame(recorder, s))[3], first[3]);
}

TEST(RewindRecorder, TheFrameBoundPassesAtItsValue) {
    for (const size_t extra : {size_t(0), size_t(1)}) {
        capture::Recorder recorder;
        Toy toy;
        (void)frame_of(recorder, toy);
        recorder.begin();
        ASSERT_TRUE(recorder.value(uint32_t(5)).ok());
        ASSERT_TRUE(recorder.shared(toy.scenery).ok());
        // A claimed length makes the frame as large as the bound; nothing
        // is rebuilt.
        size_t bound = recorder.data.bytes.size() + std::get<Segment::Shared>(recorder.segments[0].part).resource->len;
        auto huge = std::make_shared<Resource>();
        huge->len = capture::kFrameBound - bound + extra;
        recorder.segments.push_back(Segment{Segment::Shared{recorder.data.bytes.size(), huge}});
        const auto finished = recorder.finish();
        EXPECT_EQ(finished.ok(), extra == 0);
        if (extra == 1) {
            EXPECT_EQ(finished.error(), "State is too large for rewind");
            EXPECT_EQ(recorder.segments.size(), 2u);
        }
        // The asset was not visited: trimmed either way.
        EXPECT_EQ(recorder.cached.size(), 1u);
    }
}

TEST(RewindRecorder, AFailedOperationVoidsTheFrameAndBeginRecovers) {
    capture::Recorder recorder;
    Toy toy;
    const Snapshot first = frame_of(recorder, toy);
    for (size_t at = 0; at < 5; ++at) {
        recorder.fail_after = at;
        recorder.begin();
        EXPECT_EQ(toy.capture(recorder).error(), "Rewind capture failed") << at;
        recorder.fail_after.reset();
        toy.tick = uint32_t(at + 10);
        const Snapshot next = frame_of(recorder, toy);
        EXPECT_EQ(next.bytes().value(), morvek_assets::codec::encode(toy)) << at;
    }
}

TEST(RewindRecorder, TheKitGamesStateRebuildsToItsPayload) {
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared();
    window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    live.options.mission = 3;
    live.starting_seed = 9;
    live.view.emplace();
    History history;
    for (int frame = 0; frame < 2; ++frame) {
        history.recorder.begin();
        ASSERT_TRUE(live.capture(history.recorder).ok());
        Snapshot snapshot = history.recorder.finish().value();
        const std::vector<uint8_t> flat = flat_bytes([&](auto& c) { return live.capture(c); });
        EXPECT_EQ(snapshot.bytes().value(), flat) << frame;
        EXPECT_EQ(snapshot.bytes().value(), live.bytes()) << frame;
        const auto read = snapshot.decode<window::savestate::State>();
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->game, game);
        EXPECT_EQ(read->starting_seed, 9u);
        ASSERT_TRUE(history.push(uint64_t(frame + 1), 30, std::move(snapshot), std::nullopt).ok());
    }
    const auto again = history.snapshot(0);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ((*again)->bytes().value(), live.bytes());
}

// A frame of the kit game between updates, recorded into the history
// (whose newest frame the next one is taken against) and read back: the
// bytes are the live state's own and the actors in them the running ones.
// The stamps checked while it lives, or left unchecked: a checked frame
// writes what a stamp says is unchanged and counts a differing form.
struct CheckedStamps {
    explicit CheckedStamps(bool on) { morvek_assets::checkpoint::memo::verify_stamps = on; }
    ~CheckedStamps() { morvek_assets::checkpoint::memo::verify_stamps = false; }
};

void expect_frame_is_the_game(History& history, const window::savestate::LiveState& live,
                              const morvek_core::game::Game& game, const std::string& what) {
    history.recorder.begin();
    ASSERT_TRUE(live.capture(history.recorder).ok()) << what;
    Snapshot frame = history.recorder.finish().value();
    ASSERT_EQ(frame.bytes().value(), live.bytes()) << what;
    const auto read = frame.decode<window::savestate::State>();
    ASSERT_TRUE(read.ok()) << what << ": " << read.error();
    EXPECT_TRUE(read->game.roster == game.roster) << what;
    const uint64_t tick = history.entries.empty() ? 1 : history.entries.back().tick + 1;
    ASSERT_TRUE(history.push(tick, 30, std::move(frame), std::nullopt).ok()) << what;
}

// Runs `run(c, what, game, live, history)` for each case on a fresh kit
// game, with its stamps unchecked and then checked.
template <class Case, class Run>
void each_case_on_the_kit(const std::vector<Case>& cases, Run&& run) {
    for (const bool verify : {false, true})
        for (const Case& c : cases) {
            const CheckedStamps checked(verify);
            morvek_core::game::Game game = morvek_test::MissionKit::shared();
            window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
            History history;
            run(c, std::string(c.name) + (verify ? ", checked" : ""), game, live, history);
        }
}

// Each way an actor is written between two frames while the roster is
// walked: the next frame, which copies an actor whose change stamp held,
// shows the change.
TEST(RewindRecorder, EveryWriterOfAnActorIsSeenByTheNextFrame) {
    using morvek_core::actor::Actor;
    using morvek_core::game::Game;
    using morvek_core::roster::Held;
    constexpr size_t kGuard = 1;
    struct Case {
        const char* name;
        std::function<void(Game&)> write;
    };
    const std::vector<Case> cases = {
        {"through the roster's lookup", [](Game& g) { g.roster.get_mut(kGuard)->health -= 1; }},
        {"through the slot's arrow", [](Game& g) { g.roster.slots[kGuard]->position.x += 3; }},
        {"through the slot's value", [](Game& g) { g.roster.slots[kGuard].value().attribute ^= 0x0100; }},
        {"through the slot's actor", [](Game& g) { (*g.roster.slots[kGuard]).rotation[1] += 64; }},
        {"the player through the game", [](Game& g) { g.player_actor().health -= 2; }},
        {"an actor assigned into the slot",
         [](Game& g) {
             Actor other = *std::as_const(g.roster.slots[kGuard]);
             other.kind += 1;
             g.roster.slots[kGuard] = other;
         }},
        {"another holder moved into the slot",
         [](Game& g) {
             Held other(*std::as_const(g.roster.slots[kGuard]));
             other->health += 5;
             g.roster.slots[kGuard] = std::move(other);
         }},
        {"taken out, changed and put back",
         [](Game& g) {
             Held taken = g.roster.take(kGuard).value();
             taken->velocity[0] += 9;
             ASSERT_TRUE(g.roster.restore(std::move(taken)).ok());
         }},
    };
    for (const Case& c : cases) {
        Game game = morvek_test::MissionKit::shared();
        window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
        History history;
        // Updates between frames keep the roster changing, so it is walked
        // slot by slot; the last frame comes with no update after it.
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(game.step(0).ok());
            expect_frame_is_the_game(history, live, game, std::string(c.name) + ", before");
        }
        c.write(game);
        expect_frame_is_the_game(history, live, game, c.name);
        expect_frame_is_the_game(history, live, game, std::string(c.name) + ", the frame after");
    }
}

// Each way a scene model, a collision slot or the construction is written
// between two frames: the next frame, which copies a model or slot whose
// change stamp held and a construction in the allocation it met, shows the
// change.
TEST(RewindRecorder, EveryWriterOfAModelSlotOrTheConstructionIsSeenByTheNextFrame) {
    using morvek_core::game::Game;
    struct Case {
        const char* name;
        std::function<Status(Game&, const Game& start)> write;
    };
    // A scenery model, which no update writes.
    const auto scenery = [](const Game& g) { return g.construction->objects.front().model; };
    const auto slot_model = [](const Game& g) { return *std::as_const(g.collision.slots)[0].model; };
    const std::vector<Case> cases = {
        {"a model's local frame",
         [&](Game& g, const Game&) -> Status {
             auto local = std::as_const(g.scene.models)[scenery(g)].local;
             local.translation.x += 40;
             g.scene.models[scenery(g)].set_local(local);
             return {};
         }},
        {"a model's flags through at",
         [&](Game& g, const Game&) -> Status {
             g.scene.models.at(scenery(g)).flags ^= 0x0010;
             return {};
         }},
        {"a model's world frame recomputed",
         [&](Game& g, const Game&) -> Status {
             auto local = std::as_const(g.scene.models)[scenery(g)].local;
             local.translation.z -= 70;
             g.scene.models[scenery(g)].set_local(local);
             (void)MORVEK_TRY(g.scene.world(scenery(g)));
             return {};
         }},
        {"a model added",
         [](Game& g, const Game&) -> Status {
             g.scene.add(0, morvek_core::math::Matrix{});
             return {};
         }},
        {"every model through the iteration",
         [](Game& g, const Game&) -> Status {
             for (auto& m : g.scene.models) m.point[1] += 1;
             return {};
         }},
        {"the first frame's scene assigned",
         [](Game& g, const Game& start) -> Status {
             g.scene = start.scene;
             return {};
         }},
        {"a slot's extent",
         [](Game& g, const Game&) -> Status {
             g.collision.slots[0].extent[0] += 8;
             return {};
         }},
        {"a slot made for a model",
         [&](Game& g, const Game&) -> Status {
             (void)MORVEK_TRY(g.collision.insert(g.scene, scenery(g)));
             return {};
         }},
        {"a slot freed",
         [&](Game& g, const Game&) -> Status { return g.collision.remove(g.scene, slot_model(g)); }},
        {"the collision pass after a box moved",
         [&](Game& g, const Game&) -> Status {
             const size_t model = slot_model(g);
             auto local = std::as_const(g.scene.models)[model].local;
             local.translation.y -= 300;
             g.scene.models[model].set_local(local);
             return g.collision.compute(g.scene);
         }},
        {"the construction edited",
         [](Game& g, const Game&) -> Status {
             g.construction.edit().objects.front().radius += 1;
             return {};
         }},
    };
    for (const Case& c : cases) {
        Game game = morvek_test::MissionKit::shared();
        window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
        History history;
        const Game start = game;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(game.step(0).ok());
            expect_frame_is_the_game(history, live, game, std::string(c.name) + ", before");
        }
        const Game before = game;
        const Status written = c.write(game, start);
        ASSERT_TRUE(written.ok()) << c.name << ": " << written.error();
        ASSERT_FALSE(game.scene == before.scene && game.collision == before.collision &&
                     game.construction == before.construction)
            << c.name << " wrote nothing";
        expect_frame_is_the_game(history, live, game, c.name);
        expect_frame_is_the_game(history, live, game, std::string(c.name) + ", the frame after");
    }
}

// Each way an effect slot is written between two frames, with the stamps
// checked and unchecked: the next frame, which copies a slot whose stamp
// held unread, shows the change. Then all of them in turn between updates
// into a history of one second: each position still held after the
// evictions rebuilds through the deltas to the payload recorded there.
TEST(RewindRecorder, EveryWriterOfAnEffectSlotIsSeenByTheNextFrame) {
    using morvek_core::game::Game;
    namespace fx = morvek_core::effects;
    namespace memo = morvek_assets::checkpoint::memo;
    // A slot the kit's mission leaves free, holding a long puff of smoke.
    constexpr size_t kSlot = 150;
    const auto puff = [] { return fx::smoke::Smoke{{120, -400, 900}, {1, -2, 3}, 4096, 250, 0, 0, 0}; };
    const auto smoke_in = [](Game& g, size_t slot) -> fx::smoke::Smoke& {
        return std::get<fx::smoke::Smoke>(*g.effects.slots[slot]);
    };
    struct Case {
        const char* name;
        std::function<void(Game&, const Game& start)> write;
    };
    const std::vector<Case> cases = {
        {"a particle spawned", [](Game& g, const Game&) { g.effects.bleed({100, -50, 200}, {1, 2, 3}, 40, {200, 0, 0}); }},
        {"an impact spawned", [](Game& g, const Game&) { g.effects.impact({0, -100, 0}, 300, 1, g.random); }},
        {"a fade spawned", [](Game& g, const Game&) { g.effects.fade({255, 255, 255}, 4096, 0); }},
        {"a slot assigned", [&](Game& g, const Game&) { g.effects.slots[kSlot + 1] = puff(); }},
        {"an effect changed through the slot", [&](Game& g, const Game&) { smoke_in(g, kSlot).scale += 64; }},
        {"an effect changed through at",
         [](Game& g, const Game&) { std::get<fx::smoke::Smoke>(*g.effects.slots.at(kSlot)).life -= 1; }},
        {"a slot emptied", [](Game& g, const Game&) { g.effects.slots[kSlot].reset(); }},
        {"the table reset", [](Game& g, const Game&) { g.effects.reset(); }},
        {"every slot through the iteration",
         [](Game& g, const Game&) {
             for (auto& slot : g.effects.slots)
                 if (slot)
                     if (auto* smoke = std::get_if<fx::smoke::Smoke>(&*slot)) smoke->rotation += 4096;
         }},
        {"a slot through the table's data", [&](Game& g, const Game&) { g.effects.slots.data()[kSlot + 2] = puff(); }},
        {"the first frame's effects assigned", [](Game& g, const Game& start) { g.effects = start.effects; }},
        {"an update", [](Game& g, const Game&) { ASSERT_TRUE(g.step(0).ok()); }},
    };
    struct Checked {
        explicit Checked(bool on) { memo::verify_stamps = on; }
        ~Checked() { memo::verify_stamps = false; }
    };
    for (const bool checking : {true, false}) {
        Checked checked(checking);
        const uint64_t missed = memo::missed_stamps;
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (checking ? ", checked" : ", unchecked");
            Game game = morvek_test::MissionKit::shared();
            game.effects.slots[kSlot] = puff();
            window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
            History history;
            const Game start = game;
            for (int frame = 0; frame < 3; ++frame) {
                ASSERT_TRUE(game.step(0).ok());
                expect_frame_is_the_game(history, live, game, name + ", before");
            }
            const fx::Effects before = game.effects;
            c.write(game, start);
            ASSERT_FALSE(game.effects == before) << name << " wrote nothing";
            expect_frame_is_the_game(history, live, game, name);
            expect_frame_is_the_game(history, live, game, name + ", the frame after");
        }
        EXPECT_EQ(memo::missed_stamps, missed);
    }
    Game game = morvek_test::MissionKit::shared();
    game.effects.slots[kSlot] = puff();
    window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    const Game start = game;
    History history;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> payloads;
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            if (!game.effects.slots[kSlot] || !std::holds_alternative<fx::smoke::Smoke>(*game.effects.slots[kSlot]))
                game.effects.slots[kSlot] = puff();
            c.write(game, start);
            ASSERT_TRUE(game.step(0).ok());
            history.recorder.begin();
            ASSERT_TRUE(live.capture(history.recorder).ok());
            Snapshot frame = history.recorder.finish().value();
            payloads.emplace_back(game.tick, live.bytes());
            ASSERT_TRUE(history.push(game.tick, 1, std::move(frame), std::nullopt).ok()) << c.name;
        }
    ASSERT_LT(history.entries.size(), payloads.size());
    const size_t gone = payloads.size() - history.entries.size();
    for (size_t position = 0; position < history.entries.size(); ++position) {
        history.cache.reset();
        history.spare.reset();
        ASSERT_EQ(history.entries[position].tick, payloads[gone + position].first);
        EXPECT_EQ(history.snapshot(position).value()->bytes().value(), payloads[gone + position].second) << position;
    }
}

// Each way an actor's fields with stamps of their own (its parts' matrices,
// its motion table, its trails) are written between two frames, with the stamps
// unchecked and checked: the update before leaves them, so the frames
// before copy them unread; the next frame and the one after show the
// change, and no stamp is missed.
TEST(RewindRecorder, EveryWriterOfAnActorsTrackedFieldIsSeenByTheNextFrame) {
    using morvek_core::actor::Actor;
    using morvek_core::game::Game;
    using morvek_core::math::Matrix;
    namespace memo = morvek_assets::checkpoint::memo;
    constexpr size_t kGuard = 1;
    struct Case {
        const char* name;
        std::function<Status(Game&)> write;
    };
    const auto guard = [](Game& g) -> Actor& { return *g.roster.slots[kGuard]; };
    const std::vector<Case> cases = {
        {"a part's matrix through edit",
         [&](Game& g) -> Status {
             guard(g).part_matrices.edit()[0].translation.x += 40;
             return {};
         }},
        {"the matrices shortened",
         [&](Game& g) -> Status {
             guard(g).part_matrices.edit().pop_back();
             return {};
         }},
        {"the matrices assigned another actor's",
         [&](Game& g) -> Status {
             guard(g).part_matrices = std::as_const(g).roster.get(g.player)->part_matrices;
             return {};
         }},
        {"the matrices made again after a turn",
         [&](Game& g) -> Status {
             Actor& a = guard(g);
             a.rotation[1] = int16_t(a.rotation[1] + 1024);
             return a.initialize_rendered(g.scene, g.math);
         }},
        {"the guard moved and drawn by an update",
         [&](Game& g) -> Status {
             auto at = g.roster.get(kGuard)->position;
             at.x += 300;
             MORVEK_TRY(g.move_actor(kGuard, at, 512, false));
             return g.step(0);
         }},
        {"the whole actor assigned the player's",
         [&](Game& g) -> Status {
             guard(g) = std::as_const(g).roster.get(g.player)->clone();
             guard(g).id = kGuard;
             return {};
         }},
        {"two actors swapped",
         [&](Game& g) -> Status {
             std::swap(g.roster.slots[kGuard], g.roster.slots[kGuard + 1]);
             std::swap(g.roster.slots[kGuard]->id, g.roster.slots[kGuard + 1]->id);
             return {};
         }},
        {"the motion table assigned",
         [&](Game& g) -> Status {
             guard(g).motion_table = std::vector<std::pair<int16_t, size_t>>{{0x0100, 0}};
             return {};
         }},
        {"a motion added to the table",
         [&](Game& g) -> Status {
             guard(g).motion_table.edit().emplace_back(0x0703, 1);
             return {};
         }},
        {"a trail made",
         [&](Game& g) -> Status {
             morvek_core::actor::trail::Trail trail;
             trail.model = guard(g).models[0];
             trail.count = 1;
             guard(g).trails.edit()[1] = trail;
             return {};
         }},
    };
    each_case_on_the_kit(cases, [&](const Case& c, const std::string& what, Game& game,
                                    const window::savestate::LiveState& live, History& history) {
        const uint64_t missed = memo::missed_stamps;
        const auto stamps = [&] {
            const Actor& a = *std::as_const(game).roster.get(kGuard);
            return std::tuple(a.part_matrices.change_stamp().stamp, a.motion_table.change_stamp().stamp,
                              a.trails.change_stamp().stamp);
        };
        const auto first = stamps();
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(game.step(0).ok());
            expect_frame_is_the_game(history, live, game, what + ", before");
        }
        // The standing guard's fields kept their stamps through the
        // updates, so the frames before copied them unread.
        ASSERT_EQ(stamps(), first) << what;
        const Game before = game;
        const Status written = c.write(game);
        ASSERT_TRUE(written.ok()) << what << ": " << written.error();
        const auto tracked = [](const Game& g, size_t i) {
            const Actor* a = g.roster.get(i);
            return std::tuple(*a->part_matrices, *a->motion_table, *a->trails);
        };
        ASSERT_NE(tracked(game, kGuard), tracked(before, kGuard)) << what << " wrote nothing";
        expect_frame_is_the_game(history, live, game, what);
        expect_frame_is_the_game(history, live, game, what + ", the frame after");
        EXPECT_EQ(memo::missed_stamps, missed) << what;
    });
}

// The change stamps of the mission's tables, in field order.
std::vector<uint64_t> table_stamps(const morvek_assets::stage::MissionAssets& assets) {
    std::vector<uint64_t> out;
    morvek_assets::stage::MissionAssets::fields(assets, [&](const char*, const auto& field) {
        if constexpr (morvek_assets::is_tracked<std::remove_cvref_t<decltype(field)>>::value)
            out.push_back(field.change_stamp().stamp);
    });
    return out;
}

// Each way the mission's tables are written between two frames (edit(),
// assignment, a whole record assigned, a layout selected), with the stamps
// unchecked and checked: the updates before leave every table's stamp, so
// those frames copy the tables unread; the next frame and the one after
// rebuild the changed table, and no stamp is missed.
TEST(RewindRecorder, EveryWriterOfTheMissionsTablesIsSeenByTheNextFrame) {
    using morvek_core::game::Game;
    namespace memo = morvek_assets::checkpoint::memo;
    struct Case {
        const char* name;
        std::function<void(Game&)> write;
    };
    const std::vector<Case> cases = {
        {"an enemy moved through edit", [](Game& g) { g.assets.enemies.edit()[0].position[0] += 500; }},
        {"a character renamed", [](Game& g) { g.assets.characters.edit()[0].name += "!"; }},
        {"a picture resized", [](Game& g) { g.assets.images.edit()[3].width += 1; }},
        {"an event rewritten", [](Game& g) { g.assets.scripts.edit().events.at(0).next_first ^= 1; }},
        {"a placement sunk", [](Game& g) { g.assets.placements.edit().at(0).position[1] += 40; }},
        {"the stage file's bytes assigned", [](Game& g) { g.assets.stage_con = morvek_assets::Bytes{1, 2, 3}; }},
        {"the layout's bytes grown", [](Game& g) { g.assets.layout_bytes.edit().push_back(7); }},
        {"a story actor added", [](Game& g) { g.assets.story_actors.edit().push_back({5, {1, 2, 3}, 4, 6}); }},
        {"the object names cleared", [](Game& g) { g.assets.object_names.edit().clear(); }},
        {"a lamp row of the props moved", [](Game& g) { g.assets.misc.edit().sprites.at(0).second += 1; }},
        {"a death event's frame", [](Game& g) { g.assets.death_events.edit()[0].push_back({9, 1, {2, 3}}); }},
        {"a font width", [](Game& g) { g.assets.font.edit().widths[40] ^= 1; }},
        {"the whole record assigned a changed copy",
         [](Game& g) {
             morvek_assets::stage::MissionAssets copy = g.assets;
             copy.enemies.edit().pop_back();
             g.assets = std::move(copy);
         }},
        {"a picture uploaded to the image",
         [](Game& g) {
             const morvek_test::TimBlock block{.x = 600, .y = 300, .width = 4, .height = 2, .fill = 0x1234};
             ASSERT_TRUE(g.assets.vram.upload_tim(morvek_test::tim(2, {block})).ok());
         }},
        {"the image's pictures moved out",
         [](Game& g) {
             const auto taken = std::move(g.assets.vram.images);
             ASSERT_FALSE(taken.empty());
         }},
        {"the whole image assigned a copy without its pictures",
         [](Game& g) {
             morvek_assets::texture::Vram copy = g.assets.vram;
             copy.images = std::vector<morvek_assets::texture::Image>{};
             g.assets.vram = copy;
         }},
        {"a layout selected",
         [](Game& g) {
             morvek_assets::stage::Layout chosen;
             chosen.index = 2;
             chosen.bytes = {4, 5};
             chosen.enemies = *g.assets.enemies;
             chosen.enemies.pop_back();
             g.assets.select_layout(std::move(chosen));
         }},
    };
    each_case_on_the_kit(cases, [&](const Case& c, const std::string& what, Game& game,
                                    const window::savestate::LiveState& live, History& history) {
        const uint64_t missed = memo::missed_stamps;
        const std::vector<uint64_t> first = table_stamps(game.assets);
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(game.step(0).ok());
            expect_frame_is_the_game(history, live, game, what + ", before");
        }
        ASSERT_EQ(table_stamps(game.assets), first) << what << ": an update renewed a table";
        const morvek_assets::stage::MissionAssets before = game.assets;
        c.write(game);
        ASSERT_FALSE(game.assets == before) << what << " wrote nothing";
        expect_frame_is_the_game(history, live, game, what);
        expect_frame_is_the_game(history, live, game, what + ", the frame after");
        EXPECT_EQ(memo::missed_stamps, missed) << what;
    });
}

// A guard's options of plain values, alone and in arrays (its trails, its
// weapons, its draw style), filled, changed in their value, emptied with
// the old value left in their room and refilled as they were, one step
// between two frames with the stamps checked: each frame is the game's
// payload, and each position the history rebuilds through its deltas is
// the payload recorded there.
TEST(RewindRecorder, AnActorsOptionsOfPlainValuesAreSeenByTheNextFrame) {
    using morvek_core::actor::Actor;
    namespace memo = morvek_assets::checkpoint::memo;
    constexpr size_t kGuard = 1;
    struct Checked {
        Checked() { memo::verify_stamps = true; }
        ~Checked() { memo::verify_stamps = false; }
    } checked;
    const auto trail = [] {
        morvek_core::actor::trail::Trail t;
        t.model = 7;
        t.ends[1] = {1, -2, 3};
        t.count = 2;
        return t;
    };
    const auto weapon = [] {
        morvek_core::actor::weapon::Weapon w;
        w.number = 3;
        w.model = 9;
        return w;
    };
    const std::vector<std::pair<const char*, std::function<void(Actor&)>>> steps = {
        {"a trail filled", [&](Actor& a) { a.trails.edit()[1] = trail(); }},
        {"the trail's last field changed", [](Actor& a) { a.trails.edit()[1]->depth += 3; }},
        {"the trail emptied", [](Actor& a) { a.trails.edit()[1].reset(); }},
        {"the trail refilled as it was", [&](Actor& a) {
             a.trails.edit()[1] = trail();
             a.trails.edit()[1]->depth += 3;
         }},
        {"both trails filled", [&](Actor& a) { a.trails = {trail(), trail()}; }},
        {"the first trail emptied", [](Actor& a) { a.trails.edit()[0].reset(); }},
        {"a weapon in the last slot", [&](Actor& a) { a.weapons[4] = weapon(); }},
        {"the weapon moved to the first slot", [](Actor& a) { std::swap(a.weapons[0], a.weapons[4]); }},
        {"the weapon's grip changed", [](Actor& a) { a.weapons[0]->grip = int8_t(a.weapons[0]->grip + 1); }},
        {"every weapon emptied", [](Actor& a) { a.weapons = {}; }},
        {"the draw style emptied", [](Actor& a) { a.draw_style.reset(); }},
        {"nothing", [](Actor&) {}},
    };
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    History history;
    const uint64_t missed = memo::missed_stamps;
    std::vector<std::vector<uint8_t>> payloads;
    for (int round = 0; round < 2; ++round)
        for (const auto& [name, step] : steps) {
            step(*game.roster.slots[kGuard]);
            expect_frame_is_the_game(history, live, game, name);
            payloads.push_back(live.bytes());
        }
    EXPECT_EQ(memo::missed_stamps, missed);
    ASSERT_EQ(history.entries.size(), payloads.size());
    for (size_t position = 0; position < payloads.size(); ++position) {
        const auto rebuilt = history.snapshot(position);
        ASSERT_TRUE(rebuilt.ok()) << position;
        EXPECT_EQ((*rebuilt)->bytes().value(), payloads[position]) << steps[position % steps.size()].first;
    }
}

// The kit game played with the stamps checked: no actor, scene model,
// collision slot or effect slot whose stamp held through an update has a
// form other than the previous frame's.
// The kit game played with the stamps checked: no actor, actor's tracked
// field (its parts' matrices, its motion table, its trails), scene model or collision
// slot whose stamp held through an update has a form other than the
// previous frame's. Touched actors keep some of their fields' stamps, so
// those are checked too.
TEST(RewindRecorder, NoUpdateWritesAnActorWithoutRenewingItsStamp) {
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    History history;
    struct Checked {
        Checked() { morvek_assets::checkpoint::memo::verify_stamps = true; }
        ~Checked() { morvek_assets::checkpoint::memo::verify_stamps = false; }
    } checked;
    const uint64_t missed = morvek_assets::checkpoint::memo::missed_stamps;
    // Walking, turning and attacking into the guards.
    const uint16_t pads[] = {0x1000, 0x1000, 0x3000, 0x0040, 0x0020, 0x0000, 0x8000, 0x0080};
    namespace memo = morvek_assets::checkpoint::memo;
    size_t held_in_touched = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const uint64_t epoch = memo::current_stamp();
        ASSERT_TRUE(game.step(pads[(frame / 15) % 8]).ok()) << frame;
        for (const auto& slot : game.roster.slots)
            if (slot && slot.change_stamp().stamp >= epoch)
                held_in_touched += size_t(slot->part_matrices.change_stamp().stamp < epoch) +
                                   size_t(slot->motion_table.change_stamp().stamp < epoch) +
                                   size_t(slot->trails.change_stamp().stamp < epoch);
        history.recorder.begin();
        ASSERT_TRUE(live.capture(history.recorder).ok()) << frame;
        Snapshot snapshot = history.recorder.finish().value();
        ASSERT_EQ(snapshot.bytes().value(), live.bytes()) << frame;
        ASSERT_TRUE(history.push(uint64_t(frame + 1), 30, std::move(snapshot), std::nullopt).ok()) << frame;
    }
    EXPECT_EQ(morvek_assets::checkpoint::memo::missed_stamps, missed);
    EXPECT_GT(held_in_touched, 120u);
}

// The kit's full cast striking a hero who stands at the start (his health
// put back after each update, as the rewind benchmarks hold it), played
// with the stamps checked: each frame is the game's payload and no stamp is
// missed. No update renews the stamp of a collision slot it leaves as it
// was (a reader going through the writing accessor would), nor of a dormant
// actor it leaves dormant and as it was (one the activation pass counts or
// passes over, a watcher that finds no body), and no scene model is renewed
// unchanged in every update (a still pickup's model and its sprite were,
// read and copied through the writing accessor each time), nor any of the
// mission's tables. A write planted through a const view (a collision slot,
// a table, the video memory's picture list), which forgets its stamp, is
// counted and mended in the next frame.
TEST(RewindRecorder, TheFightKeepsTheStampsOfWhatItOnlyReads) {
    using morvek_core::game::Game;
    namespace memo = morvek_assets::checkpoint::memo;
    Game game = morvek_test::MissionKit::shared(true);
    const auto keep_up = [&] {
        const auto& hero = std::as_const(game).player_actor();
        if (hero.health >= hero.max_health) return false;
        game.player_actor().health = hero.max_health;
        return true;
    };
    for (int i = 0; i < 900; ++i) {
        ASSERT_TRUE(game.step(0).ok()) << i;
        keep_up();
    }
    window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    History history;
    struct Checked {
        Checked() { memo::verify_stamps = true; }
        ~Checked() { memo::verify_stamps = false; }
    } checked;
    const uint64_t missed = memo::missed_stamps;
    const auto record = [&](uint64_t tick, const std::string& what) {
        history.recorder.begin();
        ASSERT_TRUE(live.capture(history.recorder).ok()) << what;
        Snapshot snapshot = history.recorder.finish().value();
        ASSERT_EQ(snapshot.bytes().value(), live.bytes()) << what;
        ASSERT_TRUE(history.push(tick, 30, std::move(snapshot), std::nullopt).ok()) << what;
    };
    record(0, "the first frame");
    const std::vector<uint64_t> tables = table_stamps(game.assets);
    size_t struck = 0, renewed_slots = 0, renewed_unchanged = 0, renewed_dormant = 0;
    std::string first_unchanged, first_dormant;
    std::vector<bool> always_renewed_unchanged(game.scene.models.size(), true);
    uint64_t last_step = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const std::string what = "update " + std::to_string(frame);
        const morvek_core::collision::Collision collision = game.collision;
        const morvek_core::scene::Scene scene = game.scene;
        const auto roster = std::as_const(game).roster.slots;
        last_step = memo::current_stamp();
        ASSERT_TRUE(game.step(0).ok()) << what;
        struck += size_t(keep_up());
        const auto& slots = std::as_const(game.collision.slots);
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots.stamp(i) < last_step) continue;
            ++renewed_slots;
            if (i < collision.slots.size() && slots[i] == collision.slots[i] && renewed_unchanged++ == 0)
                first_unchanged = what + ", slot " + std::to_string(i);
        }
        // A dormant actor the update leaves dormant and as it was (one the
        // activation passes count or pass over, a watcher that finds no
        // body) keeps its stamp.
        const auto& slots_now = std::as_const(game).roster.slots;
        for (size_t i = 0; i < slots_now.size() && i < roster.size(); ++i) {
            const auto dormant = [](const morvek_core::actor::Actor& a) {
                return (a.attribute & morvek_core::actor::kDormant) != 0;
            };
            if (!slots_now[i] || !roster[i] || slots_now[i].change_stamp().stamp < last_step) continue;
            if (dormant(*roster[i]) && dormant(*slots_now[i]) && *slots_now[i] == *roster[i] &&
                renewed_dormant++ == 0)
                first_dormant = what + ", actor " + std::to_string(i);
        }
        const auto& models = std::as_const(game.scene.models);
        for (size_t i = 0; i < always_renewed_unchanged.size(); ++i)
            always_renewed_unchanged[i] = always_renewed_unchanged[i] && i < models.size() &&
                                          models.stamp(i) >= last_step && i < scene.models.size() &&
                                          models[i] == scene.models[i];
        record(uint64_t(frame + 1), what);
    }
    EXPECT_GT(struck, 0u) << "the guards did not strike the hero";
    EXPECT_GT(renewed_slots, 0u);
    EXPECT_EQ(renewed_unchanged, 0u) << "first " << first_unchanged;
    EXPECT_EQ(renewed_dormant, 0u) << "first " << first_dormant;
    for (size_t i = 0; i < always_renewed_unchanged.size(); ++i)
        EXPECT_FALSE(always_renewed_unchanged[i]) << "model " << i << " renewed unchanged in every update";
    EXPECT_EQ(memo::missed_stamps, missed);
    // The fight only reads the mission's tables.
    EXPECT_EQ(table_stamps(game.assets), tables);

    // The planted fault, on a used slot the last update left alone.
    size_t still = game.collision.used;
    for (size_t i = 0; i < game.collision.used && still == game.collision.used; ++i)
        if (std::as_const(game.collision.slots).stamp(i) < last_step) still = i;
    ASSERT_LT(still, game.collision.used);
    const_cast<morvek_core::collision::Slot&>(std::as_const(game.collision.slots)[still]).position.x += 16;
    record(201, "the planted write");
    EXPECT_EQ(memo::missed_stamps, missed + 1);
    // The same behind a table's holder and the video memory's picture list.
    const_cast<morvek_assets::stage::Enemy&>(game.assets.enemies[0]).position[0] += 500;
    record(202, "the planted table write");
    EXPECT_EQ(memo::missed_stamps, missed + 2);
    const_cast<morvek_assets::texture::Image&>(game.assets.vram.images[0]).width += 1;
    record(203, "the planted picture write");
    EXPECT_EQ(memo::missed_stamps, missed + 3);
}

// Each tool and mode that writes actors between two updates (the debug
// page's edits, retry, a loaded save state, a rewind, a demo's staging),
// applied between two frames: no write keeps a stamp the frame before met,
// and the frames after it hold what it wrote. Run with the stamps checked
// and unchecked, since a checked frame mends a missed write as it counts it.
TEST(RewindRecorder, NoToolWritesAnActorWithoutRenewingItsStamp) {
    using morvek_core::game::Game;
    namespace memo = morvek_assets::checkpoint::memo;
    constexpr size_t kGuard = 1;
    // What a case may read: the game as the first frame saw it, and the
    // frames recorded so far.
    struct Earlier {
        const Game& start;
        History& history;
    };
    struct Case {
        const char* name;
        std::function<Status(Game&, const Earlier&)> write;
    };
    const auto beside = [](const Game& g, size_t index) {
        auto at = g.roster.get(index)->position;
        at.x += 150;
        at.z -= 90;
        return at;
    };
    const auto load = [](Game& g, morvek_assets::Result<window::savestate::State> read) -> Status {
        window::savestate::State state = MORVEK_TRY(std::move(read));
        g = std::move(state.game);
        return {};
    };
    const std::vector<Case> cases = {
        {"the teleport", [&](Game& g, const Earlier&) { return g.teleport_player(beside(g, g.player), false); }},
        {"moving an actor", [&](Game& g, const Earlier&) { return g.move_actor(kGuard, beside(g, kGuard), 512, false); }},
        {"placing an actor",
         [&](Game& g, const Earlier&) -> Status {
             const morvek_core::actor::Actor& guard = *g.roster.get(kGuard);
             MORVEK_TRY(g.place_actor(guard.definition, uint16_t(guard.kind), guard.think, beside(g, kGuard), 0, false));
             return {};
         }},
        {"removing an actor", [](Game& g, const Earlier&) { return g.remove_actor(kGuard); }},
        {"killing an actor", [](Game& g, const Earlier&) { return g.kill_actor(kGuard); }},
        {"the invulnerability switch",
         [](Game& g, const Earlier&) -> Status {
             g.player_actor().invulnerable = !g.player_actor().invulnerable;
             return {};
         }},
        {"an equipment count", [](Game& g, const Earlier&) { return g.set_inventory(1, 7); }},
        {"bleeding switched on",
         [](Game& g, const Earlier&) -> Status {
             morvek_core::game::bleeding::Settings on;
             on.enabled = true;
             g.set_bleeding(on);
             return {};
         }},
        {"the sparring demo", [](Game& g, const Earlier&) { return demo::sparring(g, kGuard); }},
        {"retry, a fresh game moved in",
         [](Game& g, const Earlier& e) -> Status {
             Game fresh = e.start;
             g = std::move(fresh);
             return {};
         }},
        {"a kept game assigned",
         [](Game& g, const Earlier& e) -> Status {
             g = e.start;
             return {};
         }},
        {"a loaded save state",
         [&](Game& g, const Earlier& e) -> Status {
             window::savestate::LiveState saved{std::cref(e.start), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
             const std::vector<uint8_t> bytes = MORVEK_TRY(savestate::encode(saved));
             return load(g, savestate::decode<window::savestate::State>(bytes));
         }},
        {"a rewind to the first frame",
         [&](Game& g, const Earlier& e) -> Status {
             const Snapshot* first = MORVEK_TRY(e.history.snapshot(0));
             return load(g, first->decode<window::savestate::State>());
         }},
    };
    each_case_on_the_kit(cases, [&](const Case& c, const std::string& what, Game& game,
                                    const window::savestate::LiveState& live, History& history) {
        const Game start = game;
        expect_frame_is_the_game(history, live, game, what + ", first");
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(game.step(0).ok());
            expect_frame_is_the_game(history, live, game, what + ", before");
        }
        const uint64_t missed = memo::missed_stamps;
        const morvek_core::roster::Roster before = game.roster;
        const Status written = c.write(game, Earlier{start, history});
        ASSERT_TRUE(written.ok()) << what << ": " << written.error();
        ASSERT_FALSE(game.roster == before) << what << " wrote no actor";
        expect_frame_is_the_game(history, live, game, what);
        expect_frame_is_the_game(history, live, game, what + ", the frame after");
        EXPECT_EQ(memo::missed_stamps, missed) << what;
    });
}

using morvek_assets::texture::kVramWords;
using morvek_assets::texture::Vram;
using morvek_assets::texture::VramStamps;

// A TIM of 16-bit words (`palette`: a 4-bit one with a 16-entry palette at
// row 480), its words all `word`.
morvek_assets::Bytes tim_of(uint16_t x, uint16_t y, uint16_t width, uint16_t height, uint16_t word,
                            bool palette = false) {
    morvek_assets::Bytes out;
    const auto u16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto block = [&](uint16_t bx, uint16_t by, uint16_t w, uint16_t h, uint16_t first, uint16_t step) {
        u32(12 + 2 * uint32_t(w) * h);
        u16(bx), u16(by), u16(w), u16(h);
        for (uint32_t i = 0; i < uint32_t(w) * h; ++i) u16(uint16_t(first + i * step));
    };
    u32(0x10);
    u32(palette ? 8 : 2);
    if (palette) block(0, 480, 16, 1, 1, 1);
    block(x, y, width, height, word, 0);
    return out;
}

Snapshot vram_frame(capture::Recorder& recorder, const Vram& vram) {
    recorder.begin();
    EXPECT_TRUE(vram.capture(recorder).ok());
    return recorder.finish().value();
}

size_t shared_parts(const Snapshot& frame) {
    size_t n = 0;
    for (const Segment& segment : frame.segments) n += std::holds_alternative<Segment::Shared>(segment.part);
    return n;
}

// Each way the video memory is written between two frames: the frames after
// it hold the words it wrote, though the frames before it referred to every
// band unread, the last of them a group of bands at a time.
TEST(RewindRecorder, EveryWriterOfTheVideoMemoryIsSeenByTheNextFrame) {
    namespace m2 = morvek_assets::morvek2;
    struct Case {
        const char* name;
        std::function<void(Vram&)> write;
    };
    const std::vector<Case> cases = {
        {"a rectangle copied into another band", [](Vram& v) { ASSERT_TRUE(v.copy_rect(0, 0, 8, 4, 100, 200).ok()); }},
        {"a picture uploaded", [](Vram& v) { ASSERT_TRUE(v.upload_tim(tim_of(10, 33, 3, 2, 0x2222)).ok()); }},
        {"a picture uploaded across the image's foot",
         [](Vram& v) { ASSERT_TRUE(v.upload_tim(tim_of(40, 510, 2, 4, 0x3333)).ok()); }},
        {"a caption drawn",
         [](Vram& v) {
             const morvek_assets::Bytes line{0x82, 0xA0, 0x88, 0x9F};
             ASSERT_TRUE(morvek_assets::font::japanese::caption(line, {}, v).has_value());
         }},
        {"a face patch applied",
         [](Vram& v) { m2::story::faces::Patch{std::vector<uint16_t>(8, 0x1234), 500, 70, 4, 2}.apply(v); }},
        {"a second-game texture uploaded",
         [](Vram& v) { ASSERT_TRUE(m2::texture::upload(v, tim_of(64, 300, 4, 4, 0x0505, true)).ok()); }},
        {"a word set", [](Vram& v) { v.pixels.set(300 * 1024 + 5, uint16_t(v.pixels[300 * 1024 + 5] ^ 1)); }},
        {"a rectangle copied down over itself, across a band's edge",
         [](Vram& v) { ASSERT_TRUE(v.copy_rect(3, 10, 40, 12, 5, 14).ok()); }},
        {"rows written through their writer",
         [](Vram& v) {
             const std::span<uint16_t> words = v.pixels.rows(95, 3);
             for (size_t x = 0; x < 1024; x += 7) words[96 * 1024 + x] ^= 0x0F0F;
         }},
        {"another image's form read into it",
         [](Vram& v) {
             Vram other = v;
             other.pixels.set(12345, uint16_t(other.pixels[12345] + 1));
             const morvek_assets::Bytes form = morvek_assets::codec::encode(other);
             morvek_assets::codec::Reader r(form);
             ASSERT_TRUE(morvek_assets::codec::read(r, v).ok());
         }},
        {"another image assigned",
         [](Vram& v) {
             Vram other;
             other.pixels.assign(kVramWords, 0x0101);
             v = other;
         }},
        {"moved from, then filled again",
         [](Vram& v) {
             const Vram taken = std::move(v);
             v.pixels.assign(kVramWords, 0x0707);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vram vram;
        const std::span<uint16_t> words = vram.pixels.all();
        for (size_t i = 0; i < kVramWords; ++i) words[i] = uint16_t((i * 2654435761u) >> 13);
        const std::vector<uint8_t> before = flat_bytes([&](auto& r) { return vram.capture(r); });
        capture::Recorder recorder;
        EXPECT_EQ(vram_frame(recorder, vram).bytes().value(), before);
        const Snapshot unchanged = vram_frame(recorder, vram);
        EXPECT_EQ(unchanged.bytes().value(), before);
        ASSERT_GE(shared_parts(unchanged), VramStamps::kBands);
        const Snapshot grouped = vram_frame(recorder, vram);
        EXPECT_EQ(grouped.bytes().value(), before);
        // The lists beside the words stay a part each.
        ASSERT_EQ(shared_parts(unchanged) - shared_parts(grouped),
                  VramStamps::kBands - VramStamps::kBands / capture::Recorder::kGroupBands);
        c.write(vram);
        const std::vector<uint8_t> after = flat_bytes([&](auto& r) { return vram.capture(r); });
        EXPECT_NE(after, before);
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(vram_frame(recorder, vram).bytes().value(), after) << frame;
    }
}

// Which bands' stamps a writer renews: every band whose words it changed,
// and (where it writes a known range) no band outside that range.
TEST(VramWords, EachWriterRenewsTheBandsItWrites) {
    namespace m2 = morvek_assets::morvek2;
    constexpr size_t kAll = SIZE_MAX;
    struct Case {
        const char* name;
        std::function<void(Vram&)> write;
        size_t first_row, rows;  // the rows it may write, wrapping; kAll for any
    };
    const std::vector<Case> cases = {
        {"one word", [](Vram& v) { v.pixels.set(77 * 1024 + 1023, 1); }, 77, 1},
        {"rows", [](Vram& v) { v.pixels.rows(30, 4)[33 * 1024] ^= 1; }, 30, 4},
        {"rows past the foot", [](Vram& v) { v.pixels.rows(509, 6)[2 * 1024 + 9] ^= 1; }, 509, 6},
        {"every word", [](Vram& v) { v.pixels.all()[400 * 1024] ^= 1; }, 0, kAll},
        {"a fill", [](Vram& v) { v.pixels.assign(kVramWords, 0x0101); }, 0, kAll},
        {"a list", [](Vram& v) { v.pixels.assign(std::vector<uint16_t>(kVramWords, 0x0202)); }, 0, kAll},
        {"a picture", [](Vram& v) { ASSERT_TRUE(v.upload_tim(tim_of(10, 33, 3, 20, 0x2222)).ok()); }, 33, 20},
        {"a picture past the foot", [](Vram& v) { ASSERT_TRUE(v.upload_tim(tim_of(40, 510, 2, 4, 0x3333)).ok()); },
         510, 4},
        {"a rectangle copied up over itself",
         [](Vram& v) { ASSERT_TRUE(v.copy_rect(0, 100, 64, 40, 8, 90).ok()); }, 90, 40},
        {"a rectangle copied along its rows",
         [](Vram& v) { ASSERT_TRUE(v.copy_rect(10, 200, 300, 2, 13, 200).ok()); }, 200, 2},
        {"a caption",
         [](Vram& v) {
             const morvek_assets::Bytes line{0x82, 0xA0, 0x88, 0x9F};
             ASSERT_TRUE(morvek_assets::font::japanese::caption(line, {}, v).has_value());
         },
         morvek_assets::font::japanese::kStripY, morvek_assets::font::japanese::kStripHeight},
        {"a face patch", [](Vram& v) { m2::story::faces::Patch{std::vector<uint16_t>(8, 0x1234), 500, 70, 4, 2}.apply(v); },
         70, 2},
        {"a second-game texture", [](Vram& v) { ASSERT_TRUE(m2::texture::upload(v, tim_of(64, 300, 4, 4, 0x0505, true)).ok()); },
         0, kAll},
        {"a decoded form",
         [](Vram& v) {
             const morvek_assets::Bytes form = morvek_assets::codec::encode(Vram());
             morvek_assets::codec::Reader r(form);
             ASSERT_TRUE(morvek_assets::codec::read(r, v).ok());
         },
         0, kAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vram vram;
        const std::span<uint16_t> seeded = vram.pixels.all();
        for (size_t i = 0; i < kVramWords; ++i) seeded[i] = uint16_t((i * 2654435761u) >> 13);
        const Vram before = vram;
        const std::vector<uint64_t> stamps(before.pixels.stamps().bands().begin(), before.pixels.stamps().bands().end());
        c.write(vram);
        ASSERT_EQ(vram.pixels.size(), kVramWords);
        std::vector<bool> may(VramStamps::kBands, c.rows == kAll);
        if (c.rows != kAll)
            for (size_t r = 0; r < c.rows; ++r) may[((c.first_row + r) % 512) / VramStamps::kRows] = true;
        bool wrote = false;
        for (size_t band = 0; band < VramStamps::kBands; ++band) {
            const size_t from = band * VramStamps::kBandWords;
            const bool changed = !std::equal(vram.pixels.begin() + from, vram.pixels.begin() + from + VramStamps::kBandWords,
                                             before.pixels.begin() + from);
            const bool renewed = vram.pixels.stamps().bands()[band] != stamps[band];
            wrote = wrote || changed;
            if (changed) {
                EXPECT_TRUE(renewed) << "band " << band << " changed under its old stamp";
            }
            if (!may[band]) {
                EXPECT_FALSE(renewed) << "band " << band << " lies outside the write";
            }
        }
        EXPECT_TRUE(wrote);
    }
}

// A rectangle copy in place gives what a copy through a snapshot of the
// image gives, however source and destination overlap.
TEST(VramWords, ACopyOverItselfReadsEveryWordBeforeItIsOverwritten) {
    struct Case {
        const char* name;
        uint16_t x, y, width, height, to_x, to_y;
    };
    const std::vector<Case> cases = {
        {"down", 4, 10, 50, 30, 6, 25},          {"up", 4, 40, 50, 30, 2, 25},
        {"right along its rows", 0, 7, 900, 3, 100, 7}, {"left along its rows", 100, 7, 900, 3, 0, 7},
        {"apart", 0, 0, 16, 16, 512, 256},       {"onto itself", 8, 8, 8, 8, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vram vram;
        const std::span<uint16_t> seeded = vram.pixels.all();
        for (size_t i = 0; i < kVramWords; ++i) seeded[i] = uint16_t(i * 40503u >> 3);
        std::vector<uint16_t> want = vram.pixels.vector();
        const std::vector<uint16_t> snapshot = want;
        for (size_t r = 0; r < c.height; ++r)
            for (size_t k = 0; k < c.width; ++k)
                want[(c.to_y + r) * 1024 + c.to_x + k] = snapshot[(c.y + r) * 1024 + c.x + k];
        ASSERT_TRUE(vram.copy_rect(c.x, c.y, c.width, c.height, c.to_x, c.to_y).ok());
        EXPECT_TRUE(vram.pixels == want);
    }
}

// A band written a few rows at a time, frame after frame, goes in raw with
// its unwritten rows taken for the frame before's words uncompared; every
// position of the history still rebuilds to the image it held, also after
// a frame abandoned half way and a frame whose band another writer changed
// under rows the frame before met.
TEST(RewindRecorder, RowsUnwrittenSinceTheFrameBeforeRebuildExactly) {
    Vram vram;
    History history;
    std::vector<std::vector<uint8_t>> want;
    for (uint16_t t = 1; t <= 12; ++t) {
        // Rows 40..41 each frame; now and then a word of a row the frame
        // before took uncompared, and once the whole image behind it.
        ASSERT_TRUE(vram.copy_rect(uint16_t(t % 5), 0, 32, 2, 0, 40).ok());
        if (t % 4 == 0) vram.pixels.set(47 * 1024 + t, uint16_t(t * 97));
        if (t == 9) (void)vram.pixels.all();
        if (t == 6) {
            history.recorder.begin();
            ASSERT_TRUE(vram.capture(history.recorder).ok());
            vram.pixels.set(44 * 1024, uint16_t(vram.pixels[44 * 1024] + 1));
        }
        history.recorder.begin();
        ASSERT_TRUE(vram.capture(history.recorder).ok());
        Snapshot frame = history.recorder.finish().value();
        want.push_back(flat_bytes([&](auto& r) { return vram.capture(r); }));
        ASSERT_EQ(frame.bytes().value(), want.back());
        ASSERT_TRUE(history.push(t, 30, std::move(frame), std::nullopt).ok());
        if (t % 4 == 0) vram.pixels.set(48 * 1024 + t, uint16_t(t * 31));
    }
    for (size_t at = 0; at < want.size(); ++at) {
        history.cache.reset();
        history.spare.reset();
        EXPECT_EQ(history.snapshot(at).value()->bytes().value(), want[at]) << at;
    }
}

// A band met unchanged is referred to by a form made of its words, eight
// at a time where they fit: the form must be the words' own for each
// length a word's form takes (one to three bytes, the edges of each), with
// every value in every lane of the eight, runs that stop short of eight and
// a last band shorter than the others.
TEST(RewindRecorder, AnUnchangedBandsFormIsItsWordsForm) {
    const std::vector<uint16_t> edges = {0, 1, 0x7F, 0x80, 0x3FFF, 0x4000, 0xFFFF, 0x100, 0x7FFF, 0x8000, 0x2000};
    for (const size_t band : {size_t(3), size_t(8), size_t(11), size_t(16), size_t(40)}) {
        for (size_t shift = 0; shift < 8; ++shift) {
            for (const bool long_ones : {false, true}) {
                // Values of one or two bytes only, so that the eight go
                // together, or with the three-byte ones among them.
                std::vector<uint16_t> words(37);
                for (size_t i = 0; i < words.size(); ++i) {
                    const uint16_t edge = edges[(i + shift) % edges.size()];
                    words[i] = long_ones || edge < 0x4000 ? edge : uint16_t(edge & 0x3FFF);
                }
                const std::vector<uint64_t> band_stamps((words.size() + band - 1) / band, 7);
                const morvek_assets::checkpoint::Capture::Stamps stamps{band, band_stamps, 0, {}};
                const std::vector<uint8_t> want =
                    flat_bytes([&](auto& c) { return c.stamped_words(words, stamps); });
                capture::Recorder recorder;
                for (int frame = 0; frame < 3; ++frame) {
                    recorder.begin();
                    ASSERT_TRUE(recorder.stamped_words(words, stamps).ok());
                    const Snapshot made = recorder.finish().value();
                    EXPECT_EQ(made.bytes().value(), want) << band << " " << shift << " " << long_ones << " " << frame;
                    // From the second frame on, every band is a form.
                    if (frame > 0) {
                        EXPECT_FALSE(resources(made).empty());
                    }
                }
            }
        }
    }
}

// An unchanged image costs its frame no words: the data holds the lists
// alone, while a band written every frame goes in raw each time.
TEST(RewindRecorder, OnlyTheBandsWrittenSinceTheFrameBeforeEnterTheData) {
    Vram vram;
    capture::Recorder recorder;
    (void)vram_frame(recorder, vram);
    const Snapshot steady = vram_frame(recorder, vram);
    EXPECT_LT(steady.data.size(), 64u);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(vram.copy_rect(uint16_t(frame), 0, 16, 1, 0, 40).ok());
        const Snapshot scrolled = vram_frame(recorder, vram);
        EXPECT_GE(scrolled.data.size(), 2 * VramStamps::kBandWords);
        EXPECT_LT(scrolled.data.size(), 2 * VramStamps::kBandWords + 64);
        EXPECT_EQ(scrolled.bytes().value(), flat_bytes([&](auto& r) { return vram.capture(r); }));
    }
}

}  // namespace
}  // namespace morvek_pc::rewind
