// The world frames of a drawn body remembered by what decides them: a
// standing cast plays the same loops of poses again and again, and where
// every part changed since the last update and hangs from a part found
// before it or from a base (a root, or a model hanging from one), each
// part's frame depends on the parts' local frames and the bases' frames
// alone. A body of another shape is always
// walked. Never saved and changes no result: equal to any other memo, and a
// copy starts empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/math/math.h"
#include "core/scene.h"

namespace morvek_assets::model {
struct Geometry;
}

namespace morvek_core::scene {

class BodyFrames {
public:
    BodyFrames() = default;
    BodyFrames(const BodyFrames&) {}
    BodyFrames& operator=(const BodyFrames&) { return *this; }
    bool operator==(const BodyFrames&) const { return true; }

    // Bodies of more parts, or hanging from more bases, are not remembered.
    static constexpr size_t kParts = 32;
    static constexpr size_t kBases = 2;
    // The poses remembered for one body; past them it starts again.
    static constexpr size_t kPoses = 256;

    // Finds and stamps the frames of `models`, in order, as Scene::world()
    // of each in turn would, where body `who` met the same inputs before;
    // whether it did. Where it did not but the shape fits, the next keep()
    // for `who` remembers what the walk gives.
    bool restore(Scene& scene, std::span<const size_t> models, size_t who);
    // After the walk of every one of `models`: remembers their frames
    // under the inputs the last restore() for `who` found unknown.
    void keep(const Scene& scene, std::span<const size_t> models, size_t who);
    // Brings near the pose body `who` is likely to meet next.
    void expect(size_t who) const;
    // The world frames of the pose body `who` has this update, one for each
    // of its models in order, the last restore() having found it or the
    // keep() after it having kept it; none where it has none.
    std::span<const Matrix> worlds(size_t who) const;

    // What a drawn body's packet total depends on besides its parts' frames:
    // the count memo's era (one view and one set of tables), the part table,
    // the parts counted, the fog rule and the models in its hands with their
    // frames.
    static constexpr size_t kHeld = 3;
    struct Tally {
        uint64_t era = 0;
        const void* parts = nullptr;
        uint64_t mask = 0;
        bool far = false;
        std::span<const morvek_assets::model::Geometry* const> held;
        std::span<const Matrix> held_frames;
    };
    // The total noted with the pose body `who` has this update, the last
    // restore() having found it or the keep() after it having kept it, under
    // the same tally; none where it has none or the pose is not known.
    std::optional<uint32_t> total(size_t who, const Tally& tally) const;
    // Notes `total` with that pose; nothing where the pose is not known or
    // the tally holds more models in hand than kHeld.
    void note(size_t who, const Tally& tally, uint32_t total);

private:
    struct Total {
        bool set = false;
        bool far = false;
        uint32_t total = 0;
        uint32_t held = 0;
        uint64_t era = 0;
        const void* parts = nullptr;
        uint64_t mask = 0;
        std::array<const morvek_assets::model::Geometry*, kHeld> geometry{};
        std::array<Matrix, kHeld> frames;

        bool holds(const Tally& tally) const;
    };
    struct Body {
        // The shape the poses were kept for: the models, each one's parent
        // (an earlier part or a base), and the bases the parts hang from,
        // each a root or a model hanging from a root (its ground).
        std::vector<size_t> models;
        std::vector<size_t> parents;
        std::vector<size_t> bases;
        std::vector<size_t> grounds;
        bool fits = false;
        // Each pose: the bases' frames, the parts' locals, then their
        // worlds; `stride` frames.
        size_t stride = 0;
        std::vector<Matrix> poses;
        std::vector<uint64_t> keys;
        std::vector<uint32_t> next;     // the pose found after each last time
        std::vector<uint32_t> index;    // by key: 1 + the pose, or 0
        uint32_t last = kNone;
        bool pending = false;
        std::vector<Matrix> inputs;     // the unknown inputs of the last restore()
        uint64_t pending_key = 0;
        // The pose `last` is this update's: restored or kept since the
        // last restore() began.
        bool current = false;
        std::vector<Total> totals;      // by pose
    };
    static constexpr uint32_t kNone = ~uint32_t{0};

    static bool shape(Body& body, const Scene& scene, std::span<const size_t> models);
    static uint64_t key_of(std::span<const Matrix> inputs);
    static bool same(std::span<const Matrix> a, const Matrix* b);
    void stamp(Body& body, Scene& scene, uint32_t pose) const;

    std::vector<Body> bodies_;
};

}  // namespace morvek_core::scene
