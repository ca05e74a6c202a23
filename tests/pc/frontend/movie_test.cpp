#include "pc/frontend/movie.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "assets/audio/stream.h"
#include "assets/game/game_assets.h"
#include "pc/frontend/raster.h"
#include "pc/source/disc_source.h"
#include "tests/support/env.h"
#include "tests/support/fake_assets.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/kit_replay.h"
#include "tests/support/script_builder.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_assets::frontend::Movie;
using morvek_assets::script::Language;
using morvek_test::FakeAssets;
using morvek_test::MovieFile;
using morvek_test::ScopedEnv;
namespace movie = morvek_pc::frontend::movie;
using Env = std::map<std::string, std::optional<std::string>>;

constexpr const char* kTraining = "MORVEK/MOVIE/TRAINING.STR";
constexpr const char* kOpening = "MORVEK/MOVIE/OPEN06.STR";

size_t thread_count() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory();
    return n;
}

// The thread count once it reaches `expected` or 5 s have passed: a joined
// thread can stay listed for a moment while the kernel finishes its exit.
size_t thread_count_settled(size_t expected) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t n = thread_count();
    while (n != expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = thread_count();
    }
    return n;
}

// No child of this process is left, running or as a zombie.
bool no_children() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// A disc with the given movies, the caption font and the training
// captions: a cue after every picture from 2 on (cue n after picture n).
struct Kit {
    explicit Kit(std::vector<MovieFile> movies, morvek_test::SectorFormat format = morvek_test::SectorFormat::Mode2)
        : disc(morvek_test::write_movie_disc(dir.path(), movies, format)) {
        morvek_test::add_caption_font(game);
        morvek_test::CadBuilder cad;
        for (int16_t n = 2; n <= 246; ++n) cad.wait(n).record(5, 0, {n});
        game.files["ANIM/ENGLISH/STAGE14V.CAD"] = cad.text("GO").wait(0).bytes();
    }
    movie::DiscOpener opener() const {
        return [cue = disc.cue] { return morvek_pc::source::platform::open_disc(cue); };
    }

    morvek_test::TempDir dir;
    morvek_test::WrittenDisc disc;
    FakeAssets game;
};

ScopedEnv portable() { return ScopedEnv(Env{{movie::kPortableVariable, ""}}); }
ScopedEnv fake(const std::string& mode) {
    return ScopedEnv(Env{{movie::kPortableVariable, std::nullopt},
                      {movie::kFfmpegVariable, MORVEK_FAKE_FFMPEG},
                      {"MORVEK_FAKE_FFMPEG_MODE", mode}});
}

// Polls a decoder's picture channel until a message or the channel's end.
std::optional<movie::PictureMessage> next_picture(movie::Decoder& d) {
    for (int i = 0; i < 60000; ++i) {
        std::optional<movie::PictureMessage> m;
        const auto state = d.frames->poll(m);
        if (state == morvek_pc::frontend::channel::Poll::Message) return m;
        if (state == morvek_pc::frontend::channel::Poll::Closed) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "no picture within a minute";
    return std::nullopt;
}

// Advances with no time until the player starts.
movie::Update start(movie::Player& player) {
    for (int i = 0; i < 60000; ++i) {
        auto u = player.advance(10.0);
        EXPECT_TRUE(u.ok()) << u.error();
        if (!u.ok() || player.started()) return u.ok() ? *u : movie::Update{};
        EXPECT_FALSE(u->changed);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the movie did not start";
    return {};
}

// -- The external decoder ------------------------------------------------

TEST(MovieDecoder, FfmpegIsStartedWithExactlyTheseArguments) {
    Kit kit({{kTraining, 20}});
    const auto record = kit.dir / "arguments.txt";
    const auto env = fake("record " + record.string());
    {
        auto decoder = movie::Decoder::external(kit.opener(), Movie::Training);
        ASSERT_TRUE(decoder.ok()) << decoder.error();
        (void)(*decoder)->child->wait();
    }
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> expected = {
        "-hide_banner", "-loglevel", "error", "-nostdin", "-f",       "psxstr", "-i",       "pipe:0", "-map",
        "0:v:0",        "-an",       "-vf",   "scale=320:240", "-pix_fmt", "rgba", "-f", "rawvideo", "pipe:1"};
    EXPECT_EQ(lines, expected);
}

// The worst difference of any channel between the two decoders' pictures;
// `beyond_three` counts the channel values more than 3 apart.
int worst_difference(const Kit& kit, uint32_t pictures, size_t* beyond_three = nullptr, size_t* values = nullptr) {
    ScopedEnv env(Env{{movie::kPortableVariable, std::nullopt}, {movie::kFfmpegVariable, std::nullopt}});
    auto external = movie::Decoder::external(kit.opener(), Movie::Training);
    auto portable = movie::Decoder::portable(kit.opener(), Movie::Training);
    EXPECT_TRUE(external.ok() && portable.ok()) << external.error() << portable.error();
    if (!external.ok() || !portable.ok()) return 256;
    int worst = 0;
    for (uint32_t n = 1; n <= pictures; ++n) {
        auto theirs = next_picture(**external);
        auto ours = next_picture(**portable);
        EXPECT_TRUE(theirs && ours) << n;
        if (!theirs || !ours) return 256;
        EXPECT_TRUE(std::holds_alternative<movie::Picture>(*theirs)) << std::get<std::string>(*theirs);
        EXPECT_TRUE(std::holds_alternative<movie::Picture>(*ours)) << std::get<std::string>(*ours);
        if (!std::holds_alternative<movie::Picture>(*theirs) || !std::holds_alternative<movie::Picture>(*ours))
            return 256;
        const auto& a = std::get<movie::Picture>(*theirs)->pixels;
        const auto& b = std::get<movie::Picture>(*ours)->pixels;
        EXPECT_EQ(a.size(), movie::kPictureBytes);
        EXPECT_EQ(b.size(), movie::kPictureBytes);
        EXPECT_EQ(std::get<movie::Picture>(*ours)->number, n);
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (i % 4 != 3) {
                const int d = std::abs(int(a[i]) - int(b[i]));
                worst = std::max(worst, d);
                if (beyond_three) *beyond_three += d > 3;
                if (values) ++*values;
            }
    }
    return worst;
}

// Grey pictures (the whole training introduction) within 2 a channel;
// colour pictures within 3 but for a few values.
TEST(MovieDecoder, FfmpegPicturesAgreeWithTheInProcessDecoder) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const Kit grey({{kTraining, 247}});
    const int grey_worst = worst_difference(grey, 246);
    EXPECT_LE(grey_worst, 2);
    MovieFile colour{kTraining, 20};
    colour.detailed = true;
    const Kit detailed({colour});
    size_t beyond = 0, values = 0;
    const int colour_worst = worst_difference(detailed, 20, &beyond, &values);
    // ffmpeg turns its planes into RGBA with its own conversion, not the
    // console's: colour pictures come a step or two further apart, on a
    // handful of values.
    EXPECT_LE(colour_worst, 6);
    EXPECT_LT(beyond * 500, values);
    RecordProperty("worst_grey", grey_worst);
    RecordProperty("worst_colour", colour_worst);
    std::printf("worst difference between ffmpeg's and the in-process pictures: grey %d, colour %d (%zu of %zu "
                "values beyond 3)\n",
                grey_worst, colour_worst, beyond, values);
}

TEST(MovieDecoder, BothDecodersStopAfterTheLastPictureShown) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const Kit kit({{kTraining, 250}});
    ScopedEnv env(Env{{movie::kPortableVariable, std::nullopt}, {movie::kFfmpegVariable, std::nullopt}});
    for (const bool in_process : {false, true}) {
        auto decoder = in_process ? movie::Decoder::portable(kit.opener(), Movie::Training)
                                  : movie::Decoder::external(kit.opener(), Movie::Training);
        ASSERT_TRUE(decoder.ok()) << decoder.error();
        uint32_t pictures = 0;
        while (auto m = next_picture(**decoder)) {
            ASSERT_TRUE(std::holds_alternative<movie::Picture>(*m)) << std::get<std::string>(*m);
            ++pictures;
        }
        EXPECT_EQ(pictures, 246u) << in_process;
    }
}

TEST(MovieDecoder, AShortMovieEndsAtThePictureBeingRead) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    Kit kit({{kTraining, 10}});
    ScopedEnv env(Env{{movie::kPortableVariable, std::nullopt}, {movie::kFfmpegVariable, std::nullopt}});
    auto decoder = movie::Decoder::external(kit.opener(), Movie::Training);
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    for (int n = 1; n <= 10; ++n) {
        auto m = next_picture(**decoder);
        ASSERT_TRUE(m && std::holds_alternative<movie::Picture>(*m)) << n;
    }
    auto end = next_picture(**decoder);
    ASSERT_TRUE(end && std::holds_alternative<std::string>(*end));
    EXPECT_EQ(std::get<std::string>(*end), "MORVEK/MOVIE/TRAINING.STR ended at frame 11: unexpected end of file");
}

TEST(MovieDecoder, AMissingProgramLeavesNoThread) {
    Kit kit({{kTraining, 5}});
    ScopedEnv env(Env{{movie::kPortableVariable, std::nullopt},
                   {movie::kFfmpegVariable, (kit.dir / "no-such-ffmpeg").string()}});
    const size_t before = thread_count();
    auto player = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
    EXPECT_EQ(player.error(),
              "Start movie decoder: No such file or directory. Install FFmpeg or set MORVEK_FFMPEG.");
    EXPECT_EQ(thread_count_settled(before), before);
}

TEST(MovieDecoder, AnImageWithoutRawSectorsIsRefusedByBothDecoders) {
    Kit kit({{kTraining, 5}}, morvek_test::SectorFormat::Iso);
    for (const bool in_process : {false, true}) {
        ScopedEnv env(Env{{movie::kPortableVariable, in_process ? std::optional<std::string>("1") : std::nullopt},
                       {movie::kFfmpegVariable, MORVEK_FAKE_FFMPEG}});
        auto player = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
        EXPECT_EQ(player.error(), "XA audio requires a raw Mode 2 BIN/CUE image") << in_process;
    }
    EXPECT_TRUE(no_children());
}

TEST(MovieDecoder, ACaptionFailureAfterTheStartLeavesNoThreadOrChild) {
    Kit kit({{kTraining, 246}});
    kit.game.files.erase("ANIM/ENGLISH/STAGE14V.CAD");
    const auto env = fake("stall");
    const size_t before = thread_count();
    auto player = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
    EXPECT_EQ(player.error(), "Missing AFS asset K:/WORK/CDIMAGE/ANIM/ENGLISH/STAGE14V.CAD");
    EXPECT_EQ(thread_count_settled(before), before);
    EXPECT_TRUE(no_children());
}

// ffmpeg neither reads nor writes: the feeder is blocked on a full pipe.
TEST(MovieDecoder, DroppingAStalledDecoderEndsItsThreadsAndItsChild) {
    Kit kit({{kTraining, 246}});
    const auto env = fake("stall");
    const size_t before = thread_count();
    {
        auto player = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
        ASSERT_TRUE(player.ok()) << player.error();
        EXPECT_EQ(thread_count(), before + 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto u = (*player)->advance(1.0);
        ASSERT_TRUE(u.ok()) << u.error();
        EXPECT_FALSE(u->changed);
    }
    EXPECT_EQ(thread_count_settled(before), before);
    EXPECT_TRUE(no_children());
}

// The stand-in exits without reading its input: the feeder's next write
// meets a broken pipe, which must fail the write, not end the program.
TEST(MovieDecoder, ABrokenPipeEndsTheFeedQuietly) {
    Kit kit({{kTraining, 246}});
    const auto env = fake("pictures 3");
    auto decoder = movie::Decoder::external(kit.opener(), Movie::Training);
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    for (int n = 1; n <= 3; ++n) {
        auto m = next_picture(**decoder);
        ASSERT_TRUE(m && std::holds_alternative<movie::Picture>(*m)) << n;
        EXPECT_EQ(std::get<movie::Picture>(*m)->pixels[0], n);
    }
    auto end = next_picture(**decoder);
    ASSERT_TRUE(end && std::holds_alternative<std::string>(*end));
    EXPECT_EQ(std::get<std::string>(*end), "MORVEK/MOVIE/TRAINING.STR ended at frame 4: unexpected end of file");
    decoder->reset();
    EXPECT_TRUE(no_children());
}

// -- The in-process decoder and the clock ---------------------------------

TEST(MoviePlayer, AnEmptySwitchSelectsTheInProcessDecoder) {
    Kit kit({{kTraining, 10}});
    const auto env = portable();
    ScopedEnv no_ffmpeg(Env{{movie::kFfmpegVariable, (kit.dir / "no-such-ffmpeg").string()}});
    auto player = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
    ASSERT_TRUE(player.ok()) << player.error();
    start(**player);
    morvek_assets::Result<movie::Update> u = movie::Update{};
    for (int i = 0; i < 60000 && u.ok(); ++i) {
        u = (*player)->advance(movie::kPeriod);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(u.error(), "Movie decoder disconnected");
    EXPECT_EQ((*player)->shown(), 10u);
}

TEST(MoviePlayer, APictureOfAnotherSizeIsRefused) {
    Kit kit({{kTraining, 3, 1, 256, 240}});
    const auto env = portable();
    auto player = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
    ASSERT_TRUE(player.ok()) << player.error();
    morvek_assets::Result<movie::Update> u = movie::Update{};
    for (int i = 0; i < 60000 && u.ok(); ++i) {
        u = (*player)->advance(0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(u.error(), "Unexpected movie dimensions");
}

TEST(MoviePlayer, TheFirstPictureComesWithTheSoundtrackAndTheClockKeepsItsDebt) {
    Kit kit({{kTraining, 246}});
    const auto env = portable();
    auto created = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
    ASSERT_TRUE(created.ok()) << created.error();
    movie::Player& player = **created;
    EXPECT_EQ(player.picture().pixels, std::vector<uint8_t>(movie::kPictureBytes, 0));

    // However long the wait, the first step shows one picture, with the
    // whole soundtrack.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const movie::Update first = start(player);
    ASSERT_TRUE(first.soundtrack);
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(player.shown(), 1u);
    EXPECT_TRUE(first.cues.empty());  // the captions advanced to 2: the wait passes, no cue yet
    {
        const auto disc = kit.opener()().value();
        const auto file = disc.find(kTraining).value();
        const auto clip = morvek_assets::audio::stream::Clip::load(
            disc, {kTraining, 1, 0, (file.size + 2047) / 2048, false});
        ASSERT_TRUE(clip.ok()) << clip.error();
        EXPECT_EQ(*first.soundtrack, *clip);
        EXPECT_EQ(first.soundtrack->frames.size(), 246u * 2016);
    }

    // Nothing is due before a period has passed.
    auto early = player.advance(movie::kPeriod / 2);
    ASSERT_TRUE(early.ok());
    EXPECT_FALSE(early->changed);
    EXPECT_FALSE(early->soundtrack);

    // A pause of a second: every buffered picture is shown at once (the
    // pending one and the channel's four), the captions advanced for each.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto late = player.advance(1.0 - movie::kPeriod / 2);
    ASSERT_TRUE(late.ok()) << late.error();
    EXPECT_TRUE(late->changed);
    const uint32_t burst = player.shown() - 1;
    // At least the five buffered; the decoder refills the channel while the
    // step takes them, so more may follow, never more than the time owed.
    EXPECT_GE(burst, 5u);
    EXPECT_LE(burst, 15u);
    std::vector<int16_t> cues;
    for (int16_t c = 2; c < int16_t(player.shown() + 1); ++c) cues.push_back(c);
    EXPECT_EQ(late->cues, cues);

    // The rest of the 15 periods is paid as the pictures arrive, and no more.
    for (int i = 0; i < 2000 && player.shown() < 16; ++i) {
        ASSERT_TRUE(player.advance(0).ok());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(player.shown(), 16u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto idle = player.advance(0);
    ASSERT_TRUE(idle.ok());
    EXPECT_FALSE(idle->changed);
    EXPECT_EQ(player.shown(), 16u);
    EXPECT_EQ(player.picture().number, 16u);
}

TEST(MoviePlayer, PaintCopiesThePictureThenDrawsTheCaption) {
    Kit kit({{kTraining, 246}});
    kit.game.files["ANIM/ENGLISH/STAGE14V.CAD"] = morvek_test::CadBuilder().text("GO").wait(0).bytes();
    const auto env = portable();
    auto created = movie::Player::create(kit.opener(), kit.game, Movie::Training, Language::English);
    ASSERT_TRUE(created.ok()) << created.error();
    movie::Player& player = **created;
    start(player);
    ASSERT_EQ(player.captions().text(), (morvek_assets::Bytes{'G', 'O'}));
    auto canvas = morvek_pc::frontend::raster::Canvas::create(320);
    player.paint(canvas);
    const auto& picture = player.picture().pixels;
    // Above the caption the canvas is the picture; the caption's two white
    // cells sit from row 212 around the centre.
    EXPECT_TRUE(std::equal(picture.begin(), picture.begin() + 200 * 320 * 4, canvas.pixels.begin()));
    const size_t centre = (size_t(215) * 320 + 160) * 4;
    EXPECT_EQ(canvas.pixels[centre], 255);
    EXPECT_NE(picture[centre], 255);
}

TEST(MoviePlayer, TheOpeningShowsAllItsPicturesThenFinishesOnePeriodLater) {
    // One more picture on the disc than is shown: the stop frame drops it.
    Kit kit({{kOpening, 1879, 1, 320, 240, 8}});
    const auto env = portable();
    auto created = movie::Player::create(kit.opener(), kit.game, Movie::Opening, Language::French);
    ASSERT_TRUE(created.ok()) << created.error();
    movie::Player& player = **created;
    EXPECT_TRUE(kit.game.reads == std::vector<std::string>{"IMAGE/FONT.TIM"});
    start(player);
    double step = movie::kPeriod;
    bool finished = false;
    uint32_t steps_after_last = 0;
    for (int i = 0; i < 200000 && !finished; ++i) {
        const uint32_t before = player.shown();
        auto u = player.advance(step);
        ASSERT_TRUE(u.ok()) << u.error();
        finished = u->finished;
        if (before == 1878) ++steps_after_last;
        EXPECT_FALSE(u->changed && u->finished);
        // Waiting for the decoder: no more time until the picture is shown.
        step = u->changed || before == 1878 ? movie::kPeriod : 0;
        if (!u->changed) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(player.shown(), 1878u);
    EXPECT_EQ(steps_after_last, 1u);
    EXPECT_EQ(player.picture().number, 1878u);
}

// The disc kit_disc writes, with its movies, opened as the window opens it.
struct WrittenKit {
    morvek_test::TempDir dir;
    morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path(), true);
    morvek_assets::Result<morvek_assets::game::GameAssets> assets = morvek_assets::game::GameAssets::open(
        morvek_pc::source::platform::open_disc(files.cue).value(),
        morvek_assets::game::BuildProfile::parse(files.profile_json, "kit").value());
    movie::DiscOpener opener = [cue = files.cue] { return morvek_pc::source::platform::open_disc(cue); };
};

// The disc kit_disc writes holds every movie the window plays, each hero's
// ending among them: each starts and shows its pictures in process, and its
// sound track, decoded as the window plays it, is heard (its peak well
// above silence) and stays clear of clipping all through.
TEST(MoviePlayer, EveryMovieOfTheKitDiscStartsAndIsHeardBelowClipping) {
    const WrittenKit kit;
    ASSERT_TRUE(kit.assets.ok()) << kit.assets.error();
    ScopedEnv env(Env{{movie::kPortableVariable, ""}});
    for (const Movie m : {Movie::Opening, Movie::Training, Movie::FirstHeroEnding, Movie::SecondHeroEnding,
                          Movie::ThirdEnding}) {
        SCOPED_TRACE(movie::entry(m).path);
        auto created = movie::Player::create(kit.opener, *kit.assets, m, Language::English);
        ASSERT_TRUE(created.ok()) << created.error();
        const movie::Update first = start(**created);
        EXPECT_TRUE((*created)->started());
        ASSERT_TRUE(first.soundtrack);
        ASSERT_FALSE(first.soundtrack->frames.empty());
        int peak = 0;
        for (const auto& frame : first.soundtrack->frames)
            for (const int16_t side : frame) peak = std::max(peak, std::abs(int(side)));
        EXPECT_GE(peak, 2000);   // -24 dB of full scale
        EXPECT_LE(peak, 16384);  // -6 dB
    }
}

// The disc kit_disc writes holds every picture the game shows of each
// ending, so that both decoders deliver all of them and end without an
// error text (twelve pictures once ended "... ended at frame 13").
TEST(MovieDecoder, TheKitDiscsEndingsHoldEveryPictureTheGameShows) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const WrittenKit kit;
    ASSERT_TRUE(kit.assets.ok()) << kit.assets.error();
    ScopedEnv env(Env{{movie::kPortableVariable, std::nullopt}, {movie::kFfmpegVariable, std::nullopt}});
    for (const Movie m : {Movie::FirstHeroEnding, Movie::SecondHeroEnding, Movie::ThirdEnding})
        for (const bool in_process : {false, true}) {
            SCOPED_TRACE(morvek_assets::format("{}, {}", movie::entry(m).path, in_process ? "in process" : "ffmpeg"));
            auto decoder = in_process ? movie::Decoder::portable(kit.opener, m) : movie::Decoder::external(kit.opener, m);
            ASSERT_TRUE(decoder.ok()) << decoder.error();
            uint32_t pictures = 0;
            while (auto message = next_picture(**decoder)) {
                ASSERT_TRUE(std::holds_alternative<movie::Picture>(*message)) << std::get<std::string>(*message);
                ++pictures;
            }
            EXPECT_EQ(pictures, movie::pictures_shown(m));
        }
}

// The disc kit_disc writes: the training introduction through ffmpeg with
// its sound and English captions, read through the verified game's assets.
TEST(MoviePlayer, TheKitDiscsTrainingPlaysThroughFfmpegWithItsCaptions) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const WrittenKit kit;
    ASSERT_TRUE(kit.assets.ok()) << kit.assets.error();
    ScopedEnv env(Env{{movie::kPortableVariable, std::nullopt}, {movie::kFfmpegVariable, std::nullopt}});
    auto created = movie::Player::create(kit.opener, *kit.assets, Movie::Training, Language::English);
    ASSERT_TRUE(created.ok()) << created.error();
    movie::Player& player = **created;
    const movie::Update first = start(player);
    ASSERT_TRUE(first.soundtrack);
    EXPECT_EQ(first.soundtrack->frames.size(), 246u * 2016);
    std::set<std::string> texts;
    bool finished = false;
    for (int i = 0; i < 200000 && !finished; ++i) {
        auto u = player.advance(movie::kPeriod);
        ASSERT_TRUE(u.ok()) << u.error();
        finished = u->finished;
        const auto& t = player.captions().text();
        texts.insert(std::string(t.begin(), t.end()));
        if (!u->changed) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(player.shown(), 246u);
    EXPECT_EQ(texts, (std::set<std::string>{"", "NINJA TRAINING", "WATCH AND LEARN"}));
}

}  // namespace
