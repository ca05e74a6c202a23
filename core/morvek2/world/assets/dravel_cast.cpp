// The cast of a main-game mission in second-game form (kinds, program codes
// and patrols), and the campaign that makes its stage one gameplay area.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "assets/format.h"
#include "core/game/game.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/assets/dravel.h"

namespace morvek_core::morvek2::world::assets {

namespace {

namespace m2 = morvek_assets::morvek2;
using morvek_assets::fail;
using morvek_assets::Result;

constexpr std::optional<int16_t> kNoKind = std::nullopt;

// By main-game kind, sixteen to a row.
constexpr std::array<std::optional<int16_t>, dravel::kMappedKinds> kActorKinds = {
    // 0x00
    0, 1, 0, 1, kNoKind, kNoKind, kNoKind, 35, 36, 37, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    // 0x10
    35, 36, 37, 35, 36, 37, 35, 36, 37, 35, 36, 37, kNoKind, kNoKind, kNoKind, kNoKind,
    // 0x20
    64, 65, 72, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    kNoKind, kNoKind,
    // 0x30
    48, 48, 50, 51, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    kNoKind, kNoKind,
    // 0x40
    49, 51, 50, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    kNoKind, kNoKind,
    // 0x50
    83, 84, 85, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    kNoKind, kNoKind,
    // 0x60
    79, 73, 72, 72, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    kNoKind, kNoKind,
    // 0x70
    86, 87, 88, 94, 94, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    kNoKind,
    // 0x80: the bosses.
    224, 240, 231, 250, 226, 238, 113, 246, 245, 113, 246, 240, 225, 231, 224, 224,
    // 0x90: the citizens.
    100, 97, 97, 105, 105, 97, 97, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind, kNoKind,
    // 0xA0
    123, 123, 122, 122, 121, 121, kNoKind, kNoKind, kNoKind, 26};

// The think values a standing actor keeps as its own program.
constexpr uint8_t kFirstOwnThink = 4;
constexpr uint8_t kLastOwnThink = 6;
// The standing program for every other think value.
constexpr uint8_t kDefaultThink = 3;
constexpr uint32_t kRuntimeBits = 0x0000'0FFF;
constexpr unsigned kProgramShift = 16;

}  // namespace

namespace dravel {

std::optional<int16_t> actor_kind(uint16_t kind) { return kind < kActorKinds.size() ? kActorKinds[kind] : kNoKind; }

uint16_t ai_code(int16_t kind, bool patrol, uint8_t think) {
    if ((kind & 0xF0) == 0x60) return kCitizenProgram;
    if (patrol) return kPatrolProgram;
    const uint8_t n = think & 0xF;
    return uint16_t(kStandingProgram + (n >= kFirstOwnThink && n <= kLastOwnThink ? n : kDefaultThink));
}

uint32_t ai_word(const morvek_core::ai::programs::Programs& think) { return uint32_t(think.word()) << kProgramShift; }

uint16_t live_ai_code(int16_t kind, bool patrol, uint32_t word) {
    if ((word & kRuntimeBits) == 0 && (word >> kProgramShift) == 0) return 0;
    return ai_code(kind, patrol, uint8_t((word >> kProgramShift) & 0xF));
}

std::vector<m2::layout::Waypoint> waypoints(
    const std::vector<std::pair<morvek_assets::stage::Point, int32_t>>& patrol) {
    std::vector<m2::layout::Waypoint> out;
    out.reserve(patrol.size());
    for (const auto& [point, wait] : patrol) out.push_back({.x = point[0], .z = point[2], .code = 0, .wait = wait});
    return out;
}

}  // namespace dravel

namespace {

// Main-game kinds without a second-game actor that a live roster may hold:
// left out rather than refused.
bool spared_kind(uint16_t kind) { return (kind >= 4 && kind <= 6) || (kind >= 166 && kind <= 168); }

bool story_in_play(const morvek_assets::executable::StoryActor& story) {
    const auto k = uint16_t(story.kind);
    if (k < dravel::kFirstStoryKind || k > dravel::kLastStoryKind) return false;
    return std::all_of(story.position.begin(), story.position.end(),
                       [](int32_t v) { return std::abs(int64_t(v)) < dravel::kStoryReach; });
}

// Every kind placed anywhere in the mission, so that the assets hold them:
// the enemies of both lists, then the story actors in play.
std::vector<m2::layout::Actor> placed_cast(const morvek_assets::stage::MissionAssets& mission) {
    std::vector<m2::layout::Actor> out;
    for (const auto* list : {&*mission.enemies, &mission.stage_enemies})
        for (const morvek_assets::stage::Enemy& enemy : *list) {
            const std::optional<int16_t> kind = dravel::actor_kind(uint16_t(enemy.kind));
            if (!kind) continue;
            m2::layout::Actor a;
            a.waypoints = dravel::waypoints(enemy.patrol);
            a.slot = enemy.slot;
            a.position = enemy.position;
            a.kind = *kind;
            a.program = dravel::ai_code(*kind, !a.waypoints.empty(), uint8_t(enemy.think & 0xF));
            a.value_6 = enemy.facing;
            out.push_back(std::move(a));
        }
    for (const morvek_assets::executable::StoryActor& story : mission.story_actors) {
        if (!story_in_play(story)) continue;
        const std::optional<int16_t> kind = dravel::actor_kind(uint16_t(story.kind));
        if (!kind) continue;
        m2::layout::Actor a;
        a.slot = out.size() + dravel::kStorySlotBase;
        a.position = story.position;
        a.kind = *kind;
        a.program = dravel::kStoryProgram;
        a.value_6 = story.yaw;
        out.push_back(std::move(a));
    }
    return out;
}

// The roster in its order but the player: who the layout places, each in
// its roster slot.
Result<std::vector<m2::layout::Actor>> live_cast(const morvek_core::game::Game& game) {
    const std::vector<morvek_assets::stage::Enemy>& placements = *game.assets.enemies;
    std::vector<m2::layout::Actor> out;
    for (const size_t slot : game.roster.live) {
        if (slot == game.player) continue;
        const morvek_core::actor::Actor* live = game.roster.get(slot);
        if (live == nullptr) return fail("Missing Dravel roster actor");
        const auto main_kind = uint16_t(live->kind);
        const std::optional<int16_t> kind = dravel::actor_kind(main_kind);
        if (!kind) {
            if (spared_kind(main_kind)) continue;
            return fail(morvek_assets::format("Unmapped Dravel actor 0x{:x}", main_kind));
        }
        m2::layout::Actor a;
        a.position = {live->position.x, live->position.y, live->position.z};
        const auto placed = std::find_if(placements.begin(), placements.end(), [&](const auto& p) {
            return p.kind == live->kind && p.position == a.position;
        });
        if (placed != placements.end()) a.waypoints = dravel::waypoints(placed->patrol);
        a.slot = slot;
        a.kind = *kind;
        a.program = dravel::live_ai_code(*kind, !a.waypoints.empty(), dravel::ai_word(live->think));
        a.value_6 = live->rotation[1];
        out.push_back(std::move(a));
    }
    return out;
}

// One gameplay sequence on the imported map, its results after it, and the
// mission's start for the hero.
void host_campaign(m2::campaign::Campaign& c, size_t hero, uint64_t stage, uint32_t map) {
    c.sequences = {{m2::campaign::kind::Gameplay{m2::campaign::Scripted{}}, uint16_t(map), 1, std::nullopt},
                   {m2::campaign::kind::Results{}, uint16_t(stage), std::nullopt, std::nullopt}};
    c.starts = {};
    c.starts[hero][size_t(stage)] = 0;
}

}  // namespace

std::optional<int16_t> Assets::dravel_actor_kind(uint16_t kind) { return dravel::actor_kind(kind); }

Status Assets::import_cast(const m2::DiscInput& input, const std::vector<m2::layout::Actor>& actors) {
    std::vector<int16_t> kinds;
    kinds.reserve(actors.size());
    for (const m2::layout::Actor& a : actors) kinds.push_back(a.kind);
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    cast = kinds;
    if (kinds.size() > dravel::kMaxImportedVoices) return fail("Too many Morvek 2 voices in imported stage");
    for (const int16_t kind : kinds) MORVEK_TRY(load_actor(input, kind));
    return {};
}

Result<std::pair<Assets, m2::layout::Layout>> Assets::dravel_campaign(const m2::DiscInput& input,
                                                                        const morvek_core::game::Game& game,
                                                                        size_t hero, bool alternate) {
    const morvek_assets::stage::MissionAssets& mission = game.assets;
    // Before the disc is read.
    if (mission.stage.index > dravel::kLastStage) return fail("Invalid Dravel stage");

    // The host map's tables, the stage's start.
    m2::layout::Layout layout;
    layout.sequence = 0;
    layout.map = dravel::kHostMap;
    layout.start = mission.stage.focus;
    layout.facing = mission.stage.start_facing();
    Assets a = MORVEK_TRY(equipped(input, hero, layout, alternate));

    // Every kind the mission places.
    MORVEK_TRY(a.import_cast(input, placed_cast(mission)));

    MORVEK_TRY(a.import_stage(game));

    layout.map = a.level.index;
    host_campaign(a.campaign, hero, mission.stage.index, a.level.index);

    // Who is on the stage now.
    layout.actors = MORVEK_TRY(live_cast(game));
    MORVEK_TRY(a.import_cast(input, layout.actors));

    return std::pair{std::move(a), std::move(layout)};
}

}  // namespace morvek_core::morvek2::world::assets
