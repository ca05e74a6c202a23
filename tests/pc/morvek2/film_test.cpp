// The second game's movies, mission introductions and prologue: loading,
// their ticks and their recorded pictures, on the campaign disc's real STR
// movies and XA narration.
#include "pc/morvek2/native/film/film.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/morvek2/frontend.h"
#include "pc/morvek2/native/presentation/film/drawing.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/process.h"
#include "tests/support/sox_checks.h"
#include "tests/support/xa_track.h"

namespace morvek_pc::morvek2::native::film {
namespace {

using morvek_test::CampaignDisc;
namespace core = morvek_core::morvek2::introduction;
namespace fe = morvek_assets::morvek2::frontend;
namespace drawing = presentation::film;

constexpr uint16_t kSelect = 0x0001;
constexpr uint16_t kStart = 0x0008;
constexpr uint16_t kCircle = 0x2000;
// Each sound group holds 224 four-bit samples, 112 for each side in stereo, and 18 × 112 is 2016
// sample frames.
constexpr uint32_t kSamplesPerSector = 2016;  // a stereo sector of 18 sound groups

morvek_assets::morvek2::DiscInput disc() { return CampaignDisc::shared().input(); }

// Without an asset pack the drawings use the disc's own images, so sprites can be matched by their
// keys.
settings::Graphics plain() {
    settings::Graphics graphics;
    graphics.asset_pack = false;
    return graphics;
}

// ---------------------------------------------------------------------------
// The fixture's movie as real tools read it

TEST(Morvek2FilmFixture, FfprobeReadsTwelvePicturesAndXaSound) {
    if (!morvek_test::have_tool("ffprobe")) GTEST_SKIP() << "ffprobe not installed";
    morvek_test::TempDir dir;
    ASSERT_TRUE(morvek_test::write_bytes(dir / "film.str", morvek_test::raw_film(morvek_test::film_sectors())));
    // Counting frames makes ffprobe read the whole stream, so the numbers come from the sectors
    // themselves and not from a header.
    const auto probe = morvek_test::run({"ffprobe", "-v", "error", "-f", "psxstr", "-count_frames", "-show_entries",
                                         "stream=codec_type,codec_name,sample_rate,channels,nb_read_frames", "-of",
                                         "compact", (dir / "film.str").string()});
    ASSERT_EQ(probe.status, 0) << probe.err;
    // One line per stream, video first.
    EXPECT_NE(probe.out.find("stream|codec_name=mdec|codec_type=video|nb_read_frames=12\n"), std::string::npos)
        << probe.out;
    // Each of the twelve XA sectors is reported as one audio frame.
    EXPECT_NE(probe.out.find("stream|codec_name=adpcm_xa|codec_type=audio|sample_rate=37800|channels=2|"
                             "nb_read_frames=12\n"),
              std::string::npos)
        << probe.out;
}

TEST(Morvek2FilmFixture, TheMoviesClipIsTheSoundOfItsTwelveSectors) {
    const Movie movie = Movie::load(disc(), morvek_test::kCampaignMovieNumber).value();
    ASSERT_TRUE(movie.clip);
    EXPECT_EQ(movie.clip->rate, 37800u);
    // Twelve sectors of 2016 make 24,192 stereo sample frames.
    ASSERT_EQ(movie.clip->frames.size(), size_t(morvek_test::kFilmPictures) * kSamplesPerSector);
    // The checks above need no tool and have already run; only the comparison with sox is skipped.
    if (!morvek_test::have_tool("sox")) GTEST_SKIP() << "sox not installed";
    std::vector<float> samples;
    for (const auto& frame : movie.clip->frames) {
        // Dividing by 32768 maps the 16-bit range onto -1 up to just below 1, with left and right
        // interleaved for the writer.
        samples.push_back(float(frame[0]) / 32768.0f);
        samples.push_back(float(frame[1]) / 32768.0f);
    }
    morvek_test::TempDir dir;
    ASSERT_TRUE(morvek_test::write_wav(dir / "clip.wav", 37800, 2, samples));
    const auto info = morvek_test::run({"soxi", "-s", (dir / "clip.wav").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    // soxi counts samples for each channel, so this is 24,192 and not twice that.
    EXPECT_EQ(std::stoul(info.out), morvek_test::kFilmPictures * kSamplesPerSector);
}

// ---------------------------------------------------------------------------
// Movies

enum class Kind { Story, Title };

TEST(Morvek2Film, MoviesFollowTheirTickScripts) {
    // One pad word for each tick, with the picture expected after it; both lists have to be the
    // same length.
    struct Case {
        const char* name;
        Kind kind;
        std::vector<uint16_t> pads;
        std::vector<uint32_t> shown;  // the picture number after each tick
        int finished_at;              // the tick (from 0) that ends it, -1 for none
        bool skip;
    };
    // Untouched, tick n shows picture 1 + (n + 1) / 2, rounded down. The tick that ends a movie
    // does not advance it: the held title movies stay at picture 2 on tick 3, where an untouched
    // one shows 3. A title movie also wants Start and Circle both released first, so Circle right
    // after a held Start does not count.
    const std::vector<Case> cases = {
        {"untouched", Kind::Story, {0, 0, 0, 0, 0, 0}, {1, 2, 2, 3, 3, 4}, -1, false},
        {"Start on the first tick", Kind::Story, {kStart}, {1}, 0, false},
        {"Circle on the first tick", Kind::Story, {kCircle}, {1}, 0, false},
        {"Start with Cross is no skip", Kind::Story, {kStart | 0x4000, 0}, {1, 2}, -1, false},
        {"Start and Select", Kind::Story, {0, kStart | kSelect}, {1, 1}, 1, true},
        {"Start and Select held from before", Kind::Story, {kStart | kSelect}, {1}, 0, true},
        {"Circle held into the title movie", Kind::Title, {kCircle, kCircle, 0, kCircle}, {1, 2, 2, 2}, 3, false},
        {"Start held, then Circle", Kind::Title, {kStart, kCircle, 0, kStart}, {1, 2, 2, 2}, 3, false},
        {"Start and Select on a title movie", Kind::Title, {kStart | kSelect, 0}, {1, 2}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = disc();
        Movie movie = c.kind == Kind::Story ? Movie::load(input, morvek_test::kCampaignMovieNumber).value()
                                            : Movie::title(input, false).value();
        // A title movie starts as if every button were already held, so a press carried in from
        // the screen before cannot end it. A story movie starts with none held.
        EXPECT_EQ(movie.previous, c.kind == Kind::Title ? 0xFFFF : 0);
        for (size_t tick = 0; tick < c.pads.size(); ++tick) {
            SCOPED_TRACE(tick);
            // Both kinds share the movie but step by different rules; Start with Select skips only
            // through step().
            const auto stepped = c.kind == Kind::Story ? movie.step(input, c.pads[tick])
                                                       : movie.step_title(input, c.pads[tick]);
            ASSERT_TRUE(stepped.ok()) << stepped.error();
            EXPECT_EQ(movie.shown(), c.shown[tick]);
            // Once set, finished has to stay set on every later tick.
            EXPECT_EQ(movie.finished, c.finished_at >= 0 && int(tick) >= c.finished_at);
        }
        EXPECT_EQ(movie.skip, c.skip);
    }
}

TEST(Morvek2Film, AMovieEndsWithThePictureThreeBelowItsTableCount) {
    const auto input = disc();
    Movie movie = Movie::load(input, morvek_test::kCampaignMovieNumber).value();
    EXPECT_EQ(movie.last, morvek_test::kFilmPictures);
    uint32_t ticks = 0;
    // The limit of 100 keeps a movie that never finishes from hanging the test. The twelfth
    // picture is due on tick 21 counted from 0, so 22 ticks are expected.
    while (!movie.finished && ticks < 100) {
        ASSERT_TRUE(movie.step(input, 0).ok());
        ++ticks;
    }
    // The first picture for two ticks, then one every second tick.
    EXPECT_EQ(ticks, 2 * (morvek_test::kFilmPictures - 1));
    EXPECT_EQ(movie.shown(), morvek_test::kFilmPictures);
    EXPECT_EQ(movie.counter, ticks);
    // Its pictures brighten with their number.
    ASSERT_EQ(movie.frame->pixels.size(), size_t(morvek_test::kFilmWidth) * morvek_test::kFilmHeight * 4);
    // A freshly loaded movie already holds its first picture, so it serves as the dark end of the
    // comparison.
    const Movie opened = Movie::load(input, morvek_test::kCampaignMovieNumber).value();
    EXPECT_GT(movie.frame->pixels[0], opened.frame->pixels[0]);
}

TEST(Morvek2Film, MovieFailuresCarryTheirTexts) {
    const auto input = disc();
    // The first value() unwraps the load's result and the second the table entry, which can be
    // empty, as entry 0 is below.
    const fe::Movie whole = fe::Movie::load(input, morvek_test::kCampaignMovieNumber).value().value();
    // A description past the stream's last picture.
    Movie longer = Movie::open(input, fe::Movie{whole.track, morvek_test::kFilmPictures + 5}).value();
    // A default status is ok, which lets the loop begin; it stops at the first failing step.
    morvek_assets::Status stepped;
    for (int tick = 0; tick < 100 && stepped.ok(); ++tick) stepped = longer.step(input, 0);
    ASSERT_FALSE(stepped.ok());
    EXPECT_EQ(stepped.error(), "Japanese Morvek 2 movie ended before its final frame");
    // A failed step leaves the last decoded picture in place.
    EXPECT_EQ(longer.shown(), morvek_test::kFilmPictures);

    // A stream of sound alone.
    const auto& game = CampaignDisc::shared().session;
    // The file keeps the movie's path but holds only XA sectors, so no first picture can be found
    // and opening already fails, before any step.
    const auto silent = morvek_test::film_input(game.game, game.files, {{whole.track.path, morvek_test::xa_sectors(4, 1)}});
    const auto empty = Movie::open(silent, fe::Movie{whole.track, 3});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Empty Japanese Morvek 2 movie");
}

TEST(Morvek2Film, AnEmptyTableEntryIsAFinishedMovie) {
    const auto input = disc();
    Movie movie = Movie::load(input, 0).value();
    EXPECT_TRUE(movie.finished);
    EXPECT_FALSE(movie.stream);
    EXPECT_FALSE(movie.frame);
    EXPECT_FALSE(movie.clip);
    EXPECT_EQ(movie.last, 0u);
    // A finished movie without a stream accepts further steps as no-ops, so callers need no
    // special case for an empty entry.
    EXPECT_TRUE(movie.step(input, 0).ok());
    EXPECT_TRUE(movie.step(input, 0).ok());
}

// ---------------------------------------------------------------------------
// Introductions and the prologue

TEST(Morvek2Film, AnIntroductionStartsBlackOnItsTitle) {
    const Introduction intro = Introduction::load(disc(), morvek_test::kCampaignIntroductionNumber).value();
    ASSERT_TRUE(intro.assets.narration);
    ASSERT_TRUE(intro.narration);
    // The expected state is a plain introduction with narration, set to full black and with its
    // title showing. Comparing whole states catches a change in any other field too.
    core::Introduction expected = core::Introduction::make(256, 256, true);
    expected.fade_level = 256;
    expected.title_visible = true;
    EXPECT_EQ(intro.state, expected);
    EXPECT_EQ(intro.budget, 0);
    EXPECT_FALSE(intro.finished());
}

TEST(Morvek2Film, WithoutNarrationTheIntroductionEndsAfterItsTitle) {
    Introduction intro = Introduction::load(disc(), morvek_test::kSilentIntroduction).value();
    EXPECT_FALSE(intro.narration);
    EXPECT_FALSE(intro.state.has_narration);
    int ticks = 0;
    while (!intro.finished() && ticks < 1000) {
        // step() returns true only on the tick the narration begins, so a silent introduction
        // never does. The loop's limit guards against one that fails to end.
        EXPECT_FALSE(intro.step(0)) << ticks;
        ++ticks;
    }
    // 512 title steps, two a tick.
    EXPECT_EQ(ticks, 256);
    // The narration's own step count stays at zero, since the title leads straight to the end.
    EXPECT_EQ(intro.state.frames, 0);
}

TEST(Morvek2Film, TheTitleRunsTwoStepsATickAndTheNarrationOneEverySecondTick) {
    Introduction intro = Introduction::load(disc(), morvek_test::kCampaignIntroductionNumber).value();
    int began_at = -1;
    for (int tick = 0; tick < 300 && began_at < 0; ++tick)
        if (intro.step(0)) began_at = tick;
    // Ticks count from 0, so this is the 256th: 512 title steps at two a tick.
    EXPECT_EQ(began_at, 255);
    EXPECT_EQ(intro.state.phase, core::Phase::Narration);
    // The tick that starts the narration makes no narration step yet.
    EXPECT_EQ(intro.state.frames, 0);
    for (int tick = 0; tick < 10; ++tick) EXPECT_FALSE(intro.step(0));
    // Ten ticks at one step every second tick.
    EXPECT_EQ(intro.state.frames, 5);
}

TEST(Morvek2Film, TheNarrationEndsOnceItsStepsCoverTheClip) {
    Introduction intro = Introduction::load(disc(), morvek_test::kCampaignIntroductionNumber).value();
    while (intro.state.phase == core::Phase::Title) intro.step(0);
    // Ten sectors of its channel: 20,160 sample frames, 8 steps at 15 a second.
    ASSERT_EQ(intro.narration->frames.size(), 10u * kSamplesPerSector);
    while (intro.state.frames < 8) intro.step(0);
    // A step covers 37800 / 15 = 2520 sample frames, and 8 × 2520 is exactly the clip's 20,160.
    // The fade turns only in the step after that point, so here it is still the opening one.
    EXPECT_GT(intro.state.fade, 0);
    // Two ticks make one narration step, the ninth, which finds the clip covered and starts the
    // fade-out.
    intro.step(0);
    intro.step(0);
    EXPECT_EQ(intro.state.frames, 9);
    EXPECT_LT(intro.state.fade, 0);
    while (!intro.finished()) intro.step(0);
    // A finished introduction has nothing left to leave, and leave() says so by returning false.
    EXPECT_FALSE(intro.leave());
}

TEST(Morvek2Film, TheNarrationTestDoesNotWrapIn32Bits) {
    Clip clip;
    clip.rate = 37800;
    clip.frames.resize(2000);
    // 113,624 × 37,800 is 19,904 past 2^32; 2,000 × 15 is 30,000.
    EXPECT_TRUE(narration_done(113624, clip));
    // One step already covers this short clip: 37,800 against 2,000 × 15 = 30,000. A product
    // wrapped to 19,904 in the check above would fall short of it.
    EXPECT_TRUE(narration_done(1, clip));
    EXPECT_FALSE(narration_done(0, clip));
}

TEST(Morvek2Film, TheProloguesSkipIsStartAtItsNextStepAndThenCleared) {
    Prologue prologue = Prologue::load(disc()).value();
    ASSERT_TRUE(prologue.narration);
    // All buttons count as held at the start, so one still down from the screen before is not a
    // new press.
    EXPECT_EQ(prologue.state.previous, 0xFFFF);
    EXPECT_EQ(prologue.state.fade, 128);
    EXPECT_EQ(prologue.state.fade_level, 128);
    prologue.step(0, true);  // no core step on this tick
    // The core steps only every second tick, so the request is kept until a step can take it.
    EXPECT_TRUE(prologue.skip);
    EXPECT_EQ(prologue.state.frames, 0u);
    prologue.step(0, false);
    EXPECT_FALSE(prologue.skip);
    EXPECT_EQ(prologue.state.frames, 1u);
    // The request reaches the core as a Start press in its pad word, and is used up by that one
    // step.
    EXPECT_EQ(prologue.state.previous, kStart);
    prologue.step(0, false);
    prologue.step(0, false);
    // The next core step sees the empty pad, which shows that the press was not repeated.
    EXPECT_EQ(prologue.state.previous, 0);
    for (int tick = 0; tick < 10; ++tick) prologue.step(0, false);
    // One step with the request, one after it and five from these ten ticks.
    EXPECT_EQ(prologue.state.frames, 7u);
}

// ---------------------------------------------------------------------------
// Drawings

std::vector<morvek_test::RecordedSprite> sprites(const presentation::SharedFrame& frame) {
    return morvek_test::recorded_sprites(*frame);
}

// Checks one column strip: centred vertically, cut from its sheet at source_x, and added to the
// picture behind it. A fade shows as the light value rather than as a change of position.
void expect_column(const morvek_test::RecordedSprite& s, const std::string& key, float x, float source_x,
                   float width, float light) {
    EXPECT_EQ(s.key, key);
    EXPECT_EQ(s.centre[0], x);
    EXPECT_EQ(s.centre[1], 0);
    EXPECT_EQ(s.source[0], source_x);
    EXPECT_EQ(s.source[2], width);
    EXPECT_EQ(s.light[0], light);
    EXPECT_EQ(s.blend, frontend::raster::Blend::Add);
}

// A column sheet whose every 16-pixel column tells itself apart once
// sharpened: column k bright at x = k mod 16 within it, and with `second`
// also 8 pixels further.
morvek_assets::frontend::Image lined_sheet(size_t columns, bool second) {
    constexpr size_t kHeight = 4;
    std::vector<uint16_t> words(columns * 16 * kHeight, 0);
    for (size_t k = 0; k < columns; ++k)
        for (size_t y = 0; y < kHeight; ++y) {
            // The column starts at k * 16 and its bright line lies k mod 16 further in, so no two
            // of the 16 columns are alike.
            words[y * columns * 16 + k * 16 + k % 16] = morvek_test::word(31, 31, 31, true);
            // Without the second line, column k of the small sheet would match column k of the
            // large one and the two could not be told apart by key.
            if (second) words[y * columns * 16 + k * 16 + (k + 8) % 16] = morvek_test::word(31, 31, 31, true);
        }
    return morvek_test::picture(columns * 16, kHeight, words);
}

Prologue scrolling_prologue() {
    Prologue prologue = Prologue::load(disc()).value();
    prologue.assets.columns = lined_sheet(16, false);
    prologue.assets.columns_tail = lined_sheet(4, true);
    // Without a fade no covering quad is recorded, so the sprite lists hold just the background
    // and the columns.
    prologue.state.fade_level = 0;
    // Each entry is a column number, its x offset from the centre and its light. Columns 0 and 15
    // are the two ends of the first sheet and 16 is the first taken from the second.
    prologue.state.lines = {{0, 10, 128}, {15, -40, 100}, {16, -20, 64}};
    return prologue;
}

TEST(Morvek2FilmDrawing, PrologueColumnsAreStripsOfTheirSheetsFromTheRight) {
    const Prologue prologue = scrolling_prologue();
    const auto list = sprites(drawing::prologue(prologue, nullptr, presentation::no_artwork()));
    // The background and the three columns.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].key, morvek_test::image_key(prologue.assets.narration_image));
    const std::string a = morvek_test::image_key(prologue.assets.columns);
    const std::string b = morvek_test::image_key(prologue.assets.columns_tail);
    // Last entry first: column 16 is sheet B's rightmost strip, 0 sheet A's.
    expect_column(list[1], b, -20, 48, 16, 64);
    // Strips count from the right of a 256-pixel sheet, at (15 - column) * 16: column 15 starts at
    // 0 and column 0 at 240.
    expect_column(list[2], a, -40, 0, 16, 100);
    expect_column(list[3], a, 10, 240, 16, 128);
}

TEST(Morvek2FilmDrawing, SharpTextMidPrologueBuildsThePiecesOnceAndDrawsThemAtAQuarter) {
    Prologue prologue = scrolling_prologue();
    drawing::Drawing d = drawing::Drawing::prologue(prologue, plain()).value();
    d.update_prologue(prologue, false);
    // The pieces are built only when sharp text is first asked for, so plain drawing does not pay
    // for them.
    EXPECT_TRUE(d.pieces.empty());
    d.update_prologue(prologue, true);
    ASSERT_EQ(d.pieces.size(), 2u);
    ASSERT_EQ(d.pieces[0].size(), 16u);
    ASSERT_EQ(d.pieces[1].size(), 4u);
    // The address of the list's storage, kept to notice a rebuild, which equal contents would
    // hide.
    const auto* built = d.pieces[0].data();
    std::set<std::string> keys;
    for (const auto& list : d.pieces)
        for (const auto& piece : list) keys.insert(morvek_test::image_key(piece));
    // Sixteen and four pieces with no key in common, so the key checks below can point to only one
    // piece each.
    ASSERT_EQ(keys.size(), 20u);
    d.update_prologue(prologue, false);
    d.update_prologue(prologue, true);
    EXPECT_EQ(d.pieces[0].data(), built);  // kept, not rebuilt

    const auto list = sprites(d.frame);
    ASSERT_EQ(list.size(), 4u);
    // Pieces run left to right while columns count from the right, so column 0 is piece 15 and
    // column 16 is piece 3 of the second sheet.
    const auto& a15 = d.pieces[0][15];
    EXPECT_EQ(list[1].key, morvek_test::image_key(d.pieces[1][3]));
    EXPECT_EQ(list[3].key, morvek_test::image_key(a15));
    // The sharpened pieces have more pixels than the strips, so a quarter of their size fills the
    // same place on screen.
    EXPECT_EQ(list[3].size[0], float(a15.width) / 4);
    EXPECT_EQ(list[3].size[1], float(a15.height) / 4);
    EXPECT_EQ(list[3].centre[0], 10);
    // Only the enlarged pieces are marked for smooth scaling; the background keeps its hard
    // pixels.
    EXPECT_TRUE(d.frame->smooth.contains(list[3].key));
    EXPECT_FALSE(d.frame->smooth.contains(list[0].key));

    // Switched off, the strips come back.
    d.update_prologue(prologue, false);
    EXPECT_EQ(sprites(d.frame)[3].key, morvek_test::image_key(prologue.assets.columns));
}

TEST(Morvek2FilmDrawing, TheIntroductionsTitleIsItsRowOfBothSheets) {
    // The shared start's introduction uses the sheets' second row.
    Introduction intro = Introduction::load(disc(), morvek_test::kCampaignSharedIntroduction).value();
    const auto& a = intro.assets.title_sheet;
    const auto& b = intro.assets.title_sheet_small;
    intro.state.fade_level = 0;  // a fade would record its own quad
    const auto list = sprites(drawing::introduction(intro, nullptr, presentation::no_artwork()));
    // One sprite from each sheet; the small one is drawn first.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, morvek_test::image_key(b));
    // The sheets hold three rows of a third each, so the second row starts at height / 3.
    EXPECT_EQ(list[0].source, (std::array<float, 4>{0, float(b.height / 3), float(b.width), float(b.height / 3)}));
    EXPECT_EQ(list[0].centre, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(list[1].key, morvek_test::image_key(a));
    // A sixth of the height is the upper half of that row; the lower half is left out.
    EXPECT_EQ(list[1].source, (std::array<float, 4>{0, float(a.height / 3), float(a.width), float(a.height / 6)}));
    EXPECT_EQ(list[1].centre, (std::array<float, 2>{0, -0.25f * float(a.height / 3) - 50}));
    EXPECT_EQ(list[1].blend, frontend::raster::Blend::Opaque);
}

TEST(Morvek2FilmDrawing, TheNarrationsColumnsAreStripsOrPiecesOfItsSheet) {
    Introduction intro = Introduction::load(disc(), morvek_test::kCampaignIntroductionNumber).value();
    // The title has to be off for the narration's background and columns to be drawn.
    intro.state.title_visible = false;
    intro.state.fade_level = 0;
    intro.state.lines = {{0, 30, 128}, {3, -50, 32}};
    intro.assets.narration->columns = lined_sheet(16, false);
    const auto& sheet = intro.assets.narration->columns;
    const auto strips = sprites(drawing::introduction(intro, nullptr, presentation::no_artwork()));
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(strips[0].key, morvek_test::image_key(intro.assets.narration->background));
    // Column 3 starts three strips left of the last one: 240 - 48 = 192.
    expect_column(strips[1], morvek_test::image_key(sheet), -50, 240 - 48, 16, 32);
    expect_column(strips[2], morvek_test::image_key(sheet), 30, 240, 16, 128);

    drawing::Drawing d = drawing::Drawing::introduction(intro, plain()).value();
    d.update_introduction(intro, true);
    // The narration has a single column sheet, so there is one list of pieces where the prologue
    // has two.
    ASSERT_EQ(d.pieces.size(), 1u);
    const auto list = sprites(d.frame);
    ASSERT_EQ(list.size(), 3u);
    // Counted from the right as with the strips: column 3 is piece 15 - 3 = 12.
    EXPECT_EQ(list[1].key, morvek_test::image_key(d.pieces[0][12]));
    EXPECT_EQ(list[2].key, morvek_test::image_key(d.pieces[0][15]));
    EXPECT_EQ(list[2].size[0], float(d.pieces[0][15].width) / 4);
}

TEST(Morvek2FilmDrawing, TheCanvasFillsTheScreensHeightOrWidthCentred) {
    // The rectangle is left, top, right, bottom in screen points. At 1280 by 720 the canvas is 320
    // × 3 = 960 wide, which leaves (1280 - 960) / 2 = 160 on each side.
    struct Case {
        int width, height;
        std::array<float, 4> rect;
    };
    const Case cases[] = {
        {1280, 720, {160, 0, 1120, 720}},     // height-bound: scale 3
        {640, 960, {0, 240, 640, 720}},       // width-bound: scale 2
        {320, 240, {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        morvek_test::GuiHarness gui(c.width, c.height);
        std::array<float, 4> got{};
        // Asked for inside a frame, when the context holds the screen size of this case.
        gui.frame([&] { got = drawing::rect(*gui.context()); });
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.rect[i], 1e-3f) << i;
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::film
