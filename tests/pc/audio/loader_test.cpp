/*
 * Checks a loader that decodes disc tracks on a worker thread and hands back results through
 * polling. Each test sends a request, waits for its answer and compares the clip with the same
 * track decoded directly on the test's own thread. The cache and the comparison of requests, which
 * decide whether a track is decoded again, are also tested on their own. Temporary discs are
 * written for each test, so a test can overwrite or remove the image to tell a cached or still
 * open source from a fresh read.
 */
#include "pc/audio/loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "assets/disc.h"
#include "pc/source/disc_source.h"
#include "tests/support/test_paths.h"
#include "tests/support/xa_track.h"

namespace morvek_pc::audio::loader {
namespace {

using namespace std::chrono_literals;
using morvek_test::TempDir;
using morvek_test::WrittenDisc;

constexpr const char* kPath = "MORVEK/XA/M01.XA";

Track track(uint32_t start, uint32_t end, bool repeat = true, uint8_t channel = 1) {
    return Track{kPath, channel, start, end, repeat};
}

// The answer to the latest request, waiting for it up to ten seconds.
std::optional<Result<Loaded>> answer(Loader& loader, std::chrono::milliseconds limit = 10s) {
    // Gives up with nullopt at the limit, so silence stays distinct from an answer that holds an
    // error. Tests that expect no answer pass a short limit, since they wait it out in full.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (auto got = loader.poll()) return got;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// The reference decode, made without the loader or its cache. It opens the disc anew each time, so
// the image must still exist and be intact when this is called.
Clip offline(const std::filesystem::path& image, const Track& t) {
    auto disc = source::platform::open_disc(image);
    EXPECT_TRUE(disc.ok()) << disc.error();
    auto clip = Clip::load(*disc, t);
    EXPECT_TRUE(clip.ok()) << clip.error();
    return std::move(clip).value();
}

// Member order matters: the disc is written into the folder before the loader opens it, and
// destruction runs backwards, so the loader is gone before the folder.
struct Fixture {
    TempDir temp;
    WrittenDisc disc = morvek_test::write_xa_disc(temp.path(), kPath, morvek_test::xa_sectors(40, 1));
    Loader loader = std::move(Loader::create(disc.cue)).value();
};

TEST(AudioLoader, AnswersTheWholeCueDecoder) {
    Fixture f;
    f.loader.request(track(0, 40));
    auto got = answer(f.loader);
    ASSERT_TRUE(got && got->ok()) << (got ? got->error() : "no answer");
    EXPECT_TRUE((*got)->repeat);
    EXPECT_EQ(*(*got)->clip, offline(f.disc.cue, track(0, 40)));
    EXPECT_EQ((*got)->clip->rate, 37800u);
}

TEST(AudioLoader, OnlyTheLatestRequestAnswers) {
    Fixture f;
    f.loader.request(track(0, 40));
    f.loader.request(track(0, 10, false));
    auto got = answer(f.loader);
    ASSERT_TRUE(got && got->ok());
    // The reference uses the default repeat of true although the request said false: repeat
    // travels beside the clip and does not change its frames.
    EXPECT_EQ(*(*got)->clip, offline(f.disc.cue, track(0, 10)));
    EXPECT_FALSE((*got)->repeat);
    // The replaced request must not turn up late either.
    EXPECT_FALSE(answer(f.loader, 200ms));

    // A cancellation: nothing ever answers.
    f.loader.request(track(0, 20));
    f.loader.request(std::nullopt);
    EXPECT_FALSE(answer(f.loader, 300ms));
}

TEST(AudioLoader, TheSameTrackAgainIsACacheHitAndTheOtherRepeatDecodesAgain) {
    Fixture f;
    f.loader.request(track(0, 40));
    auto first = answer(f.loader);
    ASSERT_TRUE(first && first->ok());
    // The image's bytes overwritten in place: a hit does not read them.
    const auto size = std::filesystem::file_size(f.disc.image);
    {
        // Opening for both reading and writing keeps the file's length, and the enclosing block
        // closes it, so the zeros are written out before the next request.
        std::fstream file(f.disc.image, std::ios::in | std::ios::out | std::ios::binary);
        const std::string zeros(size, '\0');
        file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    f.loader.request(track(0, 40));
    auto second = answer(f.loader);
    ASSERT_TRUE(second && second->ok());
    EXPECT_EQ((*second)->clip, (*first)->clip);  // the cached clip itself

    // The other `repeat` is another request: decoded from the zeroed image.
    f.loader.request(track(0, 40, false));
    auto other = answer(f.loader);
    ASSERT_TRUE(other);
    // Zeroed sectors may fail or decode to something else, and either is accepted. Only a clip
    // equal to the first would show that the cache had answered.
    if (other->ok()) {
        EXPECT_NE(*(*other)->clip, *(*first)->clip);
    }
}

TEST(AudioLoader, EmptyCuesWrongChannelsAndSecondDiscs) {
    Fixture f;
    // Start equals end, so there is nothing to decode: the answer is a success with no frames, at
    // the fixed silent rate, not an error.
    f.loader.request(track(7, 7));
    auto empty = answer(f.loader);
    ASSERT_TRUE(empty && empty->ok()) << (empty ? empty->error() : "");
    EXPECT_TRUE((*empty)->clip->frames.empty());
    EXPECT_EQ((*empty)->clip->rate, kSilentRate);

    f.loader.request(track(0, 40, true, 5));
    auto wrong = answer(f.loader);
    ASSERT_TRUE(wrong && !wrong->ok());
    EXPECT_EQ(wrong->error(), "No XA audio in MORVEK/XA/M01.XA channel 5");

    // A second image, opened and kept; then removed from the folder, it
    // still serves, while a missing one answers its open error.
    TempDir other_dir;
    const WrittenDisc other = morvek_test::write_xa_disc(other_dir.path(), kPath, morvek_test::xa_sectors(20, 1, 1, 9));
    f.loader.request_from(track(0, 20), other.cue);
    auto from_other = answer(f.loader);
    ASSERT_TRUE(from_other && from_other->ok()) << (from_other ? from_other->error() : "");
    EXPECT_EQ(*(*from_other)->clip, offline(other.cue, track(0, 20)));

    f.loader.request_from(track(0, 20), f.temp.path() / "missing.cue");
    auto missing = answer(f.loader);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->ok());

    // A plain request goes to the loader's own disc again, even after requests that named another
    // one.
    f.loader.request(track(0, 10));
    auto own = answer(f.loader);
    ASSERT_TRUE(own && own->ok());
    EXPECT_EQ(*(*own)->clip, offline(f.disc.cue, track(0, 10)));

    // The failed path replaced nothing: the other disc stays open.
    const Clip expected = offline(other.cue, track(0, 10));
    // Sectors 0 to 10 of this disc were not asked for before, so the cache cannot serve them, and
    // with the files gone only the open disc can. The extra "./" checks that the path is matched
    // by component.
    std::filesystem::remove(other.cue);
    std::filesystem::remove(other.image);
    f.loader.request_from(track(0, 10), other_dir.path() / "./disc.cue");
    auto kept = answer(f.loader);
    ASSERT_TRUE(kept && kept->ok()) << (kept ? kept->error() : "");
    EXPECT_EQ(*(*kept)->clip, expected);
}

TEST(AudioLoader, PathsCompareByComponent) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Dots, doubled slashes and a trailing slash are ignored, but ".." is not resolved: "a/../b"
    // stays different from "b".
    const Case cases[] = {
        {"a/./b", "a/b", true},   {"a//b", "a/b", true},  {"/x/./y.cue", "/x/y.cue", true},
        {"a/../b", "b", false},   {"a/b", "a/c", false},  {"a/b/", "a/b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    const Track t = track(0, 1);
    EXPECT_EQ((Request{t, std::nullopt}), (Request{t, std::nullopt}));
    EXPECT_FALSE((Request{t, std::nullopt}) == (Request{t, std::filesystem::path("a")}));
    EXPECT_EQ((Request{t, std::filesystem::path("x//y")}), (Request{t, std::filesystem::path("x/./y")}));
}

// Only the frame count matters to the cache's budget, so the contents are left at their defaults.
std::shared_ptr<const Clip> frames(size_t count) {
    auto clip = std::make_shared<Clip>();
    clip->frames.resize(count);
    return clip;
}

// A different start sector makes each request a distinct cache key.
Request numbered(uint32_t n) { return Request{track(n, n + 1), std::nullopt}; }

TEST(AudioLoaderCache, EvictsTheOldestWithinTheBudget) {
    // Two clips of this size fit the budget and a third does not. The order runs from oldest to
    // newest: 2, 3 after the third insert, 3, 2 after the hit on 2, so inserting 4 drops 3.
    Cache cache;
    cache.insert(numbered(1), frames(7'864'320));
    cache.insert(numbered(2), frames(7'864'320));
    EXPECT_EQ(cache.size(), 2u);
    cache.insert(numbered(3), frames(7'864'320));
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.entries()[0].first, numbered(2));
    EXPECT_EQ(cache.entries()[1].first, numbered(3));
    // A hit moves to the newest end, so the next eviction takes the other.
    EXPECT_TRUE(cache.find(numbered(2)));
    cache.insert(numbered(4), frames(7'864'320));
    EXPECT_FALSE(cache.find(numbered(3)));
    EXPECT_TRUE(cache.find(numbered(2)));

    // A clip of the largest size fills the budget exactly, so everything else has to go.
    cache.insert(numbered(5), frames(kLargestCachedFrames));
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.bytes(), kCacheBytes);

    // One frame more is not kept, and the insert still leaves the cache empty.
    cache.insert(numbered(6), frames(kLargestCachedFrames + 1));
    EXPECT_EQ(cache.size(), 0u);
}

TEST(AudioLoader, DroppedDuringALongDecodeJoinsTheWorker) {
    TempDir temp;
    const WrittenDisc disc = morvek_test::write_xa_disc(temp.path(), kPath, morvek_test::xa_sectors(3000, 1));
    auto loader = std::make_unique<Loader>(std::move(Loader::create(disc.cue)).value());
    loader->request(track(0, 3000));
    // Gives the worker time to get into the decode. The test asserts no timing: it passes when the
    // destructor returns instead of hanging.
    std::this_thread::sleep_for(5ms);
    loader.reset();  // returns once the worker stopped at a chunk boundary
    SUCCEED();
}

}  // namespace
}  // namespace morvek_pc::audio::loader
