#include "pc/rewind/history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/capture.h"

namespace morvek_pc::rewind {
namespace {

using morvek_assets::Status;

// A frame of a small value, a large one kept by content and one held
// through a shared pointer.
struct Scene {
    uint32_t tick = 0;
    std::vector<uint8_t> large = std::vector<uint8_t>(4000, 7);
    std::shared_ptr<const std::string> text = std::make_shared<const std::string>(500, 'x');

    Status capture(morvek_assets::checkpoint::Capture& c) const {
        MORVEK_TRY(c.value(tick));
        MORVEK_TRY(c.shared(large));
        MORVEK_TRY(c.shared_arc(text));
        uint16_t words[] = {1, 300};
        return c.words(words);
    }
};

capture::Frame frame_of(History& history, const Scene& scene) {
    history.recorder.begin();
    EXPECT_TRUE(scene.capture(history.recorder).ok());
    return history.recorder.finish();
}

TEST(RewindHistory, FramesRebuildTheirBytesAndShareUnchangedParts) {
    History history;
    Scene scene;
    scene.tick = 1;
    ASSERT_TRUE(history.push(1, 10, frame_of(history, scene), std::nullopt).ok());
    const uint64_t first = history.memory_use();
    scene.tick = 2;
    ASSERT_TRUE(history.push(2, 10, frame_of(history, scene), std::nullopt).ok());
    // The second frame adds only its own small values.
    EXPECT_LT(history.memory_use() - first, 16u);
    EXPECT_EQ(history.entries[1].frame[1].shared, history.entries[0].frame[1].shared);
    // A changed part and a new allocation are kept again.
    scene.tick = 3;
    scene.large[0] = 8;
    scene.text = std::make_shared<const std::string>(*scene.text);
    ASSERT_TRUE(history.push(3, 10, frame_of(history, scene), std::nullopt).ok());
    EXPECT_GT(history.memory_use() - first, 4500u);
    for (size_t i = 0; i < 3; ++i) {
        morvek_test::FlatCapture flat;
        Scene at = scene;
        at.tick = uint32_t(i + 1);
        if (i < 2) at.large[0] = 7;
        ASSERT_TRUE(at.capture(flat).ok());
        EXPECT_EQ(history.snapshot(i).value().bytes, flat.bytes()) << i;
    }
    EXPECT_EQ(history.frames, 3u);
    EXPECT_EQ(history.oldest, 1u);
    EXPECT_EQ(history.newest, 3u);
}

TEST(RewindHistory, EvictionBranchAndClearKeepTheMemoryUse) {
    History history;
    Scene scene;
    for (uint32_t t = 1; t <= 35; ++t) {
        scene.tick = t;
        ASSERT_TRUE(history.push(t, 1, frame_of(history, scene), std::nullopt).ok());
    }
    EXPECT_EQ(history.entries.size(), 30u);
    EXPECT_EQ(history.oldest, 6u);
    const uint64_t full = history.memory_use();
    ASSERT_TRUE(history.branch(0).ok());
    EXPECT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.newest, 6u);
    // The last frame still holds the shared parts.
    EXPECT_GT(history.memory_use(), 4500u);
    EXPECT_LT(history.memory_use(), full);
    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.memory_use(), 0u);
}

TEST(RewindHistory, RefusalsAndLookups) {
    History history;
    Scene scene;
    ASSERT_TRUE(history.push(4, 10, frame_of(history, scene), std::nullopt).ok());
    ASSERT_TRUE(history.push(9, 10, frame_of(history, scene), std::nullopt).ok());
    EXPECT_EQ(history.push(9, 10, frame_of(history, scene), std::nullopt).error(),
              "Rewind frame 9 does not follow frame 9");
    EXPECT_EQ(history.snapshot(2).error(), "Rewind position is unavailable");
    EXPECT_EQ(history.branch(2).error(), "Rewind position is unavailable");
    EXPECT_EQ(history.at_or_below(3), std::nullopt);
    EXPECT_EQ(history.at_or_below(8), 0u);
    EXPECT_EQ(history.at_or_below(100), 1u);
    EXPECT_EQ(history.find(8), std::nullopt);
    EXPECT_EQ(history.find(9), 1u);
    // A recorder made to fail refuses the operation, and the next frame
    // starts clean.
    history.recorder.fail_after = 1;
    history.recorder.begin();
    EXPECT_EQ(scene.capture(history.recorder).error(), "Rewind capture failed");
    history.recorder.fail_after.reset();
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(scene.capture(flat).ok());
    EXPECT_EQ(capture::rebuild(frame_of(history, scene)).bytes, flat.bytes());
}

}  // namespace
}  // namespace morvek_pc::rewind
