// The campaign content drawing: one variant per content kind, the checks of
// the content it is given, the 2-D clearing pass, the canvas fit, the movie
// texture, the rebuild with its results backdrop, the saved presentation
// and the presentation sound.
#include "pc/morvek2/native/presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/fonts/capture.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/settings.h"
#include "tests/support/audio_capture.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace native = morvek_pc::morvek2::native;
namespace presentation = native::presentation;
namespace content = native::campaign::content;
using native::campaign::Content;
using presentation::ContentDrawing;

// A content of every kind, in kind order 0 to 11; gameplay and the
// cutscene are empty (their drawings need a renderer and a stage).
std::vector<Content> every_kind() {
    // The place in the vector is the kind's tag, so the tests below can pick a content by number,
    // such as contents[5] for gameplay or contents[8] for the story. A kind put at another place
    // would make them pick the wrong content without any compile error; the next test asserts the
    // tags to catch that.
    std::vector<Content> all(12);
    all[0].value = content::Title{};
    all[1].value = content::TitleMovie{};
    all[2].value = content::MissionSelection{};
    all[3].value = content::Prologue{};
    all[4].value = content::Equipment{};
    all[5].value = content::Gameplay{};
    all[6].value = content::Introduction{};
    all[7].value = content::Movie{};
    all[8].value = content::Story{};
    all[9].value = content::Results{};
    all[10].value = content::MissionFailed{};
    all[11].value = content::CampaignComplete{};
    return all;
}

// Several kinds share a variant: the title movie and the movie both map to 7, the failed mission
// and the completed campaign both to 9. The table is used twice, for the variant that create picks
// and for what matches has to answer about every other kind.
TEST(Morvek2Presentation, EachContentKindGetsItsVariant) {
    // Variant indexes: 0 Title, 1 Selection, 2 Prologue, 3 Equipment,
    // 4 Gameplay, 5 Cutscene, 6 Introduction, 7 Movie, 8 Results, 9 Blank.
    const std::vector<size_t> variant_of_kind = {0, 7, 1, 2, 3, 4, 6, 7, 5, 8, 9, 9};
    std::vector<Content> contents = every_kind();
    // A default renderer with no device behind it is enough, because the kinds created in this
    // test build their drawing without touching the GPU.
    morvek_pc::renderer::Renderer unused;
    const morvek_pc::settings::Graphics graphics;
    for (uint8_t kind = 0; kind < contents.size(); ++kind) {
        SCOPED_TRACE(int(kind));
        ASSERT_EQ(contents[kind].tag(), kind);
        // The two 3-D kinds are skipped as the drawing under test, but they still take part as the
        // other content in the inner loop, so their table entries 4 and 5 are needed.
        if (kind == 5 || kind == 8) continue;  // the 3-D drawings: below, on the GPU
        auto made = ContentDrawing::create(contents[kind], graphics, unused);
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(made->drawing.index(), variant_of_kind[kind]);
        // matches compares variants and not kinds. A drawing made for kind 1 has to match kinds 1
        // and 7, since both have variant 7, and no others; one made for kind 10 has to match 10
        // and 11. A drawing can therefore stay in use when the content changes between two such
        // kinds.
        for (uint8_t other = 0; other < contents.size(); ++other)
            EXPECT_EQ(made->matches(contents[other]), variant_of_kind[other] == variant_of_kind[kind]) << int(other);
    }
    // A movie starts with neither texture nor picture; the results without
    // a backdrop.
    auto movie = ContentDrawing::create(contents[7], graphics, unused).value();
    // Creating a movie drawing uploads nothing. The texture appears with the first picture given
    // to show, which a later test walks through.
    EXPECT_FALSE(std::get<presentation::variant::Movie>(movie.drawing).texture);
    auto results = ContentDrawing::create(contents[9], graphics, unused).value();
    EXPECT_FALSE(std::get<presentation::variant::Results>(results.drawing).drawing.backdrop);
}

// The mismatch is found from the pair of drawing and content alone. The renderer here has no
// device and the view is empty, so update and draw must return their error before they use either.
TEST(Morvek2Presentation, AGameplayDrawingRefusesACutsceneButTicksPastIt) {
    std::vector<Content> contents = every_kind();
    // The drawing is wrapped by hand instead of being made by create, which would need a working
    // renderer for gameplay.
    ContentDrawing drawing{native::render::Drawing{}};
    morvek_pc::renderer::Renderer unused;
    const morvek_pc::settings::Settings settings;
    const native::tools::Tools tools;
    const auto updated = drawing.update(contents[8], unused, tools, settings);
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error(), "Mismatched native JP scene renderer");
    const auto drawn = drawing.draw(morvek_pc::gpu::TextureView{}, contents[8], unused);
    ASSERT_FALSE(drawn.ok());
    EXPECT_EQ(drawn.error(), "Mismatched native JP scene renderer");
    // The same pair that update and draw refuse is accepted by tick, which reports success on a
    // content of the wrong kind.
    EXPECT_TRUE(drawing.tick(contents[8], settings.graphics).ok());
    // The screens never report a mismatch from the edits.
    ContentDrawing blank;
    // The default drawing is the blank variant and the content is gameplay. A blank drawing has no
    // scene, so tick succeeds, the light count is zero, the weather and blood calls must simply
    // return, and there is no state to capture.
    EXPECT_TRUE(blank.tick(contents[5], settings.graphics).ok());
    EXPECT_EQ(blank.light_count(settings.graphics.lighting), 0u);
    blank.seek_weather(10, settings.graphics);
    blank.clear_weather(true);
    blank.clear_blood();
    EXPECT_FALSE(blank.capture_state());
}

// restore_state makes its checks in a fixed order: the state against the content, then the motion,
// then the drawing against the content. The order decides which message is returned when more than
// one thing is wrong, and the cases depend on it.
TEST(Morvek2Presentation, SavedStatesMustBelongToTheContentsScene) {
    std::vector<Content> contents = every_kind();
    morvek_pc::renderer::Renderer unused;
    native::render::state::State gameplay_state;
    // The presence of the wounds is what marks a state as one of gameplay, even when they are
    // empty. The cutscene state below leaves them unset.
    gameplay_state.wounds.emplace();
    const native::render::state::State cutscene_state;
    const std::string another = "Saved native M2 presentation belongs to another scene";
    const std::string mismatched = "Mismatched native M2 scene renderer";
    struct Case {
        native::render::state::State state;
        size_t kind;
        bool gameplay_drawing;
        std::string message;
    };
    // The first case has both a state of the wrong scene and a blank drawing, and must report the
    // scene, which shows that the state is compared first. In the last two the state suits the
    // content, so the wrong drawing is all that remains to be reported.
    const std::vector<Case> cases = {
        {gameplay_state, 8, false, another},   // wounds for a cutscene
        {cutscene_state, 5, true, another},    // none for gameplay
        {cutscene_state, 9, false, another},   // neither kind
        {gameplay_state, 5, false, mismatched},  // the right state, a blank drawing
        {cutscene_state, 8, true, mismatched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ContentDrawing drawing = c.gameplay_drawing ? ContentDrawing{native::render::Drawing{}} : ContentDrawing{};
        const auto restored = drawing.restore_state(c.state, contents[c.kind], unused);
        ASSERT_FALSE(restored.ok());
        EXPECT_EQ(restored.error(), c.message);
    }
    // The motion is checked before the drawing.
    native::render::state::State broken = gameplay_state;
    // This extra spring makes the motion invalid while the state still belongs to gameplay.
    broken.motion.springs[{morvek_pc::visuals::interpolation::Part{}, 9}] = {};
    ContentDrawing blank;
    const auto refused = blank.restore_state(broken, contents[5], unused);
    ASSERT_FALSE(refused.ok());
    // With sound motion the same blank drawing would give the mismatch message, as the fourth case
    // above does. Any other message therefore shows that the motion was refused before the drawing
    // was looked at.
    EXPECT_NE(refused.error(), mismatched);
}

// The canvas is 320 by 240 and is scaled by the smaller of the two quotients, then centred. For
// 1280 by 720 these are 4 and 3, so the scale is 3, the canvas is 960 wide and it runs from 160 to
// 1120. For 640 by 960 they are 2 and 4, so it is 480 high and runs from 240 to 720.
TEST(Morvek2Presentation, TheCanvasFitsTheScreenAndTheTitleKeepsItsStrip) {
    struct Case {
        std::array<float, 4> screen;
        bool title;
        std::array<float, 4> rect;
    };
    // The title first loses 52 points at the bottom: 772 becomes 720, and a height of 53 becomes
    // 1, which gives a scale of 1/240. With a height of 40 the bottom edge lands at -12. The
    // height used is then held at 1 point, but the centre is still that of the uncut span, (0 -
    // 12) / 2 = -6, hence -6.5 to -5.5.
    const std::vector<Case> cases = {
        {{0, 0, 1280, 720}, false, {160, 0, 1120, 720}},       // height-bound: scale 3
        {{0, 0, 640, 960}, false, {0, 240, 640, 720}},        // width-bound: scale 2
        {{0, 0, 1280, 772}, true, {160, 0, 1120, 720}},       // 52 points below for the controls
        {{10, 20, 330, 73}, true, {170 - 160.0f / 240, 20, 170 + 160.0f / 240, 21}},  // 53 high: 1 point
        {{0, 0, 320, 40}, true, {160 - 160.0f / 240, -6.5f, 160 + 160.0f / 240, -5.5f}},
    };
    for (const Case& c : cases) {
        const std::array<float, 4> rect = presentation::canvas_rect(c.screen, c.title);
        // The bottom edge differs in all the cases, so printing it tells which one failed.
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(rect[i], c.rect[i], 1e-3f) << i << " of " << c.screen[3];
    }
    // A screen of no width: the vertical quotient alone.
    const auto nan = presentation::canvas_rect({0, 0, std::nanf(""), 240}, false);
    // The quotient of the width is not a number and must not win the choice of the smaller one.
    // The height gives 240 / 240 = 1, so the canvas is 240 high. Only the vertical extent is
    // compared, since nothing computed from the bad edge could compare equal.
    EXPECT_NEAR(nan[3] - nan[1], 240.0f, 1e-3f);
}

// show answers whether it uploaded a picture, and the gallery records each upload in changes, so
// the size of changes.set counts them.
TEST(Morvek2Presentation, AMoviePictureIsUploadedOncePerFrameNumber) {
    morvek_pc::renderer::overlay::TextureChanges changes;
    morvek_pc::renderer::overlay::Gallery gallery{&changes, nullptr};
    presentation::variant::Movie movie;
    // The picture is 4 by 2 with four bytes a pixel, so 32 bytes fill it exactly. The byte count
    // is a parameter so that a picture can be made too short.
    auto picture = [](uint32_t number, size_t bytes) {
        auto frame = std::make_shared<presentation::MovieFrame>();
        frame->number = number;
        frame->width = 4;
        frame->height = 2;
        frame->rgba.assign(bytes, uint8_t(number));
        return presentation::SharedMovieFrame(frame);
    };
    EXPECT_TRUE(movie.show(picture(3, 32), gallery));
    EXPECT_FALSE(movie.show(picture(3, 32), gallery));  // the same number again
    ASSERT_EQ(changes.set.size(), 1u);
    EXPECT_EQ(changes.set[0].first, presentation::kMovieTexture);
    EXPECT_EQ(changes.set[0].second.width, 4u);
    EXPECT_EQ(changes.set[0].second.filter, morvek_pc::renderer::overlay::Image::Filter::Linear);
    // A picture whose bytes do not fill its size is not shown: the last
    // upload stays.
    EXPECT_FALSE(movie.show(picture(4, 31), gallery));
    // Number 4 is new, so it is the missing byte, 31 instead of 32, that stops it. The refused
    // picture must not be remembered either: movie.frame still holds number 3, the one that is
    // really in the texture.
    EXPECT_EQ(changes.set.size(), 1u);
    EXPECT_EQ(movie.frame->number, 3u);
    EXPECT_TRUE(movie.show(picture(5, 32), gallery));
    EXPECT_EQ(changes.set.size(), 2u);
    EXPECT_TRUE(movie.texture);
    // A movie that has no picture yet passes null. That uploads nothing and must not fail.
    EXPECT_FALSE(movie.show(nullptr, gallery));
}

TEST(Morvek2Presentation, MutedPresentationSendsSilenceAndNoWounds) {
    morvek_test::RecordingOutput out;
    std::vector<Content> contents = every_kind();
    ContentDrawing blank;
    const morvek_pc::settings::Graphics graphics;
    // The true argument mutes. Muting does not mean staying quiet towards the output: the two
    // commands are still sent, so returning early when muted would fail here.
    ASSERT_TRUE(blank.presentation_audio(contents[10], graphics, true, &out.output()).ok());
    std::vector<size_t> kinds;
    for (const auto& sent : out.sent()) kinds.push_back(sent.kind);
    // The ambience, then the thunder; no play command.
    EXPECT_EQ(kinds, (std::vector<size_t>{16, 15}));
    // Without an output nothing is sent and nothing fails.
    EXPECT_TRUE(blank.presentation_audio(contents[10], graphics, false, nullptr).ok());
}

// ---- On the GPU ---------------------------------------------------------------

class GlMorvek2Presentation : public morvek_test::GlTest {};

// The clear has to write alpha as well as colour, which is why the comparison includes 255.
TEST_F(GlMorvek2Presentation, ATwoDimensionalScreenClearsToOpaqueBlack) {
    morvek_test::LitFrame frame(adapter(), {64, 48}, morvek_assets::texture::Vram{});
    std::vector<Content> contents = every_kind();
    ContentDrawing blank = ContentDrawing::create(contents[10], {}, frame.renderer).value();
    ASSERT_TRUE(blank.draw(frame.view, contents[10], frame.renderer).ok());
    const morvek_test::Pixels pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    // Steps of 7 sample the 64 by 48 picture at 10 by 7 places. They begin at the first row and
    // column and reach column 63, so a clear that misses part of the target is likely to be seen.
    for (uint32_t y = 0; y < pixels.height; y += 7)
        for (uint32_t x = 0; x < pixels.width; x += 7) ASSERT_TRUE(pixels.near(x, y, {0, 0, 0, 255})) << x << "," << y;
}

Content gameplay_content() {
    auto session = native::Session::load(morvek_test::SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // Content; a failed load is reported with EXPECT instead.
    EXPECT_TRUE(session.ok()) << session.error();
    Content c;
    c.value = content::Gameplay{std::move(session).value()};
    return c;
}

morvek_pc::settings::Graphics plain_graphics() {
    morvek_pc::settings::Graphics graphics;
    graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Original;
    graphics.lighting.shadows = false;
    return graphics;
}

TEST_F(GlMorvek2Presentation, ResultsAfterGameplayTakeTheGreyOfTheLastFrame) {
    Content playing = gameplay_content();
    // This is a reference into the content, and the frame and the later calls read the session
    // through it. The content must stay alive and must not be given another value while it is in
    // use.
    const auto& session = std::get<content::Gameplay>(playing.value).session;
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const morvek_pc::settings::Graphics graphics = plain_graphics();
    frame.renderer.configure(graphics);
    auto made = ContentDrawing::create(playing, graphics, frame.renderer);
    ASSERT_TRUE(made.ok()) << made.error();
    ContentDrawing drawing = std::move(made).value();
    const morvek_pc::settings::Settings settings;
    ASSERT_TRUE(drawing.update(playing, frame.renderer, native::tools::Tools{}, settings).ok());
    // The frame as the window would show it, reduced by hand.
    ASSERT_TRUE(drawing.draw(frame.view, playing, frame.renderer).ok());
    // The texts are a separate step after the scene and go into the same target. The backdrop is
    // compared pixel for pixel below, so leaving them out, or reading the target before them,
    // would compare two different pictures.
    ASSERT_TRUE(morvek_pc::fonts::capture(frame.renderer, frame.capture, drawing.gameplay()->texts).ok());
    const morvek_test::Pixels shown = morvek_test::read_texture(frame.renderer.device, frame.capture);
    const auto expected = presentation::results::grayscale(shown.width, shown.height, shown.bytes, shown.width * 4);

    std::vector<Content> contents = every_kind();
    Content& results = contents[9];
    // The drawing is still the gameplay one when this is called, so the picture is taken from it
    // before it is replaced. Keep is false here, and the backdrop is made all the same.
    ASSERT_TRUE(drawing.replace(results, *session.assets.level.vram, graphics, frame.renderer, false).ok());
    const auto& after = std::get<presentation::variant::Results>(drawing.drawing).drawing;
    ASSERT_TRUE(after.backdrop);
    EXPECT_EQ(after.backdrop->width, 320u);
    EXPECT_EQ(after.backdrop->height, 240u);
    EXPECT_EQ(after.backdrop->pixels, expected.pixels);

    // Results after results share the picture; the title leaves none.
    const auto shared = after.backdrop;
    // The reference named after points into the variant that this call replaces, so it must not be
    // read from here on. The copied pointer keeps the picture alive, so an equal address really
    // means the same picture and not a new one in reused memory.
    ASSERT_TRUE(drawing.replace(results, *session.assets.level.vram, graphics, frame.renderer, true).ok());
    EXPECT_EQ(std::get<presentation::variant::Results>(drawing.drawing).drawing.backdrop.get(), shared.get());
    // Going through the title drops the picture even with keep set. The results that follow have
    // no gameplay frame to take one from, so they start without a backdrop.
    ASSERT_TRUE(drawing.replace(contents[0], *session.assets.level.vram, graphics, frame.renderer, true).ok());
    ASSERT_TRUE(drawing.replace(results, *session.assets.level.vram, graphics, frame.renderer, true).ok());
    EXPECT_FALSE(std::get<presentation::variant::Results>(drawing.drawing).drawing.backdrop);
}

TEST_F(GlMorvek2Presentation, ARendererWithoutOutputGivesNoBackdropAndAFailedRebuildKeepsTheDrawing) {
    Content playing = gameplay_content();
    const auto& session = std::get<content::Gameplay>(playing.value).session;
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const morvek_pc::settings::Graphics graphics = plain_graphics();
    ContentDrawing drawing = ContentDrawing::create(playing, graphics, frame.renderer).value();
    std::vector<Content> contents = every_kind();

    // Texture memory of the wrong size is refused by the reset: nothing
    // changes and the gameplay drawing still draws.
    morvek_assets::texture::Vram wrong;
    // Sixteen entries are not the size of texture memory, so the rebuild fails early. The next
    // lines require the old drawing to be whole: still the gameplay variant, and still able to
    // draw.
    wrong.pixels.resize(16);
    EXPECT_FALSE(drawing.replace(contents[0], wrong, graphics, frame.renderer, false).ok());
    ASSERT_TRUE(drawing.gameplay());
    EXPECT_TRUE(drawing.draw(frame.view, playing, frame.renderer).ok());

    const morvek_pc::renderer::Size size = frame.renderer.size;
    // The size is emptied for this one call and put back at once, since the frame goes on using
    // the renderer. Going from gameplay to results would normally produce a backdrop; with no
    // output size the rebuild must still succeed and leave it out.
    frame.renderer.size = {0, 0};
    ASSERT_TRUE(drawing.replace(contents[9], *session.assets.level.vram, graphics, frame.renderer, true).ok());
    frame.renderer.size = size;
    EXPECT_FALSE(std::get<presentation::variant::Results>(drawing.drawing).drawing.backdrop);
}

TEST_F(GlMorvek2Presentation, KeepCarriesTheEnvironmentAcrossTheRebuild) {
    Content playing = gameplay_content();
    const auto& session = std::get<content::Gameplay>(playing.value).session;
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    morvek_pc::settings::Graphics graphics = plain_graphics();
    graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    ContentDrawing drawing = ContentDrawing::create(playing, graphics, frame.renderer).value();
    ASSERT_TRUE(drawing.gameplay()->scene.environment);
    // A few ticks move the motion and the weather on from their start, so that equality after the
    // rebuild says more than that two new drawings are alike.
    for (int t = 0; t < 3; ++t) ASSERT_TRUE(drawing.tick(playing, graphics).ok());
    drawing.gameplay()->scene.clock.minutes = 1234.5;
    // The springs and the weather are copied, because the drawing they come from is replaced
    // below. The gameplay pointer is also asked for again after each rebuild.
    const auto springs = drawing.gameplay()->motion.springs;
    const auto weather = drawing.gameplay()->scene.environment->capture_state();

    ASSERT_TRUE(drawing.replace(playing, *session.assets.level.vram, graphics, frame.renderer, true).ok());
    ASSERT_TRUE(drawing.gameplay());
    ASSERT_TRUE(drawing.gameplay()->scene.environment);
    EXPECT_EQ(drawing.gameplay()->scene.clock.minutes, 1234.5);
    EXPECT_EQ(drawing.gameplay()->motion.springs, springs);
    EXPECT_EQ(drawing.gameplay()->scene.environment->capture_state(), weather);
    // The environment is carried over with its state equal, but it is flagged as stale after the
    // rebuild.
    EXPECT_TRUE(drawing.gameplay()->scene.environment->stale);

    // Without keep the new drawing starts its own.
    ASSERT_TRUE(drawing.replace(playing, *session.assets.level.vram, graphics, frame.renderer, false).ok());
    // The clock was set by hand to 1234.5, so finding another value shows that it was not carried
    // over.
    EXPECT_NE(drawing.gameplay()->scene.clock.minutes, 1234.5);
}

// The kit's first area as the window shows it: the floor fills the bottom
// of the frame, green near the player and redder ahead. Disabled: the
// gameplay drawing does not show a loaded session's floor yet (its own
// floor test waits for the same).
TEST_F(GlMorvek2Presentation, DISABLED_TheKitsFloorFillsTheBottomOfTheFrame) {
    auto session = native::Session::load(morvek_test::Morvek2Kit::shared().input(), morvek_test::kKitSequence, 1);
    ASSERT_TRUE(session.ok()) << session.error();
    Content playing;
    playing.value = content::Gameplay{std::move(session).value()};
    const auto& loaded = std::get<content::Gameplay>(playing.value).session;
    morvek_test::LitFrame frame(adapter(), {1280, 720}, *loaded.assets.level.vram);
    const morvek_pc::settings::Graphics graphics = plain_graphics();
    frame.renderer.configure(graphics);
    auto made = ContentDrawing::create(playing, graphics, frame.renderer);
    ASSERT_TRUE(made.ok()) << made.error();
    const morvek_pc::settings::Settings settings;
    ASSERT_TRUE(made->update(playing, frame.renderer, native::tools::Tools{}, settings).ok());
    ASSERT_TRUE(made->draw(frame.view, playing, frame.renderer).ok());
    const morvek_test::Pixels pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    pixels.write_png("morvek2_kit_floor");
    // Column 640 is the middle of the 1280 wide frame and row 700 is 20 above its bottom edge,
    // where the floor is near the player. Green must lead both red and blue by more than 40.
    const auto near = pixels.rgba(640, 700);
    EXPECT_GT(near[1], near[0] + 40) << int(near[0]) << " " << int(near[1]) << " " << int(near[2]);
    EXPECT_GT(near[1], near[2] + 40);
}

TEST_F(GlMorvek2Presentation, LightsAreNeverCountedWithLightingOff) {
    Content playing = gameplay_content();
    const auto& session = std::get<content::Gameplay>(playing.value).session;
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const morvek_pc::settings::Graphics graphics = plain_graphics();
    ContentDrawing drawing = ContentDrawing::create(playing, graphics, frame.renderer).value();
    // The lighting is handed to light_count apart from the settings the drawing was made with, so
    // it can change between calls without a rebuild.
    morvek_pc::settings::Lighting lighting = graphics.lighting;
    lighting.enabled = false;
    EXPECT_EQ(drawing.light_count(lighting), 0u);
    lighting.enabled = true;
    lighting.count = 0;
    EXPECT_EQ(drawing.light_count(lighting), 0u);
    // How many lights the scene has is left open, so the last check is an upper bound: asking for
    // 1000 must never give more than 256.
    lighting.count = 1000;
    EXPECT_LE(drawing.light_count(lighting), 256u);
}

}  // namespace
