// The view's section of a diagnostic report.
#include <nlohmann/json.hpp>

#include "pc/diagnostics/environment/renderer.h"
#include "pc/window/view/view.h"

namespace morvek_pc::window::view {

nlohmann::json View::diagnostic_snapshot() const {
    nlohmann::json out = ::morvek_pc::diagnostics::environment::renderer(adapter, *shared_window, config, renderer);
    out["lights"] = lights.size();
    out["model_interpolation"] = interpolation;
    out["player_model"] = model_key;
    // Null tells that no model is forced, as opposed to a forced key that is an empty string.
    out["randomizer_player"] = forced_model ? nlohmann::json(*forced_model) : nlohmann::json(nullptr);
    size_t patches = 0;
    // Sums the patches over all identities: two identities with 3 and 1 patches report 4, not 2.
    for (const auto& [identity, list] : pack->model_patches) patches += list.size();
    // The pack is read unchecked and so must be set, which load_configured_pack ensures even on
    // failure by putting an empty one in place. Absent bodies count as 0.
    out["artwork"] = {{"error", pack_error ? nlohmann::json(*pack_error) : nlohmann::json(nullptr)},
                      {"textures", pack->textures.size()},
                      {"models", pack->models.size()},
                      {"model_patches", patches},
                      {"water_rules", pack->water.size()},
                      {"vegetation_rules", pack->vegetation.size()},
                      {"body_textures", bodies ? bodies->textures.size() : 0},
                      {"custom_bodies", bodies ? bodies->models.size() : 0}};
    return out;
}

}  // namespace morvek_pc::window::view
