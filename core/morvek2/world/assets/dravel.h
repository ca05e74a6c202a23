// A main-game stage converted for the second game's engine: its terrain
// becomes the level's collision and map grid, its models, image, placements,
// scrolling textures, pickups and hinged doors and gates the level's content
// (`Assets::import_stage`); its enemies, story actors and live actors become
// layout actors of second-game kinds (`Assets::dravel_campaign`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/morvek2/layout.h"
#include "assets/morvek2/level/grid.h"
#include "assets/result.h"
#include "assets/stage/layout.h"
#include "core/ai/programs.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_core::morvek2::world::assets::dravel {

inline constexpr int32_t kImportedDrawDistance = 17000;
inline constexpr uint16_t kImportedWaterDepth = 4000;
// Two hinge records per hinged spawn; a spawn is refused past this many.
inline constexpr size_t kMaxHingeRecords = 254;

// The map grid over the stage's terrain: one 16-unit cell per grid position
// of a box around every surface, cell i holding i.
morvek_assets::Result<morvek_assets::morvek2::level::grid::Grid> grid(const morvek_core::game::Game& game);

// --- The cast --------------------------------------------------------------

// Main-game kinds the kind table covers; every kind from here on has no
// second-game actor.
inline constexpr size_t kMappedKinds = 170;
// The stage sound bank holds the voices of at most this many actor kinds.
inline constexpr size_t kMaxImportedVoices = 11;
// The second-game map whose tables, motions and hero data an imported stage
// uses.
inline constexpr size_t kHostMap = 8;
// The largest main-game stage number.
inline constexpr uint64_t kLastStage = 10;
// Story actors of these main-game kinds inside this box take part; others
// are parked out of play.
inline constexpr uint16_t kFirstStoryKind = 128;
inline constexpr uint16_t kLastStoryKind = 142;
inline constexpr int32_t kStoryReach = 300000;
// Layout slots of story actors start here, after the enemies' own.
inline constexpr size_t kStorySlotBase = 100;

// The program codes a layout actor is given: one for every second-game kind
// 0x60 to 0x6F (the main game's citizens become them), a patrolling
// actor's, a standing actor's (plus a think value of 4 to 6, else 3) and a
// story actor's.
inline constexpr uint16_t kCitizenProgram = 0x1514;
inline constexpr uint16_t kPatrolProgram = 0x2128;
inline constexpr uint16_t kStandingProgram = 0x2120;
inline constexpr uint16_t kStoryProgram = 0x2115;

// The second-game kind standing for a main-game kind; none where the second
// game has no such actor.
std::optional<int16_t> actor_kind(uint16_t kind);

// The program code of a layout actor of second-game kind `kind`, with or
// without a patrol, from a main-game think value (its low four bits).
uint16_t ai_code(int16_t kind, bool patrol, uint8_t think);

// The main game's AI word of a freshly built actor: its program word in the
// high half, no runtime bits in the low one.
uint32_t ai_word(const morvek_core::ai::programs::Programs& think);
// The program code of a live actor: none (0) when its AI word holds neither
// runtime bits (0 to 11) nor a program (16 to 31), else `ai_code` of its
// think value (bits 16 to 19).
uint16_t live_ai_code(int16_t kind, bool patrol, uint32_t word);

// A main-game patrol as layout waypoints: each point's x and z (its height
// dropped), action 0 and its own wait.
std::vector<morvek_assets::morvek2::layout::Waypoint> waypoints(
    const std::vector<std::pair<morvek_assets::stage::Point, int32_t>>& patrol);

}  // namespace morvek_core::morvek2::world::assets::dravel
