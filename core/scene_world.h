// Scene::world() without the walk for the shapes most queries meet: a root,
// a model stamped this update, one whose parent's frame is the base of the
// walk (stamped this update, or a root), or a root's grandchild. Any other
// shape walks.
#pragma once

#include <cstddef>
#include <utility>

#include "core/math/matrix.h"
#include "core/scene.h"

namespace morvek_core::scene {

namespace detail {
// Scene::world()'s walk up the chain to the first frame it can build on,
// then down again composing and stamping: every shape of chain.
Result<Matrix> walk(Scene& scene, size_t number);
}  // namespace detail

// The world frame of a short chain, in place, computed and stamped as the
// walk does it; null where the walk is needed (a longer chain, or a broken
// one). The pointer holds until the model list changes.
[[gnu::always_inline]] inline const Matrix* short_chain_world(Scene& scene, size_t number) {
    // Read through a const view; a frame is written (and its model's change
    // stamp renewed) only where it is computed.
    const auto& models = std::as_const(scene.models);
    const uint32_t tick = scene.tick;
    const auto as_root = [&](size_t k) __attribute__((always_inline)) {
        // A root changed or stamped this update is its local frame.
        const Model& r = models[k];
        if (r.tick == 0 || (r.tick == tick && !(r.world == r.local))) {
            Model& w = scene.models[k];
            w.world = w.local;
            w.tick = tick;
        }
    };
    const auto composed = [&](size_t k, const Matrix& base) __attribute__((always_inline)) -> const Matrix* {
        Model& w = scene.models[k];
        w.world = math::matrix::compose(base, w.local);
        w.tick = tick;
        return &w.world;
    };
    if (number >= models.size()) return nullptr;
    const Model& m = models[number];
    if (!m.parent) {
        // An older root keeps its cached frame.
        if (m.tick == 0 || m.tick == tick) as_root(number);
        return &m.world;
    }
    const size_t parent = *m.parent;
    if (parent >= models.size()) return nullptr;
    if (m.tick == tick) return &m.world;
    const Model& p = models[parent];
    // The walk stops at the parent: a stamped one gives its frame; a root
    // changed or stamped this update gives its local again; a root of an
    // older update gives its old frame, and only a changed model is
    // recomputed from it.
    if (p.parent) {
        if (p.tick != tick) {
            // A root's grandchild: the walk goes on to the root, as the
            // parent's own query would, and composes down from there.
            const size_t root = *p.parent;
            if (root >= models.size()) return nullptr;
            const Model& g = models[root];
            if (g.parent) return nullptr;
            if (g.tick == 0 || g.tick == tick) {
                as_root(root);
            } else if (p.tick != 0) {
                // An older root and an unchanged parent: the parent keeps
                // its cached frame and stays unstamped.
                if (m.tick != 0) return &m.world;
                return composed(number, p.world);
            }
            composed(parent, g.world);
        }
    } else if (p.tick == 0 || p.tick == tick) {
        as_root(parent);
    } else if (m.tick != 0) {
        return &m.world;
    }
    return composed(number, p.world);
}

// Scene::world() read in place where the chain is short; else the walk's
// frame, kept in `walked`.
[[gnu::always_inline]] inline Result<const Matrix*> world_in_place(Scene& scene, size_t number, Matrix& walked) {
    if (const Matrix* m = short_chain_world(scene, number)) return m;
    walked = MORVEK_TRY(detail::walk(scene, number));
    return &walked;
}

// Scene::world(): the short chains here, the walk for the rest.
[[gnu::always_inline]] inline Result<Matrix> cached_world(Scene& scene, size_t number) {
    if (const Matrix* m = short_chain_world(scene, number)) return *m;
    return detail::walk(scene, number);
}

}  // namespace morvek_core::scene
