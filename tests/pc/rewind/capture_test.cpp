// The capture recorder against the tests' flat capture, which writes the
// rebuilt form directly: frames of a toy state and of the kit game.
#include "pc/rewind/capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/rewind/history.h"
#include "pc/window/savestate/state.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/rewind_frames.h"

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

}  // namespace
}  // namespace morvek_pc::rewind
