/*
 * Tests the moves a session can borrow: a walk taken from another actor's registrations, and an
 * unarmed moveset for the player, built from the session's own registry and weapon tables or from
 * clips of the main game's boss. A test copies a cached session, edits its registry, clip map or
 * weapon tables, runs a configure call, and reads the outcome from the world's controls, the
 * player's unarmed field and the tables. Refused calls are checked by comparing the encoded world
 * before and after. Session copies share their clip map through a pointer, so clips are edited by
 * replacing the map.
 */
#include "pc/morvek2/native/configure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/sheathing.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::configure_tests {
namespace {

namespace codec = morvek_assets::codec;
namespace m2 = morvek_core::morvek2;
namespace m2a = morvek_assets::morvek2;
using morvek_core::game::sheathing::Settings;
using morvek_core::game::sheathing::UnarmedStyle;
using morvek_test::SessionDisc;

constexpr uint32_t kSeed = 7;

// Sessions of the shared disc's first area, by sequence, each loaded once.
Session loaded(size_t sequence = morvek_test::kSessionSequences[0]) {
    // Loading from the disc happens once per sequence. Callers get a copy, so their edits to the
    // world and registry stay out of the cache, but the copy still points to the same clip map.
    static std::map<size_t, Session> sessions;
    auto found = sessions.find(sequence);
    if (found == sessions.end()) {
        auto session = Session::load(SessionDisc::shared().input(), sequence, kSeed);
        EXPECT_TRUE(session.ok()) << session.error();
        found = sessions.emplace(sequence, std::move(session).value()).first;
    }
    return found->second;
}

// Finds the first actor of the kind or appends one without motions. The reference points into a
// vector, and a later call that appends another kind may move its elements, so use it before
// asking for a different kind.
m2a::registry::Actor& registry_actor(Session& s, int16_t kind) {
    auto& actors = s.assets.resources.registry.actors;
    for (auto& a : actors)
        if (a.kind == kind) return a;
    m2a::registry::Actor added;
    added.kind = kind;
    added.model = "guard";
    actors.push_back(added);
    return actors.back();
}

// A clip in the session's map: `frames` frames, moving by `speed`, one joint
// whose first key's second component is `stance`.
void put_clip(Session& s, int16_t id, int16_t speed = 8, int16_t stance = 0) {
    m2a::motions::Clip clip;
    clip.id = id;
    // The length is fixed at 10 frames, and the last key of the root and of the joint is placed at
    // time 10 to agree with it.
    clip.frames = 10;
    clip.value_8 = speed;
    clip.root = {{.value = {0, 0, 0}, .time = 0}, {.value = {0, 0, 0}, .time = 10}};
    clip.joints = {{{.value = {1, stance, 3}, .time = 0}, {.value = {1, stance, 3}, .time = 10}}};
    // The map is copied, changed and put back as a new one. Changing it in place would alter the
    // cached session and other copies that share the map.
    auto clips = std::make_shared<m2a::motions::Clips>(*s.assets.resources.clips);
    clips->insert_or_assign(id, clip);
    s.assets.resources.clips = std::move(clips);
}

Settings unarmed_settings(UnarmedStyle style) { return {.enabled = true, .unarmed = true, .unarmed_style = style}; }

// ---- Walking ---------------------------------------------------------------

TEST(Morvek2Configure, WalkingOffClearsTheWalkWithoutAnyNinjaActor) {
    Session s = loaded();
    put_clip(s, 500);
    ASSERT_TRUE(s.world.set_player_walk(true, 500, s.assets).ok());
    // With no kind 32 in the registry, switching the walk on would be refused for want of a donor.
    // Switching it off must work all the same.
    ASSERT_EQ(s.assets.resources.registry.actor(32), nullptr);
    ASSERT_TRUE(s.configure_walking(SessionDisc::shared().input(), false).ok());
    EXPECT_FALSE(s.world.controls.walking);
}

TEST(Morvek2Configure, WalkingBorrowsKind34ForTheSecondHeroAndKind32OtherwiseWithoutADiscRead) {
    // Kind 34 (the area's captain) walks with 501, kind 32 with 502.
    const std::vector<std::pair<size_t, int16_t>> cases = {{morvek_test::kSessionSequences[0], 502},
                                                           {morvek_test::kSessionSequences[1], 501},
                                                           {morvek_test::kSessionSequences[3], 502}};
    for (const auto& [sequence, walk] : cases) {
        SCOPED_TRACE(sequence);
        Session s = loaded(sequence);
        // Both donors are present in every case with different clips, so the clip that ends up in
        // the controls tells which one was chosen: 501 for kind 34, 502 for kind 32.
        registry_actor(s, 34).motions = {{.motion = 3, .clip = 501}};
        registry_actor(s, 32).motions = {{.motion = 3, .clip = 502}};
        put_clip(s, 501);
        put_clip(s, 502);
        auto log = std::make_shared<morvek_test::ReadList>();
        const auto input = SessionDisc::shared().logged_input(log);
        // Counted after the input has been made, so that reads done while opening it are left out
        // and any growth comes from configure_walking itself. Both clips are already in the map,
        // so no growth is expected.
        const size_t reads = log->size();
        ASSERT_TRUE(s.configure_walking(input, true).ok());
        ASSERT_TRUE(s.world.controls.walking);
        EXPECT_EQ(s.world.controls.walking->clip, walk);
        EXPECT_EQ(log->size(), reads);
    }
}

TEST(Morvek2Configure, WalkingFallsBackOnTheSharedSlot3) {
    Session s = loaded();
    // Kind 32 exists here but has no motions of its own, so slot 3 has to be found in the
    // registry's shared motion list.
    registry_actor(s, 32).motions = {};
    s.assets.resources.registry.motions.push_back({.motion = 3, .clip = 503});
    put_clip(s, 503);
    ASSERT_TRUE(s.configure_walking(SessionDisc::shared().input(), true).ok());
    EXPECT_EQ(s.world.controls.walking->clip, 503);
}

TEST(Morvek2Configure, WalkingRefusals) {
    struct Case {
        const char* name;
        std::optional<int16_t> donor_clip;  // kind 32's slot 3; none: no kind 32
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no ninja actor", std::nullopt, "Missing native M2 ninja walk"},
        {"a clip the disc lacks", 999, "Missing native M2 walking motion"},
        // Collected from hero 1's map 0 bundle; it does not move.
        {"a still clip", morvek_test::kAreaStrangerClip, "Walking requires a moving, animated native M2 clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = loaded();
        // Without a donor clip the registry is left alone, and the missing actor itself is the
        // cause of the refusal. In the other cases the actor exists and its clip is at fault.
        if (c.donor_clip) registry_actor(s, 32).motions = {{.motion = 3, .clip = *c.donor_clip}};
        const auto world = codec::encode(s.world);
        const auto result = s.configure_walking(SessionDisc::shared().input(), true);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        // The world must come out byte for byte as it went in, so a refused walk leaves nothing
        // half set on the player's controls.
        EXPECT_EQ(codec::encode(s.world), world);
    }
    // No slot 3 in either list.
    Session s = loaded();
    registry_actor(s, 32).motions = {{.motion = 4, .clip = 502}};
    // Slot 3 is removed from the shared list too, as the lookup would otherwise fall back on it
    // and find a walk.
    std::erase_if(s.assets.resources.registry.motions, [](const auto& r) { return r.motion == 3; });
    EXPECT_EQ(s.configure_walking(SessionDisc::shared().input(), true).error(), "Missing native M2 ninja walk");
}

TEST(Morvek2Configure, AWalkCollectedFromTheDiscStaysInTheMapWhenTheWorldRefusesIt) {
    Session s = loaded();
    registry_actor(s, 32).motions = {{.motion = 3, .clip = morvek_test::kAreaStrangerClip}};
    // The clip must be absent at first, or finding it afterwards would not prove that it was
    // collected from the disc.
    ASSERT_FALSE(s.assets.resources.clips->contains(morvek_test::kAreaStrangerClip));
    EXPECT_FALSE(s.configure_walking(SessionDisc::shared().input(), true).ok());
    // The refusal undoes nothing in the clip map: the clip was added before the world turned it
    // down for standing still. What a refusal protects is the world, not the map.
    ASSERT_TRUE(s.assets.resources.clips->contains(morvek_test::kAreaStrangerClip));
    EXPECT_EQ(s.assets.resources.clips->at(morvek_test::kAreaStrangerClip).frames, 10);
}

// ---- The third hero's moves ------------------------------------------------

constexpr int16_t kPunchClip = 410;
constexpr int16_t kKickClip = 411;
constexpr int16_t kStanceClip = 412;
// Any value other than put_clip's default of 0 will do, so that a rest yaw that was really read
// can be told from one left at zero.
constexpr int16_t kStance = -512;
constexpr int16_t kWeapon = morvek_test::kAreaHeroWeapon;

// The third hero with a punch (0x900, joint 8), a kick (0x901, joints 8 and
// 14), the stance 0x100 and a walk that is no attack; parts of another
// weapon, or not striking, on the same joints.
Session brennomar_area() {
    Session s = loaded();
    // Other tests rely on this order: the punch is erased as the second entry, and the stance is
    // removed or changed as the last one.
    registry_actor(s, 2).motions = {{.motion = 3, .clip = morvek_test::kAreaWalkClip},
                                    {.motion = 0x900, .clip = kPunchClip},
                                    {.motion = 0x901, .clip = kKickClip},
                                    {.motion = 0x100, .clip = kStanceClip}};
    auto& w = s.assets.resources.weapons;
    // A part strikes for an attack when it belongs to the hero's weapon, has a radius above 0 and
    // its joint's bit is set in the attack's flags. The punch sets bits 8 and 9, but both parts
    // added on joint 9 fail one of those tests, which leaves joint 8 alone.
    w.parts.push_back({.id = kWeapon, .joint = 8, .centre = {1, 2, 3}, .radius = 20});
    w.parts.push_back({.id = kWeapon, .joint = 14, .radius = 25});
    w.parts.push_back({.id = kWeapon, .joint = 9, .radius = 0});      // does not strike
    w.parts.push_back({.id = morvek_test::kAreaGuardWeapon, .joint = 9, .radius = 9});  // another weapon
    w.attacks.push_back({.id = kPunchClip, .start = 4, .flags = (1u << 8) | (1u << 9)});
    // The kick's row stays last in the table, because the case without a striking part changes it
    // through back().
    w.attacks.push_back({.id = kKickClip, .start = 6, .flags = (1u << 8) | (1u << 14)});
    put_clip(s, kPunchClip);
    put_clip(s, kKickClip);
    // The stance stands still, with speed 0, and carries its yaw as the second component of the
    // first joint's first key.
    put_clip(s, kStanceClip, 0, kStance);
    return s;
}

TEST(Morvek2Configure, BrennomarBuildsTheMovesetFromTheHerosAttackRows) {
    Session s = brennomar_area();
    ASSERT_TRUE(s.configure_brennomar(SessionDisc::shared().input(), unarmed_settings(UnarmedStyle::Brennomar)).ok());
    const m2::actor::Actor* p = s.world.player();
    ASSERT_TRUE(p->unarmed);
    EXPECT_FALSE(p->unarmed->active);
    const m2::sheathing::UnarmedMoves& moves = *p->unarmed->moves;
    EXPECT_EQ(moves.style, UnarmedStyle::Brennomar);
    // The rest yaw comes from the stance clip, while the stance slot 0x100 and the walk slot 3 are
    // left out of the attack clips checked next.
    EXPECT_EQ(moves.rest_yaw, kStance);
    EXPECT_EQ(moves.clips, (std::map<int16_t, int16_t>{{0x900, kPunchClip}, {0x901, kKickClip}}));
    // One part strikes the punch, two the kick.
    const auto& punch = moves.attacks.at(0x900);
    // Contacts are filled from the front, and the part number is the joint. The punch fills one
    // place and leaves the second empty; the kick has joint 14 in its second place.
    ASSERT_TRUE(punch.contacts[0]);
    EXPECT_EQ(punch.contacts[0]->part, 8u);
    EXPECT_EQ(punch.contacts[0]->hitbox.radius, 20);
    EXPECT_EQ(punch.contacts[0]->hitbox.offset, (morvek_assets::model::Short3{1, 2, 3}));
    EXPECT_FALSE(punch.contacts[1]);
    const auto& kick = moves.attacks.at(0x901);
    ASSERT_TRUE(kick.contacts[1]);
    EXPECT_EQ(kick.contacts[1]->part, 14u);
    // Attacks built from the hero's own rows have no yaw alignment, no follow-up links and no swap
    // frames, unlike the Murreth punch further down, which aligns and links.
    for (const auto& [slot, attack] : moves.attacks) {
        EXPECT_FALSE(attack.align_yaw);
        EXPECT_EQ(attack.clips, (std::array<std::optional<int16_t>, 3>{}));
        EXPECT_FALSE(attack.swap_frames);
    }
}

TEST(Morvek2Configure, BrennomarJointsCountModulo32) {
    Session s = brennomar_area();
    // Joint 41 is joint 9 of the punch's mask: the punch now has two parts.
    s.assets.resources.weapons.parts.push_back({.id = kWeapon, .joint = 41, .radius = 3});
    ASSERT_TRUE(s.configure_brennomar(SessionDisc::shared().input(), unarmed_settings(UnarmedStyle::Brennomar)).ok());
    const auto& punch = s.world.player()->unarmed->moves->attacks.at(0x900);
    ASSERT_TRUE(punch.contacts[1]);
    // 41 modulo 32 is 9, which is set in the punch's flags. The wrapping applies to that test
    // alone: the contact keeps the joint as stored, 41 and not 9.
    EXPECT_EQ(punch.contacts[1]->part, 41u);
}

TEST(Morvek2Configure, BrennomarSkipsARowWithByte5ZeroAndALaterRegistrationReplaces) {
    Session s = brennomar_area();
    for (auto& row : s.assets.resources.weapons.attacks)
        if (row.id == kKickClip) row.start = 0;
    // A second registration of 0x900 with the kick's clip is skipped too;
    // one with another clip replaces the punch.
    put_clip(s, 413);
    // Bit 14 alone gives this attack a single striking part, and a start of 1 is enough for the
    // row to count.
    s.assets.resources.weapons.attacks.push_back({.id = 413, .start = 1, .flags = 1u << 14});
    auto& motions = registry_actor(s, 2).motions;
    motions.push_back({.motion = 0x900, .clip = kKickClip});
    motions.push_back({.motion = 0x902, .clip = 413});
    ASSERT_TRUE(s.configure_brennomar(SessionDisc::shared().input(), unarmed_settings(UnarmedStyle::Brennomar)).ok());
    const auto& moves = *s.world.player()->unarmed->moves;
    // The kick is gone because its row starts at 0. The repeated 0x900 points to the same row, so
    // it is passed over as well and the first punch stays.
    EXPECT_EQ(moves.clips, (std::map<int16_t, int16_t>{{0x900, kPunchClip}, {0x902, 413}}));
    registry_actor(s, 2).motions.push_back({.motion = 0x900, .clip = 413});
    // The player must be cleared first: with a Brennomar moveset already installed, the next call
    // would return success and change nothing.
    s.world.player()->unarmed.reset();
    ASSERT_TRUE(s.configure_brennomar(SessionDisc::shared().input(), unarmed_settings(UnarmedStyle::Brennomar)).ok());
    // This time the repeated 0x900 names a clip with a usable row, so the later registration wins
    // over the punch.
    EXPECT_EQ(s.world.player()->unarmed->moves->clips.at(0x900), 413);
}

TEST(Morvek2Configure, BrennomarRefusalsLeaveThePlayerAndTheTablesAsTheyWere) {
    struct Case {
        const char* name;
        void (*edit)(Session&);
        const char* message;
    };
    // Joint 14 + 32 is 46, which wraps to bit 14, so the kick would have joints 8, 14 and 46 while
    // an attack has room for two contacts. In the next case bit 20 matches no striking part,
    // leaving the kick with none. Both ends are refused with the same message.
    const std::vector<Case> cases = {
        {"three striking parts",
         [](Session& s) { s.assets.resources.weapons.parts.push_back({.id = kWeapon, .joint = 14 + 32, .radius = 1}); },
         "Unsupported Brennomar striking limbs"},
        {"no striking part",
         [](Session& s) { s.assets.resources.weapons.attacks.back().flags = 1u << 20; },
         "Unsupported Brennomar striking limbs"},
        {"no punch",
         [](Session& s) { registry_actor(s, 2).motions.erase(registry_actor(s, 2).motions.begin() + 1); },
         "Missing Brennomar punch"},
        {"no definition",
         [](Session& s) {
             std::erase_if(s.assets.resources.registry.actors, [](const auto& a) { return a.kind == 2; });
         },
         "Missing Brennomar definition"},
        {"no stance registration",
         [](Session& s) { registry_actor(s, 2).motions.pop_back(); },
         "Missing Brennomar combat stance"},
        {"a stance without joint tracks",
         [](Session& s) {
             // The clip is cleared in a copy of the map, which then replaces the old one, as
             // put_clip does.
             auto clips = std::make_shared<m2a::motions::Clips>(*s.assets.resources.clips);
             clips->at(kStanceClip).joints.clear();
             s.assets.resources.clips = std::move(clips);
         },
         "Missing Brennomar combat stance"},
        {"a stance the disc lacks",
         [](Session& s) { registry_actor(s, 2).motions.back().clip = 998; },
         "Missing Brennomar combat stance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = brennomar_area();
        c.edit(s);
        // Taken after the case's edit, so the comparison shows what the configure call changed and
        // not what the test did. The clip map is not compared here.
        const auto world = codec::encode(s.world);
        const auto weapons = s.assets.resources.weapons;
        const auto result =
            s.configure_brennomar(SessionDisc::shared().input(), unarmed_settings(UnarmedStyle::Brennomar));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(codec::encode(s.world), world);
        EXPECT_EQ(s.assets.resources.weapons, weapons);
    }
}

TEST(Morvek2Configure, BrennomarCollectsTheClipsTheMapLacksFromTheDisc) {
    Session s = brennomar_area();
    // The stance clip comes from the disc: the stranger's clip, whose first
    // joint key is the ramp's start.
    registry_actor(s, 2).motions.back().clip = morvek_test::kAreaStrangerClip;
    ASSERT_TRUE(s.configure_brennomar(SessionDisc::shared().input(), unarmed_settings(UnarmedStyle::Brennomar)).ok());
    const auto& clips = *s.assets.resources.clips;
    ASSERT_TRUE(clips.contains(morvek_test::kAreaStrangerClip));
    // The expected yaw is read from the collected clip itself, so the test does not depend on the
    // value stored on the disc.
    EXPECT_EQ(s.world.player()->unarmed->moves->rest_yaw,
              clips.at(morvek_test::kAreaStrangerClip).joints.at(0).at(0).value[1]);
}

// ---- Shared preconditions --------------------------------------------------

TEST(Morvek2Configure, ImportsThatTheSettingsDoNotAskForTouchNothing) {
    struct Case {
        const char* name;
        Settings settings;
        std::optional<m2::sheathing::Unarmed> moveset;
    };
    // Builds a moveset that has nothing but a style, which is enough for the early checks on style
    // and on an attack in progress.
    const auto moves = [](UnarmedStyle style, bool active) {
        m2::sheathing::UnarmedMoves moves;
        moves.style = style;
        return m2::sheathing::Unarmed{.moves = std::make_shared<const m2::sheathing::UnarmedMoves>(moves),
                                      .active = active};
    };
    Settings off = unarmed_settings(UnarmedStyle::Brennomar);
    off.enabled = false;
    Settings no_unarmed = unarmed_settings(UnarmedStyle::Brennomar);
    no_unarmed.unarmed = false;
    const std::vector<Case> cases = {
        {"sheathing off", off, std::nullopt},
        {"unarmed off", no_unarmed, std::nullopt},
        {"the other style", unarmed_settings(UnarmedStyle::Murreth), std::nullopt},
        {"an attack playing", unarmed_settings(UnarmedStyle::Brennomar), moves(UnarmedStyle::Murreth, true)},
        {"the same style again", unarmed_settings(UnarmedStyle::Brennomar), moves(UnarmedStyle::Brennomar, false)},
    };
    // A case runs twice, once per import. The cases are written for Brennomar, so for Murreth the
    // requested style and the installed moveset's style are both flipped, which keeps their
    // relation the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = brennomar_area();
        s.world.player()->unarmed = c.moveset;
        // Both imports: the Murreth one with the style flipped.
        Settings murreth = c.settings;
        if (murreth.unarmed_style == UnarmedStyle::Brennomar)
            murreth.unarmed_style = UnarmedStyle::Murreth;
        else
            murreth.unarmed_style = UnarmedStyle::Brennomar;
        if (c.moveset) {
            auto flipped = *c.moveset->moves;
            flipped.style = flipped.style == UnarmedStyle::Murreth ? UnarmedStyle::Brennomar : UnarmedStyle::Murreth;
            s.world.player()->unarmed->moves = std::make_shared<const m2::sheathing::UnarmedMoves>(flipped);
        }
        const auto before_murreth = codec::encode(s.world);
        // The attacks and tables are empty, so an import that went ahead would lack its punch and
        // be refused. Success with an unchanged world means the call returned before using them.
        EXPECT_TRUE(configure::murreth(s, {}, {}, murreth).ok());
        EXPECT_EQ(codec::encode(s.world), before_murreth);

        // Puts back the moveset the case describes, since the Murreth half ran with a flipped one.
        s.world.player()->unarmed = c.moveset;
        const auto world = codec::encode(s.world);
        const auto clips = s.assets.resources.clips;
        EXPECT_TRUE(s.configure_brennomar(SessionDisc::shared().input(), c.settings).ok());
        EXPECT_EQ(codec::encode(s.world), world);
        EXPECT_EQ(s.assets.resources.clips, clips);  // the same map, not even replaced
    }
}

// ---- The main game's boss's moves --------------------------------------------

morvek_assets::motion::Clip boss_clip(int16_t number) {
    morvek_assets::motion::Clip clip;
    clip.id = number;
    clip.duration = 12;
    clip.root = {{.value = {0, 0, 0}, .time = 0}, {.value = {0, 0, 0}, .time = 12}};
    clip.bones = {clip.root};
    return clip;
}

// Hitbox rows of weapons 1 and 2 (the unarmed one, radius 77); an attack
// row with a positive hit timing for each clip number given, and one with
// none for number 50.
morvek_assets::weapon::Weapons boss_tables(const std::vector<int16_t>& numbers) {
    morvek_assets::weapon::Weapons w;
    // The two rows of model 2 differ in radius so that a test can tell which was used: the first,
    // with 77.
    w.hitboxes = {{.model = 1, .radius = 5}, {.model = 2, .radius = 77}, {.model = 2, .radius = 88}};
    // A start of 0 means the row has no usable hit timing. Clip 50 is therefore present in the
    // table and still refused when a mapped slot asks for it.
    w.attacks.push_back({.clip = 50, .power = 3, .start = 0});
    for (int16_t n : numbers)
        w.attacks.push_back({.clip = n, .power = 9, .start = 4, .end = 9, .trail_start = 5, .trail_end = 8});
    w.attacks.push_back({.clip = -1});
    return w;
}

using BossAttacks = std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>;

// Over the main game's kit disc, the boss's attacks come from its own
// motion file and timing table.
TEST(Morvek2Configure, MurrethsAttacksInstallFromTheMainDisc) {
    // This goes through the session's own entry point with the main game's assets, while the tests
    // below hand made-up attacks and tables straight to configure::murreth.
    Session s = loaded();
    const auto done = s.configure_murreth(morvek_test::CountedKit::shared().assets(),
                                          unarmed_settings(UnarmedStyle::Murreth));
    ASSERT_TRUE(done.ok()) << done.error();
    ASSERT_TRUE(s.world.player()->unarmed);
    const auto& moves = *s.world.player()->unarmed->moves;
    EXPECT_EQ(moves.style, UnarmedStyle::Murreth);
    EXPECT_TRUE(moves.clips.contains(0x900));
}

TEST(Morvek2Configure, MurrethMapsSlotsConvertsClipsAndLinks) {
    Session s = loaded();
    // 0x700 → 0x900, 0x701 → 0x901, 0x702 → 0x902, 0x707 → 0x908, a slot
    // of no row is skipped, 0x709 → 0x90A, whose link to 0x90C is pruned.
    const BossAttacks attacks = {{0x700, boss_clip(10)}, {0x701, boss_clip(11)}, {0x702, boss_clip(12)},
                                 {0x707, boss_clip(17)}, {0x7FF, boss_clip(50)}, {0x709, boss_clip(19)},
                                 {0x70A, boss_clip(4095)}};
    // Clip 50 has no hit timing, yet the import succeeds, so slot 0x7FF is dropped before its
    // timing is looked up.
    ASSERT_TRUE(configure::murreth(s, attacks, boss_tables({10, 11, 12, 17, 19, 4095}),
                                   unarmed_settings(UnarmedStyle::Murreth))
                    .ok());
    const auto& moves = *s.world.player()->unarmed->moves;
    EXPECT_EQ(moves.style, UnarmedStyle::Murreth);
    // Murreth's moveset has no rest yaw; Brennomar's takes one from the stance clip.
    EXPECT_FALSE(moves.rest_yaw);
    // 0x902 and 0x903 take 0x901's clip, 0x909 takes 0x908's.
    EXPECT_EQ(moves.clips, (std::map<int16_t, int16_t>{{0x900, 0x600A},
                                                         {0x901, 0x600B},
                                                         {0x902, 0x600B},
                                                         {0x903, 0x600B},
                                                         {0x908, 0x6011},
                                                         {0x909, 0x6011},
                                                         {0x90A, 0x6013},
                                                         {0x90B, 0x6FFF}}));
    using Links = std::array<std::optional<int16_t>, 3>;
    // All three follow-ups of the punch are kept because each slot was mapped, two of them through
    // the fallback on 0x901's clip.
    EXPECT_EQ(moves.attacks.at(0x900).clips, (Links{0x901, 0x902, 0x903}));
    EXPECT_EQ(moves.attacks.at(0x901).clips, (Links{}));  // 0x904 never mapped
    EXPECT_EQ(moves.attacks.at(0x902).clips, (Links{}));
    // A link to an unmapped slot is emptied in place and the others do not move up, so 0x90B keeps
    // the third position.
    EXPECT_EQ(moves.attacks.at(0x90A).clips, (Links{std::nullopt, std::nullopt, 0x90B}));
    const auto& punch = moves.attacks.at(0x900);
    ASSERT_TRUE(punch.contacts[0] && punch.contacts[1]);
    // Parts 7 and 13 are the same ones the installed row names in its flags: 0x2080 is bit 13
    // (0x2000) plus bit 7 (0x80).
    EXPECT_EQ(punch.contacts[0]->part, 7u);
    EXPECT_EQ(punch.contacts[1]->part, 13u);
    EXPECT_EQ(punch.contacts[0]->hitbox.radius, 77);  // the first weapon-2 row
    EXPECT_TRUE(punch.align_yaw);
    // The converted clips and rows.
    EXPECT_TRUE(s.assets.resources.clips->contains(0x6FFF));
    const auto row = s.assets.resources.weapons.attack(0x600A);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->flags, 0x2080u);
    EXPECT_EQ(row->trail_start, 0);
    EXPECT_EQ(row->trail_end, 0);
    EXPECT_EQ(row->start, 4);
}

TEST(Morvek2Configure, Murreth0x902TakesTheFallbackEvenWhen0x702WasImported) {
    Session s = loaded();
    // 0x702 comes before 0x701 here, so the fallback does not depend on the order of the attacks.
    // The result is 0x600B from clip 11, where clip 12 would have given 0x600C.
    const BossAttacks attacks = {{0x700, boss_clip(10)}, {0x702, boss_clip(12)}, {0x701, boss_clip(11)}};
    ASSERT_TRUE(configure::murreth(s, attacks, boss_tables({10, 11, 12}), unarmed_settings(UnarmedStyle::Murreth)).ok());
    EXPECT_EQ(s.world.player()->unarmed->moves->clips.at(0x902), 0x600B);
}

TEST(Morvek2Configure, MurrethOverwritesAnExistingRowOfTheNewClipAndAppendsTheRest) {
    Session s = loaded();
    auto& table = s.assets.resources.weapons.attacks;
    // Clip 10 converts to 0x600A, so this row stands where the imported one has to go. Its power
    // of 99 differs from the boss table's 9 to show which survives.
    table.push_back({.id = 0x600A, .power = 99});
    const size_t rows = table.size();
    ASSERT_TRUE(configure::murreth(s, {{0x700, boss_clip(10)}, {0x701, boss_clip(11)}}, boss_tables({10, 11}),
                                   unarmed_settings(UnarmedStyle::Murreth))
                    .ok());
    // Two clips are imported but the table grows by one: 0x600A replaces its row and 0x600B is
    // appended. The slots that fall back on 0x600B share its row.
    EXPECT_EQ(table.size(), rows + 1);
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const auto& r) { return r.id == 0x600A; }), 1);
    EXPECT_EQ(s.assets.resources.weapons.attack(0x600A)->power, 9);
}

TEST(Morvek2Configure, MurrethRefusalsLeaveThePlayerAndTheTablesAsTheyWere) {
    struct Case {
        const char* name;
        BossAttacks attacks;
        std::vector<int16_t> timed;
        bool unarmed_row;
        const char* message;
    };
    // In the first case clip 10 is good and clip 50 fails after it, so nothing from the first
    // attack may be left behind. The cases with a bad clip number supply hit timing for it, so the
    // number is the reason for the refusal. Clip 4096 is one above the highest accepted.
    const std::vector<Case> cases = {
        {"no hit timing", {{0x700, boss_clip(10)}, {0x701, boss_clip(50)}}, {10}, true, "Missing Murreth hit timing"},
        {"clip 4096", {{0x700, boss_clip(4096)}}, {4096}, true, "Invalid Murreth clip ID"},
        {"a negative clip", {{0x700, boss_clip(-3)}}, {-3}, true, "Invalid Murreth clip ID"},
        {"no punch", {{0x701, boss_clip(11)}}, {11}, true, "Missing Murreth attack"},
        {"no unarmed contacts", {{0x700, boss_clip(10)}}, {10}, false, "Missing Dravel unarmed contacts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = loaded();
        morvek_assets::weapon::Weapons tables = boss_tables(c.timed);
        // Both rows of model 2 have to go, since either would serve as the unarmed contact.
        if (!c.unarmed_row) std::erase_if(tables.hitboxes, [](const auto& h) { return h.model == 2; });
        const auto world = codec::encode(s.world);
        const auto weapons = s.assets.resources.weapons;
        const auto clips = s.assets.resources.clips;
        const auto result = configure::murreth(s, c.attacks, tables, unarmed_settings(UnarmedStyle::Murreth));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(codec::encode(s.world), world);
        EXPECT_EQ(s.assets.resources.weapons, weapons);
        // The clip map must be unchanged too, so converted clips may enter it only once nothing
        // can be refused any more.
        EXPECT_EQ(s.assets.resources.clips, clips);
    }
}

TEST(Morvek2Configure, TheInstalledMovesetIsSharedAndRoundTripsInTheWorld) {
    Session s = brennomar_area();
    // An older, idle moveset is installed first so that the import has something to replace. It
    // must not be active, or the call would leave it in place.
    s.world.player()->unarmed =
        m2::sheathing::Unarmed{.moves = std::make_shared<const m2::sheathing::UnarmedMoves>(), .active = false};
    // A weak pointer does not keep the old moveset alive, so its expiry shows that the import
    // dropped it and nothing else holds on to it.
    const std::weak_ptr<const m2::sheathing::UnarmedMoves> previous = s.world.player()->unarmed->moves;
    ASSERT_TRUE(s.configure_brennomar(SessionDisc::shared().input(), unarmed_settings(UnarmedStyle::Brennomar)).ok());
    EXPECT_TRUE(previous.expired());
    // The player is the one holder of the new moveset, so no reference is left over in the session
    // or the configure code.
    EXPECT_EQ(s.world.player()->unarmed->moves.use_count(), 1);
    const auto bytes = codec::encode(s.world);
    auto decoded = codec::decode<m2::world::World>(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    ASSERT_TRUE(decoded.value().player()->unarmed);
    // Compared through the pointers, because decoding builds a separate moveset whose address
    // differs even when the contents are equal.
    EXPECT_EQ(*decoded.value().player()->unarmed->moves, *s.world.player()->unarmed->moves);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::configure_tests
