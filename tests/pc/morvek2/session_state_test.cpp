#include "pc/morvek2/native/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/morvek2/native/session.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"

namespace morvek_pc::morvek2::native::state_test {
namespace {

namespace codec = morvek_assets::codec;
namespace m2 = morvek_core::morvek2;
using morvek_test::SessionDisc;

constexpr uint32_t kSeed = morvek_test::kNativeSessionSeed;

const Session& loaded(size_t sequence) { return morvek_test::native_session(sequence); }

Session area() { return loaded(morvek_test::kSessionSequences[0]); }

// A director over the mission kit's main-game stage, in a cinematic, two
// bindings.
dravel::Director hosted() {
    dravel::Director director;
    director.game = morvek_test::MissionKit::shared();
    director.cinematic = true;
    director.bindings = {0, std::nullopt};
    return director;
}

// A pad that walks, turns and stops in turn.
uint16_t scripted_pad(size_t update) {
    constexpr std::array<uint16_t, 6> kPads = {0x0000, 0x0010, 0x0030, 0x0020, 0x0080, 0x0040};
    return kPads[(update / 25) % kPads.size()];
}

void run(Session& s, size_t first, size_t updates) {
    for (size_t update = first; update < first + updates; ++update) {
        auto sounds = s.step(scripted_pad(update));
        ASSERT_TRUE(sounds.ok()) << update << ": " << sounds.error();
    }
}

// What a save state brings back of a session: its snapshot written, then
// read as the owned form.
state::State read_back(const Session& s) {
    const morvek_assets::Bytes bytes = state::serialise(state::snapshot(s));
    auto owned = codec::decode<state::State>(bytes);
    EXPECT_TRUE(owned.ok()) << owned.error();
    return std::move(owned).value();
}

// The session after some play: a voice, an event reported, interpolation
// on, a navigation input and the crouching circle.
Session played() {
    Session s = area();
    EXPECT_TRUE(s.interpolate(true).ok());
    run(s, 0, 40);
    s.reported_events.insert("Footstep");
    s.navigation = ::morvek_pc::navigation::NativeInput{.yaw = 0.5f, .pitch = 12, .deadzone = 20};
    s.circle_action = morvek_core::input::CircleAction::Crouch;
    VoiceSet set;
    set.bank = std::make_shared<const Bank>();
    s.voices[1] = std::make_shared<const VoiceSet>(set);
    s.voices[0] = std::nullopt;
    return s;
}

TEST(Morvek2SessionState, TheBorrowedBytesReadBackAsOwnedWriteTheSameBytes) {
    const Session s = played();
    const morvek_assets::Bytes bytes = state::serialise(state::snapshot(s));
    const state::State owned = read_back(s);
    EXPECT_EQ(owned.identity, "native-morvek2-jp-session-6");
    EXPECT_EQ(state::serialise(owned), bytes);
    // The owned form holds the session's members.
    EXPECT_EQ(owned.world, s.world);
    EXPECT_EQ(owned.assets, s.assets);
    EXPECT_EQ(owned.voices.size(), 2u);
    EXPECT_EQ(owned.circle_action, morvek_core::input::CircleAction::Crouch);
    EXPECT_EQ(owned.navigation, s.navigation);
    EXPECT_EQ(owned.interpolation, s.interpolation);
    EXPECT_FALSE(owned.director);
    // The derived codec writes the owned form the same way.
    EXPECT_EQ(codec::encode(owned), bytes);
}

TEST(Morvek2SessionState, AFlatCaptureIsTheSerialisation) {
    Session s = played();
    s.director = dravel::Scene{};
    s.director->director = hosted();
    const auto borrowed = state::snapshot(s);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(borrowed.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), state::serialise(borrowed));
    // The owned form captures the same.
    const state::State owned = codec::decode<state::State>(flat.bytes()).value();
    morvek_test::FlatCapture again;
    ASSERT_TRUE(owned.capture(again).ok());
    EXPECT_EQ(again.bytes(), flat.bytes());
}

size_t count(const std::vector<std::string>& log, const std::string& entry) {
    return size_t(std::count(log.begin(), log.end(), entry));
}

TEST(Morvek2SessionState, AnUnchangedSessionsSecondFrameRefersToEverySharedPart) {
    Session s = played();
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(state::snapshot(s).capture(frames).ok());
    const size_t shared = count(frames.log(), "shared");
    EXPECT_GT(shared, 4u);  // the bank, a voice set, the sprites' image, rigs
    frames.next_frame();
    ASSERT_TRUE(state::snapshot(s).capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 0u);
    EXPECT_EQ(count(frames.log(), "reference"), shared);

    // One rig's texture changed: that image alone is stored again.
    frames.next_frame();
    auto& vram = s.assets.rigs.begin()->second.edit().vram;
    vram.pixels.set(17, uint16_t(vram.pixels[17] ^ 0x7FFF));
    ++vram.revision;
    ASSERT_TRUE(state::snapshot(s).capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 1u);
    EXPECT_EQ(count(frames.log(), "reference"), shared - 1);
}

TEST(Morvek2SessionState, ACaptureStopsAtTheOperationThatFails) {
    const Session s = played();
    morvek_test::FlatCapture whole;
    ASSERT_TRUE(state::snapshot(s).capture(whole).ok());
    const size_t operations = whole.log().size();
    for (size_t limit : {size_t{0}, size_t{1}, operations / 2, operations - 1}) {
        SCOPED_TRACE(limit);
        morvek_test::FlatCapture partial;
        partial.fail_after = limit;
        const auto captured = state::snapshot(s).capture(partial);
        EXPECT_EQ(captured.error(), "Capture full");
        EXPECT_EQ(partial.log().size(), limit);
    }
}

// ---- Validation: one edit of a good state per row --------------------------

using Edit = std::function<void(state::State&)>;
struct Row {
    const char* name;
    Edit edit;
    std::string message;  // empty: accepted
};

void check(const Session& s, const std::vector<Row>& rows) {
    const state::State good = read_back(s);
    ASSERT_TRUE(good.validate().ok()) << good.validate().error();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state::State edited = good;
        row.edit(edited);
        EXPECT_EQ(edited.validate().error(), row.message);
    }
}

constexpr const char* kIdentity = "Invalid native M2 session identity or player";

std::deque<std::pair<uint64_t, contact::Gunshot>> gunshots(size_t n, uint64_t tick) {
    return std::deque<std::pair<uint64_t, contact::Gunshot>>(n, {tick, contact::Gunshot{}});
}

const morvek_assets::morvek2::motions::Clips& clips(const state::State& s) { return *s.assets.resources.clips; }

// A clip of the table that does not move: none frames or no forward speed.
std::optional<int16_t> still_clip(const state::State& s) {
    for (const auto& [id, clip] : clips(s))
        if (clip.frames < 1 || clip.speed_x() < 1) return id;
    return std::nullopt;
}

m2::actor::Actor& guard(state::State& s) { return s.world.agents.at(1).actor; }

// A death that cut `part` off, its severing decision still pending when
// `pending`.
m2::dismemberment::Death cut(uint64_t part, bool pending = false) {
    m2::dismemberment::Death death;
    morvek_core::game::dismemberment::Part cut_part;
    cut_part.index = part;
    death.part = cut_part;
    if (pending) death.cause = m2::dismemberment::Cause{};
    return death;
}

TEST(Morvek2SessionState, IdentityAndPlayerRules) {
    const Session s = played();
    check(s, {
                 {"identity of layout 4", [](auto& t) { t.identity = "native-morvek2-jp-session-4"; }, kIdentity},
                 {"European registry",
                  [](auto& t) { t.assets.resources.registry.edition = morvek_assets::morvek2::edition::Edition::Europe; },
                  kIdentity},
                 {"hero 3", [](auto& t) { t.assets.hero = 3; }, kIdentity},
                 {"player past the actors", [](auto& t) { t.world.player_id = t.world.agents.size(); }, kIdentity},
                 {"one instance fewer", [](auto& t) { t.world.instances.pop_back(); }, kIdentity},
                 {"difficulty 0", [](auto& t) { t.world.difficulty = 0; }, kIdentity},
                 {"area beside the map", [](auto& t) { t.world.area += 1; }, kIdentity},
                 {"a disc level numbered 24", [](auto& t) { t.world.area = t.assets.level.index = 24; }, kIdentity},
                 {"sequence past the table",
                  [](auto& t) { t.world.sequence = t.assets.sequence = t.assets.campaign.sequences.size(); }, kIdentity},
                 {"a rig's image of 1023 x 512",
                  [](auto& t) { t.assets.rigs.begin()->second.edit().vram.pixels.resize(1023 * 512); }, kIdentity},
                 {"level image short", [](auto& t) { t.assets.level.vram.edit().pixels.resize(morvek_assets::texture::kVramWords - 1); }, kIdentity},
                 {"a voice past the actors", [](auto& t) { t.voices[t.world.agents.size()] = std::nullopt; }, kIdentity},
                 {"roster longer than the actors",
                  [](auto& t) { t.world.ai.reinforcements.alive.assign(t.world.agents.size() + 1, true); }, kIdentity},
                 {"roster as long as the actors",
                  [](auto& t) { t.world.ai.reinforcements.alive.assign(t.world.agents.size(), true); }, ""},
                 {"limit 32", [](auto& t) { t.world.ai.reinforcements.settings.count = 32; }, ""},
                 {"limit 33", [](auto& t) { t.world.ai.reinforcements.settings.count = 33; }, kIdentity},
                 {"512 gunshots",
                  [](auto& t) {
                      t.world.tick = 100;
                      t.contacts.gunshots = gunshots(512, 100);
                  },
                  ""},
                 {"513 gunshots",
                  [](auto& t) {
                      t.world.tick = 100;
                      t.contacts.gunshots = gunshots(513, 100);
                  },
                  kIdentity},
                 {"a shot 15 ticks before",
                  [](auto& t) {
                      t.world.tick = 100;
                      t.contacts.gunshots = gunshots(1, 85);
                  },
                  ""},
                 {"a shot 16 ticks before",
                  [](auto& t) {
                      t.world.tick = 100;
                      t.contacts.gunshots = gunshots(1, 84);
                  },
                  kIdentity},
                 {"a shot one tick after",
                  [](auto& t) {
                      t.world.tick = 100;
                      t.contacts.gunshots = gunshots(1, 101);
                  },
                  kIdentity},
                 {"a NaN stick",
                  [](auto& t) { t.navigation->sticks[1][0] = std::numeric_limits<float>::quiet_NaN(); }, kIdentity},
                 {"an infinite yaw", [](auto& t) { t.navigation->yaw = INFINITY; }, kIdentity},
                 {"walking a missing clip",
                  [](auto& t) { t.world.controls.walking = m2::world::controls::walking::Walking{.clip = 0x7FFF}; },
                  kIdentity},
             });
}

TEST(Morvek2SessionState, AWalkingClipThatIsStillIsRefused) {
    state::State t = read_back(played());
    const auto still = still_clip(t);
    ASSERT_TRUE(still) << "the area's clips hold a still one";
    t.world.controls.walking = m2::world::controls::walking::Walking{.clip = *still};
    EXPECT_EQ(t.validate().error(), kIdentity);
}

TEST(Morvek2SessionState, CollisionTrainingAndHierarchyRules) {
    const Session s = played();
    check(s, {
                 {"collision count past its slots",
                  [](auto& t) { t.world.collision.count = t.world.collision.slots.size() + 1; },
                  "Invalid Morvek 2 collision references"},
                 {"training without playback", [](auto& t) { t.training = tutorial::Training{}; },
                  "Missing native training state or playback"},
                 {"a parent cycle",
                  [](auto& t) {
                      auto& models = t.world.scene.models;
                      models[1].parent = 2;
                      models[2].parent = 1;
                  },
                  "Invalid native M2 scene hierarchy"},
                 {"a parent past the nodes",
                  [](auto& t) { t.world.scene.models.back().parent = t.world.scene.models.size(); },
                  "Invalid native M2 scene hierarchy"},
             });
}

TEST(Morvek2SessionState, TrainingBelongsToTheTrainingArea) {
    const Session s = loaded(morvek_test::kSessionTraining);
    ASSERT_TRUE(s.training);
    check(s, {
                 {"the training area as it is", [](auto&) {}, ""},
                 {"training and no playback", [](auto& t) { t.world.training.reset(); },
                  "Missing native training state or playback"},
                 {"no training state", [](auto& t) { t.training.reset(); }, "Missing native training state or playback"},
                 {"in area 1",
                  [](auto& t) {
                      t.world.area = 1;
                      t.assets.level.index = 1;
                  },
                  "Training state outside native training stage"},
                 {"with a director", [](auto& t) { t.director = dravel::State{}; },
                  "Training state outside native training stage"},
                 {"a request the course does not play",
                  [](auto& t) { t.training->request = tutorial::Request{.cue = 999, .start = 1}; },
                  "Invalid training narration playback"},
             });
}

TEST(Morvek2SessionState, PerActorRules) {
    const Session s = played();
    const auto sheathing = [](uint16_t speed, uint16_t visibility, uint16_t damage, bool enabled = true) {
        return [=](state::State& t) {
            m2::sheathing::State held;
            held.settings.enabled = enabled;
            held.settings.speed = speed;
            held.settings.visibility = visibility;
            held.settings.damage = damage;
            guard(t).sheathing = held;
        };
    };
    const size_t far = 1'000'000;
    check(s, {
                 {"sheathing 25, 100, 400", sheathing(25, 100, 400), ""},
                 {"sheathing 200, 25, 100", sheathing(200, 25, 100), ""},
                 {"sheathing speed 24", sheathing(24, 100, 100), "Invalid native M2 sheathing settings"},
                 {"sheathing visibility 101", sheathing(100, 101, 100), "Invalid native M2 sheathing settings"},
                 {"sheathing damage 99", sheathing(100, 100, 99), "Invalid native M2 sheathing settings"},
                 {"sheathing disabled", sheathing(100, 100, 100, false), "Invalid native M2 sheathing settings"},
                 {"a definition the registry lacks",
                  [](auto& t) {
                      guard(t).definition_override.reset();
                      guard(t).kind = 0x7FFF;
                  },
                  "Missing native M2 actor definition"},
                 {"a model the rigs lack",
                  [](auto& t) {
                      for (auto& entry : t.assets.resources.registry.actors)
                          if (entry.kind == guard(t).definition_kind()) entry.model = "nomodel";
                  },
                  "Missing native M2 actor model"},
                 {"an unarmed moveset without its first command",
                  [](auto& t) { guard(t).unarmed = m2::sheathing::Unarmed{}; }, "Invalid native M2 unarmed moveset"},
                 {"a root past the nodes", [](auto& t) { t.world.instances[1].rig.root = t.world.scene.models.size(); },
                  "Invalid native M2 actor rig or motion"},
                 {"one part node fewer than the rig", [](auto& t) { t.world.instances[1].rig.joints.pop_back(); },
                  "Invalid native M2 actor rig or motion"},
                 {"a clip the table lacks", [](auto& t) { guard(t).motion.clip = 0x7FFF; },
                  "Invalid native M2 actor rig or motion"},
                 {"a target past the actors", [far](auto& t) { guard(t).target = far; },
                  "Invalid native M2 actor rig or motion"},
                 {"a cut part with its decision pending",
                  [](auto& t) {
                      guard(t).health = 0;
                      guard(t).death = cut(2, true);
                  },
                  "Invalid native M2 severing decision"},
                 {"detached part 3",
                  [](auto& t) {
                      guard(t).health = 0;
                      guard(t).death = cut(3);
                  },
                  "Invalid native M2 detached part"},
                 {"a head cut off a living actor",
                  [](auto& t) {
                      guard(t).health = 5;
                      guard(t).death = cut(2);
                  },
                  "Invalid native M2 detached part"},
             });
}

// The guard's model made eleven parts, the instance given the nodes for
// them; part 10 hangs under node 0 when `loose`.
void eleven_parts(state::State& t, bool loose) {
    const auto& entry = *std::find_if(t.assets.resources.registry.actors.begin(),
                                      t.assets.resources.registry.actors.end(),
                                      [&](const auto& e) { return e.kind == guard(t).definition_kind(); });
    auto& parts = t.assets.rigs.at(entry.model).edit().parts;
    parts.resize(11, parts.back());
    for (size_t i = 0; i < t.world.instances.size(); ++i) {
        const auto& other = *std::find_if(t.assets.resources.registry.actors.begin(),
                                          t.assets.resources.registry.actors.end(), [&](const auto& e) {
                                              return e.kind == t.world.agents[i].actor.definition_kind();
                                          });
        if (other.model != entry.model) continue;
        auto& joints = t.world.instances[i].rig.joints;
        while (joints.size() < 11) joints.push_back(t.world.scene.add(joints.back(), morvek_core::math::Matrix{}));
    }
    const size_t node = t.world.instances[1].rig.joints[10];
    if (loose) t.world.scene.models[node].parent = 0;
    guard(t).health = 0;
    guard(t).death = cut(10);
}

TEST(Morvek2SessionState, ADeadActorsPartTenUnderTheRootIsAccepted) {
    const Session s = played();
    check(s, {
                 {"part 10 under node 0", [](auto& t) { eleven_parts(t, true); }, ""},
                 {"part 10 still on the body", [](auto& t) { eleven_parts(t, false); },
                  "Invalid native M2 detached part"},
             });
}

TEST(Morvek2SessionState, DismembermentOverrideAndWorldReferenceRules) {
    const Session s = played();
    check(s, {
                 {"a chance of 100", [](auto& t) { t.world.controls.dismemberment.player_right_arm = 100; }, ""},
                 {"a chance of 101", [](auto& t) { t.world.controls.dismemberment.arms = 101; },
                  "Invalid native M2 dismemberment settings"},
                 {"an override node past the scene",
                  [](auto& t) { t.player_model.attachments = {{t.world.scene.models.size()}}; },
                  "Invalid saved original rig or weapon attachment"},
                 {"a mission target past the actors",
                  [](auto& t) { t.world.mission.targets[1] = t.world.agents.size(); },
                  "Invalid native M2 world references"},
                 {"a HUD slot past the actors",
                  [](auto& t) {
                      m2::hud::Enemy enemy;
                      enemy.actor = t.world.agents.size();
                      t.world.controls.hud.enemies[0] = enemy;
                  },
                  "Invalid native M2 world references"},
                 {"a weapon ribbon past the actors",
                  [](auto& t) {
                      m2::effects::ribbon::Ribbon ribbon;
                      ribbon.source = m2::effects::ribbon::source::Weapon{.actor = t.world.agents.size()};
                      t.world.effects.effects.push_back(ribbon);
                  },
                  "Invalid native M2 world references"},
                 {"a thrown item's ribbon keyed past the items",
                  [](auto& t) {
                      m2::effects::ribbon::Ribbon ribbon;
                      ribbon.source = m2::effects::ribbon::source::Projectile{.item = t.world.items.entries.size() + 40};
                      t.world.effects.effects.push_back(ribbon);
                  },
                  ""},
                 {"the last spotter past the actors", [](auto& t) { t.world.ai.last_spotter = t.world.agents.size(); },
                  "Invalid native M2 world references"},
                 {"the tracked target past the actors", [](auto& t) { t.world.tracking = t.world.agents.size(); },
                  "Invalid native M2 world references"},
                 {"an object's node past the scene",
                  [](auto& t) {
                      m2::environment::Object object;
                      object.model = t.world.scene.models.size();
                      t.world.environment.objects.push_back(object);
                  },
                  "Invalid native M2 world references"},
                 {"the fire's node past the scene",
                  [](auto& t) { t.world.environment.fire.node = t.world.scene.models.size(); },
                  "Invalid native M2 world references"},
                 {"fewer static phase words than statics",
                  [](auto& t) {
                      t.assets.level.objects.statics.push_back({{}, {}, morvek_assets::morvek2::level::objects::Code{1}});
                      t.world.environment.phases.resize(t.assets.level.objects.statics.size() - 1);
                  },
                  "Invalid native M2 world references"},
             });
}

// ---- Reuse and restore ------------------------------------------------------

TEST(Morvek2SessionState, StatesOfOneAreaAreReusableForEachOther) {
    Session live = played();
    const state::State early = read_back(live);
    run(live, 40, 30);
    live.world.agents[1].actor.position.x += 500;
    const state::State later = read_back(live);
    // Actors, positions and ticks differ: either can take the other's place.
    EXPECT_TRUE(early.reusable(live).value());
    Session before = played();
    EXPECT_TRUE(later.reusable(before).value());

    // Another body on the player: not reusable, and no error.
    state::State body = early;
    body.player_model.selection.body = "placed:other";
    const auto other_body = body.reusable(live);
    ASSERT_TRUE(other_body.ok()) << other_body.error();
    EXPECT_FALSE(other_body.value());
    // Another level image.
    state::State image = early;
    image.assets.level.vram.edit().pixels.set(3, uint16_t(image.assets.level.vram.edit().pixels[3] ^ 1));
    EXPECT_FALSE(image.reusable(live).value());
    // An invalid state is the error.
    state::State broken = early;
    broken.world.difficulty = 4;
    EXPECT_EQ(broken.reusable(live).error(), kIdentity);
}

TEST(Morvek2SessionState, ReadCopiesOfSharedModelsAreReusable) {
    Session live = played();
    live.assets.imported_models["blade"] = std::make_shared<const morvek_assets::weapon::ImportedModel>();
    const state::State read = read_back(live);
    ASSERT_NE(read.assets.imported_models.at("blade"), live.assets.imported_models.at("blade"));
    EXPECT_TRUE(read.reusable(live).value());
    // Another model of that name is not.
    morvek_assets::weapon::ImportedModel other;
    other.name = "another blade";
    live.assets.imported_models["blade"] = std::make_shared<const morvek_assets::weapon::ImportedModel>(other);
    EXPECT_FALSE(read.reusable(live).value());
}

TEST(Morvek2SessionState, ADirectorNeedsAnOpenStageSource) {
    Session s = played();
    s.director = dravel::Scene{};
    s.director->director = hosted();
    state::State t = read_back(s);
    ASSERT_TRUE(t.director);
    EXPECT_EQ(std::move(t).restore(nullptr).error(),
              "Open the matching native campaign or imported M1 stage before loading this state");
}

// The mission kit's stage (hero 0, any layout) as a main-game stage source,
// and its session on the voiced host disc.
const dravel::Source& stage_source() { return morvek_test::kit_stage_source(); }

const Session& stage_session() {
    static const morvek_test::HostStageDisc disc =
        morvek_test::HostStageDisc::create(0, morvek_test::kStageVoicedKinds);
    static const Session session = [] {
        m2::world::Start start;
        start.seed = 11;
        start.difficulty = 2;
        auto built = stage_source().session(disc.input(), start, false, 4000);
        EXPECT_TRUE(built.ok()) << built.error();
        return std::move(built).value();
    }();
    return session;
}

TEST(Morvek2SessionState, AStageSessionRestoresOnlyForItsStage) {
    Session live = stage_session();
    run(live, 0, 10);
    state::State saved = read_back(live);
    ASSERT_TRUE(saved.director);
    ASSERT_TRUE(saved.validate().ok()) << saved.validate().error();
    EXPECT_TRUE(saved.reusable(live).value());

    // Another stage, a stream short of its start: refused by the director state.
    dravel::Source other = stage_source();
    other.stage += 1;
    EXPECT_EQ(state::State(saved).restore(&other).error(),
              "Savestate requires the same M1 stage, character, layout and language");
    state::State early = saved;
    early.director->track_started = 5;
    early.director->track_tick = 4;
    EXPECT_EQ(std::move(early).restore(&stage_source()).error(),
              "Savestate requires the same M1 stage, character, layout and language");
    // A state without a director while a stage is open.
    EXPECT_EQ(read_back(area()).restore(&stage_source()).error(),
              "Open the matching native campaign or imported M1 stage before loading this state");

    // Restored on its own stage, it goes on as the live session does.
    auto restored = std::move(saved).restore(&stage_source());
    ASSERT_TRUE(restored.ok()) << restored.error();
    Session copy = std::move(restored).value();
    run(live, 10, 60);
    run(copy, 10, 60);
    EXPECT_EQ(codec::encode(copy.world), codec::encode(live.world));
    EXPECT_EQ(codec::encode(copy.director->director), codec::encode(live.director->director));
    EXPECT_EQ(codec::encode(copy.contacts), codec::encode(live.contacts));
}

TEST(Morvek2SessionState, SaveRestoreAndContinueGiveTheSameBytes) {
    Session original = played();
    state::State saved = read_back(original);
    auto restored = std::move(saved).restore(nullptr);
    ASSERT_TRUE(restored.ok()) << restored.error();
    Session copy = std::move(restored).value();
    run(original, 40, 300);
    run(copy, 40, 300);
    EXPECT_EQ(codec::encode(copy.world), codec::encode(original.world));
    EXPECT_EQ(copy.frame.encode(), original.frame.encode());
    EXPECT_EQ(codec::encode(copy.contacts), codec::encode(original.contacts));
    EXPECT_EQ(copy.interpolation, original.interpolation);
    EXPECT_EQ(copy.world.random.calls, original.world.random.calls);
    EXPECT_EQ(state::serialise(state::snapshot(copy)), state::serialise(state::snapshot(original)));
}

TEST(Morvek2SessionState, NothingLiveIsTouchedByAFailedRestore) {
    const Session live = played();
    const morvek_assets::Bytes before = state::serialise(state::snapshot(live));
    state::State broken = read_back(live);
    broken.world.player_id = 1'000;
    EXPECT_FALSE(broken.reusable(live).ok());
    EXPECT_EQ(std::move(broken).restore(nullptr).error(), kIdentity);
    EXPECT_EQ(state::serialise(state::snapshot(live)), before);
}

// ---- The director state ----------------------------------------------------

TEST(Morvek2DirectorState, WithoutATrackItIsTheDirectorAZeroByteAndTwoTicks) {
    dravel::Director director = hosted();
    director.cast = {0};
    const dravel::Borrowed borrowed{director, std::nullopt, 30, 200};
    morvek_assets::Bytes expected = codec::encode(director);
    expected.push_back(0);
    expected.push_back(30);
    expected.push_back(0xC8);  // 200 as a varint
    expected.push_back(0x01);
    EXPECT_EQ(dravel::serialise(borrowed), expected);
    // Read, written again: the same bytes; captured: the same bytes.
    const dravel::State owned = codec::decode<dravel::State>(expected).value();
    EXPECT_EQ(dravel::serialise(owned), expected);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(borrowed.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), expected);
}

TEST(Morvek2DirectorState, ATrackRoundTripsAndABadPresenceByteIsRefused) {
    const dravel::State state{hosted(),
                              dravel::Track{.path = "xa/stage1.xa", .channel = 3, .start = 10, .end = 99, .repeat = true},
                              5, 65};
    const morvek_assets::Bytes bytes = dravel::serialise(state);
    EXPECT_EQ(codec::decode<dravel::State>(bytes).value(), state);
    EXPECT_DOUBLE_EQ(state.position(), 2.0);

    morvek_assets::Bytes bad = codec::encode(hosted());
    bad.push_back(2);
    bad.push_back(0);
    bad.push_back(0);
    EXPECT_FALSE(codec::decode<dravel::State>(bad).ok());
}

TEST(Morvek2DirectorState, ThePositionIsZeroBeforeTheStart) {
    const std::vector<std::tuple<uint64_t, uint64_t, double>> cases = {
        {0, 0, 0.0}, {30, 30, 0.0}, {30, 45, 0.5}, {45, 30, 0.0}, {0, 90, 3.0}};
    for (const auto& [started, tick, seconds] : cases) EXPECT_DOUBLE_EQ(dravel::track_position(started, tick), seconds);
}

TEST(Morvek2DirectorState, ASceneSnapshotBorrowsTheDirector) {
    dravel::Scene scene;
    scene.director.cinematic = true;
    const dravel::Borrowed borrowed = scene.snapshot();
    EXPECT_EQ(&borrowed.director, &scene.director);
    EXPECT_EQ(dravel::serialise(borrowed), dravel::serialise(dravel::State{scene.director, std::nullopt, 0, 0}));
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::state_test
