#include "core/game/setup.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/ai/programs.h"
#include "core/game/trial/cast.h"
#include "core/items/items.h"
#include "core/misc/misc.h"
#include "core/roster/roster.h"

namespace morvek_core::game::setup {

namespace {

namespace w = morvek_assets::wrap;
namespace stage = morvek_assets::stage;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

// The program word of the player: no AI.
constexpr uint16_t kPlayerProgram = 0x1111;
// Where the setup's helper actors stand, far outside every stage.
constexpr Vector3<int32_t> kAside{999000, 999000, 999000};
// The hidden actor of the disguise item.
constexpr int16_t kHiddenKind = items::kAnimalKind;
// `attribute` bits the setup writes.
constexpr uint16_t kStory = 0x0002;
constexpr uint16_t kPatrols = 0x0008;
// Story actors keep only these bits before they become story actors.
constexpr uint16_t kStoryKeep = 0xFF79;
// A story actor stands on ground at most this far above its row's height.
constexpr int32_t kStoryProbeRise = 1000;
// The layout list the setup draws from holds this many layouts.
constexpr size_t kLayoutChoices = 3;

Vector3<int32_t> vector(const stage::Point& p) { return {p[0], p[1], p[2]}; }

// One record of the stage's object table, as the construction pass replays it.
struct Entry {
    uint64_t key = 0;  // the record's index in the object table
    std::variant<const stage::Enemy*, const stage::Pickup*, const morvek_assets::misc::Spawn*> spawn;
};

// The object table in record order.
std::vector<Entry> construction_list(const stage::MissionAssets& assets) {
    std::vector<Entry> list;
    list.reserve(assets.stage_enemies.size() + assets.stage_pickups.size() + assets.misc->spawns.size());
    for (const auto& enemy : assets.stage_enemies) list.push_back({enemy.slot, &enemy});
    for (const auto& [index, pickup] : assets.stage_pickups) list.push_back({index, &pickup});
    for (const auto& spawn : assets.misc->spawns) list.push_back({spawn.placement, &spawn});
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return list;
}

Status replay(const std::vector<Entry>& list, roster::Roster& roster, items::Items& items, misc::Misc& props,
              actor::Context& world) {
    for (const Entry& entry : list) {
        if (const auto* enemy = std::get_if<const stage::Enemy*>(&entry.spawn)) {
            (void)MORVEK_TRY(roster.spawn((*enemy)->kind, vector((*enemy)->position), (*enemy)->facing, world));
        } else if (const auto* pickup = std::get_if<const stage::Pickup*>(&entry.spawn)) {
            const stage::Pickup& p = **pickup;
            if (p.kind >= items::kind::kKinds) return fail(format("Invalid item kind {}", p.kind));
            const Vector3<int32_t> at = vector(p.position);
            const int32_t ground = MORVEK_TRY(terrain::level(world.assets.terrain, world.terrain, at, 0));
            // Without ground under it a pickup keeps its own height.
            const Vector3<int32_t> laid{at.x, ground == terrain::kNoFloor ? at.y : ground, at.z};
            roster::Actors actors{roster};
            (void)MORVEK_TRY(items.drop(static_cast<items::kind::Kind>(p.kind), std::nullopt, laid, {}, actors, world));
        } else {
            props.spawn(*std::get<const morvek_assets::misc::Spawn*>(entry.spawn), world);
        }
    }
    return {};
}

// The actor of a slot the setup filled itself.
actor::Actor& at(roster::Roster& roster, size_t slot) { return *roster.get_mut(slot); }

// The actor's position and rotation into its root model.
void place_root(const actor::Actor& a, actor::Context& world) {
    world.scene.models[a.root_model].set_local(a.root(world.math));
}

uint8_t sort_class(int16_t kind) {
    const auto low = uint8_t(kind & 0xFF);
    if (low < 0x10) return 0;
    if (low >= 0x80 && low <= 0x8F) return 1;
    return 2;
}

bool in_range(int16_t kind, uint16_t first, uint16_t last) {
    const auto k = uint16_t(kind);
    return k >= first && k <= last;
}

// The stage's own adjustment of the enemy and boss counts.
int16_t stage_adjustment(uint64_t stage, uint16_t player_kind) {
    if (stage == 2 || stage == 3) return 1;
    if (stage == 10) return player_kind == 0 ? 2 : 1;
    return 0;
}

}  // namespace

Result<Cast> construct(roster::Roster& roster, items::Items& items, misc::Misc& props, uint16_t player_kind,
                       actor::Context& world) {
    stage::MissionAssets& assets = world.assets;
    if (assets.trial_setup) return trial::construct(roster, items, props, player_kind, world);

    // 1, 2. The construction pass.
    MORVEK_TRY(replay(construction_list(assets), roster, items, props, world));

    // The player.
    const size_t player = MORVEK_TRY(roster.spawn(w::to_i16(player_kind), {0, 0, 0}, 0, world));
    {
        actor::Actor& p = at(roster, player);
        p.think = MORVEK_TRY(ai::programs::Programs::decode(kPlayerProgram));
        p.attribute &= uint16_t(~actor::kSightOn);
        p.position = vector(assets.stage.focus);
        p.rotation = {0, w::to_i16(assets.stage.start_facing()), 0};
        scene::Model& root = world.scene.models[p.root_model];
        root.set_local({root.local.rotation, p.position});
    }

    // The disguise's hidden actor and its snapshots.
    const size_t hidden = MORVEK_TRY(roster.spawn(kHiddenKind, kAside, 0, world));
    at(roster, hidden).attribute |= actor::kDormant;
    items.summoned_dog = hidden;
    const size_t model = MORVEK_TRY(roster.spawn(assets.hero_stage_kind, kAside, 0, world));
    MORVEK_TRY(items.capture_disguises(at(roster, player), at(roster, model), world.scene));
    MORVEK_TRY(roster.remove(model, world));
    world.effects.reset();

    // Clean-up: the player alone.
    while (roster.live.size() >= 2) MORVEK_TRY(roster.remove(roster.live[1], world));
    if (roster.live.empty() || roster.live.front() != player)
        return fail("Construction actors displaced the stage player");

    // One of the stage's layouts, drawn once; the list is taken, so a
    // later setup over the same assets keeps this choice.
    if (assets.layouts) {
        if (assets.layouts->size() < kLayoutChoices) return fail("Stage layout list holds fewer than three layouts");
        std::vector<stage::Layout> layouts = std::move(*assets.layouts);
        assets.layouts.reset();
        const int32_t draw = world.random.next();
        const auto index = size_t(draw % int32_t(kLayoutChoices));
        assets.select_layout(std::move(layouts[index]));
    }

    {
        roster::Actors actors{roster};
        MORVEK_TRY(items.restore_layout(actors, world));
    }

    // The layout's enemies, asleep until activated.
    const size_t watched = at(roster, player).root_model;
    const std::vector<stage::Enemy> enemies = *assets.enemies;
    for (const stage::Enemy& enemy : enemies) {
        const size_t slot = MORVEK_TRY(roster.spawn(enemy.kind, vector(enemy.position), 0, world));
        actor::Actor& e = at(roster, slot);
        e.rotation[1] = enemy.facing;
        e.attribute |= actor::kDormant;
        e.target_model = watched;
        world.scene.models[e.models.front()].flags &= uint16_t(~scene::kHasSlot);
        MORVEK_TRY(e.setup_think(uint16_t(enemy.think)));
        if (!enemy.patrol.empty()) {
            std::vector<std::array<int32_t, 4>> points;
            points.reserve(enemy.patrol.size());
            for (const auto& [point, value] : enemy.patrol) points.push_back({point[0], point[1], point[2], value});
            e.patrol = actor::patrol::Patrol::make(points, e.position);
            e.attribute |= kPatrols;
        }
    }

    // The story actors, out of play.
    for (const auto& row : assets.story_actors) {
        const auto found = roster.find(row.kind);
        const size_t slot = found ? *found : MORVEK_TRY(roster.spawn(row.kind, {0, 0, 0}, 0, world));
        actor::Actor& s = at(roster, slot);
        s.position = vector(row.position);
        s.home = {row.position[0], row.position[2]};
        const Vector3<int32_t> probe{s.position.x, w::sub32(s.position.y, kStoryProbeRise), s.position.z};
        const int32_t ground = MORVEK_TRY(terrain::level(assets.terrain, world.terrain, probe, 0));
        if (ground != terrain::kNoFloor && ground < s.position.y) s.position.y = ground;
        s.rotation[1] = row.yaw;
        place_root(s, world);
        MORVEK_TRY(s.setup_think(uint16_t(row.program)));
        s.attribute = uint16_t((s.attribute & kStoryKeep) | kStory | actor::kDormant);
        s.health = -1;
        s.target_model = watched;
    }

    // By class: heroes and low kinds, then bosses, then the rest.
    std::stable_sort(roster.live.begin(), roster.live.end(), [&](size_t a, size_t b) {
        return sort_class(at(roster, a).kind) < sort_class(at(roster, b).kind);
    });

    // Who is on the stage.
    Statistics counts;
    for (size_t slot : roster.live) {
        const actor::Actor& a = at(roster, slot);
        if (slot == player || a.max_health < 0 || a.kind == kHiddenKind) continue;
        if (in_range(a.kind, 0x90, 0x9F)) {
            counts.citizens = w::add16(counts.citizens, 1);
            continue;
        }
        counts.enemies = w::add16(counts.enemies, 1);
        if (in_range(a.kind, 0x80, 0x8F)) counts.bosses = w::add16(counts.bosses, 1);
    }

    const int16_t adjustment = stage_adjustment(assets.stage.index, player_kind);
    counts.enemies = w::sub16(counts.enemies, adjustment);
    counts.bosses = w::sub16(counts.bosses, adjustment);

    return Cast{player, counts};
}

}  // namespace morvek_core::game::setup
