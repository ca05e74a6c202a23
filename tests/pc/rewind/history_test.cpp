// The rewind history over synthetic frames and over the kit game's frames:
// the deltas, the window, the budget, the rebuilt positions and the frame
// memo across a branch.
#include "pc/rewind/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/codec.h"
#include "pc/window/replay.h"
#include "pc/window/savestate/state.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/process.h"
#include "tests/support/rewind_frames.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::rewind {
namespace {

using morvek_test::synthetic_frame;

// `used` as the accounting defines it, from the entries themselves.
size_t recounted(const History& h) {
    size_t total = 0;
    std::set<const Resource*> seen;
    for (const Entry& e : h.entries) {
        total += kEntryCharge + kSegmentCharge * e.segments.capacity() + (e.input ? kInputCharge : 0) +
                 (e.delta ? e.delta->memory() : 0) + (e.part ? e.part->capacity() : 0);
        for (const Segment& s : e.segments)
            if (const auto* shared = std::get_if<Segment::Shared>(&s.part))
                if (seen.insert(shared->resource.get()).second) total += shared->resource->stored.size() + kResourceCharge;
    }
    return total;
}

// Every position rebuilds to the frame pushed at its tick, every entry but
// the oldest has a delta, and `used` is what the entries charge.
void expect_whole(History& h, const std::map<uint64_t, Snapshot>& pushed, const std::string& name) {
    EXPECT_EQ(h.used, recounted(h)) << name;
    for (size_t i = 0; i < h.entries.size(); ++i) {
        EXPECT_EQ(h.entries[i].delta.has_value(), i > 0) << name << " " << i;
        const auto rebuilt = h.snapshot(i);
        ASSERT_TRUE(rebuilt.ok()) << name << " " << i << ": " << rebuilt.error();
        EXPECT_TRUE(**rebuilt == pushed.at(h.entries[i].tick)) << name << " " << i;
    }
    // And backwards, through the kept positions.
    for (size_t i = h.entries.size(); i-- > 0;)
        EXPECT_TRUE(*h.snapshot(i).value() == pushed.at(h.entries[i].tick)) << name << " " << i;
}

TEST(RewindHistory, PushSequences) {
    struct Push {
        uint64_t tick;
        size_t len;
    };
    struct Case {
        const char* name;
        uint16_t seconds;
        std::vector<Push> pushes;
        std::vector<uint64_t> kept;  // the ticks left
    };
    const auto run = [](uint64_t from, uint64_t to, size_t len) {
        std::vector<Push> out;
        for (uint64_t t = from; t <= to; ++t) out.push_back({t, len});
        return out;
    };
    const auto ticks = [](uint64_t from, uint64_t to) {
        std::vector<uint64_t> out;
        for (uint64_t t = from; t <= to; ++t) out.push_back(t);
        return out;
    };
    const std::vector<Case> cases = {
        {"longer after shorter and back", 30, {{1, 100}, {2, 5000}, {3, 7}, {4, 0}, {9, 300}}, {1, 2, 3, 4, 9}},
        {"seconds 0 keeps the newest", 0, run(1, 5, 64), {5}},
        {"seconds 1", 1, run(1, 40, 64), ticks(10, 40)},
        {"seconds 30", 30, run(1, 950, 32), ticks(50, 950)},
        {"seconds 31 counts as 30", 31, run(1, 950, 32), ticks(50, 950)},
        {"gaps", 1, {{1, 10}, {20, 10}, {31, 10}, {62, 10}}, {62}},
    };
    for (const Case& c : cases) {
        History h;
        std::map<uint64_t, Snapshot> pushed;
        const auto shared = std::make_shared<const Resource>(Resource::create(std::vector<uint8_t>(900, 1), true));
        for (const Push& p : c.pushes) {
            Snapshot frame = p.len >= 16 ? synthetic_frame(p.len, uint32_t(p.tick), {{4, shared}}, {{8, 16}})
                                         : synthetic_frame(p.len, uint32_t(p.tick));
            pushed[p.tick] = frame;
            ASSERT_TRUE(h.push(p.tick, c.seconds, std::move(frame), std::nullopt).ok()) << c.name;
        }
        std::vector<uint64_t> kept;
        for (const Entry& e : h.entries) kept.push_back(e.tick);
        EXPECT_EQ(kept, c.kept) << c.name;
        // One resource of many entries, charged once.
        EXPECT_LE(h.shared.size(), 1u) << c.name;
        expect_whole(h, pushed, c.name);
    }
}

TEST(RewindHistory, TheBudgetEvictsAndAFrameTooLargeClearsTheHistory) {
    // Random frames: every delta as long as a frame.
    constexpr size_t kFrame = size_t(6) << 20;
    History h;
    std::map<uint64_t, Snapshot> pushed;
    for (uint64_t t = 1; t <= 12; ++t) {
        Snapshot frame{morvek_test::random_bytes(kFrame, uint32_t(t)), {}};
        pushed[t] = frame;
        ASSERT_TRUE(h.push(t, 30, std::move(frame), std::nullopt).ok()) << t;
        EXPECT_LE(h.used, kMemoryBudget);
    }
    EXPECT_GT(h.entries.size(), 2u);
    EXPECT_LT(h.entries.size(), 12u);
    EXPECT_EQ(h.entries.back().tick, 12u);
    expect_whole(h, pushed, "budget");

    Snapshot huge{std::vector<uint8_t>(size_t(100) << 20, 1), {}};
    EXPECT_EQ(h.push(13, 30, std::move(huge), std::nullopt).error(), "State exceeds the 96 MiB rewind memory limit");
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.used, 0u);
    EXPECT_TRUE(h.shared.empty());
    // Still usable.
    ASSERT_TRUE(h.push(14, 30, synthetic_frame(10, 1), std::nullopt).ok());
}

TEST(RewindHistory, PositionsRebuildFromTheNearestWholeFrame) {
    History h;
    morvek_test::push_frames(h, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(h.snapshot(6).error(), "Rewind position is unavailable");
    EXPECT_EQ(h.branch(6).error(), "Rewind position is unavailable");
    const Snapshot fourth = *h.snapshot(3).value();
    const Snapshot newest = *h.snapshot(5).value();
    // Damaged deltas: the newest needs none, and a kept position is not
    // walked again.
    std::vector<std::optional<Delta>> kept;
    for (Entry& e : h.entries) {
        kept.push_back(e.delta);
        if (e.delta) e.delta->block.assign(e.delta->block.size(), 0xFF);
    }
    EXPECT_TRUE(*h.snapshot(5).value() == newest);
    EXPECT_TRUE(*h.snapshot(3).value() == fourth);
    EXPECT_FALSE(h.snapshot(2).ok());
    // A delta of the wrong length.
    for (size_t i = 0; i < kept.size(); ++i) h.entries[i].delta = kept[i];
    h.entries[5].delta->len += 1;
    h.cache.reset();
    h.spare.reset();
    EXPECT_EQ(h.snapshot(4).error(), "Incomplete rewind frame");
    h.entries[5].delta->len -= 1;
    EXPECT_TRUE(*h.snapshot(3).value() == fourth);
}

TEST(RewindHistory, BranchTicksAndPrevious) {
    History h;
    EXPECT_EQ(h.ticks(100), 0u);
    EXPECT_EQ(h.previous(5), std::nullopt);
    morvek_test::push_frames(h, {10, 11, 12, 15});
    EXPECT_EQ(h.ticks(20), 10u);
    EXPECT_EQ(h.ticks(3), 0u);
    EXPECT_EQ(h.previous(10), std::nullopt);
    EXPECT_EQ(h.previous(11), 0u);
    EXPECT_EQ(h.previous(15), 2u);
    EXPECT_EQ(h.previous(1000), 3u);
    EXPECT_EQ(h.at_or_below(14), 2u);
    EXPECT_EQ(h.find(14), std::nullopt);
    EXPECT_EQ(h.find(15), 3u);
    EXPECT_EQ(h.push(15, 30, synthetic_frame(8, 1), std::nullopt).error(), "Rewind frame 15 does not follow frame 15");

    // At the newest nothing changes.
    const std::deque<Entry> before = h.entries;
    const size_t used = h.used;
    ASSERT_TRUE(h.branch(3).ok());
    EXPECT_EQ(h.entries, before);
    EXPECT_EQ(h.used, used);
    // At 0: one entry, no delta, its frame the newest.
    const Snapshot first = *h.snapshot(0).value();
    ASSERT_TRUE(h.branch(0).ok());
    ASSERT_EQ(h.entries.size(), 1u);
    EXPECT_FALSE(h.entries[0].delta);
    EXPECT_EQ(h.newest.data, first.data);
    EXPECT_EQ(h.used, recounted(h));
    morvek_test::push_frames(h, {11});
    EXPECT_TRUE(*h.snapshot(0).value() == first);
    h.clear();
    EXPECT_TRUE(h.entries.empty());
    EXPECT_EQ(h.used, 0u);
}

// Every delta, unpacked by python's lz4, is the exclusive-or of its frames.
TEST(RewindHistory, DeltasAreLz4BlocksOfTheFramesExclusiveOr) {
    const std::optional<std::string> python = morvek_test::python_with("lz4.block");
    if (!python) GTEST_SKIP() << "python3 with python3-lz4 is not installed";
    History h;
    std::vector<Snapshot> frames;
    const std::vector<size_t> lens = {3000, 3000, 5000, 100, 0, 7000};
    for (size_t i = 0; i < lens.size(); ++i) {
        frames.push_back(synthetic_frame(lens[i], uint32_t(i)));
        ASSERT_TRUE(h.push(i + 1, 30, frames.back(), std::nullopt).ok());
    }
    const morvek_test::TempDir dir;
    const auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    };
    std::string lens_text;
    size_t count = 0;
    const auto add = [&](const std::vector<uint8_t>& block, const std::vector<uint8_t>& a,
                         const std::vector<uint8_t>& b, size_t len) {
        ++count;
        put("block" + std::to_string(count), block);
        put("a" + std::to_string(count), a);
        put("b" + std::to_string(count), b);
        lens_text += std::to_string(len) + " ";
    };
    for (size_t i = 1; i < frames.size(); ++i)
        add(h.entries[i].delta->block, frames[i - 1].data, frames[i].data, h.entries[i].delta->len);
    // And blocks that skip equal spans.
    for (const morvek_test::DeltaCase& c : morvek_test::delta_cases()) {
        std::vector<Move> moves;
        for (const Span& s : c.same) moves.push_back(Move{s.first, s.first, s.second - s.first});
        DeltaWork work;
        const auto packed = pack_delta(c.older, c.newer, moves, work);
        ASSERT_TRUE(packed.ok()) << c.name;
        add(packed->block, c.older, c.newer, std::max(c.older.size(), c.newer.size()));
    }
    const std::string script =
        "import lz4.block, sys, os\n"
        "d = sys.argv[1]\n"
        "for i, n in enumerate(sys.argv[2].split(), 1):\n"
        "    n = int(n)\n"
        "    r = lambda k: open(os.path.join(d, k + str(i)), 'rb').read()\n"
        "    a, b = r('a').ljust(n, b'\\0'), r('b').ljust(n, b'\\0')\n"
        "    got = lz4.block.decompress(r('block'), uncompressed_size=n)\n"
        "    assert got == bytes(x ^ y for x, y in zip(a, b)), i\n"
        "print('ok')\n";
    const auto checked = morvek_test::run({*python, "-c", script, dir.path().string(), lens_text});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "ok\n");
}

// Deltas that skip what stayed in place (the memo's copies, the words of an
// unchanged picture) rebuild every frame to its flat bytes, through a
// changed word, a shorter picture and a changed value.
TEST(RewindHistory, DeltasThatSkipUnchangedSpansRebuildExactly) {
    morvek_test::Toy toy;
    toy.vram.assign(40000, 0x1234);
    toy.tail.assign(3000, 'x');
    History h;
    std::map<uint64_t, std::vector<uint8_t>> flat;
    for (uint64_t t = 1; t <= 12; ++t) {
        toy.tick = uint32_t(t);
        if (t % 3 == 0) toy.vram[t * 1000] ^= 0xFFFF;
        if (t == 7) toy.vram.resize(30000);
        if (t == 9) toy.tail[10] = 'y';
        h.recorder.begin();
        ASSERT_TRUE(toy.capture(h.recorder).ok());
        Snapshot frame = h.recorder.finish().value();
        size_t skipped = 0;
        for (const Move& m : h.recorder.moves(frame.data, h.newest.data)) skipped += m.n;
        // The picture but the chunk of a changed word in place; in the
        // second frame the picture whole and the tail too.
        if (t == 2) { EXPECT_GE(skipped, 2 * toy.vram.size() + 2900); }
        if (t > 2 && t != 7) { EXPECT_GE(skipped, 2 * toy.vram.size() - 4096) << t; }
        ASSERT_TRUE(h.push(t, 30, std::move(frame), std::nullopt).ok());
        morvek_test::FlatCapture f;
        ASSERT_TRUE(toy.capture(f).ok());
        flat[t] = f.bytes();
    }
    for (size_t i = h.entries.size(); i-- > 0;)
        EXPECT_EQ(h.snapshot(i).value()->bytes().value(), flat.at(h.entries[i].tick)) << i;
}

// A state whose first value changes the length of its form every update
// (as the roster's does), before a large table and a picture that stay.
struct Shifting {
    std::vector<std::string> names;
    std::vector<std::array<int32_t, 8>> table;
    std::vector<uint16_t> vram;
    std::string tail = "end";

    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& c) const {
        MORVEK_TRY(c.value(names));
        MORVEK_TRY(c.value(table));
        MORVEK_TRY(c.words(vram));
        return c.value(tail);
    }
};

// The shifted bytes after a form that grew or shrank are moves of the
// frame before: the deltas stay small, and every position rebuilds to its
// flat bytes walking back from the newest frame and on from an older one.
TEST(RewindHistory, AFormThatChangesLengthShiftsNothingIntoTheDelta) {
    Shifting state;
    state.table.resize(3000);
    for (size_t i = 0; i < state.table.size(); ++i) state.table[i].fill(int32_t(i * 7919));
    state.vram.assign(20000, 0x1234);
    History h;
    std::map<uint64_t, std::vector<uint8_t>> flat;
    size_t blocks = 0;
    for (uint64_t t = 1; t <= 40; ++t) {
        // Longer and shorter in turn, a cell of the table and a word changed.
        state.names.assign(1 + (t * 5) % 7, std::string(t % 3 + 1, char('a' + t % 26)));
        state.table[(t * 131) % state.table.size()][t % 8] += 1;
        state.vram[(t * 977) % state.vram.size()] ^= 0x00FF;
        if (t == 20) state.tail += "and more";
        h.recorder.begin();
        ASSERT_TRUE(state.capture(h.recorder).ok());
        Snapshot frame = h.recorder.finish().value();
        size_t moved = 0;
        for (const Move& m : h.recorder.moves(frame.data, h.newest.data)) moved += m.n;
        if (t > 2) {
            EXPECT_GE(moved, frame.data.size() - 8192) << t;
        }
        ASSERT_TRUE(h.push(t, 30, std::move(frame), std::nullopt).ok());
        if (t > 2) blocks += h.entries.back().delta->block.size();
        morvek_test::FlatCapture f;
        ASSERT_TRUE(state.capture(f).ok());
        flat[t] = f.bytes();
    }
    // A frame is about 136 KB; each delta a few hundred bytes.
    EXPECT_LT(blocks, 38u * 1024u);
    EXPECT_TRUE(std::any_of(h.entries.begin() + 1, h.entries.end(), [](const Entry& e) { return !e.delta->pieces.empty(); }));
    for (size_t i = h.entries.size(); i-- > 0;)
        EXPECT_EQ(h.snapshot(i).value()->bytes().value(), flat.at(h.entries[i].tick)) << i;
    for (size_t i = 0; i < h.entries.size(); ++i)
        EXPECT_EQ(h.snapshot(i).value()->bytes().value(), flat.at(h.entries[i].tick)) << i;
}

// A toy session for the entries between keys: a frame is the game's 64
// bytes and then the session's own part; an update changes every game byte
// by the pad.
constexpr size_t kToyGame = 64;

void toy_step(std::vector<uint8_t>& game, uint16_t pad) {
    for (size_t i = 0; i < game.size(); ++i) game[i] = uint8_t(game[i] * 5 + pad + i);
}

class ToyReplayer final : public Replayer {
public:
    morvek_assets::Result<Snapshot> replay(const Snapshot& key, const std::deque<Entry>& entries, size_t from,
                                           size_t position) override {
        ++calls;
        std::vector<uint8_t> game(key.data.begin(), key.data.begin() + kToyGame);
        for (size_t at = from + 1; at <= position; ++at) toy_step(game, entries[at].input->pad);
        game.insert(game.end(), entries[position].part->begin(), entries[position].part->end());
        return Snapshot{std::move(game), {}};
    }
    size_t calls = 0;
};

// Plays the toy: each update's frame pushed whole where the history or an
// outside change asks for a key, else its part alone.
class ToyRun {
public:
    struct Update {
        uint64_t tick;
        bool outside = false;  // the game changed before this update, outside it
    };
    void play(History& h, const std::vector<Update>& updates, uint16_t seconds = 30) {
        for (const Update& u : updates) {
            if (u.outside) game_[3] ^= 0x5A;
            const uint16_t pad = uint16_t(u.tick * 7);
            toy_step(game_, pad);
            const std::vector<uint8_t> part(8 + u.tick % 5, uint8_t(u.tick));
            std::vector<uint8_t> whole = game_;
            whole.insert(whole.end(), part.begin(), part.end());
            expected[u.tick] = whole;
            recording::Input input;
            input.pad = pad;
            const bool key = u.outside || h.needs_key(u.tick);
            const morvek_assets::Status pushed =
                key ? h.push(u.tick, seconds, Snapshot{std::move(whole), {}}, input)
                    : h.push_part(u.tick, seconds, Snapshot{part, {}}, input);
            ASSERT_TRUE(pushed.ok()) << u.tick << ": " << pushed.error();
        }
    }
    // The game goes on from a frame's game.
    void resume(const std::vector<uint8_t>& frame) { game_.assign(frame.begin(), frame.begin() + kToyGame); }
    std::map<uint64_t, std::vector<uint8_t>> expected;

private:
    std::vector<uint8_t> game_ = std::vector<uint8_t>(kToyGame, 1);
};

std::vector<ToyRun::Update> updates(uint64_t from, uint64_t to) {
    std::vector<ToyRun::Update> out;
    for (uint64_t t = from; t <= to; ++t) out.push_back({t});
    return out;
}

// Every position, forwards, backwards and from afar, is the frame played.
void expect_toy(History& h, const ToyRun& run, const std::string& name) {
    EXPECT_EQ(h.used, recounted(h)) << name;
    ASSERT_FALSE(h.entries.empty()) << name;
    EXPECT_TRUE(h.entries.front().key()) << name;
    const auto check = [&](size_t i) {
        const auto rebuilt = h.snapshot(i);
        ASSERT_TRUE(rebuilt.ok()) << name << " " << i << ": " << rebuilt.error();
        EXPECT_EQ((*rebuilt)->data, run.expected.at(h.entries[i].tick)) << name << " " << i;
    };
    for (size_t i = 0; i < h.entries.size(); ++i) check(i);
    for (size_t i = h.entries.size(); i-- > 0;) check(i);
    for (size_t i = 0; i < h.entries.size(); ++i) check(i % 2 == 0 ? i : h.entries.size() - 1 - i);
}

// The cases count a key every five updates.
static_assert(kKeyEvery == 5);

TEST(RewindHistoryKeys, PositionsAtAndBetweenKeysAreThePlayedFrames) {
    struct Case {
        const char* name;
        std::vector<ToyRun::Update> updates;
        uint16_t seconds;
        std::vector<uint64_t> keys;  // the ticks kept whole
        uint64_t oldest;
    };
    std::vector<ToyRun::Update> outside = updates(1, 10);
    outside[2].outside = true;
    std::vector<ToyRun::Update> missed = updates(1, 4);
    for (const ToyRun::Update& u : updates(6, 8)) missed.push_back(u);
    const std::vector<Case> cases = {
        {"a key every five updates", updates(1, 12), 30, {1, 6, 11}, 1},
        {"an outside change starts a key", outside, 30, {1, 3, 8}, 1},
        {"a missed update starts a key", missed, 30, {1, 6}, 1},
        {"the newest between keys", updates(1, 8), 30, {1, 6}, 1},
        {"one update", updates(1, 1), 30, {1}, 1},
        // 45 - 30 = 15: the group of 11 reaches it and stays, 6's goes.
        {"the window trims a key with its group", updates(1, 45), 1, {11, 16, 21, 26, 31, 36, 41}, 11},
        {"seconds 0 keeps the newest group", updates(1, 8), 0, {6}, 6},
    };
    for (const Case& c : cases) {
        History h;
        ToyReplayer replayer;
        h.replayer = &replayer;
        ToyRun run;
        run.play(h, c.updates, c.seconds);
        std::vector<uint64_t> keys;
        for (const Entry& e : h.entries) {
            if (e.key()) keys.push_back(e.tick);
            EXPECT_EQ(e.delta.has_value(), e.key() && e.tick != c.oldest) << c.name << " " << e.tick;
        }
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(h.entries.front().tick, c.oldest) << c.name;
        expect_toy(h, run, c.name);
    }
}

TEST(RewindHistoryKeys, RefusalsBranchesAndFilesOfWholeFrames) {
    History h;
    ToyReplayer replayer;
    ToyRun run;
    // A part needs a key to replay from.
    EXPECT_EQ(h.push_part(1, 30, Snapshot{{1}, {}}, {}).error(), "Rewind frame 1 needs a key frame");
    run.play(h, updates(1, 9));
    EXPECT_EQ(h.push_part(11, 30, Snapshot{{1}, {}}, {}).error(), "Rewind frame 11 needs a key frame");
    EXPECT_TRUE(h.needs_key(11));
    EXPECT_FALSE(h.needs_key(10));
    // Without a replayer an entry between keys is incomplete, a key is not.
    EXPECT_EQ(h.snapshot(2).error(), "Incomplete rewind frame");
    EXPECT_EQ(h.snapshot(5).value()->data, run.expected.at(6));
    h.replayer = &replayer;
    expect_toy(h, run, "replayed");
    // The same position again is kept, not replayed again.
    ASSERT_TRUE(h.snapshot(6).ok());
    const size_t calls = replayer.calls;
    ASSERT_TRUE(h.snapshot(6).ok());
    EXPECT_EQ(replayer.calls, calls);
    // The replayer outlives a clear.
    {
        History cleared = h;
        cleared.clear();
        EXPECT_EQ(cleared.replayer, &replayer);
    }

    // A file holds whole frames: the import reads them back without a
    // replayer, the same bytes at every position.
    const auto file = h.export_for({2, 9}, "{}", "toy");
    ASSERT_TRUE(file.ok()) << file.error();
    auto imported = History::import_for(*file, "toy");
    ASSERT_TRUE(imported.ok()) << imported.error();
    History& back = imported->first;
    ASSERT_EQ(back.entries.size(), 8u);
    for (size_t i = 0; i < back.entries.size(); ++i) {
        EXPECT_TRUE(back.entries[i].key()) << i;
        EXPECT_EQ(back.entries[i].input, h.entries[i + 1].input) << i;
        EXPECT_EQ(back.snapshot(i).value()->data, run.expected.at(back.entries[i].tick)) << i;
    }

    // A branch between keys makes that entry the newest key; play goes on.
    ASSERT_TRUE(h.branch(6).ok());
    ASSERT_EQ(h.entries.size(), 7u);
    EXPECT_TRUE(h.entries.back().key());
    EXPECT_TRUE(h.entries.back().delta);
    EXPECT_EQ(h.newest.data, run.expected.at(7));
    EXPECT_EQ(h.used, recounted(h));
    // Play on from 7's game: keys counted from the branched one.
    run.resume(run.expected.at(7));
    run.play(h, updates(8, 14));
    std::vector<uint64_t> keys;
    for (const Entry& e : h.entries)
        if (e.key()) keys.push_back(e.tick);
    EXPECT_EQ(keys, (std::vector<uint64_t>{1, 6, 7, 12}));
    expect_toy(h, run, "branched");
}

size_t hash_of(const std::vector<uint8_t>& bytes) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The kit game played on from `game`, each update's frame pushed; the hash
// of the flat bytes of each update's state kept for the ticks `sampled`
// picks (a whole frame holds the mission's assets: megabytes).
class KitRun {
public:
    explicit KitRun(morvek_core::game::Game game, std::function<bool(uint64_t)> sampled = [](uint64_t) { return true; })
        : game_(std::move(game)), sampled_(std::move(sampled)) {}

    static uint16_t pad(uint64_t tick) { return tick % 90 < 60 ? 0x1000 : 0x3000; }

    void play(History& h, uint64_t updates, uint16_t seconds) {
        for (uint64_t i = 0; i < updates; ++i) {
            ASSERT_TRUE(game_.step(pad(game_.tick)).ok());
            const window::savestate::LiveState live = state();
            h.recorder.begin();
            ASSERT_TRUE(live.capture(h.recorder).ok());
            Snapshot frame = h.recorder.finish().value();
            ASSERT_TRUE(h.push(game_.tick, seconds, std::move(frame), std::nullopt).ok());
            if (!sampled_(game_.tick)) continue;
            morvek_test::FlatCapture flat;
            ASSERT_TRUE(live.capture(flat).ok());
            flat_[game_.tick] = hash_of(flat.bytes());
        }
    }
    // The same as the window records with key frames: a key where the
    // history needs one or the game was changed from outside its update
    // (`outside`, before the capture), else the window's part and the
    // update's input.
    void play_keys(History& h, uint64_t updates, uint16_t seconds,
                   const std::function<bool(uint64_t)>& outside = [](uint64_t) { return false; }) {
        for (uint64_t i = 0; i < updates; ++i) {
            const recording::Input input = window::played_input(game_, pad(game_.tick));
            ASSERT_TRUE(game_.step(input.pad).ok());
            const bool changed = outside(game_.tick);
            if (changed) game_.player_actor().health -= 1;
            const window::savestate::LiveState live = state();
            if (changed || h.needs_key(game_.tick)) {
                h.recorder.begin();
                ASSERT_TRUE(live.capture(h.recorder).ok());
                Snapshot frame = h.recorder.finish().value();
                ASSERT_TRUE(h.push(game_.tick, seconds, std::move(frame), input).ok());
            } else {
                h.parts.begin();
                ASSERT_TRUE(window::capture_part(live, h.parts).ok());
                ASSERT_TRUE(h.push_part(game_.tick, seconds, h.parts.finish().value(), input).ok());
            }
            morvek_test::FlatCapture flat;
            ASSERT_TRUE(live.capture(flat).ok());
            flat_[game_.tick] = hash_of(flat.bytes());
        }
    }
    static window::savestate::LiveState state_of(const morvek_core::game::Game& game) {
        window::savestate::LiveState live{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
        live.options.mission = 1;
        return live;
    }
    window::savestate::LiveState state() const { return state_of(game_); }
    const std::map<uint64_t, size_t>& flat() const { return flat_; }

private:
    morvek_core::game::Game game_;
    std::function<bool(uint64_t)> sampled_;
    std::map<uint64_t, size_t> flat_;
};

// The game replayed from a key gives the bytes of the game played, and the
// recorder capturing only the keys still copies only what it may.
TEST(RewindHistoryKit, ReplayedPositionsBetweenKeysAreThePlayedStates) {
    // The same 90 updates recorded whole: what an export's file should stay
    // near.
    morvek_assets::Bytes whole_file;
    {
        KitRun run(morvek_test::MissionKit::shared(true));
        History h;
        run.play(h, 90, 2);
        const auto file = h.export_for({h.entries.back().tick - 50, h.entries.back().tick}, "{}", "kit");
        ASSERT_TRUE(file.ok()) << file.error();
        whole_file = *file;
    }
    struct Case {
        const char* name;
        std::function<bool(uint64_t)> outside;
    };
    const std::vector<Case> cases = {
        {"keys for the count alone", [](uint64_t) { return false; }},
        {"changes from outside start runs", [](uint64_t tick) { return tick % 23 == 0 || tick % 23 == 2; }},
    };
    for (const Case& c : cases) {
        KitRun run(morvek_test::MissionKit::shared(true));
        History h;
        window::GameReplayer replayer;
        h.replayer = &replayer;
        run.play_keys(h, 90, 2, c.outside);
        size_t keys = 0;
        for (size_t i = h.entries.size(); i-- > 0;) {
            keys += h.entries[i].key();
            const auto shown = h.snapshot(i);
            ASSERT_TRUE(shown.ok()) << c.name << " " << i << ": " << shown.error();
            EXPECT_EQ(hash_of((*shown)->bytes().value()), run.flat().at(h.entries[i].tick)) << c.name << " " << i;
        }
        if (std::string_view(c.name) == "keys for the count alone") {
            ASSERT_EQ(h.entries.size(), 65u);  // the window's 60 and the oldest group's rest
            EXPECT_EQ(keys, 13u);
        }
        // Exported, every frame is whole: the import rebuilds each position
        // without a replayer, each resource once.
        const auto expect_played = [&](const morvek_assets::Bytes& file, const std::string& name) {
            auto imported = History::import_for(file, "kit");
            ASSERT_TRUE(imported.ok()) << name << ": " << imported.error();
            History& back = imported->first;
            ASSERT_EQ(back.entries.size(), h.entries.size() - 1) << name;
            std::vector<const Resource*> resources;
            for (const auto& [resource, counted] : back.shared) resources.push_back(resource);
            for (size_t a = 0; a < resources.size(); ++a)
                for (size_t b = a + 1; b < resources.size(); ++b)
                    EXPECT_FALSE(*resources[a] == *resources[b]) << name << " " << a << " " << b;
            for (size_t i = back.entries.size(); i-- > 0;) {
                const auto shown = back.snapshot(i);
                ASSERT_TRUE(shown.ok()) << name << " " << i << ": " << shown.error();
                EXPECT_EQ(hash_of((*shown)->bytes().value()), run.flat().at(back.entries[i].tick)) << name << " " << i;
            }
        };
        const std::pair<uint64_t, uint64_t> interval{h.entries[1].tick, h.entries.back().tick};
        const auto file = h.export_for(interval, "{}", "kit");
        ASSERT_TRUE(file.ok()) << c.name << ": " << file.error();
        expect_played(*file, c.name);
        // The export's job gathers from a copy, whatever the history does
        // after the copy. (Its bytes may differ from the file's where a
        // recorder meets a list at an address another list had: both say
        // the same frames.)
        {
            History kept = h;
            std::optional<History> pending = kept.detached_for(interval);
            ASSERT_TRUE(pending.has_value()) << c.name;
            kept.clear();
            const auto gathered = pending->gather(interval, "{}", "kit");
            ASSERT_TRUE(gathered.ok()) << c.name << ": " << gathered.error();
            expect_played(History::encode(*gathered).value(), std::string(c.name) + ", from the copy");
            // Stopped between frames, it ends with the stop's message.
            size_t asked = 0;
            const auto stopped = pending->gather(interval, "{}", "kit", [&] { return ++asked > 5; });
            ASSERT_FALSE(stopped.ok()) << c.name;
            EXPECT_EQ(stopped.error(), kStopped) << c.name;
        }
        // The replayed frames' deltas know what moved, as the played ones
        // do: the file is about the size of the one recorded whole.
        const auto same = h.export_for({h.entries.back().tick - 50, h.entries.back().tick}, "{}", "kit");
        ASSERT_TRUE(same.ok()) << c.name << ": " << same.error();
        EXPECT_LE(same->size(), whole_file.size() * 11 / 10) << c.name;
    }
}

TEST(RewindHistoryKit, TheMemoCopiesNothingFromBeforeABranch) {
    KitRun run(morvek_test::MissionKit::shared(true));
    History h;
    run.play(h, 300, 30);
    const size_t at = size_t(*h.find(h.entries.front().tick + 150));
    ASSERT_TRUE(h.branch(at).ok());
    // Play on from the branched frame's own state.
    auto restored = h.snapshot(at).value()->decode<window::savestate::State>();
    ASSERT_TRUE(restored.ok()) << restored.error();
    KitRun on(std::move(restored->game));
    on.play(h, 50, 30);
    ASSERT_EQ(h.entries.size(), at + 51);
    for (size_t i = 0; i < h.entries.size(); ++i) {
        const uint64_t tick = h.entries[i].tick;
        const size_t expected = i <= at ? run.flat().at(tick) : on.flat().at(tick);
        EXPECT_EQ(hash_of(h.snapshot(i).value()->bytes().value()), expected) << i;
    }
}

TEST(RewindHistoryKit, ThirtySecondsOfWalkingDecodeAndABranchPlaysOnAlike) {
    // One update a second sampled, and the last 450.
    constexpr uint64_t kUpdates = 1200;
    const uint64_t first = morvek_test::MissionKit::shared(true).tick + 1;
    const auto sampled = [&](uint64_t tick) { return tick % 30 == 0 || tick >= first + kUpdates - 451; };
    KitRun run(morvek_test::MissionKit::shared(true), sampled);
    History h;
    run.play(h, kUpdates, 30);
    ASSERT_EQ(h.entries.size(), 901u);
    EXPECT_LE(h.used, kMemoryBudget);
    // The roster's form changes length as the hero walks: deltas in pieces.
    EXPECT_GT(std::count_if(h.entries.begin() + 1, h.entries.end(),
                            [](const Entry& e) { return !e.delta->pieces.empty(); }),
              100);
    for (size_t i = h.entries.size(); i-- > 0;) {
        const auto shown = h.snapshot(i);
        ASSERT_TRUE(shown.ok()) << i << ": " << shown.error();
        if (!sampled(h.entries[i].tick) || h.entries[i].tick % 30 != 0) continue;
        const auto read = (*shown)->decode<window::savestate::State>();
        ASSERT_TRUE(read.ok()) << i << ": " << read.error();
        EXPECT_EQ(hash_of(read->bytes()), run.flat().at(h.entries[i].tick)) << i;
    }
    // The 30 seconds exported and imported: every position the same bytes,
    // each resource once.
    {
        const auto file = h.export_for({h.entries.front().tick, h.entries.back().tick}, "{}", "kit");
        ASSERT_TRUE(file.ok()) << file.error();
        auto imported = History::import_for(*file, "kit");
        ASSERT_TRUE(imported.ok()) << imported.error();
        History& got = imported->first;
        ASSERT_EQ(got.entries.size(), h.entries.size());
        // Each content once: resources of the history alike in content are
        // one in the file.
        std::vector<const Resource*> contents;
        for (const auto& held : h.shared) {
            const Resource* resource = held.first;
            if (std::none_of(contents.begin(), contents.end(), [&](const Resource* r) { return *r == *resource; }))
                contents.push_back(resource);
        }
        EXPECT_EQ(got.shared.size(), contents.size());
        std::map<const Resource*, const Resource*> same;
        for (size_t i = got.entries.size(); i-- > 0;) {
            ASSERT_EQ(got.entries[i].tick, h.entries[i].tick);
            const Snapshot& ours = *got.snapshot(i).value();
            const Snapshot& theirs = *h.snapshot(i).value();
            ASSERT_EQ(ours.data, theirs.data) << i;
            ASSERT_EQ(ours.segments.size(), theirs.segments.size()) << i;
            for (size_t k = 0; k < ours.segments.size(); ++k) {
                const auto* a = std::get_if<Segment::Shared>(&ours.segments[k].part);
                const auto* b = std::get_if<Segment::Shared>(&theirs.segments[k].part);
                ASSERT_EQ(a == nullptr, b == nullptr) << i;
                if (a == nullptr) {
                    EXPECT_EQ(ours.segments[k], theirs.segments[k]) << i;
                    continue;
                }
                EXPECT_EQ(a->at, b->at) << i;
                const auto [at, first] = same.try_emplace(b->resource.get(), a->resource.get());
                EXPECT_EQ(at->second, a->resource.get()) << i;
                if (first) {
                    EXPECT_EQ(*a->resource, *b->resource) << i;
                }
            }
        }
    }
    // Branch 450 updates back and play the same pads on: the same bytes.
    const uint64_t newest = h.entries.back().tick;
    const size_t at = size_t(*h.find(newest - 450));
    ASSERT_TRUE(h.branch(at).ok());
    auto read = h.snapshot(at).value()->decode<window::savestate::State>();
    ASSERT_TRUE(read.ok()) << read.error();
    KitRun on(std::move(read->game));
    on.play(h, 450, 30);
    EXPECT_EQ(h.entries.back().tick, newest);
    EXPECT_EQ(h.entries.size(), 901u);
    for (uint64_t t = newest - 449; t <= newest; ++t) EXPECT_EQ(on.flat().at(t), run.flat().at(t)) << t;
}

}  // namespace
}  // namespace morvek_pc::rewind
