/*
 * Builds an actor from a model's parts and a registry definition, and checks an actor against the
 * assets it plays with. with_definition creates the motion, selects the idle clip on it, and then
 * sums the part chains into bounds from which the body size for the kind follows; the first
 * failing step returns its error and no actor. Sizes are computed with 16-bit wrapping helpers, so
 * extreme model values wrap.
 */
#include "core/morvek2/actor.h"

#include <algorithm>
#include <cstdlib>

#include "assets/checkpoint.h"
#include "assets/format.h"
#include "assets/wrap.h"

namespace morvek_core::morvek2::actor {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::model::Part;
using morvek_assets::morvek2::edition::Edition;
using morvek_assets::wrap::add16;
using morvek_assets::wrap::mul16;
using morvek_assets::wrap::neg16;

namespace {

// Indexed by the state's value, so the order must follow the enum.
constexpr std::array<std::string_view, State::kCount> kStateNames = {
    "Normal", "Ready", "Crouched", "Wall", "Ledge", "Swimming", "Jumping", "Special", "Item", "Attack", "Hurt", "Dead"};

// The last state is 0x0B, so valid codes end at 0x0BFF.
constexpr int16_t kLastAction = 0x0BFF;
constexpr int16_t kHeroWidth = 450;
// The bodies of the heroes and their doubles count as 125 each way.
constexpr int16_t kHeroHalfExtent = 125;
constexpr int16_t kHeightAboveModel = 200;
constexpr int16_t kInvincibleKind = 104;
constexpr int16_t kInvincibleHealth = 0x7FFF;
// Both hands stay with a body that has lost a part.
constexpr uint32_t kHands = 0x820;

// The lowest value, -32768, wraps back to itself and stays negative, so the maximum in
// model_bounds passes over it.
int16_t magnitude16(int16_t v) { return v < 0 ? neg16(v) : v; }

// Width and height of a kind's body from its model's bounds.
std::array<int16_t, 2> body_dimensions(int16_t kind, const ModelBounds& b) {
    // Half extents of 60 and 40 give 200.
    const auto around = [](int16_t x, int16_t z) { return mul16(2, add16(x, z)); };
    const int16_t below_limit = std::min(around(b.half_width, b.half_depth), kHeroWidth);
    const int16_t tall = add16(b.height, kHeightAboveModel);
    switch (kind) {
        // Square and free of the 450 cap: half extents of 200 and 150 give 700 both ways.
        case 113: {
            const int16_t side = around(b.half_width, b.half_depth);
            return {side, side};
        }
        case 117:
        case 229:
            return {b.height, b.height};
        case 121:
        case 122:
            return {200, 1000};
        default:
            break;
    }
    if (kind < 0) return {below_limit, tall};
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 246:
        case 248:
        case 249:
            // 2 * (125 + 125) is 500, so the cap makes this width 450 whatever the model; only the
            // height follows its bounds.
            return {std::min(around(kHeroHalfExtent, kHeroHalfExtent), kHeroWidth), tall};
        default:
            return {below_limit, tall};
    }
}

}  // namespace

Result<State> State::from_action(int16_t action) {
    if (action < 0 || action > kLastAction)
        return fail(format("Unknown Morvek 2 action state 0x{:x}", uint16_t(action)));
    // 0x0512 gives 5, Swimming. The range check above keeps the result within the twelve states,
    // which name relies on when it indexes its table.
    return State(static_cast<Value>(action >> 8));
}

std::string_view State::name() const { return kStateNames[value_]; }

Result<ModelBounds> model_bounds(std::span<const Part> parts) {
    ModelBounds bounds;
    for (const Part& part : parts) {
        std::array<int16_t, 3> sum = part.offset;
        int16_t parent = part.parent;
        // A chain longer than the parts has come round to a part again.
        for (size_t steps = 0; parent >= 0; ++steps) {
            if (steps == parts.size()) return fail("Cyclic model hierarchy");
            const auto up = std::find_if(parts.begin(), parts.end(), [&](const Part& p) { return p.number == parent; });
            if (up == parts.end()) return fail("Missing Morvek 2 joint");
            // Offsets are added without any rotation: a part at y -100 on a root at y -300 sums to
            // -400 and counts as a height of 400.
            for (size_t c = 0; c < 3; ++c) sum[c] = add16(sum[c], up->offset[c]);
            parent = up->parent;
        }
        bounds.half_width = std::max(bounds.half_width, magnitude16(sum[0]));
        bounds.height = std::max(bounds.height, neg16(sum[1]));
        bounds.half_depth = std::max(bounds.half_depth, magnitude16(sum[2]));
    }
    return bounds;
}

MORVEK_VALUE_DEFINE(Actor)

bool Actor::operator==(const Actor&) const = default;

Result<Actor> Actor::with_definition(int16_t kind, int16_t definition, std::span<const Part> parts,
                                     const Resources& resources) {
    const auto& registry = resources.registry;
    if (registry.edition != Edition::Japan)
        return fail("Native Morvek 2 gameplay requires Japanese actor definitions");
    const auto* entry = registry.actor(definition);
    if (entry == nullptr) return fail("Unknown Morvek 2 actor");

    Actor actor;
    actor.motion = MORVEK_TRY(motion::Motion::create(parts));
    const std::optional<int16_t> idle = registry.clip(definition, 0);
    if (!idle) return fail("Missing Morvek 2 idle motion");
    MORVEK_TRY(actor.motion.select_clip(0, *idle, *resources.clips));
    const ModelBounds bounds = MORVEK_TRY(model_bounds(parts));

    actor.kind = kind;
    actor.dimensions = body_dimensions(kind, bounds);
    actor.health = kind == kInvincibleKind ? kInvincibleHealth : entry->health();
    // Taken from the health just set, so the invincible kind has 0x7FFF as its maximum too.
    actor.max_health = actor.health;
    actor.turn = entry->turn();
    actor.skill = entry->skill();
    // kind stays as placed, while definition_kind returns the one stored here. When both are equal
    // the override stays empty and definition_kind falls back to kind.
    if (kind != definition) {
        Override used;
        used.kind = definition;
        actor.definition_override = std::move(used);
    }
    return actor;
}

uint32_t Actor::attached_mask() const {
    if (!death || !death->part) return 0xFFFFFFFFu;
    // For a severed part with index 3 the cleared bits are 0x8 and 0x820, which leaves 0xFFFFF7D7.
    // The remainder keeps the shift below 32.
    return ~((1u << (death->part->index % 32)) | kHands);
}

// The pose comes first because its rotation count bounds the tracks' joints; a track without a
// joint passes.
Status Actor::validate() const {
    const auto& pose = motion.pose;
    if (!pose.validate().ok()) return fail("Invalid Morvek 2 actor");
    for (const auto& track : motion.tracks)
        if (track.joint && *track.joint >= pose.rotations.size()) return fail("Invalid Morvek 2 actor");
    return {};
}

Status Actor::check(const Resources& resources) const {
    MORVEK_TRY(validate());
    // An empty index passes, but a fresh actor holds row 0, so it fails against an empty attack
    // table.
    if (attack.index && *attack.index >= resources.weapons.attacks.size()) return fail("Invalid Morvek 2 actor");
    return {};
}

Status Resources::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(registry.capture(capture));
    MORVEK_TRY(capture.shared_arc(clips));
    MORVEK_TRY(capture.value(weapons));
    MORVEK_TRY(capture.value(commands));
    return capture.shared_arc(math.shared_tables());
}

}  // namespace morvek_core::morvek2::actor
