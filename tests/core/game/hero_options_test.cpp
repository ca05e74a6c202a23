/*
 * Exercises the options a player can install on a running game: sheathing, unarmed attacks, a
 * walk, foreign movesets and weapons, and bleeding. The tests start from a game built by one
 * shared kit, call a setter on it, and then read the player actor, the asset tables or the scene
 * to see what was written. Refusals are checked by encoding the whole game before the call and
 * comparing the bytes afterwards, so a partial write shows up wherever it lands. Order matters in
 * two places: unarmed attacks need sheathing installed first, and imported weapons need an earlier
 * moveset swap that reserved their parts. The later tests step the game with pad input to see the
 * installed state drive the actor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/clip_builder.h"
#include "tests/support/mission_kit.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace clip = morvek_test::clip;
using morvek_assets::motion::Clip;
using morvek_test::MissionKit;
using Bytes = std::vector<uint8_t>;
using ClipMotions = sheathing::Motions<Clip>;

// The hero's running clip (action 0x0600), forward speed 40.
constexpr int16_t kRunClip = clip::kSheathedWalk;

// The kit is a function static, built on the first call and kept for later ones, while the Game is
// returned by value for the test to change. The check is an EXPECT because ASSERT needs a function
// that returns void.
Game kit_game() {
    static const MissionKit kit;
    auto game = kit.game(7);
    EXPECT_TRUE(game.ok()) << game.error();
    return std::move(game).value();
}

// A clip of the kit's humanoid that no disc clip equals.
Clip fresh(int16_t id, int16_t duration = 20, int16_t forward = 0) {
    return morvek_test::humanoid_clip(id, duration, forward);
}

// The ids 900 to 903 match nothing on the disc, so a first install appends four clips in member
// order, with idle at size - 4 and sheathe at size - 1. Later calls build equal clips, which the
// import finds again instead of appending.
ClipMotions sheathing_motions() { return {fresh(900), fresh(901), fresh(902), fresh(903)}; }

// The reference points into the game's clip list. Tests that go on to install clips after reading
// one take a copy first.
const Clip& disc_clip(const Game& game, int16_t id) {
    return (*game.assets.motions)[morvek_test::clip_index(game.assets, id)];
}

// Leaves the remaining settings at their defaults, so a test that needs visibility or damage sets
// them on the result.
sheathing::Settings on(uint16_t speed = 100) {
    sheathing::Settings s;
    s.enabled = true;
    s.speed = speed;
    return s;
}

// Installs the edit, failing the test when it refuses.
void sheathe_on(Game& game, uint16_t speed = 100) {
    // A named variable is needed because the setter takes the settings by reference and writes the
    // clamped values back into them.
    sheathing::Settings s = on(speed);
    const auto r = game.set_player_sheathing(s, sheathing_motions());
    // An ASSERT in a helper leaves the helper, not the calling test, which then runs on with the
    // failure recorded.
    ASSERT_TRUE(r.ok()) << r.error();
}

// Gives the game its own copy of the model map and returns a reference into that copy, so entries
// can be added without touching the map other games may share. The reference is taken before the
// pointer is moved, and stays valid because the move hands over ownership and leaves the map in
// place.
std::map<int16_t, std::vector<morvek_assets::model::Geometry>>& writable_models(Game& game) {
    auto own = std::make_shared<morvek_assets::weapon::GeometryMap>(*game.assets.weapons.models);
    auto& out = *own;
    game.assets.weapons.models = std::move(own);
    return out;
}

// The caller encodes the game before the refused call and passes the bytes in. The setter runs
// while the arguments are evaluated, so the encoding made here already shows the state after it.
void expect_refused(Game& game, const Status& result, const std::string& message, const Bytes& before) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), message);
    EXPECT_EQ(codec::encode(game), before);
}

TEST(ImportClip, FindsAnEqualClipAndAppendsToItsOwnList) {
    Game game = kit_game();
    // Holding a second owner of the list is what lets the last check tell an append to a private
    // copy from a write through the shared one.
    const Game other = game;  // shares the clip list
    const size_t size = game.assets.motions->size();
    const Clip& idle = disc_clip(game, clip::kIdle);
    EXPECT_EQ(game.import_clip(idle), morvek_test::clip_index(game.assets, clip::kIdle));
    EXPECT_EQ(game.assets.motions->size(), size);

    // The same id with other keys is another clip.
    Clip changed = idle;
    // One key value is enough to make the clip different, which shows that the search compares
    // contents and not just ids.
    changed.root.front().value[0] += 1;
    EXPECT_EQ(game.import_clip(changed), size);
    // The second import must find the clip that the first one appended, giving the same index and
    // no further growth.
    EXPECT_EQ(game.import_clip(changed), size);
    EXPECT_EQ(game.assets.motions->size(), size + 1);
    EXPECT_EQ(other.assets.motions->size(), size);
}

TEST(PlayerSheathing, SettingsAreClampedWhenApplied) {
    struct Case {
        uint16_t speed, visibility, damage;
        uint16_t want_speed, want_visibility, want_damage;
    };
    // Together the cases touch both ends of the ranges: speed is held to 25..200, visibility to
    // 25..100 and damage to 100..400. The second case turns 10, 300, 50 into 25, 100, 100, and the
    // third turns 500, 10, 1000 into 200, 25, 400.
    for (const Case c : {Case{100, 100, 100, 100, 100, 100}, Case{10, 300, 50, 25, 100, 100},
                         Case{500, 10, 1000, 200, 25, 400}}) {
        Game game = kit_game();
        sheathing::Settings s = on(c.speed);
        s.visibility = c.visibility;
        s.damage = c.damage;
        ASSERT_TRUE(game.set_player_sheathing(s, sheathing_motions()).ok());
        EXPECT_EQ(s.speed, c.want_speed);
        EXPECT_EQ(s.visibility, c.want_visibility);
        EXPECT_EQ(s.damage, c.want_damage);
        // The caller's settings and the stored ones must agree, so a menu that shows the values
        // after the call shows what is in force.
        EXPECT_EQ(game.player_actor().sheathing->settings, s);
    }
}

TEST(PlayerSheathing, RefusalsAndOffWhenOffChangeNothing) {
    Game game = kit_game();
    const Bytes before = codec::encode(game);
    sheathing::Settings off;
    // Switching off what was not on succeeds without needing motions, and must not leave so much
    // as an empty state behind.
    EXPECT_TRUE(game.set_player_sheathing(off, std::nullopt).ok());
    EXPECT_EQ(codec::encode(game), before);

    sheathing::Settings s = on();
    // With no state installed there are no earlier clips to fall back on, so enabling without
    // motions is refused.
    expect_refused(game, game.set_player_sheathing(s, std::nullopt), "Missing player sheathing motions", before);
    ClipMotions still_draw = sheathing_motions();
    // Each broken set differs from a good one in a single clip: here the draw has no duration,
    // further down the turn has no bone tracks. Both give the same message.
    still_draw.draw.duration = 0;
    expect_refused(game, game.set_player_sheathing(s, still_draw), "Invalid player sheathing animations", before);
    ClipMotions no_tracks = sheathing_motions();
    no_tracks.turn.bones.clear();
    expect_refused(game, game.set_player_sheathing(s, no_tracks), "Invalid player sheathing animations", before);
}

TEST(PlayerSheathing, OnAgainSwapsOnlyTheSettingsAndOffOnReusesTheClips) {
    Game game = kit_game();
    sheathe_on(game);
    // Copied, because the state it came from is replaced and later dropped while this test still
    // compares against it.
    const sheathing::State first = *game.player_actor().sheathing;
    const size_t size = game.assets.motions->size();
    EXPECT_EQ(first.motions.idle, size - 4);
    EXPECT_EQ(first.motions.sheathe, size - 1);

    // The attack is there to show that changing the settings keeps it. Its clip is already on the
    // disc, so the clip list does not grow.
    ASSERT_TRUE(game.set_player_unarmed({{0x0700, disc_clip(game, clip::kCut)}}).ok());
    sheathing::Settings faster = on(150);
    // No motions are passed this time. The player already has a state, so its clips are kept and
    // just the settings change.
    ASSERT_TRUE(game.set_player_sheathing(faster, std::nullopt).ok());
    const sheathing::State& second = *game.player_actor().sheathing;
    EXPECT_EQ(second.settings.speed, 150);
    EXPECT_EQ(second.attacks.size(), 1u);
    EXPECT_EQ(second.motions, first.motions);

    sheathing::Settings off;
    ASSERT_TRUE(game.set_player_sheathing(off, std::nullopt).ok());
    EXPECT_FALSE(game.player_actor().sheathing);
    // Switching off dropped the state but left its four clips in the list. Installing equal clips
    // again therefore gives the same indices and the same list size, while the unarmed attack,
    // which lived in the state, is gone.
    sheathe_on(game);
    EXPECT_EQ(game.player_actor().sheathing->motions, first.motions);
    EXPECT_TRUE(game.player_actor().sheathing->attacks.empty());
    EXPECT_EQ(game.assets.motions->size(), size);
}

TEST(PlayerSheathing, NewSpeedTakesEffectOnARunningPlayer) {
    Game game = kit_game();
    actor::Actor& p = game.player_actor();
    // The player is put into a sheathed run before the option is switched on. No step follows, so
    // the velocity checked at the end must come from the install itself.
    p.attribute &= uint16_t(~actor::kWeaponDrawn);
    p.rotation[1] = 0;
    p.motion.action = 0x0600;
    ASSERT_TRUE(p.motion.select_clip(morvek_test::clip_index(game.assets, kRunClip), *game.assets.motions).ok());
    sheathe_on(game, 50);
    EXPECT_EQ(game.player_actor().velocity[2], -20);  // forward speed 40 at half speed, facing -z
}

TEST(PlayerSheathing, OffDuringAnUnarmedAttackEndsItAndStandsArmed) {
    Game game = kit_game();
    sheathe_on(game);
    ASSERT_TRUE(game.set_player_unarmed({{0x0700, disc_clip(game, clip::kCut)}}).ok());
    // The attack is posed by hand: weapon bit clear, attack state, action 0x0700 and the clip of
    // the installed attack. The assertion on unarmed_attack() confirms that these together count
    // as one before the setters are tried.
    actor::Actor& p = game.player_actor();
    p.attribute &= uint16_t(~actor::kWeaponDrawn);
    p.status = actor::state::State::Attack;
    p.motion.action = 0x0700;
    p.motion.clip = p.sheathing->attacks.front().clip;
    ASSERT_TRUE(p.unarmed_attack());
    // A refused Brennomar import during the attack changes nothing.
    const Bytes before = codec::encode(game);
    // The running clip belongs to the current attack list, and replacing that list in the middle
    // of the attack is refused rather than cutting it short.
    expect_refused(game, game.set_player_brennomar(morvek_test::brennomar_moves()),
                   "Finish the unarmed attack before changing its moveset", before);

    sheathing::Settings off;
    const auto r = game.set_player_sheathing(off, std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error();
    const actor::Actor& after = game.player_actor();
    EXPECT_FALSE(after.sheathing);
    // Without the sheathing state the unarmed clip has no owner, so the removal sets the weapon
    // bit and moves the player to the armed stance, action 0x0501 with the stance clip, in the
    // same call.
    EXPECT_NE(after.attribute & actor::kWeaponDrawn, 0);
    EXPECT_EQ(uint16_t(after.motion.action), 0x0501);
    EXPECT_EQ(after.motion.clip, morvek_test::clip_index(game.assets, clip::kStance));
}

TEST(PlayerUnarmed, RefusedListsChangeNothing) {
    Game game = kit_game();
    const Bytes bare = codec::encode(game);
    const Clip cut = disc_clip(game, clip::kCut);
    // Checked on a game without sheathing, because the attack list is stored inside the sheathing
    // state.
    expect_refused(game, game.set_player_unarmed({{0x0700, cut}}),
                   "Enable player sheathing before importing unarmed attacks", bare);

    sheathe_on(game);
    const Bytes before = codec::encode(game);
    const std::string bad = "Unarmed attacks require animated combat clips with valid hit timings";
    Clip flat = cut;
    // Without bone tracks the clip has nothing to animate, although its id still has the hit
    // timings of the disc's cut.
    flat.bones.clear();
    Clip untimed = fresh(904);
    // In order: an empty list, a list without 0x0700, lists that add 0x070E or 0x0710 to a good
    // 0x0700, a clip without tracks, and a good attack followed by one whose new clip has no
    // timings. The last shows that one bad entry refuses the good ones before it as well.
    const std::vector<std::vector<std::pair<int16_t, Clip>>> refused = {
        {},
        {{0x0701, cut}},
        {{0x0700, cut}, {0x070E, cut}},
        {{0x0700, cut}, {0x0710, cut}},
        {{0x0700, flat}},
        {{0x0700, cut}, {0x0701, untimed}},
    };
    for (const auto& list : refused) expect_refused(game, game.set_player_unarmed(list), bad, before);
}

TEST(PlayerUnarmed, InstallsMurrethAttacksAndFoldsTheirActions) {
    Game game = kit_game();
    sheathe_on(game);
    const Clip cut = disc_clip(game, clip::kCut);
    const Clip slash = disc_clip(game, clip::kSlash);
    const size_t size = game.assets.motions->size();
    ASSERT_TRUE(game.set_player_unarmed({{0x0700, cut}, {0x0707, slash}, {0x0712, cut}}).ok());
    const sheathing::State& s = *game.player_actor().sheathing;
    EXPECT_EQ(game.assets.motions->size(), size);  // disc clips are found, not copied
    ASSERT_EQ(s.attacks.size(), 3u);
    EXPECT_EQ(s.attacks[0].clip, morvek_test::clip_index(game.assets, clip::kCut));
    // Attacks installed this way carry no contact parts of their own, unlike the Brennomar moves,
    // which fill them in.
    EXPECT_EQ(s.attacks[1].contacts, (std::array<std::optional<size_t>, 2>{}));
    EXPECT_EQ(s.loaded_style, sheathing::UnarmedStyle::Murreth);
    EXPECT_FALSE(s.attack_rest_yaw);
    // 0x0708 was not in the list. It folds onto 0x0707 and so answers with the slash clip.
    EXPECT_EQ(s.unarmed_clip(0x0708), morvek_test::clip_index(game.assets, clip::kSlash));
}

TEST(PlayerBrennomar, InstallsTheTwelveMovesUnderImportedIds) {
    Game game = kit_game();
    sheathe_on(game);
    auto moves = morvek_test::brennomar_moves();
    // Gives the third move a sweep that is not zero, so that the change of sign on import can be
    // seen: 6 goes in and -6 is stored.
    moves.attacks[2].clip.sweep = 6;
    const size_t rows = game.assets.weapons.attacks.size();
    const size_t clips = game.assets.motions->size();
    ASSERT_TRUE(game.set_player_brennomar(moves).ok());
    // A second import finds its clips and rows again.
    ASSERT_TRUE(game.set_player_brennomar(moves).ok());
    // Both counts are taken after two imports, so growth of twelve rather than twenty-four proves
    // that the second reused what the first had added.
    EXPECT_EQ(game.assets.weapons.attacks.size(), rows + 12);
    EXPECT_EQ(game.assets.motions->size(), clips + 12);
    const sheathing::State& s = *game.player_actor().sheathing;
    ASSERT_EQ(s.attacks.size(), 12u);
    EXPECT_EQ(s.loaded_style, sheathing::UnarmedStyle::Brennomar);
    EXPECT_EQ(s.attack_rest_yaw, -512);
    // The actions in the order of the twelve moves. They are not ascending: the seventh move gets
    // 0x0780 and the last gets 0x070C.
    const std::vector<int16_t> actions = {0x0700, 0x0701, 0x0702, 0x0703, 0x0704, 0x0705,
                                          0x0780, 0x0706, 0x0709, 0x070D, 0x0711, 0x070C};
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(s.attacks[k].action, actions[k]);
        const Clip& c = (*game.assets.motions)[s.attacks[k].clip];
        // Imported clips get their source id plus 0x6000, compared as unsigned because the ids are
        // stored in a signed 16-bit field. This keeps them apart from the source numbers.
        EXPECT_EQ(uint16_t(c.id), uint16_t(moves.attacks[k].clip.id + 0x6000));
        EXPECT_EQ(s.attacks[k].contacts[0], moves.attacks[k].part);
        EXPECT_EQ(s.attacks[k].contacts[1], moves.attacks[k].secondary_part);
        const auto& row = game.assets.weapons.attacks[rows + k];
        // The timing row must name the shifted id, since the row is matched to the clip by that
        // number. Rows are appended in move order, so move k is at rows + k.
        EXPECT_EQ(row.clip, c.id);
        EXPECT_EQ(row.start, moves.attacks[k].attack.start);
    }
    // The sweep is read as a signed byte, so that the stored value compares as -6.
    EXPECT_EQ(int8_t((*game.assets.motions)[s.attacks[2].clip].sweep), -6);
    // 0x0712 is not among the twelve actions and folds onto 0x0711, the move at index 10.
    EXPECT_EQ(s.unarmed_clip(0x0712), s.attacks[10].clip);
    EXPECT_EQ(s.contact(s.attacks[1].clip), s.attacks[1].contacts);

    moves.rest_yaw.reset();
    ASSERT_TRUE(game.set_player_brennomar(moves).ok());
    // With no rest yaw supplied, the import takes the second component of the first key in the
    // first move's first track.
    EXPECT_EQ(game.player_actor().sheathing->attack_rest_yaw, moves.attacks[0].clip.bones[0][0].value[1]);
}

TEST(PlayerBrennomar, RefusedMovesChangeNothing) {
    Game game = kit_game();
    const Bytes bare = codec::encode(game);
    expect_refused(game, game.set_player_brennomar(morvek_test::brennomar_moves()),
                   "Enable player sheathing before importing unarmed attacks", bare);
    sheathe_on(game);
    const Bytes before = codec::encode(game);
    auto eleven = morvek_test::brennomar_moves();
    eleven.attacks.pop_back();
    expect_refused(game, game.set_player_brennomar(eleven), "Not a supported Brennomar moveset", before);
    auto swapped = morvek_test::brennomar_moves();
    // The moves are the right twelve but in the wrong order. Position decides which action a move
    // gets, so this must be refused. The message is searched for the id it names instead of being
    // compared whole.
    std::swap(swapped.attacks[0], swapped.attacks[1]);
    const auto r = game.set_player_brennomar(swapped);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("0xb8"), std::string::npos) << r.error();
    EXPECT_EQ(codec::encode(game), before);
    auto late = morvek_test::brennomar_moves();
    // A single late key in an otherwise good set is enough to refuse it. The message names the
    // clip concerned, here 0xba for the fifth move.
    late.attacks[4].clip.bones[3].back().time = 241;
    expect_refused(game, game.set_player_brennomar(late), "Invalid Brennomar motion track 0xba", before);
}

TEST(PlayerWalk, RefusesClipsThatDoNotWalk) {
    Game game = kit_game();
    const Bytes before = codec::encode(game);
    Clip flat = fresh(905, 20, 30);
    flat.bones.clear();
    // Each clip lacks one thing a walk needs: forward speed, duration, or bone tracks. The third
    // has good speed and duration, so it fails for its tracks alone.
    for (const Clip& c : {fresh(905, 20, 0), fresh(905, 0, 30), flat})
        expect_refused(game, game.set_player_walk(c), "Walking requires a moving, animated character clip", before);
}

TEST(PlayerWalk, InstallsOnceAndRunsAgainWhenRemoved) {
    struct Case {
        bool sheathed;
        bool walking;
        int16_t velocity;  // along z after the removal, facing -z
    };
    // After the removal an armed walker runs at the full 40, giving -40. A sheathed one at half
    // speed gets -20. A player who was not walking keeps the 7 set below, which proves that the
    // removal leaves him alone.
    for (const Case c : {Case{false, true, -40}, Case{true, true, -20}, Case{false, false, 7}}) {
        // The trace number adds 2 for sheathed and 1 for walking, so the three cases print as 1, 3
        // and 0.
        SCOPED_TRACE(c.sheathed * 2 + c.walking);
        Game game = kit_game();
        if (c.sheathed) sheathe_on(game, 50);
        const Clip walk = fresh(906, 24, 30);
        ASSERT_TRUE(game.set_player_walk(walk).ok());
        const size_t size = game.assets.motions->size();
        ASSERT_TRUE(game.set_player_walk(walk).ok());
        EXPECT_EQ(game.assets.motions->size(), size);
        ASSERT_TRUE(game.walking);
        // The walk clip was new, so it is the last one in the list, and a fresh installation
        // starts with the walk not held.
        EXPECT_EQ(*game.walking, (walking::State{size - 1, false}));

        actor::Actor& p = game.player_actor();
        p.rotation[1] = 0;
        p.velocity = {0, 0, 7};
        if (c.sheathed) p.attribute &= uint16_t(~actor::kWeaponDrawn);
        if (c.walking) {
            p.motion.action = 0x0600;
            ASSERT_TRUE(p.motion.select_clip(game.walking->clip, *game.assets.motions).ok());
        }
        // Remembered so that the case without walking can show its clip is left as it was.
        const std::optional<size_t> playing = p.motion.clip;
        ASSERT_TRUE(game.set_player_walk(std::nullopt).ok());
        EXPECT_FALSE(game.walking);
        const actor::Actor& after = game.player_actor();
        EXPECT_EQ(after.velocity[2], c.velocity);
        if (c.walking) {
            EXPECT_EQ(after.motion.clip, morvek_test::clip_index(game.assets, kRunClip));
        } else {
            EXPECT_EQ(after.motion.clip, playing);
        }
    }
}

TEST(PlayerWalk, RemovalWithoutARunningClipIsRefused) {
    Game game = kit_game();
    ASSERT_TRUE(game.set_player_walk(fresh(906, 24, 30)).ok());
    // No running registration anywhere.
    for (auto& c : game.assets.characters.edit())
        std::erase_if(c.motions, [](const auto& r) { return uint16_t(r.action) == 0x0600; });
    // The character rows were emptied above. The shared registrations can supply a running clip
    // too, so they are cleared before the removal is tried.
    std::erase_if(game.assets.registrations, [](const auto& r) { return uint16_t(r.action) == 0x0600; });
    actor::Actor& p = game.player_actor();
    p.motion.action = 0x0600;
    ASSERT_TRUE(p.motion.select_clip(game.walking->clip, *game.assets.motions).ok());
    const Bytes before = codec::encode(game);
    // The player is playing the walk clip, so removing it needs a run to change to. The missing
    // run must be noticed before anything is written, which leaves the walk installed.
    expect_refused(game, game.set_player_walk(std::nullopt), "Player running motion is missing", before);
}

// --- Movesets and imported weapons --------------------------------------------

namespace exe = morvek_assets::executable;
namespace weapon = morvek_assets::weapon;

// For an unknown kind the test is marked as failed and the first row is returned, because the
// function has to return a reference to something.
const exe::Character& definition_of(const Game& game, int16_t kind) {
    for (const auto& c : game.assets.characters)
        if (c.kind == kind) return c;
    ADD_FAILURE() << "no definition of kind " << kind;
    return game.assets.characters->front();
}

// Returns the first match. The stored action is signed, so it is cast before comparing; otherwise
// an action of 0x8000 or above would compare as negative and not be found.
std::optional<int16_t> registered(const exe::Character& c, uint16_t action) {
    for (const auto& r : c.motions)
        if (uint16_t(r.action) == action) return r.clip;
    return std::nullopt;
}

// Looks the row up through the player's current definition index, which a swap changes. Tests that
// compare before and after copy the row first.
const exe::Character& installed(const Game& game) { return game.assets.characters[game.player_actor().definition]; }

// The guard's definition with its own run, attack and parameters, the clips
// made here.
struct Source {
    exe::Character character;
    std::vector<Clip> clips;
};

Source guard_source(const Game& game, bool with_attack = true) {
    // The clip ids 950 to 952 are new to the kit, so an id found in the player's row or table
    // afterwards must have come from this source.
    Source s{definition_of(game, morvek_test::kGuardKind), {fresh(950, 20, 80), fresh(951, 20), fresh(952, 20)}};
    // Marker values: the tests use parameter 0 to see whether the attacks were taken over and
    // parameter 1 to see whether the run was.
    s.character.parameters[0] = 33;
    s.character.parameters[1] = 77;
    // Without an attack, 0x0700 points at 959, an id that none of the supplied clips has. The
    // registration exists but cannot be resolved.
    s.character.motions = {{0x0600, 950}, {0x0700, with_attack ? int16_t(951) : int16_t(959)}, {0x0000, 952}};
    return s;
}

Status install_source(Game& game, const Source& s, bool player_movement = false, bool no_idle_taunts = false) {
    return game.set_player_moveset(s.character, s.clips, player_movement, no_idle_taunts);
}

TEST(PlayerMoveset, TheSameRequestTwiceAndTheNativeRestoreTouchNothing) {
    Game game = kit_game();
    const Bytes native = codec::encode(game);
    // Asking for the native moveset when it is already in use counts as a repeated request and
    // writes nothing.
    EXPECT_TRUE(game.set_player_moveset(std::nullopt, {}, false, false).ok());
    EXPECT_EQ(codec::encode(game), native);

    const Source s = guard_source(game);
    ASSERT_TRUE(install_source(game, s).ok());
    EXPECT_EQ(game.moveset.key, morvek_test::kGuardKind);
    const Bytes swapped = codec::encode(game);
    ASSERT_TRUE(install_source(game, s).ok());
    EXPECT_EQ(codec::encode(game), swapped);

    // One changed flag makes it a new request even though the kind is the same, so the moveset is
    // built again and the flag reaches both the game and the actor.
    ASSERT_TRUE(install_source(game, s, false, true).ok());
    EXPECT_TRUE(game.moveset.no_idle_taunts);
    EXPECT_TRUE(game.player_actor().moveset_variant);
}

TEST(PlayerMoveset, PlayerMovementKeepsTheOwnRun) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Game game = kit_game();
        const exe::Character own = installed(game);
        const Source s = guard_source(game);
        const size_t clips = game.assets.motions->size();
        ASSERT_TRUE(install_source(game, s, keep).ok());
        const exe::Character& built = installed(game);
        // Keeping the player's movement keeps the run and parameter 1 together. Otherwise both
        // come from the source, as clip 950 and the value 77.
        EXPECT_EQ(registered(built, 0x0600), keep ? registered(own, 0x0600) : std::optional<int16_t>(950));
        EXPECT_EQ(built.parameters[1], keep ? own.parameters[1] : 77);
        // The source's attack replaces every attack registration of the player.
        EXPECT_EQ(registered(built, 0x0700), 951);
        // The source has nothing for 0x070B, yet the player's entry is gone: the attack
        // registrations are replaced as a group, so old and new attacks do not mix. 0x070F is not
        // part of that group and survives.
        EXPECT_FALSE(registered(built, 0x070B));
        EXPECT_EQ(registered(built, 0x070F), registered(own, 0x070F));
        EXPECT_EQ(built.parameters[0], 33);
        // Clips join the shared list by id, each once.
        EXPECT_EQ(game.assets.motions->size(), clips + (keep ? 2 : 3));
        EXPECT_EQ(game.moveset.player_movement, keep);
    }
}

TEST(PlayerMoveset, AnAttackClipNotGivenKeepsThePlayersAttacks) {
    Game game = kit_game();
    const exe::Character own = installed(game);
    ASSERT_TRUE(install_source(game, guard_source(game, false)).ok());
    const exe::Character& built = installed(game);
    // Attacks are taken over together or not at all. As the source's 0x0700 has no clip, the
    // player keeps his own registrations and the parameter that goes with them.
    EXPECT_EQ(registered(built, 0x0700), registered(own, 0x0700));
    EXPECT_EQ(registered(built, 0x070B), registered(own, 0x070B));
    EXPECT_EQ(built.parameters[0], own.parameters[0]);
}

TEST(PlayerMoveset, SwapsReuseOneSlotAndRestoreTheOwnDefinition) {
    Game game = kit_game();
    const size_t own = game.player_actor().definition;
    const size_t rows = game.assets.characters.size();
    Source boss = guard_source(game);
    // The same source under another kind, so the request has a different key and cannot be taken
    // for a repeat of the guard's.
    boss.character.kind = morvek_test::kBossKind;
    ASSERT_TRUE(install_source(game, guard_source(game)).ok());
    ASSERT_TRUE(install_source(game, boss).ok());
    ASSERT_TRUE(install_source(game, guard_source(game)).ok());
    // The first swap appends one character row and the next two overwrite it. The player's own row
    // is left untouched, which is what makes the restore possible.
    EXPECT_EQ(game.assets.characters.size(), rows + 1);
    EXPECT_EQ(game.moveset.moveset_character, rows);
    EXPECT_EQ(game.player_actor().definition, rows);
    EXPECT_EQ(game.moveset.native_character, own);
    // The guard's idle (action 0, key not 0 or 1) overrides the player's.
    const auto& table = game.player_actor().motion_table;
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].first, 0);
    EXPECT_EQ((*game.assets.motions)[table[0].second].id, 952);

    ASSERT_TRUE(game.set_player_moveset(std::nullopt, {}, false, false).ok());
    EXPECT_EQ(game.player_actor().definition, own);
    EXPECT_FALSE(game.moveset.key);
    EXPECT_TRUE(game.player_actor().motion_table.empty());
    // The slot stays reserved after the restore, so that a later swap writes into it instead of
    // appending another row.
    EXPECT_EQ(game.moveset.moveset_character, rows);
}

TEST(PlayerMoveset, RefusedOutsideLivingControl) {
    // One game for each reason to refuse: a dead player, a scripted one, and an active cutscene.
    // The message is the same for the three.
    for (const int c : {0, 1, 2}) {
        Game game = kit_game();
        if (c == 0) game.player_actor().health = 0;
        if (c == 1) game.player_actor().scripted = true;
        if (c == 2) game.cinematic.active = true;
        const Bytes before = codec::encode(game);
        expect_refused(game, install_source(game, guard_source(game)),
                       "Change movesets with a living player outside a cutscene", before);
    }
}

TEST(PlayerMoveset, AMissingModelIsRefused) {
    Game game = kit_game();
    // The swap needs the player's actor model, and this kind has none in the kit. The guard's
    // source itself is good.
    game.player_actor().mesh_kind = 999;
    const auto r = install_source(game, guard_source(game));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Missing actor model");
    EXPECT_FALSE(game.moveset.key);  // the same request runs again
}

// Makes the least a model needs here, a key, a name and one default geometry. Two calls with the
// same name give separate objects, so finding them as one model has to go by name.
std::shared_ptr<const weapon::ImportedModel> model_named(const std::string& name) {
    auto m = std::make_shared<weapon::ImportedModel>();
    m->key = "k/" + name;
    m->name = name;
    m->geometry.resize(1);
    return m;
}

// The attachment is an index into the player's models, while the slot picks the weapon place and
// the scene part reserved for it. The offset has three different numbers so that swapped axes
// would show.
weapon::Equipment::Entry entry(const std::string& name, size_t slot, size_t attachment = 13) {
    weapon::Equipment::Entry e;
    e.model = model_named(name);
    e.attachment = attachment;
    e.slot = slot;
    e.offset = {1, 2, 3};
    e.grip = 1;
    return e;
}

// A game whose player has its weapon parts reserved by a first swap.
Game imported_weapons_game() {
    Game game = kit_game();
    EXPECT_TRUE(install_source(game, guard_source(game)).ok());
    // Five parts make slots 0 to 4 usable, the limit that the refusal test for slot 5 relies on.
    EXPECT_EQ(game.moveset.weapon_parts.size(), 5u);
    return game;
}

TEST(ImportWeapons, OneKeyPerModelNameFromTheBottomOfTheRange) {
    Game game = imported_weapons_game();
    // With the weapon put away the entries stay in the slots they name. Drawn, the draw style
    // would move them.
    game.player_actor().attribute &= uint16_t(~actor::kWeaponDrawn);
    weapon::Equipment eq;
    // Two entries share a name and one does not, so two numbers are used: -32768 for both blades
    // and -32767 for the bow.
    eq.entries = {entry("blade", 0), entry("blade", 1, 14), entry("bow", 4)};
    eq.draw = weapon::Draw::Single;
    ASSERT_TRUE(game.import_player_weapons(eq).ok());
    const actor::Actor& p = game.player_actor();
    ASSERT_TRUE(p.weapons[0] && p.weapons[1] && p.weapons[4]);
    EXPECT_FALSE(p.weapons[2]);
    EXPECT_EQ(p.weapons[0]->number, -32768);
    EXPECT_EQ(p.weapons[1]->number, -32768);
    EXPECT_EQ(p.weapons[4]->number, -32767);
    EXPECT_EQ(p.weapons[4]->grip, 1);
    EXPECT_EQ(p.draw_style, weapon::Draw::Single);
    // The part reserved for slot 1 is hung under the player's model 14, the attachment of that
    // entry, with the entry's offset as its translation and no rotation.
    const scene::Model& m = game.scene.models[game.moveset.weapon_parts[1]];
    EXPECT_EQ(m.parent, p.models[14]);
    EXPECT_EQ(m.local.translation, (math::Vector3<int32_t>{1, 2, 3}));
    EXPECT_EQ(m.local.rotation, math::Matrix::identity().rotation);
    EXPECT_EQ(game.assets.weapons.names.at(-32767), "bow");
    EXPECT_EQ(game.assets.weapons.imported_models->at(-32768)->name, "blade");

    // A later import finds the name's key again.
    weapon::Equipment again;
    // The bow comes alone and in another slot. It must get -32767 again, not the next free number,
    // and slot 0 must be empty because an import replaces the equipment as a whole.
    again.entries = {entry("bow", 2)};
    ASSERT_TRUE(game.import_player_weapons(again).ok());
    EXPECT_EQ(game.player_actor().weapons[2]->number, -32767);
    EXPECT_FALSE(game.player_actor().weapons[0]);
}

TEST(ImportWeapons, DrawnWeaponsSitWhereTheDrawPutsThem) {
    Game game = imported_weapons_game();
    ASSERT_NE(game.player_actor().attribute & actor::kWeaponDrawn, 0);
    weapon::Equipment eq;
    eq.entries = {entry("blade", 0), entry("dagger", 1)};
    eq.draw = weapon::Draw::Twin;
    ASSERT_TRUE(game.import_player_weapons(eq).ok());
    const actor::Actor& p = game.player_actor();
    // A twin draw moves slots 0 and 1 to 2 and 3. The scene parts move along with the weapons, so
    // slot 2 holds the part reserved for slot 0, not the one reserved for slot 2.
    EXPECT_FALSE(p.weapons[0] || p.weapons[1]);
    ASSERT_TRUE(p.weapons[2] && p.weapons[3]);
    EXPECT_EQ(p.weapons[2]->model, game.moveset.weapon_parts[0]);
    EXPECT_EQ(p.weapons[3]->model, game.moveset.weapon_parts[1]);
}

TEST(ImportWeapons, ABadEntryAnywhereRefusesTheWholeImport) {
    Game game = imported_weapons_game();
    const Bytes before = codec::encode(game);
    struct Case {
        weapon::Equipment::Entry bad;
        std::string message;
    };
    // Slot 5 is one past the five reserved parts. The other entry has a good slot but an
    // attachment, 15, for which the player has no model.
    for (const Case& c : {Case{entry("axe", 5), "Invalid imported weapon slot"},
                          Case{entry("axe", 2, 15), "Missing imported weapon attachment"}}) {
        weapon::Equipment eq;
        // The bad entry comes last, so unchanged bytes prove that the whole list is checked before
        // the first weapon is written.
        eq.entries = {entry("blade", 0), entry("dagger", 1), c.bad};
        expect_refused(game, game.import_player_weapons(eq), c.message, before);
    }
    // Before any swap no weapon parts are reserved.
    Game bare = kit_game();
    const Bytes unarmed = codec::encode(bare);
    weapon::Equipment one;
    one.entries = {entry("blade", 0)};
    expect_refused(bare, bare.import_player_weapons(one), "Invalid imported weapon slot", unarmed);
}

TEST(ImportWeapons, RefusedWhenEveryKeyIsUsed) {
    Game game = imported_weapons_game();
    {
        auto& models = writable_models(game);
        // Indexing creates an empty entry for each number from -32768 to -1, which fills the range
        // the import takes its keys from. A new name then finds no free number.
        for (int32_t k = -32768; k < 0; ++k) models[int16_t(k)];
    }
    const Bytes before = codec::encode(game);
    weapon::Equipment eq;
    eq.entries = {entry("blade", 0)};
    expect_refused(game, game.import_player_weapons(eq), "Too many imported weapons", before);
}

TEST(ImportedMoveset, InstallsTransitionsAttacksWeaponsAndVoice) {
    Game game = kit_game();
    const Source s = guard_source(game);
    moveset::Imported m;
    m.character = s.character;
    // A kind that the kit's movesets here do not use. The same number becomes the moveset key and
    // the key of the voice set.
    m.character.kind = 300;
    m.clips = s.clips;
    m.transitions = {{0x0700, {5, true}}};
    moveset::Attack replaced;
    // The kit already has a row for the cut, so this timing overwrites it. The row for clip 951 is
    // new and is appended, which is why the count grows by one for two attacks.
    replaced.timing = {clip::kCut, 99, 1, 2, 3, 4, 5, 6};
    moveset::Attack added;
    added.timing = {951, 40, 3, 9, 0, 0, 3, 9};
    // The extra attack data is kept apart from the timing, in a map under the clip id, where it is
    // looked up as 951.
    added.data.align_yaw = true;
    m.attacks = {replaced, added};
    m.weapons.entries = {entry("staff", 0)};
    m.voice = std::make_shared<const morvek_assets::audio::voice::VoiceSet>();
    const size_t rows = game.assets.weapons.attacks.size();

    ASSERT_TRUE(game.set_imported_player_moveset(m, false, false).ok());
    EXPECT_EQ(game.moveset.key, 300);
    EXPECT_TRUE(game.player_actor().imported_moveset);
    EXPECT_EQ(game.assets.weapons.transitions.at(0x0700), (weapon::WeaponTransition{5, true}));
    EXPECT_EQ(game.assets.weapons.attacks.size(), rows + 1);
    const auto& rows_after = game.assets.weapons.attacks;
    // The overwritten row keeps its old place in the table, so it is searched for, while the added
    // one is known to be the last.
    EXPECT_NE(std::find(rows_after.begin(), rows_after.end(), replaced.timing), rows_after.end());
    EXPECT_EQ(game.assets.weapons.attacks.back(), added.timing);
    EXPECT_TRUE(game.assets.weapons.imported_attacks.at(951).align_yaw);
    EXPECT_EQ(game.player_actor().weapons[0]->number, -32768);
    EXPECT_TRUE(game.assets.voice_sets->contains(300));

    // A plain moveset clears the second-game flag and the voice override.
    const Bytes imported = codec::encode(game);
    // An imported moveset follows the same rule as a plain one: an identical request leaves the
    // encoded game as it was.
    ASSERT_TRUE(game.set_imported_player_moveset(m, false, false).ok());
    EXPECT_EQ(codec::encode(game), imported);
    ASSERT_TRUE(install_source(game, s).ok());
    EXPECT_FALSE(game.player_actor().imported_moveset);
}

// --- What the actor logic makes of the installed options ---------------------

TEST(OptionContracts, ThePressSheathesAndDrawsWithTheStatesClips) {
    Game game = kit_game();
    sheathe_on(game);
    const sheathing::Motions<size_t> clips = game.player_actor().sheathing->motions;
    // A press is the second argument going from false to true between two latches. The step that
    // follows acts on it. The state is fetched anew on each call instead of being held across
    // steps.
    const auto press = [&game] {
        auto& s = *game.player_actor().sheathing;
        s.latch(true, false);
        s.latch(true, true);
        const auto r = game.step(0);
        ASSERT_TRUE(r.ok()) << r.error();
    };
    press();
    EXPECT_EQ(uint16_t(game.player_actor().motion.action), 0x080F);
    EXPECT_EQ(game.player_actor().motion.clip, clips.sheathe);
    // The sheathe clip lasts 20, so 40 updates are enough for it to end. The weapon bit is cleared
    // along the way, and the next press then draws instead of sheathing.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(game.step(0).ok());
    EXPECT_EQ(game.player_actor().attribute & actor::kWeaponDrawn, 0);
    ASSERT_TRUE(game.player_actor().sheathed_settings());
    press();
    EXPECT_EQ(uint16_t(game.player_actor().motion.action), 0x080E);
    EXPECT_EQ(game.player_actor().motion.clip, clips.draw);
}

TEST(OptionContracts, AHeldWalkSwapsTheRunningClip) {
    Game game = kit_game();
    ASSERT_TRUE(game.set_player_walk(fresh(906, 24, 30)).ok());
    const size_t walk = game.walking->clip;
    // Ten updates with Up held bring the player into the run. The walk is installed but not held,
    // so the ordinary running clip must be playing.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(game.step(0x1000).ok());
    ASSERT_EQ(uint16_t(game.player_actor().motion.action), 0x0600);
    EXPECT_NE(game.player_actor().motion.clip, walk);
    // The pad stays the same, so the latch alone causes the change. It takes one update in each
    // direction, walk on the first and run after the release.
    game.walking->latch(true, true);
    ASSERT_TRUE(game.step(0x1000).ok());
    EXPECT_EQ(game.player_actor().motion.clip, walk);
    game.walking->latch(true, false);
    ASSERT_TRUE(game.step(0x1000).ok());
    EXPECT_EQ(game.player_actor().motion.clip, morvek_test::clip_index(game.assets, kRunClip));
}

TEST(OptionContracts, OnlyALoneForwardPushWalks) {
    // Up (0x1000) with R1 0x0008 runs; other directions do not matter. (L1
    // 0x0004 and Circle 0x0020, also in the mask, leave the run in the same
    // update, for the guard stance and the crouch, so it never sees them;
    // R1 reaches the player only with the guard controls, otherwise it
    // presses Circle.)
    struct Case {
        uint16_t pad;
        bool walks;
    };
    // 0x9000 and 0x3000 add 0x8000 and 0x2000 to Up and still walk, while 0x1008 adds R1 and runs.
    for (const Case c : {Case{0x1000, true}, Case{0x9000, true}, Case{0x3000, true}, Case{0x1008, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pad);
        Game game = kit_game();
        game.intelligence.guard_controls = true;
        ASSERT_TRUE(game.set_player_walk(fresh(906, 24, 30)).ok());
        const size_t walk = game.walking->clip;
        // The run is started with Up alone in each case, so the button under test is pressed for a
        // single update with the walk already available.
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(game.step(0x1000).ok());
        ASSERT_EQ(uint16_t(game.player_actor().motion.action), 0x0600);
        game.walking->latch(true, true);
        ASSERT_TRUE(game.step(c.pad).ok());
        if (c.walks) {
            EXPECT_EQ(uint16_t(game.player_actor().motion.action), 0x0600);
        }
        // Both outcomes are checked in one comparison: the walk clip must play in the walking
        // cases and must not in the other.
        EXPECT_EQ(game.player_actor().motion.clip == walk, c.walks);
    }
}

TEST(OptionContracts, SheathedSightAndDamageFollowTheInstalledSettings) {
    Game game = kit_game();
    sheathing::Settings s = on();
    s.visibility = 50;
    s.damage = 400;
    ASSERT_TRUE(game.set_player_sheathing(s, sheathing_motions()).ok());
    // Armed, the settings do nothing.
    const auto checks = [&game](uint16_t sight300, uint16_t sight900, int16_t damage) {
        const actor::Actor& p = game.player_actor();
        EXPECT_EQ(p.sight_percent(300), sight300);
        EXPECT_EQ(p.sight_percent(900), sight900);
        auto actx = game.action_context();
        EXPECT_EQ(p.damage_from(10000, true, std::nullopt, actx), damage);
    };
    ASSERT_NE(game.player_actor().attribute & actor::kWeaponDrawn, 0);
    checks(300, 900, 10000);

    auto& state = *game.player_actor().sheathing;
    state.latch(true, false);
    state.latch(true, true);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(game.step(0).ok());
    ASSERT_EQ(game.player_actor().attribute & actor::kWeaponDrawn, 0);
    // At 50 percent, 300 becomes 150. For 900 the half would be 450 but the answer is 400, so a
    // limit applies besides the percentage. A damage of 10000 at 400 percent would be 40000, more
    // than an int16_t can hold, and is held at 32767.
    checks(150, 400, 32767);

    // One hit: any blow takes at least what is left.
    s.one_hit = true;
    ASSERT_TRUE(game.set_player_sheathing(s, sheathing_motions()).ok());
    auto actx = game.action_context();
    const actor::Actor& p = game.player_actor();
    // A blow of 1 is only 4 even at 400 percent, so the result must have been raised to the
    // remaining health. A blow of 0 stays 0 and does not kill.
    EXPECT_EQ(p.damage_from(1, true, std::nullopt, actx), p.health);
    EXPECT_EQ(p.damage_from(0, true, std::nullopt, actx), 0);
}

TEST(OptionContracts, BleedingConfiguredFromTheGamesSeedCostsLifeOnTheMission) {
    Game game = kit_game();
    const Bytes before = codec::encode(game);
    bleeding::Settings settings;
    settings.enabled = true;
    // Above the accepted range on purpose. It is written back as 100, which also makes the hit
    // further down certain to open a wound.
    settings.chance = 500;
    settings.seconds = 10;
    settings.damage = 1;
    bleeding::State::configure(game.player_actor().bleeding, settings, game.random.seed);
    EXPECT_EQ(settings.chance, 100);
    ASSERT_TRUE(game.player_actor().bleeding);
    const bleeding::State made = *game.player_actor().bleeding;
    EXPECT_EQ(made.settings, settings);
    EXPECT_EQ(made.bandages, 3);
    // The wound's generator is seeded from the game's seed mixed with a constant, so it repeats
    // for a given seed but runs its own sequence and does not disturb the game's draws.
    EXPECT_EQ(made.random, random::Random(game.random.seed ^ 0x626c6564));
    // Nothing else changed, the game's own generator included.
    game.player_actor().bleeding.reset();
    EXPECT_EQ(codec::encode(game), before);
    // The state was removed just to compare the encoding and is put back from the copy, so the
    // rest of the test runs with the generator as configured.
    game.player_actor().bleeding = made;

    game.player_actor().bleeding->hit();
    ASSERT_TRUE(game.player_actor().bleeding->active);
    const int16_t health = game.player_actor().health;
    // The ten seconds are run as 300 updates, 30 to a second. At 1 damage a second the wound costs
    // 10 health and then closes by itself.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(game.step(0).ok());
    const actor::Actor& p = game.player_actor();
    EXPECT_EQ(p.health, health - 10);
    EXPECT_FALSE(p.bleeding->active);
    // One draw decides the hit, and the bleeding that follows takes no more from the generator.
    EXPECT_EQ(p.bleeding->random.calls, 1u);
    // Two more seconds at the same rate, to show that a closed wound costs nothing further.
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(game.step(0).ok());
    EXPECT_EQ(game.player_actor().health, health - 10);

    // Switched off, the state goes.
    settings.enabled = false;
    bleeding::State::configure(game.player_actor().bleeding, settings, game.random.seed);
    EXPECT_FALSE(game.player_actor().bleeding);
}

TEST(OptionContracts, MedicineStopsTheWoundOnlyWhenTheSettingsAllowIt) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        Game game = kit_game();
        // The hero gets a taking-medicine motion long enough to reach its
        // frame 55 (the kit registers none).
        const size_t own = game.player_actor().definition;
        // Added to the row the player's definition points at, so the action can be found for him.
        game.assets.characters.edit().at(own).motions.push_back({0x0F01, clip::kFire});
        bleeding::Settings settings;
        settings.enabled = true;
        settings.chance = 100;
        // Twenty seconds are longer than the updates run below, so a wound that closes must have
        // been closed by the medicine and not by time.
        settings.seconds = 20;
        settings.medicine = allowed;
        bleeding::State::configure(game.player_actor().bleeding, settings, game.random.seed);
        game.player_actor().bleeding->hit();
        ASSERT_TRUE(game.player_actor().bleeding->active);
        // Well below the maximum, so the healing can be seen and the loop below has something to
        // wait for.
        game.player_actor().health = 40;
        game.player_actor().inventory[size_t(items::kind::Kind::Medicine)] = 1;
        game.hud.selected = items::kind::Kind::Medicine;

        ASSERT_TRUE(game.step(actor::button::kTriangle).ok());
        ASSERT_TRUE(game.step(0).ok());
        ASSERT_EQ(uint16_t(game.player_actor().motion.action), 0x0F01);
        // The item is used up when the motion starts, long before it heals.
        EXPECT_EQ(game.player_actor().inventory[size_t(items::kind::Kind::Medicine)], 0);
        // Taken at frame 55: full health on the next update.
        int updates = 0;
        // Counts the updates until the health is full. The limit of 100 ends the loop if the
        // medicine does not work, and the checks after it then fail.
        while (game.player_actor().health < game.player_actor().max_health && updates < 100) {
            ASSERT_TRUE(game.step(0).ok());
            ++updates;
        }
        const actor::Actor& p = game.player_actor();
        EXPECT_EQ(p.health, p.max_health);
        EXPECT_GE(updates, 55);
        EXPECT_EQ(p.bleeding->active, !allowed);
        // The remaining time must agree with the active flag: zero once the medicine has closed
        // the wound, still running otherwise.
        EXPECT_EQ(p.bleeding->remaining == 0, allowed);
        // The wound goes on costing life only when the medicine left it open.
        for (int i = 0; i < 90; ++i) ASSERT_TRUE(game.step(0).ok());
        EXPECT_EQ(game.player_actor().health < game.player_actor().max_health, !allowed);
    }
}

TEST(OptionContracts, AGuardsThrownShurikenWoundsThePlayer) {
    Game game = kit_game();
    bleeding::Settings settings;
    settings.enabled = true;
    settings.chance = 100;
    bleeding::State::configure(game.player_actor().bleeding, settings, game.random.seed);
    const actor::Actor& hero = game.player_actor();
    // Copied now, because hero refers to the live actor and would show the health after the hit.
    const int16_t health = hero.health;

    // Starts at the player's own id to mean that no guard was found, which the assertion after the
    // loop checks.
    size_t g = game.player;
    for (size_t id : game.roster.live)
        if (id != game.player && game.roster.get(id)->kind == morvek_test::kGuardKind) g = id;
    ASSERT_NE(g, game.player);
    actor::Actor& guard = *game.roster.get_mut(g);
    guard.attribute &= uint16_t(~actor::kDormant);
    game.scene.models.at(guard.models.front()).flags |= scene::kHasSlot;
    // The guard stands 2000 further along z, and a yaw of 0 faces -z, so the throw goes straight
    // at the hero.
    guard.position = {hero.position.x, hero.position.y, hero.position.z + 2000};
    guard.rotation[1] = 0;
    // With a single shuriken in hand, a count of 0 later proves that it was thrown.
    guard.inventory[size_t(items::kind::Kind::Shuriken)] = 1;
    // The guard's throw plays its idle clip.
    const auto& row = *std::find_if(game.assets.characters.begin(), game.assets.characters.end(),
                                    [](const auto& c) { return c.kind == morvek_test::kGuardKind; });
    const auto idle = std::find_if(row.motions.begin(), row.motions.end(), [](const auto& r) { return r.action == 0x0501; });
    ASSERT_NE(idle, row.motions.end());
    // The throw action is given the idle clip through the shared registrations, so the guard's own
    // row stays as it is.
    game.assets.registrations.push_back({0x0E01, idle->clip});
    {
        // Scoped to this one call, so the context is gone before the game is stepped.
        actor::Context ctx = game.context();
        ASSERT_TRUE(guard.enter(ctx, 0x0E01, 0).value());
    }
    bool thrown = false;
    // Stops as soon as the wound opens, and after 90 updates at the latest. The throw comes before
    // the hit, so it is noted on the way.
    for (int i = 0; i < 90 && !game.player_actor().bleeding->active; ++i) {
        ASSERT_TRUE(game.step(0).ok());
        thrown = thrown || game.roster.get(g)->inventory[size_t(items::kind::Kind::Shuriken)] == 0;
    }
    EXPECT_TRUE(thrown);
    const actor::Actor& after = game.player_actor();
    EXPECT_LT(after.health, health);
    EXPECT_TRUE(after.bleeding->active);
    // The chance draw, from the wound's own generator only.
    EXPECT_EQ(after.bleeding->random.calls, 1u);
}

}  // namespace
}  // namespace morvek_core::game
