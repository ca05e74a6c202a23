// The second game's kit: a synthetic Japanese disc the built program opens,
// written from the world fixture's area. Its stage is the drawn floor (a
// textured floor whose colour ramps from green near the start to red along
// the player's forward direction) under two blue sky layers; the hero is a
// grey block and the guards red ones. Sequence 9 stands the player alone on
// it, and sequences 134 and 189 repeat it for the benchmark's four scenes.
// Sequence 28 plays in a corner of the same map far behind the others'
// cameras: a green slab with a slate wall too high to climb, whose foot
// stops a walk, an orange ledge to hang from and climb, a yellow crate that
// breaks open into a pickup, and two guards walking a short patrol beyond
// them. Every player starts facing +z and walks face first. None of them
// passes through an equipment screen. Its menu program (MORVEK2/MENU.EXE)
// and menu folder hold the title, the mission selection (each hero's first
// mission its lone area, Vendaryo's second the corner) and the prologue,
// with their music, narration and the title's two movies.
//
//     const Morvek2Kit& kit = Morvek2Kit::shared();
//     auto session = Session::load(kit.input(), kKitSequence, 1);
//     const Morvek2KitFiles files = write_morvek2_kit(folder);   // morvek2.cue, .bin and the profile
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/morvek2_world.h"

namespace morvek_test {

inline constexpr size_t kKitSequence = 9;
inline constexpr size_t kKitPatrolSequence = 28;
inline constexpr std::array<size_t, 4> kKitBenchmarkSequences{9, 28, 134, 189};
// The results every kit area leads to.
inline constexpr size_t kKitResults = 21;
// The goal of the areas the player plays alone (9, 134 and 189), in the
// objective's units of 1,000: x and z within kKitGoalRadius of (0,
// kKitGoalZ), from 3,000 to 5,999 ahead of the start along +z.
inline constexpr int16_t kKitGoalZ = 4;
inline constexpr int16_t kKitGoalRadius = 1;
// The kit's map; its number is also the areas' equipment level, low enough
// that no equipment screen comes first.
inline constexpr uint16_t kKitMap = 1;
// The music stream: its disc path, and the path text GAME.EXE holds.
inline constexpr std::string_view kKitMusicPath = "MORVEK2/XA/M.XA";
inline constexpr const char* kKitMusicPathText = "\\MORVEK2\\XA\\M.XA;1";
// The floor's grey near the start and far ahead, and the colours the
// stage's shade table gives them.
inline constexpr uint8_t kKitNearGrey = 64;
inline constexpr uint8_t kKitFarGrey = 96;
inline constexpr std::array<uint8_t, 3> kKitNearColour{40, 220, 60};
inline constexpr std::array<uint8_t, 3> kKitFarColour{220, 60, 40};
// Every kit player starts facing +z (a half turn: facing 0 looks along
// -z), toward the corner's blocks in sequence 28.
inline constexpr int16_t kKitFacing = 2048;
// Where sequence 28's player starts, facing +z like the other sequences'
// players: the centre of the map's cell
// before the origin's. Everything of that sequence lies 5,000 or more
// behind the other cameras, which stand about 3,300 behind the origin and
// look along +z.
inline constexpr std::array<int32_t, 3> kKitCorner{0, 0, -16000};
// The corner's floor reaches this far to either side of the start. The
// foot along its edge pushes a body standing on it 512 an update, so the
// blocks stand well clear of it: a push off the edge never carries a body
// into a block.
inline constexpr int32_t kKitCornerHalfWidth = 6000;
// The patrol's two guards, beyond the corner's wall, ledge and crate.
inline constexpr std::array<int32_t, 3> kKitGuardAt{500, 0, kKitCorner[2] + 4500};
inline constexpr std::array<int32_t, 3> kKitSecondGuardAt{-500, 0, kKitCorner[2] + 5000};
// Their programs, one a field: patrol (8), investigate (0x20), fight
// (0x100) and pursue (0x2000).
inline constexpr uint16_t kKitGuardProgram = 0x2128;
// A block of the corner standing on the floor at y 0 (up is -y): its
// horizontal extent and the height of its top.
struct KitBlock {
    int32_t x0, z0, x1, z1;
    int32_t top;

    int32_t centre_x() const { return (x0 + x1) / 2; }
    int32_t centre_z() const { return (z0 + z1) / 2; }
};
// The wall: 2,800 high, past any ledge's reach, so it only bars the way.
inline constexpr KitBlock kKitWall{-3500, kKitCorner[2] + 1500, -1500, kKitCorner[2] + 2000, -2800};
// The ledge: its top 1,800 above the floor, the reach of a body shorter
// than 1,600 such as the kit's heroes (1,400).
inline constexpr KitBlock kKitLedge{1500, kKitCorner[2] + 1500, 3500, kKitCorner[2] + 3000, -1800};
// The crate: a breakable stage object of kind 11, which leaves a pickup
// when struck, between the wall and the ledge.
inline constexpr std::array<int32_t, 3> kKitCrateAt{0, 0, kKitCorner[2] + 1600};
inline constexpr uint16_t kKitCrateKind = 11;
// The wall's and the ledge's object kind, one no contact acts on.
inline constexpr uint16_t kKitBlockKind = 8;
inline constexpr int16_t kKitCrateHalf = 300;  // a cube of 600
// The floor along each face of the wall, this deep, is its foot: its
// surfaces carry the slope codes of the ways the wall lies (the probe's
// bits), whose pairs push away from it. A walk into the wall stops at the
// foot's edge. The ledge has none: a caught ledge hangs a body about its
// width (400) from the face.
inline constexpr int32_t kKitBlockFoot = 300;
// Inside each block, a little way in from each face, the floor at y 0 goes
// on under the top in this transition kind (bits 12-13), which a probe
// from outside may not step onto; its slope codes push a body back out.
inline constexpr uint16_t kKitBlockInsideTransition = 0x1000;
// The heroes' hanging motion, which a caught ledge plays while it catches
// and while the body hangs.
inline constexpr int16_t kKitHangClip = 305;
// Climbing up: the climb raises a body hanging below the top from the
// first frame and carries it forward from frame 40, onto a ledge in
// front of it by frame 46 (a little above the top, which it then drops
// onto).
inline constexpr int16_t kKitClimbClip = 306;
inline constexpr uint16_t kKitClimbFrames = 46;
// Shimmying right and left along the ledge, kKitShimmySpeed an update.
inline constexpr int16_t kKitShimmyRightClip = 307;
inline constexpr int16_t kKitShimmyLeftClip = 308;
inline constexpr int16_t kKitShimmySpeed = 20;
// Drawing and sheathing: the idle's 30 frames, so that both reach their
// weapon frame (a third of the way) before they end.
inline constexpr int16_t kKitDrawClip = 309;
// Stepping back (Down) and crawling forward and back (Up and Down while
// crouched), kKitBackSpeed and kKitCrawlSpeed an update.
inline constexpr int16_t kKitBackClip = 310;
inline constexpr int16_t kKitCrawlClip = 311;
inline constexpr int16_t kKitCrawlBackClip = 312;
inline constexpr int16_t kKitBackSpeed = 24;
inline constexpr int16_t kKitCrawlSpeed = 16;
// Fighting. Every attack the heroes and the guards start (0x09xx, the
// stealth kills among them) plays one swing of kKitAttackFrames, still at
// its root so that it moves nobody; its attack row opens the weapon's joint
// (joint 1, kKitStrikingJoints) from frame kKitStrikeStart to
// kKitStrikeEnd, and Square pressed near kKitComboFrame chains the next
// swing. The heroes swing their own clip, whose row strikes with
// kKitHeroAttackPower, so that a hero fells a guard that fights back in a
// few blows; the guards' swing strikes with kKitAttackPower. The weapon's collider sits kKitReach in front of the body at
// kKitStrikeHeight above the floor, so a swing lands on a body standing
// within about kKitReach of the attacker's front.
inline constexpr int16_t kKitAttackClip = 313;
// A swing carries its body forward this far an update, as a lunge: an
// attacker closes in on its target while it strikes and chains.
inline constexpr int16_t kKitLungeSpeed = 60;
// The hero's own swing steps in only a little: a lunge as long as a
// guard's (1,440 over the swing) carries the hero past the guard it aims
// at before its blade opens, and a player could never land a cut.
inline constexpr int16_t kKitHeroLungeSpeed = 10;
inline constexpr uint16_t kKitAttackFrames = 24;
inline constexpr uint8_t kKitAttackPower = 20;
inline constexpr int16_t kKitHeroAttackClip = 318;
inline constexpr uint8_t kKitHeroAttackPower = 50;
inline constexpr uint8_t kKitStrikeStart = 8;
inline constexpr uint8_t kKitStrikeEnd = 14;
inline constexpr uint8_t kKitComboFrame = 16;
inline constexpr uint32_t kKitStrikingJoints = 1u << 1;
inline constexpr int16_t kKitReach = 350;
// The blade's collider is a cube this many units to each side of its
// centre, so that a swing also lands on a body pressed against the
// attacker's front.
inline constexpr int16_t kKitBladeRadius = 150;
inline constexpr int16_t kKitStrikeHeight = 400;
// How far above a body's root its weapon's joint stands.
inline constexpr int16_t kKitBodyJoint = 900;
// A blow plays the stagger (0x0A00 to 0x0A03) and the knock-backs, and a
// death the area's falling motion.
inline constexpr int16_t kKitHurtClip = 314;
inline constexpr uint16_t kKitHurtFrames = 12;
// A body felled falls on its back: the knock-back's lying motion (0x0A25,
// as long as the stagger) and every death (0x0B00 to 0x0B16, as long as the
// area's) turn the root joint, which carries every box, a quarter turn
// over kKitFallOverFrames and hold it there.
inline constexpr int16_t kKitLyingClip = 319;
inline constexpr int16_t kKitDyingClip = 320;
inline constexpr uint16_t kKitDyingFrames = 40;
inline constexpr uint16_t kKitFallOverFrames = 8;
inline constexpr int16_t kKitFallOverTurn = 1024;
// Jumping (Space, 0x0600 to 0x0607): the jump's vertical speed follows its
// clip's frames, rising for the first half (about 1,170 up over
// kKitJumpFrames) and falling for the second; a body still above its floor
// then falls (0x0702, also the let-go from a ledge) until it lands (0x0703).
inline constexpr int16_t kKitJumpClip = 315;
inline constexpr uint16_t kKitJumpFrames = 24;
inline constexpr int16_t kKitFallClip = 316;
inline constexpr uint16_t kKitFallFrames = 20;
inline constexpr int16_t kKitLandClip = 317;
inline constexpr uint16_t kKitLandFrames = 8;

// Map 2: nine props (triangles 100 to 108 across) and nothing else, the
// second game's library Level Studio's mixed-game example places from.
inline constexpr uint32_t kKitPropsMap = 2;
StageFiles props_stage();
// The length of the sound effect that ends the first hero's map-0 bank (its
// ninth program), in samples.
inline constexpr size_t kKitEffectFrames = 4480;
// The effect pictures the game's blood draws with: the flying drop, then
// the splat, the wall stain and the pool.
inline constexpr size_t kKitFlyingDropImage = 1;
inline constexpr size_t kKitSplatImage = 2;
inline constexpr size_t kKitPoolImage = 4;

struct Morvek2Kit {
    Morvek2Area area;
    Morvek2Disc game;
    Morvek2Disc::Files files;
    // The disc image as the written kit's BIN lays it out (raw Mode 2, so
    // that its XA streams play: the music, the narration, the movies).
    Bytes image;

    // Built once.
    static const Morvek2Kit& shared();
    // Over its own copy of the image.
    morvek_assets::morvek2::DiscInput input() const;
};

struct Morvek2KitFiles {
    std::filesystem::path cue;      // morvek2.cue
    std::filesystem::path image;    // morvek2.bin
    std::filesystem::path profile;  // morvek2-supported-build.json
    std::string profile_json;       // its text
    std::filesystem::path fight;    // fight.txt: an input that wins sequence 28 by a fight
};

// Writes the kit's disc, the profile that verifies it and the fight's input
// into the folder.
Morvek2KitFiles write_morvek2_kit(const std::filesystem::path& folder);

// Writes the map sandbox's disc (below) and its profile the same way.
Morvek2KitFiles write_morvek2_sandbox(const std::filesystem::path& folder);

// The main game's profile of the source tree, which a profiled program
// installs beside the kit's.
std::string source_profile_json();

}  // namespace morvek_test

namespace morvek_test {

// How far the walk the forward key plays carries a kit body along its
// facing in one update.
inline constexpr int16_t kKitWalkSpeed = 40;

}  // namespace morvek_test

// ---- The map sandbox's disc -------------------------------------------------
//
//     const Morvek2Sandbox& disc = Morvek2Sandbox::shared();
//     auto sandbox = Sandbox::read(disc.input(), "morvek2.cue", kSandboxMap, std::nullopt, kGuardKind);
//
// On the kit's pattern, a Japanese disc with two maps of the same stage:
// the kit's floor quad over a floor node from x -4,000 to 4,000 and z
// -2,000 to 6,000 at height 0, where the quad is drawn. Map kSandboxBareMap has no layout; map
// kSandboxMap has sequence kSandboxSequence, whose player starts on the
// floor and whose actors are, in order: a "gosk" (a name borrowing the
// speaker's voice) on the floor with a two-point route, a second "gosk"
// kNearFloor above it without one, a "guard" one unit higher still (it
// gets no guard), and a "guard" on the floor. The map's objects are one
// box model placed three times, twice with the same non-zero x rotation,
// and one code placement; the music table holds the eight themes and both
// maps an ambience bank.

namespace morvek_test {

inline constexpr uint32_t kSandboxBareMap = 4;
inline constexpr uint32_t kSandboxMap = 5;
inline constexpr size_t kSandboxSequence = 12;
inline constexpr int16_t kSandboxSpeakerKind = 41;  // "gosk"
inline constexpr std::array<int32_t, 3> kSandboxStart{0, 0, 1000};
inline constexpr uint32_t kSandboxFacing = 1024;
inline constexpr int32_t kSandboxNear = 5000;
// The x rotation of two placements, in 4096ths of a turn.
inline constexpr int16_t kSandboxPitch = 512;
inline constexpr size_t kSandboxStatics = 3;  // placements of the box model

struct Morvek2Sandbox {
    Morvek2Disc game;
    Morvek2Disc::Files files;

    static const Morvek2Sandbox& shared();
    // The same maps on a European disc.
    static const Morvek2Sandbox& europe();
    morvek_assets::morvek2::DiscInput input() const { return game.input(files); }
};

}  // namespace morvek_test

