#include "core/game/activation.h"

#include <algorithm>
#include <utility>

#include "assets/wrap.h"
#include "core/game/game.h"

namespace morvek_core::game::activation {

namespace {

constexpr int32_t kBudgetBytes = 60536;
constexpr int32_t kBytesPerActor = 5000;
constexpr int16_t kLeastBudget = 3;
constexpr int16_t kMostBudget = 6;

}  // namespace

void Activation::update_budget(int32_t sampled_bytes) {
    raw_budget = int16_t(morvek_assets::wrap::sub32(kBudgetBytes, sampled_bytes) / kBytesPerActor - 1);
    const int16_t next = raw_budget >= 2 ? raw_budget : int16_t(budget - 1);
    budget = std::clamp(next, kLeastBudget, kMostBudget);
    count = 0;
}

}  // namespace morvek_core::game::activation

namespace morvek_core::game {

namespace w = morvek_assets::wrap;
using actor::Actor;
using morvek_assets::fail;

namespace {

constexpr int32_t kPeriod = 30;  // the pass runs once a second
constexpr int32_t kFirstPass = 30;  // the clock of the mission's first pass
constexpr uint64_t kOpenStage = 8;  // every actor near enough runs there
constexpr uint16_t kLongSight = 0x0F05;  // the player's action that widens the near distance
constexpr int32_t kNear = 13000;
constexpr int32_t kFarNear = 26000;
constexpr int32_t kWakeRange = 17000;
// A dormant actor closer than this stays dormant under rule L.
constexpr int32_t kStayAsleep = 13001;
constexpr int16_t kHiddenKind = items::kAnimalKind;
constexpr int16_t kNeverSleeps = 132;
constexpr int16_t kReturner = 131;
constexpr int16_t kStageReturner = 135;  // on stages 6 and 7
// The home-floor probe starts this far above the actor's height.
constexpr int32_t kProbeRise = 1500;

Result<scene::Model*> body(scene::Scene& scene, const Actor& a) {
    if (a.models.empty()) return fail("Actor model has no waist");
    if (a.models.front() >= scene.models.size()) return fail("Missing coordinate");
    return &scene.models[a.models.front()];
}

bool dormant(const Actor& a) { return (a.attribute & actor::kDormant) != 0; }

// Where the actor stands the root scene model stands too.
Status move_to(Actor& a, scene::Scene& scene, const math::Vector3<int32_t>& position) {
    if (a.root_model >= scene.models.size()) return fail("Missing coordinate");
    a.position = position;
    math::Matrix root = std::as_const(scene.models)[a.root_model].local;
    root.translation = position;
    scene.models[a.root_model].set_local(root);
    return {};
}

}  // namespace

Status Game::activate() {
    // Actors are read through the roster's const view and reached for
    // writing only where a step writes them, so that the pass leaves the
    // change stamps of those it only counts or passes over.
    const auto& read = std::as_const(roster);
    const auto wake = [&](size_t id, bool counted) -> Status {
        Actor& a = *roster.get_mut(id);
        scene::Model* model = MORVEK_TRY(body(scene, a));
        a.attribute &= uint16_t(~actor::kDormant);
        // A body whose slot went with its death has no box to switch back
        // on: flagged without one, its next update would look for it.
        if (model->slot) model->flags |= scene::kHasSlot;
        if (counted) activation.count = w::add16(activation.count, 1);
        return {};
    };
    const auto sleep = [&](Actor& a) -> Status {
        scene::Model* model = MORVEK_TRY(body(scene, a));
        a.attribute |= actor::kDormant;
        model->flags &= uint16_t(~scene::kHasSlot);
        return {};
    };
    const auto kept = [&](const Actor& a) {
        return roster.keep_all_active && a.id != player && !(!a.script_kind && a.kind == kHiddenKind) &&
               a.health >= 0;
    };

    if (roster.keep_all_active)
        for (size_t id : roster.live) {
            const Actor* a = read.get(id);
            if (!a) return fail("Actor no longer exists");
            if (kept(*a) && dormant(*a)) MORVEK_TRY(wake(id, false));
        }

    if (w::rem32(clock, kPeriod) != 0 || drawing.step != drawing::Step::Normal) return {};

    const Actor& hero = player_actor();
    const math::Vector3<int32_t> at = hero.position;
    const int32_t near = uint16_t(hero.motion.action) == kLongSight ? kFarNear : kNear;
    activation.update_budget(int32_t(drawing.sampled));

    const uint64_t stage = assets.stage.index;
    const bool first = clock == kFirstPass;
    const int32_t budget = activation.budget;
    const auto distance_to = [&](const math::Vector3<int32_t>& p) {
        return math.vector_distance({w::sub32(p[0], at[0]), w::sub32(p[1], at[1]), w::sub32(p[2], at[2])});
    };
    const auto visible = [&](size_t id) {
        return std::find(visible_actors.begin(), visible_actors.end(), id) != visible_actors.end();
    };
    const auto count_one = [&] { activation.count = w::add16(activation.count, 1); };
    // Rule L: a dormant actor close by stays so; further out the budget decides.
    const auto rule_l = [&](size_t id, int32_t d) -> Status {
        if (d < kStayAsleep || activation.count >= budget) return {};
        return wake(id, true);
    };
    const auto rest = [&](size_t id, bool exempt) -> Status {
        if (exempt && read.get(id)->kind == kNeverSleeps) return {};
        Actor& a = *roster.get_mut(id);
        if ((!a.script_kind && a.kind == kReturner) || (a.kind == kStageReturner && (stage == 6 || stage == 7))) {
            // Back to its stage position; the last entry of its kind wins.
            bool placed = false;
            for (const auto& entry : assets.story_actors) {
                if (entry.kind != a.kind) continue;
                MORVEK_TRY(move_to(a, scene, {entry.position[0], entry.position[1], entry.position[2]}));
                placed = true;
            }
            if (placed && a.kind == kReturner && a.health == 0) a.health = 1;
        } else if ((a.attribute & actor::kNoFall) == 0 && a.status != actor::state::State::Dead) {
            const math::Vector3<int32_t> home{a.home[0], w::sub32(a.position[1], kProbeRise), a.home[1]};
            if (distance_to(home) > kWakeRange) {
                const int32_t floor = MORVEK_TRY(terrain::level(assets.terrain, cursor, home, 0));
                if (floor != terrain::kNoFloor) MORVEK_TRY(move_to(a, scene, {home[0], floor, home[2]}));
            }
        }
        return sleep(a);
    };
    const auto as_kept = [&](size_t id, int32_t d) -> Status {
        const Actor& a = *read.get(id);
        if (!dormant(a)) {
            count_one();
            return {};
        }
        if (stage == kOpenStage || first || a.health < 0) return wake(id, true);
        return rule_l(id, d);
    };

    for (size_t id : roster.live) {
        if (id == player) continue;
        const Actor* found = read.get(id);
        if (!found) return fail("Actor no longer exists");
        const Actor& a = *found;
        const int32_t d = distance_to(a.position);
        const bool active = !dormant(a);
        if (kept(a)) {
            MORVEK_TRY(as_kept(id, d));
        } else if (d > kWakeRange) {
            if (active) MORVEK_TRY(rest(id, true));
        } else if ((a.kind & 0xF0) == 0x80 || a.kind == kHiddenKind || a.health < 0) {
            MORVEK_TRY(as_kept(id, d));
        } else if (first || stage == kOpenStage) {
            if (active) {
                count_one();
            } else {
                MORVEK_TRY(wake(id, true));
            }
        } else if (budget > int32_t(visible_actors.size())) {
            if (d < near || activation.count < budget) {
                if (active) {
                    count_one();
                } else {
                    MORVEK_TRY(rule_l(id, d));
                }
            } else if (active) {
                MORVEK_TRY(rest(id, true));
            }
        } else if (d >= near) {
            if (active) MORVEK_TRY(rest(id, true));
        } else if (!active) {
            if (visible(id)) MORVEK_TRY(rule_l(id, d));
        } else if (activation.count < budget || visible(id)) {
            count_one();
        } else {
            MORVEK_TRY(rest(id, false));
        }
    }
    return {};
}

}  // namespace morvek_core::game
