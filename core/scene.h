// The coordinate tree of one running mission: every stage object, actor part,
// item and effect owns a model whose local frame is relative to its parent.
// World frames are cached per update exactly as the console's coordinate
// library caches them, staleness included, because game state depends on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/stamped_list.h"
#include "core/math/math.h"

namespace morvek_core::scene {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Matrix;

// Model flag bits owned by the collision table.
inline constexpr uint16_t kHasSlot = 0x4000;
inline constexpr uint16_t kTouched = 0x8000;
// The flag of a cut-off body part's model while it still moves.
inline constexpr uint16_t kLoosePart = 0x0002;

struct Model {
    std::optional<size_t> parent;  // none for a root
    Matrix local;                  // relative to the parent (to the world for a root)
    Matrix world;                  // cached world frame
    uint32_t tick = 0;             // scene tick of `world`; 0 = `local` changed since
    uint16_t flags = 0;            // 0x4000 has a collision slot, 0x8000 touched; bits 0-4 visibility
    std::optional<size_t> slot;    // the model's collision slot
    std::array<int16_t, 3> point{};  // model-space reference point for visibility tests

    MORVEK_FIELDS(parent, local, world, tick, flags, slot, point)
    bool operator==(const Model&) const = default;

    // Every writer of `local` marks the cached world stale in the same step.
    void set_local(const Matrix& m) {
        local = m;
        tick = 0;
    }
    // The same from a frame's two parts, each written where it goes: a frame
    // put together first is read back whole from the parts just written.
    void set_local(const math::Rotation& rotation, const math::Vector3<int32_t>& translation) {
        local.rotation = rotation;
        local.translation = translation;
        tick = 0;
    }
};

// The scene's models, each with a change stamp (assets/stamped_list.h).
using Models = morvek_assets::StampedList<Model>;

class Scene {
public:
    // Index = model number; 0 is the root. Stamped, so that a rewind frame
    // copies the models nothing touched unread: read through a const
    // reference where nothing is written.
    Models models;
    uint32_t tick = 1;  // the current update's stamp; never 0

    // One root model with identity frames, at tick 1.
    Scene();

    // Appends a model; its number is the previous model count. The parent is
    // not checked here (world() reports a missing one).
    size_t add(std::optional<size_t> parent, const Matrix& local);

    // The model's world frame, recomputing and stamping only what the cache
    // rules require; "Missing coordinate" or "Cyclic coordinate hierarchy",
    // with nothing changed, on a broken chain.
    Result<Matrix> world(size_t number);

    // Ends an update: the next stamp, skipping 0.
    void finish_tick() { tick = tick == 0xFFFFFFFFu ? 1 : tick + 1; }

    MORVEK_FIELDS(models, tick)
    Status validate() const;
    bool operator==(const Scene&) const = default;
};
MORVEK_CODEC_COMPILED(Scene)

}  // namespace morvek_core::scene
