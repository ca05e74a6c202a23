// Where the environment's level values live in the loaded level:
//
// | level value                          | field                                        |
// |--------------------------------------|----------------------------------------------|
// | a dynamic's shape index              | `Dynamic::model` (one `Bounds` entry and one |
// |                                      |   `object_sizes` entry per object model)     |
// | a dynamic's parameter                | `Dynamic::trigger`, cut to 16 bits           |
// | a dynamic's kind                     | `Dynamic::kind` read as signed 16-bit        |
// | a shape's three reference offsets    | `Bounds::offset`                             |
// | a shape's height value               | `Bounds::height`                             |
// | a shape's two half-extents (e, f)    | `Bounds::width`, `Bounds::depth`             |
// | a shape's scenery visibility size    | `Level::object_sizes`                        |
// | a static's effect type and phase     | `static_effect`, `static_phase`              |
// | a grid cell's first byte             | `activity`                                   |
// | a trigger placement                  | `objects::Trigger`, field for field          |
#include "core/morvek2/environment/environment.h"

#include <algorithm>

#include "assets/morvek2/level.h"
#include "assets/wrap.h"
#include "core/math/math.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/visibility.h"
#include "core/random.h"
#include "core/scene.h"

namespace morvek_core::morvek2::environment {

namespace {

namespace w = morvek_assets::wrap;
using morvek_assets::morvek2::level::objects::Code;

// A kind 9 object's reference point lies this far below its placement,
// whatever its shape says.
constexpr int32_t kLowReference = 500;

bool counts_frames(int16_t kind) { return kind > 9 && kind != 18 && kind != 256 && kind != 257; }
bool never_collides(int16_t kind) { return kind == 19 || kind == 257 || kind == -1; }
bool pass_through(int16_t kind) { return kind == 5 || kind == 6 || kind == 7 || kind == 20 || kind == 256; }

// Bits 16 to 21 of one draw.
int16_t drawn_phase(random::Random& random) {
    random.next();
    return int16_t((random.seed >> 16) & 0x3F);
}

}  // namespace

// A static's code is its effect type: the placement keeps no other byte
// that could say so.
std::optional<uint16_t> static_effect(const morvek_assets::morvek2::level::objects::Static& placement) {
    if (const auto* code = std::get_if<Code>(&placement.source)) return code->value;
    return std::nullopt;
}

// The stored phase is the placement's first angle, its x rotation.
int16_t static_phase(const morvek_assets::morvek2::level::objects::Static& placement) { return placement.rotation[0]; }

// The loaded grid keeps whether a cell is used, not its first byte.
uint8_t activity(const morvek_assets::morvek2::level::grid::Grid& grid, size_t cell) {
    return cell < grid.cells.size() && grid.cells[cell] ? 1 : 0;
}

morvek_assets::Result<Environment> Environment::create(const morvek_assets::morvek2::level::Level& level,
                                                       scene::Scene& scene, const math::Math& math,
                                                       random::Random& random) {
    const auto& placements = level.objects;
    Environment e;
    // Phases: a draw for each static carrying an effect, the stored phase for the others.
    e.phases.reserve(placements.statics.size());
    for (const auto& placement : placements.statics)
        e.phases.push_back(static_effect(placement) ? drawn_phase(random) : static_phase(placement));
    // Objects, one after the other; the nodes of earlier ones stay on a failure.
    e.objects.reserve(placements.dynamics.size());
    for (const auto& d : placements.dynamics) {
        const int16_t kind = int16_t(d.kind);
        const math::Vector3<int32_t> position{d.position[0], d.position[1], d.position[2]};
        math::Vector3<int32_t> reference = position;
        if (d.model) {
            if (*d.model >= placements.bounds.size()) return morvek_assets::fail("Missing Morvek 2 object bounds");
            const auto& offset = placements.bounds[*d.model].offset;
            const auto [s, c] = math.pair(w::add16(d.angle, 1024));
            reference.x = w::add32(reference.x, ((s >> 7) * offset[2]) >> 5);
            reference.y = w::add32(reference.y, kind == 9 ? kLowReference : offset[1]);
            reference.z = w::add32(reference.z, ((c >> 7) * offset[0]) >> 5);
        }
        const uint32_t cell = MORVEK_TRY(level.grid->object_cell({reference.x, reference.y, reference.z}));
        const size_t model = scene.add(std::nullopt, math::Matrix{math.rotate_yxz({0, d.angle, 0}), reference});
        Object o;
        o.model = model;
        o.cell = cell;
        o.position = position;
        o.angle = d.angle;
        o.bounds = d.model;
        o.kind = kind;
        o.param = d.trigger ? w::to_i16(*d.trigger) : 0;
        e.objects.push_back(o);
    }
    // Triggers, their clocks stopped.
    e.triggers.reserve(placements.triggers.size());
    for (const auto& t : placements.triggers)
        e.triggers.push_back({{t.position[0], t.position[1], t.position[2]}, t.angle, t.kind, t.target, 0});
    return e;
}

morvek_assets::Result<uint8_t> Environment::activate_object(size_t index, const morvek_assets::morvek2::level::Level& level,
                                                            const visibility::View& view, collision::Collision& collision,
                                                            const math::Math& math) {
    if (index >= objects.size()) return morvek_assets::fail("Missing Morvek 2 object");
    Object& o = objects[index];
    if (counts_frames(o.kind) && o.param != 0) o.phase = w::add16(o.phase, 1);
    if (o.bounds) {
        if (*o.bounds >= level.object_sizes.size()) return morvek_assets::fail("Missing Morvek 2 scenery size");
        const uint8_t active = activity(*level.grid, o.cell);
        if (view.object(o.position, level.object_sizes[*o.bounds]) && active != 0) {
            if (!never_collides(o.kind)) MORVEK_TRY(enable_collision(index, level.objects.bounds, collision, math));
            return active;
        }
    }
    collision.remove(o.model);
    return uint8_t{0};
}

morvek_assets::Status Environment::enable_collision(size_t index,
                                                    const std::vector<morvek_assets::morvek2::level::objects::Bounds>& bounds,
                                                    collision::Collision& collision, const math::Math& math) {
    if (index >= objects.size()) return morvek_assets::fail("Missing Morvek 2 object");
    const Object& o = objects[index];
    if (collision.get(o.model)) return {};
    if (!o.bounds) return morvek_assets::fail("Missing Morvek 2 object model");
    if (*o.bounds >= bounds.size()) return morvek_assets::fail("Missing Morvek 2 object bounds");
    const auto& b = bounds[*o.bounds];
    const int32_t e = b.width;
    const int32_t f = b.depth;
    int16_t x = std::max(b.width, b.depth);
    int16_t z = x;
    if (o.kind == 5) {
        const auto [sin, cos] = math.pair(o.angle);
        x = w::to_i16((cos * e >> 12) - (sin * f >> 12));
        z = w::to_i16((sin * e >> 12) + (cos * f >> 12));
    }
    collision::Slot* slot = MORVEK_TRY(collision.insert(o.model));
    slot->flags = pass_through(o.kind) ? 0x1200 : 0x1000;
    slot->size = {x, w::to_i16(kColliderHeight - int32_t(b.height)), z};
    return {};
}

namespace scenery {

namespace {

// The three heroes are kinds 0 to 2.
constexpr int16_t kHeroKinds = 3;
constexpr int16_t kBurnInterval = 10;
constexpr int16_t kBurnDuration = 60;
constexpr uint8_t kBurnSound = 55;

constexpr uint16_t kFlameFlags = 0x5061;
constexpr int32_t kStandardFlame = 4096;
constexpr math::Vector3<int16_t> kStandardFlameBox{500, 300, 500};
constexpr math::Vector3<int16_t> kSmallFlameBox{150, 100, 150};
// The cycle counter's low seven bits; bit 7 stays clear.
constexpr int32_t kCycle = 0x7F;
constexpr int32_t kCycleBit7 = 0x80;
// From this count to 127 a flame is in the active part of its cycle.
constexpr int32_t kActiveFrom = 46;

}  // namespace

morvek_assets::Status Fire::contacts(std::span<const ai::runtime::Agent> agents, collision::Collision& collision,
                                     Events& sink) {
    // 1.-2. Only while the flame collider lives.
    if (!node) return {};
    const std::optional<size_t> own = collision.index(*node);
    if (!own) return {};
    slot = w::to_i16(int64_t(*own));
    // The owners of the bodies touching it, in contact order.
    std::vector<size_t> owners;
    for (const collision::Contact& c : collision.contacts(*node)) {
        const collision::Slot& other = collision.slots[c.slot];
        if ((other.flags & collision::kBody) != 0 && other.owner) owners.push_back(*other.owner);
    }
    // Burn the heroes and the actors with their weapon out.
    for (const size_t a : owners) {
        if (a >= agents.size()) return morvek_assets::fail("Missing Morvek 2 fire contact actor");
        const actor::Actor& burnt = agents[a].actor;
        if (burnt.kind >= kHeroKinds && (burnt.flags & actor::kWeaponDrawn) == 0) continue;
        MORVEK_TRY(sink.emit(event::Burn{a, kBurnInterval, kBurnDuration}));
        MORVEK_TRY(sink.emit(event::Sound{burnt.position, kBurnSound}));
    }
    // Retire the collider.
    collision.remove(*node);
    return {};
}

morvek_assets::Status Fire::flame(const math::Vector3<int32_t>& position, bool suppress, int32_t size, int16_t& phase,
                                  collision::Collision& collision, scene::Scene& scene) {
    // Count, the low seven bits wrapping alone.
    const int16_t q = w::add16(phase, 1);
    phase = int16_t(q & ~kCycleBit7);
    // 2.-4. Suppressed, the last owner restarting, or quiet.
    if (suppress) return {};
    if ((q >> 8) == slot) {
        phase = 0;
        return {};
    }
    if ((q & kCycle) < kActiveFrom) return {};
    // The shared node, unless another flame holds the collider.
    if (node) {
        if (collision.get(*node) != nullptr) return {};
        // A restored node outside the scene.
        if (*node >= scene.models.size()) return morvek_assets::fail("Missing coordinate");
    } else {
        node = scene.add(std::nullopt, math::Matrix::identity());
    }
    // Move it to the flame.
    scene.models[*node].set_local(math::Matrix{math::kIdentityRotation, position});
    // The collider.
    collision::Slot* registered = MORVEK_TRY(collision.insert(*node));
    registered->flags = kFlameFlags;
    registered->size = size == kStandardFlame ? kStandardFlameBox : kSmallFlameBox;
    // The slot it took, in the high byte.
    const std::optional<size_t> j = collision.index(*node);
    if (!j) return morvek_assets::fail("Missing Morvek 2 fire collider");
    phase = w::to_i16((q & kCycle) | int64_t(*j << 8));
    return {};
}

Sprite flame(const morvek_assets::texture::Image& image, math::Vector3<int32_t>& position, int32_t size, bool shift) {
    // Where a flame of this size burns.
    if (size < 1024) {
        position.y = w::add32(position.y, 30);
    } else if (size > 1024 && size <= 1280) {
        position.y = w::add32(position.y, 100);
        if (shift) position.x = w::add32(position.x, 50);
    } else if (size >= 2048) {
        position.y = w::sub32(position.y, w::mul32(size, image.height) / 256);
    }
    // Its fixed shade, rotation and drawing mode.
    return {image, position, {size, size}, kFlameShade, 0, kFlameBlend};
}

std::array<std::optional<Model>, 2> Model::poses(size_t index, const Object& object, int16_t angle,
                                                 const math::Math& math) {
    if (!object.bounds) return {};
    const size_t shape = *object.bounds;
    if (object.kind != 14 || object.param == 0 || object.phase == 1) {
        const int16_t first = object.kind == 9 ? int16_t(object.data) : 0;
        const int16_t third = object.kind == 256 || object.kind == 257 ? int16_t(object.data) : 0;
        return {Model{source::Dynamic{index}, shape, false, object.position, {first, object.angle, third}},
                std::nullopt};
    }
    // A struck object falling in two parts: the moving part slides up to 150
    // along the angle + 1024, drops from 1000 up and tips over.
    const int32_t m = object.phase;
    if (m > 80) return {};
    const auto [s, c] = math.pair(w::add16(angle, 1024));
    const int32_t r = -10 * std::min(m, 15);
    const auto& p = object.position;
    const int32_t x = w::sub32(p.x, w::mul32(s, r) >> 12);
    const int32_t z = w::sub32(p.z, w::mul32(c, r) >> 12);
    const auto tilt_from = [](int32_t k) { return (k - 20) * ((k - 20) / 2 + 5); };
    int32_t y = p.y;
    int32_t tilt = 0;
    if (m <= 9) {
        y = w::sub32(p.y, 1000);
    } else if (m <= 30) {
        y = w::sub32(w::add32(p.y, std::min((m - 10) * (m + 40), 1000)), 1000);
        tilt = m < 20 ? 0 : tilt_from(m);
    } else if (m <= 60) {
        tilt = tilt_from(m);
    } else {
        tilt = 1024;
    }
    return {Model{source::Dynamic{index}, shape, true, p, {0, object.angle, 0}},
            Model{source::Dynamic{index}, shape, false, {x, y, z}, {0, angle, w::to_i16(tilt)}}};
}

}  // namespace scenery

}  // namespace morvek_core::morvek2::environment
