#include "core/scene.h"

#include <algorithm>
#include <cstring>

#include "core/body_frames.h"
#include "core/scene_world.h"
#include "core/visibility.h"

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
    auto& models = scene.models;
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
        Model& m = models[current];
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
            m.world = m.local;
            m.tick = tick;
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
        Model& m = models[chain[j]];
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

// ---------------------------------------------------------------------------
// BodyFrames

namespace {

// Bodies are kept by number up to here; others are always walked.
constexpr size_t kBodies = 4096;
// Twice the poses, so that a probe soon meets an empty place.
constexpr size_t kIndex = 2 * BodyFrames::kPoses;
constexpr size_t kNoGround = ~size_t{0};

}  // namespace

bool BodyFrames::shape(Body& body, const Scene& scene, std::span<const size_t> models) {
    if (std::equal(models.begin(), models.end(), body.models.begin(), body.models.end())) return body.fits;
    body = Body{};
    body.models.assign(models.begin(), models.end());
    const auto& all = scene.models;
    const auto part = [&models](size_t number, size_t before) {
        return std::find(models.begin(), models.begin() + ptrdiff_t(before), number) !=
               models.begin() + ptrdiff_t(before);
    };
    for (size_t i = 0; i < models.size(); ++i) {
        if (models[i] >= all.size()) return false;
        const Model& m = all[models[i]];
        if (!m.parent || *m.parent >= all.size()) return false;
        const size_t parent = *m.parent;
        body.parents.push_back(parent);
        if (part(parent, i)) continue;
        // Not an earlier part: a root, or a model hanging from a root, is
        // built on without a walk; a later part or a longer chain is not.
        if (part(parent, models.size())) return false;
        if (std::find(body.bases.begin(), body.bases.end(), parent) != body.bases.end()) continue;
        size_t ground = kNoGround;
        if (const auto& above = all[parent].parent) {
            if (*above >= all.size() || all[*above].parent || part(*above, models.size())) return false;
            ground = *above;
        }
        if (body.bases.size() == kBases) return false;
        body.bases.push_back(parent);
        body.grounds.push_back(ground);
    }
    body.fits = true;
    body.stride = body.bases.size() + 2 * models.size();
    body.inputs.resize(body.bases.size() + models.size());
    body.index.assign(kIndex, 0);
    return true;
}

uint64_t BodyFrames::key_of(std::span<const Matrix> inputs) {
    uint64_t key = 0x243F6A8885A308D3ull;
    const auto mix = [&key](uint64_t word) {
        key = (key ^ word) * 0x9E3779B97F4A7C15ull;
        key ^= key >> 29;
    };
    for (const Matrix& m : inputs) {
        // The entries and the translation; the padding is no part of a frame.
        uint64_t words[2];
        std::memcpy(words, &m.rotation, sizeof words);
        mix(words[0]);
        mix(words[1]);
        mix(uint64_t(uint16_t(m.rotation[2][2])) | uint64_t(uint32_t(m.translation.x)) << 32);
        mix(uint64_t(uint32_t(m.translation.y)) | uint64_t(uint32_t(m.translation.z)) << 32);
    }
    return key;
}

bool BodyFrames::same(std::span<const Matrix> a, const Matrix* b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

void BodyFrames::stamp(Body& body, Scene& scene, uint32_t pose) const {
    const Matrix* worlds = body.poses.data() + size_t(pose) * body.stride + body.inputs.size();
    for (size_t i = 0; i < body.models.size(); ++i) {
        Model& m = scene.models[body.models[i]];
        m.world = worlds[i];
        m.tick = scene.tick;
    }
    if (body.last != kNone) body.next[body.last] = pose;
    body.last = pose;
    body.current = true;
}

bool BodyFrames::restore(Scene& scene, std::span<const size_t> models, size_t who) {
    if (who < bodies_.size()) bodies_[who].current = false;
    if (who >= kBodies || models.empty() || models.size() > kParts) return false;
    if (bodies_.size() <= who) bodies_.resize(who + 1);
    Body& body = bodies_[who];
    body.pending = false;
    if (!shape(body, scene, models)) return false;

    // Any part already found this update, unchanged, hidden or moved to
    // another parent is walked, and so is a body whose bases moved.
    auto& all = scene.models;
    const size_t bases = body.bases.size();
    for (size_t k = 0; k < bases; ++k) {
        if (body.bases[k] >= all.size()) return false;
        const auto& above = all[body.bases[k]].parent;
        if (body.grounds[k] == kNoGround ? above.has_value() : !above || *above != body.grounds[k]) return false;
        if (above && all[*above].parent) return false;
    }
    // The pose that followed the last one is compared with the scene as it
    // is checked; the inputs are copied out only where it differs.
    const Matrix* expected = nullptr;
    if (body.last != kNone && body.next[body.last] != kNone)
        expected = body.poses.data() + size_t(body.next[body.last]) * body.stride;
    bool as_expected = expected != nullptr;
    for (size_t i = 0; i < models.size(); ++i) {
        if (models[i] >= all.size()) return false;
        const Model& m = all[models[i]];
        if (m.tick != 0 || (m.flags & visibility::option::kHidden) || !m.parent || *m.parent != body.parents[i])
            return false;
        if (as_expected && !(m.local == expected[bases + i])) as_expected = false;
    }
    // Every part is walked now, and reaches its base as the walk does: the
    // bases are found here, stamped where the walk stamps them, and their
    // frames join the key.
    Matrix* in = body.inputs.data();
    for (size_t k = 0; k < bases; ++k) {
        const Matrix* base = short_chain_world(scene, body.bases[k]);
        if (!base) return false;
        in[k] = *base;
        if (as_expected && !(in[k] == expected[k])) as_expected = false;
    }
    if (as_expected) {
        stamp(body, scene, body.next[body.last]);
        return true;
    }
    for (size_t i = 0; i < models.size(); ++i) in[bases + i] = all[models[i]].local;
    const std::span<const Matrix> inputs(in, body.inputs.size());

    // Any pose met before, by its key.
    const uint64_t key = key_of(inputs);
    for (size_t at = key % kIndex;; at = (at + 1) % kIndex) {
        const uint32_t held = body.index[at];
        if (held == 0) break;
        const uint32_t pose = held - 1;
        if (body.keys[pose] == key && same(inputs, body.poses.data() + size_t(pose) * body.stride)) {
            stamp(body, scene, pose);
            return true;
        }
    }
    body.pending = true;
    body.pending_key = key;
    return false;
}

void BodyFrames::expect(size_t who) const {
    if (who >= bodies_.size()) return;
    const Body& body = bodies_[who];
    if (body.last == kNone || body.next[body.last] == kNone) return;
    const auto* at = reinterpret_cast<const char*>(body.poses.data() + size_t(body.next[body.last]) * body.stride);
    for (size_t line = 0; line < body.stride * sizeof(Matrix); line += 64) __builtin_prefetch(at + line);
    const auto* total = reinterpret_cast<const char*>(&body.totals[body.next[body.last]]);
    for (size_t line = 0; line < sizeof(Total); line += 64) __builtin_prefetch(total + line);
}

void BodyFrames::keep(const Scene& scene, std::span<const size_t> models, size_t who) {
    if (who >= bodies_.size()) return;
    Body& body = bodies_[who];
    if (!body.pending) return;
    body.pending = false;
    if (!std::equal(models.begin(), models.end(), body.models.begin(), body.models.end())) return;
    const auto& all = scene.models;
    for (const size_t m : models)
        if (m >= all.size() || all[m].tick != scene.tick) return;
    if (body.keys.size() == kPoses) {
        body.poses.clear();
        body.keys.clear();
        body.next.clear();
        body.totals.clear();
        std::fill(body.index.begin(), body.index.end(), 0);
        body.last = kNone;
    }
    const auto pose = uint32_t(body.keys.size());
    body.poses.insert(body.poses.end(), body.inputs.begin(), body.inputs.end());
    for (const size_t m : models) body.poses.push_back(all[m].world);
    body.keys.push_back(body.pending_key);
    body.next.push_back(kNone);
    body.totals.emplace_back();
    size_t at = body.pending_key % kIndex;
    while (body.index[at] != 0) at = (at + 1) % kIndex;
    body.index[at] = pose + 1;
    if (body.last != kNone) body.next[body.last] = pose;
    body.last = pose;
    body.current = true;
}

std::span<const Matrix> BodyFrames::worlds(size_t who) const {
    if (who >= bodies_.size()) return {};
    const Body& body = bodies_[who];
    if (!body.current || body.last == kNone) return {};
    return {body.poses.data() + size_t(body.last) * body.stride + body.inputs.size(), body.models.size()};
}

bool BodyFrames::Total::holds(const Tally& tally) const {
    return set && era == tally.era && parts == tally.parts && mask == tally.mask && far == tally.far &&
           held == tally.held.size() && tally.held_frames.size() == held &&
           std::equal(tally.held.begin(), tally.held.end(), geometry.begin()) &&
           same(tally.held_frames, frames.data());
}

std::optional<uint32_t> BodyFrames::total(size_t who, const Tally& tally) const {
    if (who >= bodies_.size()) return std::nullopt;
    const Body& body = bodies_[who];
    if (!body.current || body.last == kNone) return std::nullopt;
    const Total& kept = body.totals[body.last];
    if (!kept.holds(tally)) return std::nullopt;
    return kept.total;
}

void BodyFrames::note(size_t who, const Tally& tally, uint32_t total) {
    if (who >= bodies_.size() || tally.held.size() > kHeld || tally.held_frames.size() != tally.held.size()) return;
    Body& body = bodies_[who];
    if (!body.current || body.last == kNone) return;
    Total& kept = body.totals[body.last];
    kept.set = true;
    kept.far = tally.far;
    kept.total = total;
    kept.held = uint32_t(tally.held.size());
    kept.era = tally.era;
    kept.parts = tally.parts;
    kept.mask = tally.mask;
    std::copy(tally.held.begin(), tally.held.end(), kept.geometry.begin());
    std::copy(tally.held_frames.begin(), tally.held_frames.end(), kept.frames.begin());
}

}  // namespace morvek_core::scene
