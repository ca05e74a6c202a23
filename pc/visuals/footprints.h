// Snow footprints' helpers: the textures whose surfaces count as snow, so
// that the stages' own snowy ground takes footprints without modern snow.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_mesh/bounds.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/call_log.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::renderer::culling {
struct Frustum;
}
namespace morvek_pc::settings::weather {
struct Weather;
}
namespace morvek_pc::render_mesh {
class ModelSet;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}

namespace morvek_pc::visuals::footprints {

// The built-in snow textures; with `use_pack`, each pack surface whose
// `snow` is given adds (true) or removes (false) its texture.
std::set<std::string> snow_materials(const pack::Pack& pack, bool use_pack);

// The built-in list's text: a sorted array of texture identities.
extern const std::string_view kSnowMaterials;

// One foot on the ground at an update.
struct Contact {
    interpolation::Part key;          // the foot's part
    std::array<float, 3> position{};  // world units, negative Y up
    std::array<float, 3> forward{};   // the foot's forward axis
    bool operator==(const Contact&) const = default;
};

// One foot of a model: its part and the point of it that meets the ground,
// in the part's own space.
struct Foot {
    size_t part = 0;
    morvek_assets::model::Short3 point{};
    MORVEK_FIELDS(part, point)
    bool operator==(const Foot&) const = default;
};

// The at most two lowest leaf parts of a 15-part model, lowest first; none
// for any other part count.
std::vector<Foot> feet(std::span<const morvek_assets::model::Part> parts);

// One print in the snow.
struct Mark {
    render_mesh::SharedVertices vertices = std::make_shared<const std::vector<render_mesh::Vertex>>();
    std::array<float, 3> position{};  // the surface point under the foot
    float age = 0;                    // seconds
    float burial = 0;                 // seconds of full snowfall fallen on it
    bool exposed = false;             // open to the current snowfall
    std::optional<float> fade;        // set to 1 when retired, then falls to 0
    // The vertices' box, worked out on first use; a copy keeps it.
    mutable std::optional<render_mesh::bounds::Box> bounds;

    MORVEK_FIELDS(vertices, position, age, burial, exposed, fade)
    bool operator==(const Mark& other) const {
        return position == other.position && age == other.age && burial == other.burial &&
               exposed == other.exposed && fade == other.fade &&
               (vertices == other.vertices || (vertices && other.vertices && *vertices == *other.vertices));
    }

    // How strongly it shows when `seconds` of full snowfall bury a print.
    float opacity(uint16_t seconds) const;
    // Whether its box grown by |detail| × 100 + 2 meets the frustum.
    bool visible(const renderer::culling::Frustum& frustum, float detail) const;
};

// The snow footprints: the prints left, oldest first, and where each foot
// last left one.
struct Footprints {
    std::optional<uint64_t> begun;                  // the update last begun
    std::optional<std::array<float, 3>> snowfall;   // the direction `exposed` was worked out for
    std::map<int16_t, std::vector<Foot>> model_feet;  // by model number
    std::map<interpolation::Part, std::array<float, 3>> previous;
    std::vector<Mark> marks;  // oldest first
    CallLog log;

    MORVEK_FIELDS(begun, snowfall, model_feet, previous, marks)
    bool operator==(const Footprints& other) const {
        return begun == other.begun && snowfall == other.snowfall && model_feet == other.model_feet &&
               previous == other.previous && marks == other.marks;
    }

    // Into a rewind frame: its binary form, each mark's vertices shared.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // Forgets the prints and the feet's last positions.
    void clear() {
        marks.clear();
        previous.clear();
    }
    // Starts update `tick` at the snow cover: ages, fills and drops prints.
    // Whether prints are laid this update: no while the footprints do not
    // run (every print then removed) and for an update already begun; the
    // prints are cleared when `tick` does not follow the last one begun.
    bool begin(uint64_t tick, const surfaces::Surfaces&, const settings::weather::Weather&, float snow);
    // Lays the prints of the update's feet, then retires the oldest over
    // the budget.
    void contacts(std::span<const Contact> contacts, const surfaces::Surfaces&, const settings::weather::Weather&,
                  float snow);
    // Gives the oldest live prints over 384 prints or 49,152 vertices their fade.
    void retire_to_budget();
    // Follows the main game's living, standing actors' feet one update at
    // the given snow level; `models` (may be null) dresses the actors as
    // they are drawn.
    void tick(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
              const surfaces::Surfaces& surfaces, const settings::weather::Weather& weather, float snow);
    // As `tick` for the second game: the source is asked for its feet only
    // when the update lays prints.
    void tick_contacts(uint64_t tick, const std::function<std::vector<Contact>()>& source,
                       const surfaces::Surfaces& surfaces, const settings::weather::Weather& weather, float snow) {
        if (begin(tick, surfaces, weather, snow)) contacts(source(), surfaces, weather, snow);
    }
    // The prints the camera sees (every print without a camera), oldest
    // first, in one batch.
    render_effects::Geometry geometry(const settings::weather::Weather&, const std::optional<glm::mat4>& camera,
                                      float detail) const;
};

}  // namespace morvek_pc::visuals::footprints
