/*
 * Reads a decoded game from its settings through its stage and video memory to its live actors,
 * and stops at the first fault. The model, character and clip counts are taken once, and the
 * helpers hold the stored indices against them. The order matters: severed_valid indexes the scene
 * with a value that references_valid has already bounded.
 */
#include "pc/savestate/validate.h"

#include <algorithm>
#include <iterator>

#include "core/game/checks.h"
#include "core/game/game.h"

namespace morvek_pc::savestate {

using morvek_assets::fail;
using morvek_assets::Status;

namespace {

namespace checks = morvek_core::game::checks;

// The console's whole video memory, 1024 × 512 texels.
constexpr size_t kVramTexels = morvek_assets::texture::kVramWords;
// Body parts that can come off: head, right arm, left arm.
constexpr uint64_t kSeverable[] = {2, 4, 6};

// One maximum puts the seven settings under a single inclusive bound: 100 passes, 101 fails.
bool dismemberment_valid(const morvek_core::game::dismemberment::Settings& s) {
    return std::max({s.stealth_head, s.dive_head, s.arms, s.right_arm, s.player_head, s.player_arms,
                     s.player_right_arm}) <= 100;
}

bool references_valid(const morvek_core::actor::Actor& a, size_t slot, size_t models, size_t characters,
                      size_t clips) {
    // An actor's id has to equal the slot that holds it, and it needs at least one model.
    if (a.id != slot || a.models.empty() || !checks::definition_inside(a, characters) || a.root_model >= models)
        return false;
    if (std::ranges::any_of(a.models, [&](size_t m) { return m >= models; })) return false;
    // An actor without a clip passes; one with a clip needs an index below the clip count.
    return !a.motion.clip || *a.motion.clip < clips;
}

bool severed_valid(const morvek_core::game::dismemberment::Part& part, const morvek_core::actor::Actor& a,
                   const morvek_core::scene::Scene& scene, size_t models) {
    // The size test guards the lookup below: an actor with five models may lose part 2 or 4, but
    // part 6 is refused.
    if (std::ranges::find(kSeverable, part.index) == std::end(kSeverable) || part.index >= a.models.size()) return false;
    if (!part.parent || *part.parent >= models) return false;
    const size_t model = a.models[size_t(part.index)];  // below the model count: checked with the references
    // The detached part's model must have scene model 0 as its parent, whereas part.parent may be
    // any model in range.
    return scene.models[model].parent == size_t(0);
}

}  // namespace

Status validate_game(const morvek_core::game::Game& game) {
    if (!dismemberment_valid(game.combat.dismemberment)) return fail("Invalid dismemberment settings in savestate");
    const auto& roster = game.roster;
    const size_t slots = roster.slots.size();
    const auto& assets = game.assets;
    const int32_t mission = assets.stage.mission;
    // Absent second video memory is accepted. When present, its pointer is tested for null before
    // its size is read.
    const bool second_vram_valid = !assets.sandbox_vram || (*assets.sandbox_vram &&
                                                            (*assets.sandbox_vram)->pixels.size() == kVramTexels);
    // A tile mission's stage has no campaign mission: it is -1 there, and
    // only there.
    const bool mission_valid = game.trial ? mission == -1 : mission >= 0 && mission <= 10;
    // The range test on the player comes before the occupancy test that uses it as a slot. A
    // collision count equal to the slot count is a full table and passes.
    if (!mission_valid || game.player >= slots || !checks::occupied(roster, game.player) ||
        game.collision.used > game.collision.slots.size() || assets.vram.pixels.size() != kVramTexels ||
        !second_vram_valid)
        return fail(kInvalidMission);
    const size_t models = game.scene.models.size();
    const size_t characters = assets.characters.size();
    const size_t clips = assets.clips().size();
    // The live list holds slot numbers from the save, so occupancy is tested before the actor is
    // dereferenced.
    for (const size_t slot : roster.live) {
        if (!checks::occupied(roster, slot)) return fail("Missing savestate actor");
        const auto& actor = *roster.get(slot);
        if (actor.bleeding && (slot != game.player || !actor.bleeding->valid()))
            return fail("Invalid bleeding status in savestate");
        if (!references_valid(actor, slot, models, characters, clips))
            return fail("Invalid actor reference in savestate");
        if (actor.severed && !severed_valid(*actor.severed, actor, game.scene, models))
            return fail("Invalid detached body part in savestate");
    }
    return {};
}

}  // namespace morvek_pc::savestate
