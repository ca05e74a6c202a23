// The second game's characters: its actor models, each a model file and a
// texture archive in the volume's actor folder, read into self-contained
// rigs with a private video-memory image, and the list of characters the
// disc holds with their rest poses in the main game's bone layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/disc_input.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::volume {
class Volume;
}

namespace morvek_assets::morvek2::characters {

inline constexpr std::string_view kActorFolder = "o:\\cdimage\\game\\actor";
// The registry's name field holds 31 bytes and the zero.
inline constexpr size_t kMaxNameBytes = 31;
// Each rig's textures share one private image; more would overwrite it.
inline constexpr uint16_t kMaxTextures = 256;

// One actor model: its parts with the semi-transparent faces resolved, and
// an image holding only its own textures and palettes.
struct Rig {
    std::vector<morvek_assets::model::Part> parts;
    morvek_assets::texture::Vram vram;

    MORVEK_FIELDS(parts, vram)
    bool operator==(const Rig&) const = default;
};

struct Character {
    std::string name;            // the registry's model name, or an alias's asset stem
    std::vector<int16_t> kinds;  // every registry kind of the name, in registry order; empty for an alias
    Rig rig;                     // read unrigged: the main game's fifteen body parts
    std::optional<morvek_assets::motion::Clip> pose;  // motion 0's clip of the first kind

    MORVEK_FIELDS(name, kinds, rig, pose)
    bool operator==(const Character&) const = default;
};

// Which of the three heroes (0 Vendaryo, 1 Quira, 2 Brennomar) a model name
// or asset stem stands for: an exact, case-sensitive table.
std::optional<uint8_t> hero(std::string_view name);

// The model with its own joint hierarchy. The name (1 to 31 name bytes) is
// checked before the disc is touched: "Invalid Morvek 2 model name".
Result<Rig> rig(const DiscInput& input, std::string_view name);
// name.mdl and name.arc of the actor folder. Rigged: one part per joint and
// the second game's texture upload; unrigged: the fifteen body parts and
// the plain TIM upload.
Result<Rig> read_model(const volume::Volume& volume, std::string_view name, bool rigged);

// Every character of the registry, plus the five hero aliases whose model
// the disc holds, in ascending byte order of the name. A filter keeps the
// characters with at least one of its kinds (never an alias).
Result<std::vector<Character>> load(const DiscInput& input, const std::optional<std::set<int16_t>>& filter);

}  // namespace morvek_assets::morvek2::characters
