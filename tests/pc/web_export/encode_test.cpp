// A movie's sound encoded in segments side by side and joined, against the
// unsplit encode ffmpeg's own tool makes with the export's settings: the
// same packet times and decoded length, sample for sample, and a difference
// far under the encoder's own error against the source, at every seam too;
// the same movie makes the same file whatever order its parts run in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "pc/web_export/encode.h"
#include "tests/support/decoded_sound.h"
#include "tests/support/files.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/xa_track.h"

namespace morvek_pc::web_export::encode {
namespace {

namespace fs = std::filesystem;
using morvek_assets::Bytes;
using morvek_assets::Result;
using morvek_assets::Status;

// The sound decoded, then every part of the movie at once, each on its own
// thread, started last first when `backwards`; then the file.
Result<Bytes> encoded(morvek_assets::ByteSpan raw, bool backwards) {
    Movie movie = MORVEK_TRY(Movie::open(raw));
    const std::atomic<bool> never{false};
    const Stop stop{&never, nullptr};
    MORVEK_TRY(movie.decode_sound(stop));
    std::vector<std::function<Status()>> parts;
    for (size_t k = 0; k < movie.segments(); ++k) parts.push_back([&, k] { return movie.picture(k, stop); });
    for (size_t k = 0; k < movie.sound_segments(); ++k) parts.push_back([&, k] { return movie.sound(k, stop); });
    if (backwards) std::reverse(parts.begin(), parts.end());
    std::vector<Status> done(parts.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < parts.size(); ++i) threads.emplace_back([&, i] { done[i] = parts[i](); });
    for (std::thread& t : threads) t.join();
    for (Status& d : done) MORVEK_TRY(std::move(d));
    return movie.webm();
}

// The sound packets' times as ffprobe lists them ("pts,duration" a line).
std::string sound_times(const fs::path& file) {
    const auto r = morvek_test::run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                     "packet=pts,duration", "-of", "csv=p=0", file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(MovieSound, SegmentsJoinToSoundLikeTheUnsplitEncode) {
    // 60 pictures, each followed by six sectors of sound: 19.2 s, four
    // segments of sound.
    const struct {
        const char* name;
        double tone_hz;
    } cases[] = {{"a quiet tone, where a click would stand out", 440}, {"random sound groups", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const morvek_test::TempDir dir;
        const morvek_test::MovieFile file{
            .path = "MOVIE.STR", .pictures = 60, .audio_sectors = 6, .tone_hz = c.tone_hz};
        const Bytes raw = morvek_test::raw_film(morvek_test::movie_sectors(file));
        const fs::path movie = dir.path() / "movie.str", joined = dir.path() / "joined.webm",
                       unsplit = dir.path() / "unsplit.webm";
        ASSERT_TRUE(morvek_test::write_bytes(movie, raw));

        const auto made = encoded(raw, true);
        ASSERT_TRUE(made.ok()) << made.error();
        ASSERT_TRUE(morvek_test::write_bytes(joined, *made));
        const auto reference =
            morvek_test::run({"ffmpeg", "-nostdin", "-v", "error", "-f", "psxstr", "-i", movie.string(), "-map",
                              "0:a:0", "-c:a", "libopus", "-b:a", "128k", "-y", unsplit.string()});
        ASSERT_EQ(reference.status, 0) << reference.err;

        // The same disc gives the same bytes, whatever order the parts ran in.
        const auto again = encoded(raw, false);
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_TRUE(*again == *made);

        // One packet a 20 ms frame at the unsplit stream's times, pre-skip
        // and end included.
        const std::string times = sound_times(unsplit);
        EXPECT_GT(std::count(times.begin(), times.end(), '\n'), 900);
        EXPECT_EQ(sound_times(joined), times);

        std::vector<size_t> seams;
        for (size_t k = 1; k * kSoundSegmentFrames * 960 < 19 * 48'000; ++k)
            seams.push_back(k * kSoundSegmentFrames * 960);
        ASSERT_EQ(seams.size(), 3u);
        // Through ffmpeg's own Opus decoder and through libopus, the one
        // browsers use.
        const auto source = morvek_test::ffmpeg_decoded({"-f", "psxstr", "-i", movie.string()});
        for (const char* decoder : {"opus", "libopus"}) {
            SCOPED_TRACE(decoder);
            morvek_test::expect_joined_sound(source,
                                             morvek_test::ffmpeg_decoded({"-c:a", decoder, "-i", unsplit.string()}),
                                             morvek_test::ffmpeg_decoded({"-c:a", decoder, "-i", joined.string()}),
                                             seams, 3);
        }
    }
}

// A cancel asked while the sound's segments run ends each at its next frame
// with "Export cancelled", and no file is joined from what was left.
TEST(MovieSound, ACancelStopsTheSegmentsAndTheJoin) {
    const morvek_test::MovieFile file{.path = "MOVIE.STR", .pictures = 24, .audio_sectors = 6, .tone_hz = 440};
    auto movie = Movie::open(morvek_test::raw_film(morvek_test::movie_sectors(file)));
    ASSERT_TRUE(movie.ok()) << movie.error();
    std::atomic<bool> cancel{false};
    const Stop stop{&cancel, nullptr};
    ASSERT_TRUE(movie->decode_sound(stop).ok());
    ASSERT_EQ(movie->sound_segments(), 2u);
    ASSERT_TRUE(movie->picture(0, stop).ok());
    ASSERT_TRUE(movie->sound(0, stop).ok());
    cancel = true;
    const Status stopped = movie->sound(1, stop);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), "Export cancelled");
    EXPECT_EQ(stopped.os_error(), ECANCELED);
    EXPECT_EQ(movie->webm().error(), "Movie sound not encoded");
}

}  // namespace
}  // namespace morvek_pc::web_export::encode
