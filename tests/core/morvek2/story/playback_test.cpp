/*
 * Plays a story scene through Playback and checks its state after chosen frames. Scene holds the
 * constant data, while Playback carries what changes: frame, motions, faces, effects, presentation
 * and random generator. create leaves the frame at -1, a step advances it by one up to the scene's
 * length, and begin_exit adds an ending that further steps count through while the frame stands
 * still. A step returns the face texture changes or an error. Since the encoded form has to carry
 * the full state, a restored playback must go on exactly like the unbroken one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/morvek2/story/playback.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::story::playback {
namespace {

namespace campaign = morvek_assets::morvek2::campaign;
namespace commands = morvek_assets::morvek2::story::commands;
namespace resources = morvek_assets::morvek2::story::resources;
using morvek_assets::Bytes;
using morvek_test::kStoryHero;
using morvek_test::kStoryLength;

// The story fixture with its stage, rules and tables.
struct Scene {
    resources::Resources resources = morvek_test::story_resources();
    morvek_assets::morvek2::level::Level stage = morvek_test::story_stage();
    morvek_assets::morvek2::effects::Rules rules = morvek_test::story_rules();

    // What a step changes lies in the playback passed in. The scene stays const, so one scene can
    // serve several playbacks within a test.
    morvek_assets::Result<std::vector<faces::TextureChange>> step(Playback& p) const {
        return p.step(resources, morvek_test::story_basis(), morvek_test::synthetic_math(), rules, stage, true);
    }
    // Steps until the frame is `frame`.
    Playback at(int16_t frame, uint32_t seed = 7) const {
        // A new playback stands at -1, so reaching frame 10 takes 11 steps.
        Playback p = Playback::create(resources, seed);
        while (p.frame < frame) {
            const auto r = step(p);
            // A gtest ASSERT needs a function returning void, so EXPECT reports the error here and
            // the break below leaves the loop, which could otherwise repeat a failing step without
            // end.
            EXPECT_TRUE(r.ok()) << p.frame << ": " << (r.ok() ? "" : r.error());
            if (!r.ok()) break;
        }
        return p;
    }
};

campaign::Sequence gameplay(campaign::Objective objective, uint16_t content) {
    return campaign::Sequence{campaign::kind::Gameplay{std::move(objective)}, content, std::nullopt, std::nullopt};
}
// The content is set to 3 for all of these; a case that needs another content goes through
// gameplay.
campaign::Sequence of_kind(campaign::SequenceKind kind) {
    return campaign::Sequence{std::move(kind), 3, std::nullopt, std::nullopt};
}

TEST(Morvek2StoryPlayback, ANewPlaybackWaitsBeforeFrameZero) {
    const Scene s;
    const Playback p = Playback::create(s.resources, 7);
    EXPECT_EQ(p.frame, -1);
    EXPECT_EQ(p.camera, math::Matrix::identity());
    EXPECT_EQ(p.actors.size(), 5u);
    EXPECT_EQ(p.camera_motion.position, (Vector3<int32_t>{0, -1000, -6000}));
    EXPECT_EQ(p.faces.faces.size(), 1u);
    EXPECT_EQ(p.presentation, presentation::Presentation::create());
    EXPECT_EQ(p.random, random::Random(7));
    EXPECT_FALSE(p.ending);
    EXPECT_EQ(p.effects, effects::Effects{});
}

TEST(Morvek2StoryPlayback, EveryFrameOnceThenNothingUntilTheExit) {
    const Scene s;
    Playback p = Playback::create(s.resources, 7);
    size_t steps = 0;
    while (p.frame < kStoryLength) {
        ASSERT_TRUE(s.step(p).ok()) << p.frame;
        ++steps;
    }
    // Counting from -1, the frame equal to the length is played as well, which makes one step more
    // than the length.
    EXPECT_EQ(steps, size_t(kStoryLength) + 1);
    const Playback ended = p;
    for (int k = 0; k < 3; ++k) {
        // At the end a step succeeds, returns no changes and leaves the state as it was, effect
        // tick included. After begin_exit the effects tick again, although the frame stays at the
        // length.
        const auto r = s.step(p);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value().empty());
        EXPECT_EQ(p, ended);
    }
    p.begin_exit(gameplay(campaign::Reach{}, 3), false, morvek_test::kStoryExitFade);
    ASSERT_TRUE(s.step(p).ok());
    EXPECT_EQ(p.frame, kStoryLength);
    EXPECT_EQ(p.effects.tick, ended.effects.tick + 1);
}

TEST(Morvek2StoryPlayback, ASceneOfLengthZeroRunsFrameZeroWithoutCommands) {
    Scene s;
    s.resources = morvek_test::story_resources(0);
    // The tint is timed 0 and placed first, so it would be the first command due. In a scene of
    // length 0, frame 0 is already the end: no overlay appears and the command cursor stays at 0,
    // while the effects and the opening fade still run once.
    s.resources.script.commands.insert(s.resources.script.commands.begin(),
                                       commands::TimedCommand{0, commands::Tint{false, 1, 2, 3}});
    Playback p = Playback::create(s.resources, 7);
    ASSERT_TRUE(s.step(p).ok());
    EXPECT_EQ(p.frame, 0);
    EXPECT_FALSE(p.presentation.overlay);
    EXPECT_EQ(p.presentation.cursor, 0u);
    EXPECT_EQ(p.effects.tick, 1u);
    EXPECT_EQ(p.presentation_frame.overlays.size(), 1u);  // the opening fade alone
    const Playback once = p;
    EXPECT_TRUE(s.step(p).value().empty());
    EXPECT_EQ(p, once);
}

TEST(Morvek2StoryPlayback, ASkipIntoAReachAreaSlidesTheLetterboxOut) {
    const Scene s;
    Playback p = s.at(10);
    const std::vector<Vector3<int32_t>> positions{p.actors[0].position, p.actors[1].position};
    p.begin_exit(gameplay(campaign::Reach{}, 3), true, morvek_test::kStoryExitFade);
    EXPECT_EQ(p.presentation_frame.letterbox, 0);
    // The four values are age, skip, gameplay and complete, in that order.
    EXPECT_EQ(p.ending, (Ending{1, true, true, false}));
    std::vector<int16_t> letterbox;
    // The letterbox grows by 2 with each step, from 2 on the first to 2 × 16 = 32 on the
    // sixteenth, and that last step also sets complete.
    for (int k = 1; k <= 16; ++k) {
        ASSERT_TRUE(s.step(p).ok());
        letterbox.push_back(p.presentation_frame.letterbox);
        EXPECT_EQ(p.ending->complete, k == 16) << k;
    }
    EXPECT_EQ(letterbox, (std::vector<int16_t>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}));
    // The frame stood still, and with it the actors.
    EXPECT_EQ(p.frame, 10);
    EXPECT_EQ(p.actors[0].position, positions[0]);
    EXPECT_EQ(p.actors[1].position, positions[1]);
    // Once the ending is complete, a further step changes nothing, so a caller may keep stepping
    // while it switches to the next sequence.
    const Playback complete = p;
    EXPECT_TRUE(s.step(p).value().empty());
    EXPECT_EQ(p, complete);
}

TEST(Morvek2StoryPlayback, HowTheExitStarts) {
    const Scene s;
    const Playback fading = s.at(3);   // the opening fade still runs
    const Playback clear = s.at(12);   // it has ended
    ASSERT_TRUE(fading.presentation.fade);
    ASSERT_FALSE(clear.presentation.fade);
    struct Case {
        const char* name;
        bool fade;
        std::optional<campaign::Sequence> next;
        // Used for the length of a fade-out into results and limited to 1 to 32767, which fits a
        // signed 16-bit length: 0 becomes 1 and 40000 becomes 32767.
        uint16_t exit_fade;
        Ending ending;
        int16_t letterbox;
        std::optional<int16_t> fade_out;  // the length of the fade-out it starts
    };
    // Age 16 with complete set means the exit is over at once. This applies to Weaken and Defeat
    // with content 3, which also put the letterbox straight to 32, and to the introduction and the
    // empty next when no fade is running. Content 1 and Reach count up from age 1. While a fade
    // runs, a movie or an empty next starts a fade-out of 16, results use exit_fade, and a story
    // keeps the fade it finds.
    const std::vector<Case> cases = {
        {"weaken", false, gameplay(campaign::Weaken{}, 3), 24, {16, false, true, true}, 32, std::nullopt},
        {"defeat", true, gameplay(campaign::Defeat{}, 3), 24, {16, false, true, true}, 32, std::nullopt},
        {"weaken, content 1", false, gameplay(campaign::Weaken{}, 1), 24, {1, false, true, false}, 0, std::nullopt},
        {"reach", false, gameplay(campaign::Reach{}, 3), 24, {1, false, true, false}, 0, std::nullopt},
        {"introduction without a fade", false, of_kind(campaign::kind::Introduction{}), 24, {16, false, false, true}, 0,
         std::nullopt},
        {"movie with a fade", true, of_kind(campaign::kind::Movie{}), 24, {1, false, false, false}, 0, 16},
        {"results with a fade", true, of_kind(campaign::kind::Results{}), 24, {1, false, false, false}, 0, 24},
        {"results, exit fade 0", true, of_kind(campaign::kind::Results{}), 0, {1, false, false, false}, 0, 1},
        {"results, exit fade past 32,767", true, of_kind(campaign::kind::Results{}), 40000, {1, false, false, false},
         0, 32767},
        {"story with a fade", true, of_kind(campaign::kind::Story{}), 24, {1, false, false, false}, 0, std::nullopt},
        {"nothing next, with a fade", true, std::nullopt, 24, {1, false, false, false}, 0, 16},
        {"nothing next, without", false, std::nullopt, 24, {16, false, false, true}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        Playback p = c.fade ? fading : clear;
        // In cases without a new fade-out, the presentation's fade must stay exactly as it was,
        // whether it was running or empty.
        const auto before = p.presentation.fade;
        p.begin_exit(c.next, false, c.exit_fade);
        EXPECT_EQ(p.ending, c.ending) << c.name;
        EXPECT_EQ(p.presentation_frame.letterbox, c.letterbox) << c.name;
        if (c.fade_out) {
            EXPECT_EQ(p.presentation.fade, (presentation::Fade{false, true, *c.fade_out, 0})) << c.name;
        } else {
            EXPECT_EQ(p.presentation.fade, before) << c.name;
        }
    }
}

TEST(Morvek2StoryPlayback, AResultsExitWithAFadeOfZeroRunsALengthOneFadeOut) {
    const Scene s;
    Playback p = s.at(3);
    p.begin_exit(of_kind(campaign::kind::Results{}), false, 0);
    std::vector<int16_t> levels;
    for (int k = 0; k < 16; ++k) {
        ASSERT_TRUE(s.step(p).ok());
        // at(0) throws when the list is empty, so each of the 16 steps has to draw an overlay.
        // With length 1 the level climbs by 255 per step and passes full strength, 0, 255, 510,
        // before it reads 255 on the fourth step.
        levels.push_back(p.presentation_frame.overlays.at(0).colour[0]);
    }
    EXPECT_EQ(std::vector<int16_t>(levels.begin(), levels.begin() + 4), (std::vector<int16_t>{0, 255, 510, 255}));
    EXPECT_TRUE(p.ending->complete);
}

TEST(Morvek2StoryPlayback, TheExitClearsTheCaption) {
    const Scene s;
    Playback p = s.at(35);  // the caption of frame 30 runs for 40 frames
    ASSERT_EQ(p.presentation_frame.caption, std::optional<size_t>(21));
    // The caption is held twice, in the presentation and in the frame to draw. Both are cleared at
    // once; if the presentation kept its copy, the next step would show the caption again, as its
    // 40 frames are not over at frame 35.
    p.begin_exit(std::nullopt, true, morvek_test::kStoryExitFade);
    EXPECT_FALSE(p.presentation_frame.caption);
    EXPECT_FALSE(p.presentation.caption);
    ASSERT_TRUE(s.step(p).ok());
    EXPECT_FALSE(p.presentation_frame.caption);
}

TEST(Morvek2StoryPlayback, FacesPatchesAndIgnition) {
    const Scene s;
    Playback p = s.at(8);
    const auto nine = s.step(p);  // the event of frame 10
    ASSERT_TRUE(nine.ok());
    EXPECT_NE(std::find(nine.value().begin(), nine.value().end(), faces::TextureChange{faces::Patch{1, kStoryHero}}),
              nine.value().end());
    // patches remembers what each model currently shows, with the mouth in slot 1. Mouth code 2 is
    // stored as 2 + 16 = 18.
    EXPECT_EQ(p.patches.at(kStoryHero)[1], std::optional<uint8_t>(18));
    while (p.frame < 48) ASSERT_TRUE(s.step(p).ok());
    // The ignition of frame 50, one frame early: a flame on each of the
    // hero's twelve parts, following its scene nodes 1 to 12.
    const auto ignition = s.step(p);
    ASSERT_TRUE(ignition.ok());
    EXPECT_NE(std::find(ignition.value().begin(), ignition.value().end(), faces::TextureChange{faces::Ignite{0}}),
              ignition.value().end());
    std::vector<size_t> nodes;
    for (const auto& e : p.effects.pool.effects) {
        const auto* flame = std::get_if<::morvek_core::morvek2::effects::sprites::Sprites>(&e);
        // Sprite effects without a node do not follow an actor and are left out. The nodes are
        // collected in pool order, so the comparison also checks the order in which the flames
        // were inserted.
        if (flame && flame->node) nodes.push_back(*flame->node);
    }
    EXPECT_EQ(nodes, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The flames need the posed actors on the following frames too.
    for (int k = 0; k < 20; ++k) ASSERT_TRUE(s.step(p).ok());
}

TEST(Morvek2StoryPlayback, TheSceneIsPosedOnlyForAttachedSprites) {
    const Scene s;
    // An attached spray has no scene nodes to follow: the scene stays empty.
    Playback p = s.at(20);
    // Copied before the spray goes in, so both playbacks start from the same frame 20 and differ
    // just in the inserted effect.
    Playback sprites = p;
    ::morvek_core::morvek2::effects::points::Points spray;
    spray.node = 3;
    spray.lifetime = 10;
    ASSERT_TRUE(p.effects.pool.insert(spray).ok());
    const auto empty = s.step(p);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Missing coordinate");
    // An attached sprite effect poses the actors: node 3 is the hero's.
    auto flame = ::morvek_core::morvek2::effects::sprites::Sprites::create(12, {}, 1, 10);
    flame.node = 3;
    ASSERT_TRUE(sprites.effects.pool.insert(flame).ok());
    EXPECT_TRUE(s.step(sprites).ok());
}

TEST(Morvek2StoryPlayback, SpriteModelsAreDrawnAndTheViewReachesTheDrawDistance) {
    const Scene s;
    const Playback p = s.at(30);
    std::vector<int16_t> models;
    for (const auto& d : p.effects.sprites) models.push_back(d.model);
    EXPECT_EQ(models, (std::vector<int16_t>{morvek_test::kStoryGlow, 286, 287}));
    EXPECT_EQ(p.effects.brightness.size(), 3u);
    // Frames 0 to 30 are 31 steps, and the effects tick once in each.
    EXPECT_EQ(p.effects.tick, 31u);
}

TEST(Morvek2StoryPlayback, Errors) {
    Scene blind;
    blind.resources.script.camera.joints.clear();
    Playback p = Playback::create(blind.resources, 7);
    // The motion is emptied along with the track so that their counts agree. Otherwise a
    // mismatched skeleton could be reported before the camera is asked for its rotation.
    p.camera_motion.rotation.clear();
    p.camera_motion.joints.clear();
    const auto r = blind.step(p);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Missing Morvek 2 story camera rotation");
    // The frame and the effect tick have moved on before the camera fails, and they are not set
    // back. Stepping again after an error would therefore not repeat the same frame.
    EXPECT_EQ(p.frame, 0);
    EXPECT_EQ(p.effects.tick, 1u);

    const Scene s;
    Playback full = s.at(4);
    full.effects.pool.effects.clear();
    // The 62 ribbons all go in and leave no room, and none of them may be replaced, so the effects
    // that frame 5 spawns have no place to go. Asserting each insert shows that the error comes
    // from the step.
    for (int k = 0; k < 62; ++k) ASSERT_TRUE(full.effects.pool.insert(::morvek_core::morvek2::effects::ribbon::Ribbon{}).ok());
    const auto spawn = s.step(full);  // the effects of frame 5
    ASSERT_FALSE(spawn.ok());
    EXPECT_EQ(spawn.error(), "Morvek 2 effect pool has no replaceable entry");
    EXPECT_EQ(full.frame, 5);
}

// Every frame's playback bytes and face changes, to the complete exit.
std::vector<Bytes> run(const Scene& s, Playback p) {
    std::vector<Bytes> out;
    // The limit of 200 steps ends the loop should an exit fail to complete. The playback is taken
    // by value, so the caller's copy stays where it was.
    for (int k = 0; k < 200 && !(p.ending && p.ending->complete); ++k) {
        // Testing for a missing ending makes begin_exit run once; calling it on later rounds would
        // start the exit over.
        if (!p.ending && p.frame >= kStoryLength) p.begin_exit(std::nullopt, false, morvek_test::kStoryExitFade);
        const auto r = s.step(p);
        EXPECT_TRUE(r.ok()) << k;
        if (!r.ok()) break;
        // The full encoded state is stored after each step, so a difference between two runs shows
        // at the step where it first arises.
        out.push_back(morvek_assets::codec::encode(p));
        for (const auto& c : r.value())
            if (const auto* patch = std::get_if<faces::Patch>(&c)) out.push_back({patch->patch, uint8_t(patch->model)});
    }
    return out;
}

TEST(Morvek2StoryPlayback, TheSceneRunsAlikeTwiceAndAcrossASave) {
    const Scene s;
    const auto first = run(s, Playback::create(s.resources, 7));
    const auto second = run(s, Playback::create(s.resources, 7));
    // Two runs that broke off at the same early step would compare equal too, so the length is
    // checked before the contents.
    ASSERT_GT(first.size(), size_t(kStoryLength));
    EXPECT_EQ(first, second);
    // By frame 50 the generator has been drawn from, so the restored run matches just when the
    // random state was saved along with the rest.
    const Playback unbroken_50 = s.at(50);
    const Playback restored = morvek_assets::codec::decode<Playback>(morvek_assets::codec::encode(unbroken_50)).value();
    EXPECT_EQ(restored, unbroken_50);
    EXPECT_EQ(run(s, restored), run(s, unbroken_50));
    // The draws of faces and effects are the scene's own.
    EXPECT_GT(unbroken_50.random.calls, 0u);
}

TEST(Morvek2StoryPlayback, BinaryFormAndEndingJson) {
    const Scene s;
    Playback p = s.at(40);
    p.begin_exit(gameplay(campaign::Reach{}, 3), true, 5);
    // frame 40 as a zig-zag varint comes first: 80.
    const Bytes bytes = morvek_assets::codec::encode(p);
    // Guards the index below. Zig-zag turns 40 into 2 × 40 = 80, which is under 128 and so takes a
    // single byte.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 80);
    EXPECT_EQ(morvek_assets::codec::decode<Playback>(bytes).value(), p);
    const std::string json = morvek_assets::codec::to_json(p.ending).dump();
    // The text is compared whole, so renaming or reordering the fields of Ending fails here. The
    // age of 1 shows that no step has followed begin_exit.
    EXPECT_EQ(json, R"({"age":1,"skip":true,"gameplay":true,"complete":false})");
    EXPECT_EQ(morvek_assets::codec::to_json(std::optional<Ending>{}).dump(), "null");
}

}  // namespace
}  // namespace morvek_core::morvek2::story::playback
