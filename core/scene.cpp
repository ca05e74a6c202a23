#include "core/scene.h"

#include <utility>

#include "core/scene_world.h"

namespace morvek_core::scene {

using morvek_assets::fail;

namespace {

// The walk's chain of model numbers: inline for ordinary depths, on the heap
// only for unusually deep hierarchies.
class Chain {
public:
    size_t size() const { return size_; }
    size_t operator[](size_t i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }
    void push(size_t n) {
        if (size_ < kInline)
            inline_[size_] = n;
        else
            spill_.push_back(n);
        ++size_;
    }

private:
    static constexpr size_t kInline = 32;
    std::array<size_t, kInline> inline_;  // filled up to size_ only
    std::vector<size_t> spill_;
    size_t size_ = 0;
};

}  // namespace

Scene::Scene() { models.emplace_back(); }

size_t Scene::add(std::optional<size_t> parent, const Matrix& local) {
    Model m;
    m.parent = parent;
    m.local = local;
    models.push_back(m);
    return models.size() - 1;
}

Result<Matrix> Scene::world(size_t number) { return cached_world(*this, number); }

Result<Matrix> detail::walk(Scene& scene, size_t number) {
    // Read through a const view: only the frames written renew their
    // models' change stamps.
    const auto& models = std::as_const(scene.models);
    const uint32_t tick = scene.tick;
    // First only find where the walk stops, recording nothing: most frames
    // are stamped already or have nothing to recompute.
    size_t current = number;
    size_t steps = 0;
    size_t changed = 0;  // 1 + the highest chain position whose local changed; 0 for none
    size_t stop = 0;     // the chain position whose world frame is the base
    for (;;) {
        // A chain longer than the model list must repeat a model. A walk that
        // repeats one can only go round: every stop depends on the model
        // alone, and a loop holds no root and no missing model.
        if (steps > models.size()) return fail("Cyclic coordinate hierarchy");
        const size_t p = steps++;
        if (current >= models.size()) return fail("Missing coordinate");
        const Model& m = models[current];
        if (m.parent) {
            if (m.tick == tick) {
                stop = p;
                break;
            }
            if (m.tick == 0) changed = p + 1;
            current = *m.parent;
            continue;
        }
        if (m.tick == 0 || m.tick == tick) {
            if (m.tick == 0 || !(m.world == m.local)) {
                Model& root = scene.models[current];
                root.world = root.local;
                root.tick = tick;
            }
            stop = p;
            break;
        }
        // Recompute below the highest changed model from its parent's cached
        // frame, however old that frame is.
        if (changed) {
            stop = changed;
            break;
        }
        return models[number].world;
    }
    if (stop == 0) return models[number].world;

    // Then compose down from the base, through models known to exist.
    Chain chain;
    for (size_t n = number; chain.size() < stop; n = *models[n].parent) chain.push(n);
    Matrix base = models[*models[chain[stop - 1]].parent].world;
    for (size_t j = stop; j-- > 0;) {
        Model& m = scene.models[chain[j]];
        m.world = math::matrix::compose(base, m.local);
        m.tick = tick;
        base = m.world;
    }
    return base;
}

Status Scene::validate() const {
    if (tick == 0) return fail("Scene tick is 0");
    return {};
}

}  // namespace morvek_core::scene
