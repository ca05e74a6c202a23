/*
 * Checks how the training wrapper turns a narration request into a decoded clip, how it validates
 * that state and how it serialises it. Each test builds a Stage, marks a cue as playing through
 * requested, and lets audio load the matching clip from the disc into the wrapper. The wrapper's
 * request and the core's playing entry must agree on cue and start, which is why requested writes
 * both. The tests with case tables copy a loaded wrapper for each row, so no change carries over
 * to the next.
 */
#include "pc/morvek2/native/tutorial.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "tests/support/capture.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/xa_track.h"

namespace morvek_pc::morvek2::native::tutorial {
namespace {

namespace codec = morvek_assets::codec;
namespace core = morvek_core::morvek2::tutorial;
using Course = morvek_assets::morvek2::tutorial::Tutorial;

// The course data over a Japanese disc whose narration holds 12 sectors of
// channel 1 (cues 19 to 24).
struct Stage {
    morvek_assets::disc::Disc disc;
    // Its tutorial member gives access to the course, where the tests look up the narration
    // entries they expect.
    core::Training core;

    // The course is taken by value so a test can pass an altered copy, then frozen behind a shared
    // const pointer. The disc stays the same whatever course is given.
    static Stage create(Course course = morvek_test::training_course()) {
        morvek_test::Morvek2Disc game(morvek_test::Edition::Japan);
        return {morvek_test::narration_disc(game, morvek_test::xa_sectors(12, 1)),
                core::Training::make(std::make_shared<const Course>(std::move(course)))};
    }
};

// A narration the world started: the core plays it, the wrapper waits for it.
Training requested(core::Training& t, uint16_t cue, uint32_t start) {
    t.playing = core::Playing{cue, start};
    // Pending with no clip yet is the state in which audio does its work.
    return Training{.request = Request{cue, start}, .pending = true};
}

TEST(Morvek2NativeTraining, TheClipIsReturnedOnceThenNone) {
    Stage s = Stage::create();
    Training t = requested(s.core, 21, 40);
    const auto first = t.audio(s.disc, s.core);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(first->has_value());
    // Decoded separately from the course entry for cue 21, so the comparison below also proves
    // that audio picked the right cue.
    const auto expected = Clip::load(s.disc, s.core.tutorial->narration.at(21));
    ASSERT_TRUE(expected.ok()) << expected.error();
    EXPECT_EQ(***first, *expected);
    EXPECT_FALSE((**first)->frames.empty());
    EXPECT_FALSE(t.pending);
    ASSERT_TRUE(t.clip);
    EXPECT_EQ(*t.clip, **first);  // the clip kept is the one handed out

    // The first call cleared pending, so this one succeeds with an empty optional and leaves the
    // kept clip alone.
    const auto second = t.audio(s.disc, s.core);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_FALSE(second->has_value());
    EXPECT_EQ(*t.clip, **first);
    EXPECT_TRUE(t.validate(s.core).ok()) << t.validate(s.core).error();

    // The next request replaces the clip.
    t.request = Request{22, 90};
    // Pending has to be set again with the new request. The core still plays cue 21 from 40, so
    // this also shows that audio loads without the agreement that validate demands.
    t.pending = true;
    const auto third = t.audio(s.disc, s.core);
    ASSERT_TRUE(third.ok() && third->has_value());
    // This compares pointers. The first result still holds the old clip, so its address cannot be
    // reused by the new one.
    EXPECT_NE(*t.clip, **first);
    EXPECT_EQ(**t.clip, *Clip::load(s.disc, s.core.tutorial->narration.at(22)));
}

TEST(Morvek2NativeTraining, AFailedLoadLeavesTheWrapperUnchanged) {
    Course broken = morvek_test::training_course();
    broken.narration.at(23).channel = 5;  // no audio on that channel
    Stage s = Stage::create(broken);
    // Cue 20 loads properly first, so every case starts with a clip that a failed load could lose.
    Training loaded = requested(s.core, 20, 1);
    ASSERT_TRUE(loaded.audio(s.disc, s.core).ok());
    struct Case {
        std::string name;
        std::function<void(Training&)> change;
        std::string message;
    };
    // The cases fail for different reasons: no request at all, cue 99 with no course entry, and
    // cue 23 whose entry exists but points at a channel without sectors.
    const std::vector<Case> cases = {
        {"pending without a request", [](Training& t) { t.request.reset(), t.pending = true; },
         "Missing training narration request"},
        {"a cue outside the course data", [](Training& t) { t.request = Request{99, 3}, t.pending = true; },
         "Missing training narration"},
        {"a decoding failure", [](Training& t) { t.request = Request{23, 3}, t.pending = true; },
         "No XA audio in MORVEK2/XA/NARAT_J.XA channel 5"},
    };
    for (const Case& c : cases) {
        Training t = loaded;
        c.change(t);
        // Taken after the change, so the comparison covers only what audio did. Pending must
        // therefore still be set after the failure.
        const Training before = t;
        const auto got = t.audio(s.disc, s.core);
        ASSERT_FALSE(got.ok()) << c.name;
        EXPECT_EQ(got.error(), c.message) << c.name;
        EXPECT_EQ(t, before) << c.name;
        EXPECT_EQ(*t.clip, *loaded.clip) << c.name;  // the very same clip
    }
}

TEST(Morvek2NativeTraining, ValidationChecksThePlaybackThenTheCore) {
    Stage s = Stage::create();
    Training loaded = requested(s.core, 24, 500);
    ASSERT_TRUE(loaded.audio(s.disc, s.core).ok());
    const core::Training playing = s.core;
    core::Training idle = s.core;
    idle.playing.reset();
    const std::string invalid = "Invalid training narration playback";
    struct Case {
        std::string name;
        std::function<void(Training&, core::Training&)> change;
        std::string message;  // empty: valid
    };
    // Builds a clip with any rate and frame count, including the zero values that validation must
    // reject.
    const auto clip = [](uint32_t rate, size_t frames) {
        return std::make_shared<const Clip>(Clip{rate, std::vector<morvek_assets::audio::adpcm::StereoFrame>(frames)});
    };
    // Each faulty row starts from the valid pair of cue 24 and start 500. Rows that remove the
    // request also stop the core's playback, so a mismatch between the two cannot be what causes
    // the error.
    const std::vector<Case> cases = {
        {"a loaded request", [](Training&, core::Training&) {}, ""},
        {"a request not yet loaded", [](Training& t, core::Training&) { t.clip.reset(), t.pending = true; }, ""},
        {"nothing at all", [](Training& t, core::Training& c) { t = {}, c.playing.reset(); }, ""},
        {"another start frame", [](Training& t, core::Training&) { t.request->start = 501; }, invalid},
        {"another cue", [](Training& t, core::Training&) { t.request->cue = 23; }, invalid},
        {"a request with nothing playing", [](Training&, core::Training& c) { c.playing.reset(); }, invalid},
        {"a clip without sample frames", [&](Training& t, core::Training&) { t.clip = clip(37800, 0); }, invalid},
        {"a clip at rate 0", [&](Training& t, core::Training&) { t.clip = clip(0, 4); }, invalid},
        {"a clip without a request",
         [](Training& t, core::Training& c) { t.request.reset(), c.playing.reset(); }, invalid},
        {"pending without a request",
         [](Training& t, core::Training& c) { t = {.pending = true}, c.playing.reset(); }, invalid},
        {"playing without a request", [](Training& t, core::Training&) { t = {}; }, invalid},
        {"a core fault", [](Training&, core::Training& c) { c.state.zone = 4; },
         "Invalid training lesson or narration state"},
    };
    for (const Case& c : cases) {
        Training t = loaded;
        core::Training training = playing;
        c.change(t, training);
        // For a faulty row, an unexpected success is compared as an empty string, so the test
        // fails cleanly without reading an error that is not there.
        const auto got = t.validate(training);
        if (c.message.empty())
            EXPECT_TRUE(got.ok()) << c.name << ": " << got.error();
        else
            EXPECT_EQ(got.ok() ? std::string() : got.error(), c.message) << c.name;
    }
}

TEST(Morvek2NativeTraining, BinaryFormAndCapture) {
    Stage s = Stage::create();
    Training loaded = requested(s.core, 19, 12);
    ASSERT_TRUE(loaded.audio(s.disc, s.core).ok());
    const Training waiting{.request = Request{20, 7}, .pending = true};
    // Covers the three shapes of the wrapper: with a clip, with only a pending request, and empty.
    for (const Training& t : {loaded, waiting, Training{}}) {
        const morvek_assets::Bytes bytes = codec::encode(t);
        const auto back = codec::decode<Training>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        // Decoding creates a new clip object, so this equality has to hold by content and not by
        // pointer.
        EXPECT_EQ(*back, t);
        morvek_test::FlatCapture flat;
        ASSERT_TRUE(t.capture(flat).ok());
        EXPECT_EQ(flat.bytes(), bytes);
    }
    // The clip inline: its presence byte, then the clip's own form.
    const morvek_assets::Bytes bytes = codec::encode(loaded);
    const morvek_assets::Bytes clip = codec::encode(**loaded.clip);
    // Guards the subtraction below, which would wrap around if both sizes were equal.
    ASSERT_GT(bytes.size(), clip.size());
    EXPECT_EQ(bytes[bytes.size() - clip.size() - 1], 1);
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), bytes.end() - clip.size()));

    // Rewind frames of an unchanged wrapper keep one copy of the samples.
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(loaded.capture(frames).ok());
    // The three plain values come first and the clip last, stored as shared data on its first
    // capture.
    EXPECT_EQ(frames.log(), (std::vector<std::string>{"value", "value", "value", "shared"}));
    frames.next_frame();
    ASSERT_TRUE(loaded.capture(frames).ok());
    // The same clip pointer in the next frame is logged as a reference to the stored samples.
    EXPECT_EQ(frames.log(), (std::vector<std::string>{"value", "value", "value", "reference"}));
    frames.next_frame();
    ASSERT_TRUE(waiting.capture(frames).ok());
    // Without a clip there is no fourth entry.
    EXPECT_EQ(frames.log(), (std::vector<std::string>{"value", "value", "value"}));
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::tutorial
