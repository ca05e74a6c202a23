// The scene drawing's environment across drawings and saved states.
#include <utility>

#include "core/morvek2/world/assets.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/morvek2/native/render/state.h"

namespace morvek_pc::morvek2::native::render {

// The returned pointer refers into the `environment` member, so it holds only until that member is
// reset, replaced or moved away.
morvek_assets::Result<environment::Environment*> SceneDrawing::ensure_environment(
    const morvek_assets::morvek2::level::Level& level, const Models& models,
    const morvek_core::morvek2::world::assets::Assets& assets, renderer::Renderer& renderer,
    std::span<const render_effects::QuadTexture> effect_textures) {
    const morvek_core::math::Math& math = assets.resources.math;
    // Creation and rebuilding exclude each other: an environment made by this call is not rebuilt
    // in the same call, and one that is present and not stale is returned untouched.
    if (!environment)
        environment = MORVEK_TRY(environment::Environment::create(level, models.scene, math, renderer, effect_textures));
    else if (environment->stale)
        MORVEK_TRY(environment->rebuild(level, models.scene, math, renderer, effect_textures));
    return &*environment;
}

void SceneDrawing::preserve_environment(SceneDrawing&& previous) {
    environment = std::move(previous.environment);
    // Moving from an optional leaves it engaged with a moved-from value, so the reset is what
    // makes the previous scene really hold none.
    previous.environment.reset();
    if (environment) environment->stale = true;
    clock = previous.clock;
}

// The lighting is left out because `restore_state` derives it from the level again. An absent
// environment stays absent in the state, which on restoring means it is dropped.
state::SceneState SceneDrawing::capture_state() const {
    state::SceneState state;
    if (environment) state.environment = environment->capture_state();
    state.clock = clock;
    return state;
}

morvek_assets::Status SceneDrawing::restore_state(const state::SceneState& state,
                                                  const morvek_assets::morvek2::level::Level& level,
                                                  const Models& models,
                                                  const morvek_core::morvek2::world::assets::Assets& assets,
                                                  renderer::Renderer& renderer,
                                                  std::span<const render_effects::QuadTexture> effect_textures) {
    if (!state.environment) {
        environment.reset();
    } else {
        // The environment has to exist and fit this level before saved values go into it. A
        // failure returns here, with the clock and lighting still as they were.
        environment::Environment* restored =
            MORVEK_TRY(ensure_environment(level, models, assets, renderer, effect_textures));
        restored->restore_state(*state.environment);
    }
    clock = state.clock;
    lighting = lighting::Lighting::create(level);
    return {};
}

}  // namespace morvek_pc::morvek2::native::render
