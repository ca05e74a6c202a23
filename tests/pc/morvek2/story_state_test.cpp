/*
 * Plays a cutscene from a prepared disc, saves it as bytes and checks that the bytes lead back to
 * the same scene. snapshot() borrows from a Story, its bytes decode into a State that owns its
 * data, and that State is validated against a Story. It is then either swapped into a live story,
 * when reusable() says so, or restored into a new one loaded from the disc. The validation tests
 * edit copies of one good State and expect the message of the rule that was broken. The last tests
 * cover the player override, which is saved with the story.
 */
#include "pc/morvek2/native/story/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/volume.h"
#include "pc/morvek2/native/story.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/capture.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"

namespace morvek_pc::morvek2::native::story_state_test {
namespace {

namespace codec = morvek_assets::codec;
using story::Story;
using morvek_test::kStoryEvent;
using morvek_test::kStorySequence;

constexpr uint32_t kSeed = 7;
// The tests below compare these texts in full, so a state refused by a different rule than the
// intended one fails its row.
constexpr const char* kNotCutscene = "Not a native M2 cutscene state";
constexpr const char* kIdentity = "Invalid native M2 cutscene identity";
constexpr const char* kPlayback = "Invalid native M2 cutscene playback or textures";
constexpr const char* kMotion = "Invalid saved Morvek 2 story motion";
constexpr const char* kFaces = "Invalid native M2 facial texture state";
constexpr const char* kOverride = "Invalid saved cutscene player override";

const morvek_test::SessionDisc& disc() { return morvek_test::story_disc(); }
const morvek_assets::morvek2::campaign::Campaign& campaign() {
    static const auto table = morvek_assets::morvek2::campaign::Campaign::load(disc().input()).value();
    return table;
}

// Loading happens once and the result is shared by the tests of the process, so it stays const; a
// test that wants to play or edit the story takes a copy first.
const Story& loaded() {
    static const Story story = [] {
        auto s = Story::load(disc().input(), kStorySequence, kStoryEvent, kSeed);
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return story;
}

// One update as the host makes it: the playback's step, each face patch
// copied into its model's image.
void advance(Story& s) {
    auto changes = s.playback.step(s.resources, s.basis, s.math, s.rules, s.stage, true);
    ASSERT_TRUE(changes.ok()) << changes.error();
    for (const auto& change : *changes) {
        const auto* patch = std::get_if<morvek_core::morvek2::story::faces::Patch>(&change);
        if (!patch) continue;
        auto& vram = s.resources.models.at(patch->model).vram;
        // No face frame is copied here: the patch number picks one texel and four of its bits are
        // flipped, so each write is sure to change the image. From 0x0000 the texel becomes
        // 0x1111, and a second write of the same patch gives 0x0000 again.
        vram.pixels.set(patch->patch, uint16_t(vram.pixels[patch->patch] ^ 0x1111));
        ++vram.revision;
    }
}

void run_to(Story& s, int16_t frame) {
    while (s.playback.frame < frame) advance(s);
}

Story played(int16_t frame = 12) {
    Story s = loaded();
    run_to(s, frame);
    // A history that is present but new, so the saved bytes include the optional interpolation.
    s.interpolation = visuals::interpolation::History{};
    return s;
}

story::state::State read_back(const Story& s) {
    // Goes through the bytes on purpose: the decoded state owns its textures and playback, so a
    // test can edit or consume it while the story stays as it was.
    const morvek_assets::Bytes bytes = story::state::serialise(story::state::snapshot(s));
    auto owned = codec::decode<story::state::State>(bytes);
    EXPECT_TRUE(owned.ok()) << owned.error();
    return std::move(owned).value();
}

morvek_assets::Bytes bytes_of(const Story& s) { return story::state::serialise(story::state::snapshot(s)); }

size_t count(const std::vector<std::string>& log, const std::string& entry) {
    return size_t(std::count(log.begin(), log.end(), entry));
}

TEST(Morvek2StoryState, LoadBuildsTheSceneAndANewPlayback) {
    const Story& s = loaded();
    EXPECT_EQ(s.sequence, kStorySequence);
    EXPECT_EQ(s.event, kStoryEvent);
    EXPECT_EQ(s.resources.script.duration, morvek_test::kStoryFrames);
    // Equal to a new playback of the same seed: loading takes no step.
    EXPECT_EQ(s.playback, morvek_core::morvek2::story::playback::Playback::create(s.resources, kSeed));
    EXPECT_EQ(s.contacts, contact::History{});
    EXPECT_EQ(s.player_model, models::story::Override{});
    EXPECT_FALSE(s.interpolation);
    // The tables a session of the same disc loads.
    const auto& session = morvek_test::native_session(morvek_test::kSessionSequences[0]).assets;
    EXPECT_EQ(s.basis, session.spline_basis);
    // The story disc draws its own blob shadow: the sprites the disc holds.
    EXPECT_EQ(s.sprites, morvek_assets::morvek2::effects::Sprites::load(disc().input()).value());
    EXPECT_EQ(s.rules, session.effect_rules);
}

TEST(Morvek2StoryState, LoadStopsAtTheFirstFailingLoader) {
    // The scene on a map without a stage; then the stage there but the
    // effect archive gone.
    morvek_test::SessionDisc no_stage = morvek_test::SessionDisc::shared();
    morvek_test::add_story_scene_files(no_stage.game, 5);
    no_stage.files = no_stage.game.files();
    morvek_test::SessionDisc no_sprites = disc();
    namespace fx = morvek_assets::morvek2::effects;
    auto& resources = no_sprites.game.volume.resources;
    const std::pair key{morvek_assets::morvek2::volume::hash(std::string(fx::kEffectArchive.folder)),
                        morvek_assets::morvek2::volume::hash(std::string(fx::kEffectArchive.name))};
    const auto before = resources.size();
    std::erase_if(resources, [&](const auto& r) { return r.hashes == key; });
    // Exactly one entry must go: if the hashes matched nothing, the effect archive would still be
    // there and the case would prove nothing.
    ASSERT_EQ(resources.size(), before - 1);
    no_sprites.files = no_sprites.game.files();

    const auto stage = Story::load(no_stage.input(), kStorySequence, kStoryEvent, kSeed);
    // The expected text comes from calling the failing loader directly, so Story::load has to pass
    // its error on unchanged.
    EXPECT_EQ(stage.error(),
              morvek_assets::morvek2::level::Level::japanese_scene(no_stage.input(), 5, kStorySequence, true).error());
    const auto sprites = Story::load(no_sprites.input(), kStorySequence, kStoryEvent, kSeed);
    EXPECT_EQ(sprites.error(), fx::Sprites::load(no_sprites.input()).error());
    EXPECT_FALSE(stage.ok() || sprites.ok());
    EXPECT_NE(stage.error(), sprites.error());
}

TEST(Morvek2StoryState, TheBorrowedBytesReadBackAsOwnedWriteTheSameBytes) {
    const Story s = played();
    const morvek_assets::Bytes bytes = bytes_of(s);
    const story::state::State owned = read_back(s);
    // Written out in full because reuse and restore refuse a state with any other identity;
    // changing the text makes states saved earlier unusable.
    EXPECT_EQ(owned.identity, "native-morvek2-jp-story-2");
    EXPECT_EQ(owned.sequence, kStorySequence);
    EXPECT_EQ(owned.playback, s.playback);
    ASSERT_EQ(owned.textures.size(), 2u);
    EXPECT_EQ(owned.textures.at(morvek_test::kStoryVenda), s.resources.models.at(morvek_test::kStoryVenda).vram);
    EXPECT_EQ(owned.interpolation, s.interpolation);
    EXPECT_EQ(story::state::serialise(owned), bytes);
    // Three writers have to agree byte for byte: serialise() on the borrowed form, serialise() on
    // the owned form and the plain codec. Otherwise the bytes would depend on which form wrote
    // them.
    EXPECT_EQ(codec::encode(owned), bytes);
    // The flat capture of either form is the serialisation.
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(story::state::snapshot(s).capture(flat).ok());
    EXPECT_EQ(flat.bytes(), bytes);
    morvek_test::FlatCapture again;
    ASSERT_TRUE(owned.capture(again).ok());
    EXPECT_EQ(again.bytes(), bytes);
}

TEST(Morvek2StoryState, AnInterpolationPresenceByteOtherThanZeroOrOneIsAReadError) {
    const Story s = played();
    morvek_assets::Bytes bytes = bytes_of(s);
    // The presence byte follows the textures: find it by writing the state
    // without interpolation and comparing.
    Story plain = s;
    plain.interpolation.reset();
    const morvek_assets::Bytes without = bytes_of(plain);
    // What comes before the history is the same in both, so the first difference is the presence
    // byte: 1 with the history, 0 without.
    const size_t at = size_t(std::mismatch(bytes.begin(), bytes.end(), without.begin()).first - bytes.begin());
    ASSERT_LT(at, without.size());
    morvek_assets::Bytes bad = without;
    // Only this byte is wrong; the rest is a valid state without a history, so the decode failure
    // can have no other cause.
    bad[at] = 2;
    EXPECT_FALSE(codec::decode<story::state::State>(bad).ok());
}

TEST(Morvek2StoryState, AnUnchangedStoryStoresEachTextureOnce) {
    Story s = played();
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(story::state::snapshot(s).capture(frames).ok());
    // The first capture stores both textures. After next_frame() the counts start anew, and the
    // unchanged textures appear only as references.
    EXPECT_EQ(count(frames.log(), "shared"), 2u);
    frames.next_frame();
    ASSERT_TRUE(story::state::snapshot(s).capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 0u);
    EXPECT_EQ(count(frames.log(), "reference"), 2u);

    // A face patch changes the face model's image: that image alone again.
    frames.next_frame();
    run_to(s, morvek_test::kStoryExpressionFrames[1]);
    ASSERT_NE(s.resources.models.at(morvek_test::kStoryVenda).vram, loaded().resources.models.at(morvek_test::kStoryVenda).vram);
    ASSERT_TRUE(story::state::snapshot(s).capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 1u);
    EXPECT_EQ(count(frames.log(), "reference"), 1u);
}

// ---- Validation: one edit of a good state per row --------------------------

using Edit = std::function<void(story::state::State&)>;
struct Row {
    const char* name;
    Edit edit;
    std::string message;  // empty: accepted
};

void check(const Story& s, const std::vector<Row>& rows) {
    const story::state::State good = read_back(s);
    // The starting state must pass, or a refusal below could come from something that was already
    // wrong in it.
    ASSERT_TRUE(good.validate(s).ok()) << good.validate(s).error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        story::state::State edited = good;
        row.edit(edited);
        // Comparing the text, and not just ok(), tells which rule refused the state.
        EXPECT_EQ(edited.validate(s).error(), row.message);
    }
}

TEST(Morvek2StoryState, PlaybackAndTextureRules) {
    const Story s = played();
    const auto length = int16_t(morvek_test::kStoryFrames);
    using State = story::state::State;
    // The frame runs from -1, before the first step, to the script's length inclusive, so -2 and
    // length + 1 are the nearest refused values. The textures must belong to the scene's models,
    // with none left out, and each must have the exact image size: one texel more or less is
    // refused.
    check(s, {
                 {"frame -1", [](State& t) { t.playback.frame = -1; }, ""},
                 {"frame at the length", [&](State& t) { t.playback.frame = length; }, ""},
                 {"frame -2", [](State& t) { t.playback.frame = -2; }, kPlayback},
                 {"frame past the length", [&](State& t) { t.playback.frame = int16_t(length + 1); }, kPlayback},
                 {"an actor less", [](State& t) { t.playback.actors.pop_back(); }, kPlayback},
                 {"a texture less", [](State& t) { t.textures.erase(morvek_test::kStoryQuira); }, kPlayback},
                 {"a texture of another model",
                  [](State& t) {
                      // Moved, not added: the number of textures stays the same, so only the ids
                      // can be the reason for the refusal.
                      t.textures[99] = std::move(t.textures.at(morvek_test::kStoryQuira));
                      t.textures.erase(morvek_test::kStoryQuira);
                  },
                  kPlayback},
                 {"a texture too small", [](State& t) { t.textures.begin()->second.pixels.resize(t.textures.begin()->second.pixels.size() - 1); }, kPlayback},
                 {"a texture too large", [](State& t) { t.textures.begin()->second.pixels.resize(t.textures.begin()->second.pixels.size() + 1); }, kPlayback},
                 {"a fade of length 0",
                  [](State& t) {
                      t.playback.presentation.fade = morvek_core::morvek2::story::presentation::Fade{};
                      t.playback.presentation.fade->length = 0;
                  },
                  kPlayback},
                 {"a caption past the commands",
                  [&](State& t) {
                      // commands.size() is the first index past the list: with 10 commands the
                      // valid ones are 0 to 9. The same bound holds for the caption and the
                      // effects of the presented frame below.
                      t.playback.presentation.caption =
                          morvek_core::morvek2::story::presentation::Caption{s.resources.script.commands.size(), 1};
                  },
                  kPlayback},
                 {"the frame's caption past the commands",
                  [&](State& t) { t.playback.presentation_frame.caption = s.resources.script.commands.size(); },
                  kPlayback},
                 {"the frame's effect past the commands",
                  [&](State& t) { t.playback.presentation_frame.effects = {s.resources.script.commands.size()}; },
                  kPlayback},
             });
}

TEST(Morvek2StoryState, MotionFaceAndOverrideRules) {
    const Story s = played();
    using State = story::state::State;
    const auto venda = morvek_test::kStoryVenda;
    // A motion cursor at the last key is refused although the index exists: with 5 keys, 4 is
    // already too far, as no key follows it. Eye codes index the patches directly, while mouth
    // codes count from patch 16, so a mouth of count - 16 lands on count, one past the last patch.
    // An override may name only models the scene has.
    check(s, {
                 {"the camera's root cursor at its last key",
                  [&](State& t) { t.playback.camera_motion.root = s.resources.script.camera.root.size() - 1; },
                  kMotion},
                 {"an actor's joint cursor at its last key",
                  [&](State& t) { t.playback.actors[1].joints[0] = s.resources.script.actors[1].joints[0].size() - 1; },
                  kMotion},
                 {"an actor's joint entry less", [](State& t) { t.playback.actors[0].joints.pop_back(); }, kMotion},
                 {"a face less", [](State& t) { t.playback.faces.faces.clear(); }, kFaces},
                 {"a face of another actor", [](State& t) { t.playback.faces.faces[0].actor = 1; }, kFaces},
                 {"a face of another model", [](State& t) { t.playback.faces.faces[0].model = 21; }, kFaces},
                 {"eyes at the patch count",
                  [](State& t) { t.playback.faces.faces[0].eyes = uint8_t(morvek_test::kStoryFacePatches); }, kFaces},
                 {"the last eye patch", [](State& t) { t.playback.faces.faces[0].eyes = 25; }, ""},
                 {"mouth + 16 at the patch count",
                  [](State& t) { t.playback.faces.faces[0].mouth = uint8_t(morvek_test::kStoryFacePatches - 16); },
                  kFaces},
                 {"patches of a model without a face",
                  [](State& t) { t.playback.patches[morvek_test::kStoryQuira] = {}; }, kFaces},
                 {"a shown patch at the patch count",
                  [&](State& t) { t.playback.patches[venda] = {uint8_t(morvek_test::kStoryFacePatches), std::nullopt}; },
                  kFaces},
                 {"the last shown patch",
                  [&](State& t) { t.playback.patches[venda] = {std::nullopt, uint8_t(morvek_test::kStoryFacePatches - 1)}; },
                  ""},
                 {"an override for a fourth hero", [](State& t) { t.player_model.hero = 3; }, kOverride},
                 {"an override of a model the scene lacks", [](State& t) { t.player_model.models = {99}; }, kOverride},
                 {"an override of the scene's model", [](State& t) { t.player_model.models = {21}; }, ""},
             });
}

// Mouth code 0 means patch 0 + 16 = 16, which exists only if there are at least 17 patches. The
// two runs sit on either side of that bound.
TEST(Morvek2StoryState, AMouthCodeZeroNeedsSeventeenPatches) {
    for (const auto& [patches, message] : {std::pair{size_t{16}, std::string(kFaces)}, std::pair{size_t{17}, std::string()}}) {
        SCOPED_TRACE(patches);
        Story s = loaded();
        // The list is shortened in the story, not in the state, because the state is checked
        // against the story's resources.
        s.resources.faces.at(morvek_test::kStoryVenda).resize(patches);
        story::state::State t = read_back(s);
        // Eye code 0 fits both lengths, which leaves the mouth as the deciding value.
        t.playback.faces.faces[0].eyes = 0;
        t.playback.faces.faces[0].mouth = 0;
        EXPECT_EQ(t.validate(s).error(), message);
    }
}

// ---- Reuse and restore -----------------------------------------------------

TEST(Morvek2StoryState, AnotherIdentityIsRefusedByReuseAndRestore) {
    const Story s = played();
    // The whole text has to match: another number, a trailing space and no text at all are refused
    // alike.
    for (const char* identity : {"native-morvek2-jp-story-1", "native-morvek2-jp-story-2 ", ""}) {
        SCOPED_TRACE(identity);
        // Read back anew for each identity because restore() consumes the state.
        story::state::State t = read_back(s);
        t.identity = identity;
        EXPECT_EQ(t.reusable(s).error(), kNotCutscene);
        EXPECT_EQ(std::move(t).restore(disc().input(), campaign()).error(), kNotCutscene);
    }
}

TEST(Morvek2StoryState, ReuseNeedsTheSameSceneAValidStateAndTheSameBody) {
    const Story s = played();
    using State = story::state::State;
    struct Case {
        const char* name;
        std::function<void(State&)> edit;
        // Looked at only when reusable() succeeds. An invalid state is an error, while a valid
        // state of another scene or body gives false, which means that it has to be restored into
        // a new story.
        bool reusable;
        std::string message;
    };
    const std::vector<Case> cases{
        {"the same", [](State&) {}, true, ""},
        {"another sequence", [](State& t) { ++t.sequence; }, false, ""},
        {"another event", [](State& t) { ++t.event; }, false, ""},
        {"an invalid frame", [](State& t) { t.playback.frame = -2; }, false, kPlayback},
        {"another body", [](State& t) { t.player_model.body = "morvek2-jp:quira"; }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State t = read_back(s);
        c.edit(t);
        const auto reusable = t.reusable(s);
        EXPECT_EQ(reusable.error(), c.message);
        if (reusable.ok()) {
            EXPECT_EQ(*reusable, c.reusable);
        }
    }
}

TEST(Morvek2StoryState, AnotherBodyIsRestoredIntoANewStory) {
    Story s = played(20);
    // A state with this body cannot be reused by a story that has the default one, so it has to
    // take the longer way through a load from the disc.
    s.player_model.body = "morvek2-jp:quira";
    const morvek_assets::Bytes bytes = bytes_of(s);
    story::state::State t = read_back(s);
    ASSERT_FALSE(t.reusable(loaded()).value());
    auto restored = std::move(t).restore(disc().input(), campaign());
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(bytes_of(*restored), bytes);
}

TEST(Morvek2StoryState, RestoreNeedsAStorySequenceOfThatEvent) {
    const Story s = played();
    const size_t last = campaign().sequences.size() - 1;
    // Confirms what the first case stands on: the index is valid and the sequence is a gameplay
    // one, so its kind is the reason for the refusal.
    ASSERT_TRUE(campaign().sequences[last].gameplay());
    struct Case {
        const char* name;
        size_t sequence;
        uint16_t event;
    };
    // last + 1 equals the table's size, the first index without an entry. All three cases are
    // refused by identity although playback and textures are still good.
    for (const Case& c : {Case{"the last sequence, a gameplay one", last, kStoryEvent},
                          Case{"past the table", last + 1, kStoryEvent},
                          Case{"the story sequence of another event", kStorySequence, uint16_t(kStoryEvent + 1)}}) {
        SCOPED_TRACE(c.name);
        story::state::State t = read_back(s);
        t.sequence = c.sequence;
        t.event = c.event;
        EXPECT_EQ(std::move(t).restore(disc().input(), campaign()).error(), kIdentity);
    }
    // An invalid state is refused after the load.
    story::state::State t = read_back(s);
    // With sequence and event left right, the refusal comes from the playback rule, which needs a
    // loaded story to check against.
    t.playback.frame = -2;
    EXPECT_EQ(std::move(t).restore(disc().input(), campaign()).error(), kPlayback);
}

TEST(Morvek2StoryState, SwappingTwiceGivesBothSidesBack) {
    Story live = played(8);
    const Story saved_scene = played(35);
    story::state::State t = read_back(saved_scene);
    const morvek_assets::Bytes live_bytes = bytes_of(live);
    const morvek_assets::Bytes state_bytes = story::state::serialise(t);
    // Both sides come from the same sequence, event and body and differ in how far they have
    // played, 8 frames against 35, which is what makes the swap allowed.
    ASSERT_TRUE(t.reusable(live).value());
    // operator[] also covers a model without a count: its entry then starts at 0, and the swap
    // must make it 1.
    const uint64_t revision = live.revisions[morvek_test::kStoryVenda];
    t.swap(live);
    EXPECT_EQ(bytes_of(live), state_bytes);
    EXPECT_EQ(story::state::serialise(t), live_bytes);
    // The drawing sees every image as changed.
    EXPECT_EQ(live.revisions.at(morvek_test::kStoryVenda), revision + 1);
    // The state now holds the live story's former content, so a second swap undoes the first.
    t.swap(live);
    EXPECT_EQ(bytes_of(live), live_bytes);
    EXPECT_EQ(story::state::serialise(t), state_bytes);
}

TEST(Morvek2StoryState, SaveRestoreAndContinueGiveTheUnbrokenRun) {
    Story unbroken = loaded();
    run_to(unbroken, 40);
    const morvek_assets::Bytes saved = bytes_of(unbroken);
    // Playing the saved run on to its end gives the bytes that both continued copies must reach.
    run_to(unbroken, int16_t(morvek_test::kStoryFrames));

    // Into a new story.
    auto restored = codec::decode<story::state::State>(saved).value().restore(disc().input(), campaign());
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(bytes_of(*restored), saved);
    run_to(*restored, int16_t(morvek_test::kStoryFrames));
    // Equal bytes at the end show that the state saved at frame 40 held what the later frames
    // depend on.
    EXPECT_EQ(bytes_of(*restored), bytes_of(unbroken));

    // Into the live story, which had gone on elsewhere.
    Story live = loaded();
    // Stopped at frame 10, the live story has a different playback from the saved one, and the
    // swap has to replace it for the end to match.
    run_to(live, 10);
    auto owned = codec::decode<story::state::State>(saved).value();
    ASSERT_TRUE(owned.reusable(live).value());
    owned.swap(live);
    run_to(live, int16_t(morvek_test::kStoryFrames));
    EXPECT_EQ(bytes_of(live), bytes_of(unbroken));
}

// ---- The cutscene's player override ---------------------------------------

using models::story::Override;

// Vendaryo's story model drawn with a 15-part body, a weapon on the first
// actor (Vendaryo).
Override dressed() {
    // Each call makes new shared objects, so two dressed overrides have equal content but
    // different pointers.
    Override o;
    o.body = "morvek2-jp:venda";
    o.models = {morvek_test::kStoryVenda};
    o.skin = models::story::Skin{std::vector<morvek_assets::model::Part>(models::story::kSkinParts),
                                 std::make_shared<const morvek_assets::texture::Vram>(),
                                 std::vector<std::string>(models::story::kSkinParts, "part")};
    o.weapon = "katana";
    // Key 0 is the actor; its list holds one attachment on part 1, with an offset and a shared
    // weapon model.
    o.attachments[0] = {models::story::Attachment{1, {1, 2, 3}, std::make_shared<const morvek_assets::weapon::ImportedModel>()}};
    return o;
}

TEST(Morvek2StoryOverride, ValidationAgainstTheScene) {
    const Story& s = loaded();
    const auto short_image = [] {
        auto vram = std::make_shared<morvek_assets::texture::Vram>();
        // One texel short of the full image size, the nearest size that is too small.
        vram->pixels.resize(vram->pixels.size() - 1);
        return std::shared_ptr<const morvek_assets::texture::Vram>(vram);
    };
    struct Case {
        const char* name;
        std::function<void(Override&)> edit;
        bool valid;
    };
    // Attachments are checked by key as well as by content: key 2 is past the scene's actors and
    // key 1 is an actor with another model, so both are refused even with an empty list, while an
    // empty list at key 0 is accepted. With 15 parts the valid numbers are 0 to 14, so 15 is the
    // first past the end.
    const std::vector<Case> cases{
        {"as dressed", [](Override&) {}, true},
        {"the default", [](Override& o) { o = Override{}; }, true},
        {"hero 3", [](Override& o) { o.hero = 3; }, false},
        {"a model the scene lacks", [](Override& o) { o.models.insert(99); }, false},
        {"a skin of 14 parts", [](Override& o) { o.skin->parts.pop_back(); }, false},
        {"a skin image too small", [&](Override& o) { o.skin->vram = short_image(); }, false},
        {"a skin and a custom body", [](Override& o) { o.custom = models::Custom{"mine", std::make_shared<const visuals::pack::Pack>()}; }, false},
        {"an attachment past the actors", [](Override& o) { o.attachments[2] = {}; }, false},
        {"an attachment on another hero's model", [](Override& o) { o.attachments[1] = {}; }, false},
        {"an empty list on the hero's model", [](Override& o) { o.attachments[0] = {}; }, true},
        {"an attachment past the model's parts", [](Override& o) { o.attachments[0][0].part = 15; }, false},
        {"a weapon image too small",
         [&](Override& o) {
             // The attached model is held as const, so the case builds its own and replaces the
             // pointer.
             auto model = std::make_shared<morvek_assets::weapon::ImportedModel>();
             model->vram = short_image();
             o.attachments[0][0].model = model;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Override o = dressed();
        c.edit(o);
        EXPECT_EQ(o.validate_state(s).error(), c.valid ? "" : kOverride);
    }
    // A custom body is checked against its own pack, with its own texts.
    Override custom = dressed();
    // A skin together with a custom body is refused with the scene's message, so the skin has to
    // go before the custom body's own message can show.
    custom.skin.reset();
    custom.custom = models::Custom{"mine", nullptr};
    EXPECT_EQ(custom.validate_state(s).error(), "Missing saved custom player model");
}

TEST(Morvek2StoryOverride, SameBodyComparesEveryFieldButTheSharedIdentities) {
    const Override base = dressed();
    struct Case {
        const char* name;
        std::function<void(Override&)> edit;
        bool same;
    };
    const std::vector<Case> cases{
        {"a copy", [](Override&) {}, true},
        {"the skin's image an equal copy",
         [](Override& o) { o.skin->vram = std::make_shared<const morvek_assets::texture::Vram>(*o.skin->vram); }, true},
        {"another body", [](Override& o) { o.body = "morvek2-jp:quira"; }, false},
        {"another hero", [](Override& o) { o.hero = 1; }, false},
        {"no models", [](Override& o) { o.models.clear(); }, false},
        {"another skin part", [](Override& o) { o.skin->parts[3].parent = 1; }, false},
        {"no skin", [](Override& o) { o.skin.reset(); }, false},
        {"another weapon", [](Override& o) { o.weapon = "kiba"; }, false},
        {"another offset", [](Override& o) { o.attachments[0][0].offset[2] = 4; }, false},
        {"another custom body", [](Override& o) { o.custom = models::Custom{"mine", nullptr}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new override with its own shared objects: the "a copy" case can only be the same if
        // image and weapon model are compared by content and not by pointer.
        Override o = dressed();
        c.edit(o);
        EXPECT_EQ(base.same_body(o).value(), c.same);
    }
}

TEST(Morvek2StoryOverride, ItsCaptureIsItsSerialisationWithTheLargePartsShared) {
    const Override o = dressed();
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(o.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), codec::encode(o));
    EXPECT_EQ(codec::decode<Override>(flat.bytes()).value(), o);
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(o.capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 3u);  // the skin's parts and image, the weapon
    frames.next_frame();
    ASSERT_TRUE(o.capture(frames).ok());
    // The same shared objects are captured again, so each becomes a reference and no large part is
    // stored twice.
    EXPECT_EQ(count(frames.log(), "shared"), 0u);
    EXPECT_EQ(count(frames.log(), "reference"), 3u);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::story_state_test
