// Campaign snapshots: only a gameplay session or a 3-D cutscene is taken,
// the playback's small state rides along in the campaign state's order,
// the borrowed bytes read back into the owned form and write the same
// bytes, and the clip reload passes the reader's message on.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/disc_input.h"
#include "pc/randomizer/generate.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/campaign/snapshot.h"
#include "pc/morvek2/native/campaign/state.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/xa_track.h"

namespace morvek_pc::morvek2::native::campaign {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;
using morvek_test::randomizer_playback;

// Takes and serialises in one step. It uses EXPECT because gtest's ASSERT macros need a function
// that returns void; a failed snapshot is reported and gives empty bytes.
Bytes snapshot_bytes(const Playback& p) {
    const auto taken = p.snapshot();
    EXPECT_TRUE(taken.ok()) << taken.error();
    return taken.ok() ? state::serialise(taken.value()) : Bytes{};
}

// Decodes into the owning form of the state, so the result can be compared after the playback it
// came from has moved on.
state::State read_back(const Bytes& bytes) {
    auto owned = codec::decode<state::State>(bytes);
    EXPECT_TRUE(owned.ok()) << owned.error();
    return std::move(owned).value();
}

// A playback on the session disc's cutscene, loaded afresh.
Playback in_story() {
    // The story is read from the disc once, on the first call. Each call then copies it into a new
    // playback, so a test that advances its cutscene leaves the next one at the start.
    static const story::Story loaded = [] {
        auto s = story::Story::load(morvek_test::story_disc().input(), morvek_test::kStorySequence,
                                    morvek_test::kStoryEvent, 7);
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    Playback p = randomizer_playback();
    p.disc = morvek_test::story_disc().input();
    p.content.value = content::Story{.dialogue = nullptr, .host = loaded};
    return p;
}

// One update of the cutscene's playback, each face patch written into its
// model's image as the host does.
void advance(story::Story& s) {
    // One step can return several kinds of change; those that aren't face patches are skipped
    // below.
    auto changes = s.playback.step(s.resources, s.basis, s.math, s.rules, s.stage, true);
    ASSERT_TRUE(changes.ok()) << changes.error();
    for (const auto& change : *changes) {
        const auto* patch = std::get_if<morvek_core::morvek2::story::faces::Patch>(&change);
        if (!patch) continue;
        auto& vram = s.resources.models.at(patch->model).vram;
        // XOR with a non-zero value always alters the pixel, for example 0x0000 becomes 0x1111, so
        // a patch can't leave the image as it was. The cast is needed because XOR on 16-bit values
        // yields an int.
        vram.pixels.set(patch->patch, uint16_t(vram.pixels[patch->patch] ^ 0x1111));
        // The revision goes up with each write, so it moves even if a later patch restores an
        // earlier pixel value.
        ++vram.revision;
    }
}

// Each kind of content in the table must be refused with the same message, which tells the user
// what to do first.
TEST(Morvek2CampaignSnapshot, OnlyGameplayAndCutscenesAreTaken) {
    struct Case {
        std::string name;
        Content content;
    };
    const std::vector<Case> cases = {
        {"title", Content{content::Title{}}},
        {"title movie", Content{content::TitleMovie{}}},
        {"selection", Content{content::MissionSelection{}}},
        {"prologue", Content{content::Prologue{}}},
        {"equipment", Content{content::Equipment{}}},
        {"introduction", Content{content::Introduction{}}},
        {"movie", Content{content::Movie{}}},
        {"results", Content{content::Results{}}},
        {"mission failed", Content{content::MissionFailed{}}},
        {"campaign complete", Content{content::CampaignComplete{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playback p = randomizer_playback();
        // Only the content is swapped on an otherwise working playback, so the refusal can come
        // from nothing else.
        p.content = c.content;
        const auto taken = p.snapshot();
        ASSERT_FALSE(taken.ok());
        EXPECT_EQ(taken.error(), "Start a mission or 3D cutscene before saving a state");
    }
}

// The expected layout is the identity, the run, one byte for the kind of scene, the scene itself,
// then the playback's small state. Each part is encoded separately and compared at its own offset,
// so a moved field fails here even if it would still read back.
TEST(Morvek2CampaignSnapshot, TheGameplayBytesBeginWithTheIdentityAndTheRunAndReadBack) {
    Playback p = randomizer_playback();
    // These fields are given recognisable values, so that one dropped or swapped on the way
    // through the bytes shows up in the checks below.
    p.action = action::Leave{};
    p.previous_pad = kCross;
    p.keep_enemies_active = true;
    p.circle_action = morvek_core::input::CircleAction::Crouch;
    p.bleeding.chance = 70;
    p.water_depth = 1230;
    const Bytes bytes = snapshot_bytes(p);
    // The campaign state's own first fields, encoded by hand.
    Bytes head = codec::encode(std::string("native-morvek2-jp-campaign-2"));
    const Bytes run = codec::encode(p.run);
    head.insert(head.end(), run.begin(), run.end());
    // Guards the range built next, which would run past the end if the snapshot were shorter than
    // the head.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(head.size())), head);
    // Then the session's own state, borrowed or owned alike.
    const auto& session = std::get<content::Gameplay>(p.content.value).session;
    const Bytes scene = native::state::serialise(native::state::snapshot(session));
    // The extra 1 steps over the scene index byte. With a head of 100 bytes, the index is byte 100
    // and the session begins at byte 101.
    EXPECT_EQ(Bytes(bytes.begin() + std::ptrdiff_t(head.size()) + 1,
                    bytes.begin() + std::ptrdiff_t(head.size() + 1 + scene.size())),
              scene);
    EXPECT_EQ(bytes[head.size()], 0);  // the session's scene index

    const state::State owned = read_back(bytes);
    EXPECT_EQ(owned.identity, "native-morvek2-jp-campaign-2");
    EXPECT_EQ(owned.run, p.run);
    ASSERT_TRUE(owned.scene.session());
    EXPECT_TRUE(std::holds_alternative<action::Leave>(*owned.action));
    // No loadout was set, so an absent optional must come back absent and not as an empty loadout.
    EXPECT_FALSE(owned.loadout);
    EXPECT_EQ(owned.previous_pad, kCross);
    EXPECT_EQ(owned.origin, Origin::Menu);
    EXPECT_EQ(owned.death_hold, p.hold);
    EXPECT_TRUE(owned.keep_enemies_active);
    EXPECT_EQ(owned.circle_action, morvek_core::input::CircleAction::Crouch);
    EXPECT_EQ(owned.bleeding, p.bleeding);
    EXPECT_FALSE(owned.first_game_stage);
    EXPECT_EQ(owned.water_depth, 1230);
    EXPECT_FALSE(owned.randomizer);
    // Decoding and encoding again must give identical bytes, which covers the fields that aren't
    // checked one by one above.
    EXPECT_EQ(state::serialise(owned), bytes);
}

TEST(Morvek2CampaignSnapshot, APendingDeathHoldAndALoadoutRideAlong) {
    Playback p = randomizer_playback();
    p.hold.wait_after_death = true;
    p.hold.pending =
        death::Pending{.run = p.run, .destination = morvek_core::morvek2::campaign::destination::Sequence{5}};
    // The pending hold has its own copy of the run, so this change leaves `p.run` alone. The state
    // has to carry both runs separately.
    p.hold.pending->run.sequence = 5;
    p.loadout = Loadout{};
    // One entry is changed so that the loadout read back can be told from a freshly made one.
    p.loadout->at(19) = 1;
    const state::State owned = read_back(snapshot_bytes(p));
    EXPECT_EQ(owned.death_hold, p.hold);
    EXPECT_EQ(owned.loadout, p.loadout);
}

TEST(Morvek2CampaignSnapshot, ARunsSnapshotKeepsItsBytesAfterTheRunEnds) {
    Playback p = randomizer_playback();
    ASSERT_TRUE(p.start_planned(morvek_test::seed_run(), morvek_test::mission_plan(morvek_test::kPlanMission)).ok());
    const Bytes bytes = snapshot_bytes(p);
    // Copied before `end_randomizer`, which drops the active run from the playback.
    const randomizer::Active active = *p.runtime.randomizer;
    // The run ends after the bytes were taken but before they are decoded, so they have to hold
    // the whole run and not lean on the playback.
    p.end_randomizer();
    const state::State owned = read_back(bytes);
    ASSERT_TRUE(owned.randomizer);
    EXPECT_EQ(*owned.randomizer, active);
    EXPECT_EQ(state::serialise(owned), bytes);
    // Back in the campaign: none.
    EXPECT_FALSE(read_back(snapshot_bytes(p)).randomizer);
}

TEST(Morvek2CampaignSnapshot, ACutscenesSnapshotFollowsItsImagesAndInterpolation) {
    Playback p = in_story();
    // A reference into the playback: advancing `host` changes what the next snapshot of `p` sees.
    story::Story& host = std::get<content::Story>(p.content.value).host;
    ASSERT_FALSE(host.interpolation);
    const Bytes before = snapshot_bytes(p);
    const state::State early = read_back(before);
    ASSERT_TRUE(early.scene.story());
    EXPECT_FALSE(early.scene.story()->interpolation);
    EXPECT_EQ(early.scene.story()->sequence, morvek_test::kStorySequence);
    EXPECT_EQ(early.scene.story()->event, morvek_test::kStoryEvent);
    EXPECT_EQ(state::serialise(early), before);
    // Past the first expression the face model's image changed.
    while (host.playback.frame <= morvek_test::kStoryExpressionFrames[0]) advance(host);
    // Taken from the same playback after the expression frame, so any difference from `early`
    // comes from the steps in between.
    const state::State late = read_back(snapshot_bytes(p));
    const auto& a = early.scene.story()->textures;
    const auto& b = late.scene.story()->textures;
    ASSERT_EQ(a.size(), b.size());
    // Only the model whose face was patched may differ; the other one must be equal in both
    // snapshots.
    EXPECT_NE(a.at(morvek_test::kStoryVenda), b.at(morvek_test::kStoryVenda));
    EXPECT_EQ(a.at(morvek_test::kStoryQuira), b.at(morvek_test::kStoryQuira));
    // The state must hold the image as it is now in the host, patches included, not the one first
    // loaded from the disc.
    EXPECT_EQ(b.at(morvek_test::kStoryVenda), host.resources.models.at(morvek_test::kStoryVenda).vram);
    // Just switched on, the history holds a current snapshot only, and so
    // does the state.
    host.interpolation = visuals::interpolation::History{};
    // `reset_to` fills the current snapshot and leaves no previous one, so there is not yet a pair
    // to blend between.
    host.interpolation->reset_to(visuals::interpolation::Snapshot{});
    const state::State on = read_back(snapshot_bytes(p));
    // Two levels are checked: the history itself is present, while its `previous` is absent.
    // Reading back must not fill in the missing half.
    ASSERT_TRUE(on.scene.story()->interpolation);
    EXPECT_FALSE(on.scene.story()->interpolation->previous);
    EXPECT_TRUE(on.scene.story()->interpolation->current);
}

TEST(Morvek2CampaignSnapshot, TheClipReloadSharesTheClipOrPassesTheReadersMessage) {
    morvek_test::Morvek2Disc game(morvek_test::Edition::Japan);
    const morvek_assets::morvek2::DiscInput disc{morvek_test::narration_disc(game, morvek_test::xa_sectors(12, 1)), {}};
    const auto track = morvek_test::training_course().narration.at(21);
    const auto clip = reload_clip(disc, track);
    ASSERT_TRUE(clip.ok()) << clip.error();
    // A successful result could still hold a null pointer, so the pointer is checked separately
    // before it is followed.
    ASSERT_TRUE(*clip);
    // The first star opens the result and the second follows the pointer, so this compares the
    // clips' contents with a direct load, not their addresses.
    EXPECT_EQ(**clip, morvek_assets::audio::stream::Clip::load(disc.disc, track).value());
    auto silent = track;
    // The same track on a channel the reader can't load a clip from, which makes the reload fail.
    silent.channel = 5;
    const auto missing = reload_clip(disc, silent);
    ASSERT_FALSE(missing.ok());
    // Compared with the reader's own error instead of fixed text, so the test holds if the wording
    // changes but fails if the reload replaces or wraps the message.
    EXPECT_EQ(missing.error(), morvek_assets::audio::stream::Clip::load(disc.disc, silent).error());
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign
