// The second game's bridge to the shared cosmetic systems of the main view:
// weather with thunder, snow footprints, contact effects, blood marks,
// pools and runoff, and waterfall spray, for one drawn stage.
//
// Once per stage it turns the stage's models into the renderer's terrain
// mesh, the surface tree the cosmetic systems cast rays against, and the
// water faces of the spray. Then, once per simulation tick, it advances the
// systems and replays into them what the simulation recorded (the contact
// history's contacts and blood marks, the living actors' feet). Everything
// per tick is keyed by the tick number, never by wall-clock time, so the
// cosmetic state is the same at any frame rate, catches up at most 30 ticks
// after a jump, and is saved and restored with rewind frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "audio/thunder.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/render_effects/geometry.h"
#include "pc/renderer/mesh.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/footprints.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/water.h"
#include "pc/visuals/weather/weather.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_assets::morvek2::level {
struct Level;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_core::morvek2::world {
struct World;
}
namespace morvek_core::morvek2::world::assets {
struct Assets;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::settings::blood {
struct Blood;
}
namespace morvek_pc::settings::weather {
struct Weather;
}
namespace morvek_pc::visuals::models {
struct Meshes;
}
namespace morvek_pc::morvek2::native::contact {
struct History;
}

namespace morvek_pc::morvek2::native::render::environment {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_audio::thunder::ThunderCue;
using Point = std::array<float, 3>;

// Runoff takes entry 2, the player's death pool entry 4.
inline constexpr size_t kEffectTextures = 5;
inline constexpr size_t kRunoffTexture = 2;
inline constexpr size_t kDeathPoolTexture = 4;
// After a jump each system replays at most this many ticks.
inline constexpr uint64_t kCatchUp = 30;
// The source key of the player's death pool, which no mark id reaches.
inline constexpr uint64_t kDeathPoolKey = UINT64_MAX;
// The death pool grows for this many steps.
inline constexpr uint64_t kDeathPoolSteps = 40;

// One placed environment object of the frame.
struct Object {
    bool active = false;
    SceneryPlacement placement;  // its model by key or by index, position and angles
};

// The frame's environment objects, with the keyed models they may name.
struct Objects {
    std::span<const Object> list;
    const std::map<uint32_t, morvek_assets::model::Part>* keyed = nullptr;
};

// What the owner hands `advance` and `update`, all borrowed. `assets`,
// `level`, `meshes` and `math` are always given.
struct Inputs {
    glm::mat4 view_projection{1.0f};
    // Without a world there are no foot contacts, no leaf scatter and no
    // rotation table for the statics.
    const morvek_core::morvek2::world::World* world = nullptr;
    const morvek_core::morvek2::world::assets::Assets* assets = nullptr;
    uint64_t tick = 0;  // the simulation tick presented
    const contact::History* history = nullptr;
    // Absent: the level's own object list.
    const Objects* objects = nullptr;
    const morvek_assets::morvek2::level::Level* level = nullptr;
    const visuals::models::Meshes* meshes = nullptr;
    const morvek_core::math::Math* math = nullptr;
    // Entry 2 textures runoff, entry 4 the player's death pool; a blood
    // quad names its own.
    std::span<const render_effects::QuadTexture> effect_textures;
    float blend = 1.0f;  // between the last two ticks
};

namespace state {

// The saved cosmetic state, in its binary order.
struct State {
    visuals::weather::Weather weather;
    visuals::footprints::Footprints footprints;
    std::optional<uint64_t> last_tick;
    std::optional<ThunderCue> thunder;
    visuals::contact::Contact contact;
    visuals::blood::Blood blood;
    bool blood_changed = false;
    size_t blood_cursor = 0;
    std::optional<uint64_t> pool_step;

    MORVEK_FIELDS(weather, footprints, last_tick, thunder, contact, blood, blood_changed, blood_cursor, pool_step)
    bool operator==(const State&) const = default;

    // The nine fields into a rewind frame in the same order; the first
    // failure is returned.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

}  // namespace state

// The weather's sound of the frame and the thunder not yet heard.
struct Audio {
    morvek_audio::ambience::Levels ambience{};  // rain, wind, exposure
    std::optional<ThunderCue> thunder;
};

struct Environment {
    visuals::weather::Weather weather;
    visuals::footprints::Footprints footprints;
    std::optional<uint64_t> last_tick;  // the last tick `advance` finished
    visuals::contact::Contact contact;
    visuals::blood::Blood blood;
    std::optional<uint64_t> pool_step;  // growth step (1 to 40) of the player's death pool drawn
    renderer::Mesh stage_mesh;
    visuals::surfaces::Surfaces surfaces;
    visuals::water::Spray spray;
    std::optional<ThunderCue> thunder;  // raised and not yet taken by the audio side
    size_t blood_cursor = 0;            // sequence number of the next blood event to replay
    bool stale = false;                 // the weather was sought: the owner rebuilds the stage parts
    bool blood_changed = false;         // settings that shape stored marks changed

    // The stage parts built; every system at its default. A stage static
    // naming a model the level lacks, and an effect sprite table of fewer
    // than five entries, come from the disc: a message.
    static Result<Environment> create(const morvek_assets::morvek2::level::Level& level,
                                      const visuals::models::Meshes& meshes, const morvek_core::math::Math& math,
                                      renderer::Renderer& renderer,
                                      std::span<const render_effects::QuadTexture> effect_textures);
    // Fresh stage parts around this environment's cosmetic state.
    Status rebuild(const morvek_assets::morvek2::level::Level& level, const visuals::models::Meshes& meshes,
                   const morvek_core::math::Math& math, renderer::Renderer& renderer,
                   std::span<const render_effects::QuadTexture> effect_textures);

    // Every cosmetic system to `inputs.tick`.
    void advance(const Inputs& inputs, const settings::Graphics& graphics);
    // `advance`, then the frame's effect geometry; the renderer gets the
    // blood decals and the weather sample.
    render_effects::Geometry update(const Inputs& inputs, const settings::Graphics& graphics,
                                    renderer::Renderer& renderer);
    // The weather ambience and the pending thunder, which is taken.
    Audio audio(const settings::weather::Weather& settings);

    // The weather reset, the footprints emptied, the thunder dropped;
    // contact and blood untouched.
    void clear();
    void clear_footprints();
    // The weather started over `elapsed` seconds back; the footprints,
    // the contact system's weather marks and the thunder go, and the stage
    // parts are marked stale.
    void seek_weather(uint16_t elapsed, const settings::weather::Weather& settings);
    // Adopts the blood group; `blood_changed` is set when an option that
    // shapes stored marks differs from the blood system's.
    void configure_blood(const settings::blood::Blood& settings);

    state::State capture_state() const;
    void restore_state(state::State state);
};

// The world's agents paired with its instances, as many as the shorter
// list, as the footstep scatter sees them: keyed by the instance's root,
// off the ground without a floor or more than 160 from it, active while
// alive and not flagged out (bit 3).
std::vector<visuals::contact::steps::Actor> step_actors(const morvek_core::morvek2::world::World& world);

// The feet on the ground of the living, active, non-animal actors.
std::vector<visuals::footprints::Contact> contacts(const morvek_core::morvek2::world::World& world,
                                                   const morvek_core::morvek2::world::assets::Assets& assets);

}  // namespace morvek_pc::morvek2::native::render::environment
