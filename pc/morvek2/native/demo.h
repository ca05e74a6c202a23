// The native benchmark's scenes: the built-in list of four gameplay scenes
// of the Japanese second-game disc, each with its camera distance and pitch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/morvek2/native/tools.h"

namespace morvek_pc::morvek2::native::demo {

// One benchmark scene. Every key is required; any other is refused.
struct Clip {
    static constexpr std::string_view json_name = "Clip";
    static constexpr bool json_deny_unknown = true;

    std::string id;        // stable identifier
    std::string title;     // the scene's name in the run and its results
    uint64_t sequence = 0;  // the campaign sequence whose gameplay session is loaded
    float distance = 0;    // of the camera from the focus, in world units
    float pitch = 0;       // radians; negative looks down

    MORVEK_FIELDS(id, title, sequence, distance, pitch)
    bool operator==(const Clip&) const = default;
};

// A staged benchmark scene's view state: the tools whose free camera the
// drawing looks through.
struct Scene {
    tools::Tools view;
};

// The built-in scene list, a JSON array of `Clip` objects.
extern const std::string_view kScenes;

// The list read strictly: the reader's message with its line and column on
// an error.
morvek_assets::Result<std::vector<Clip>> clips(std::string_view text = kScenes);

}  // namespace morvek_pc::morvek2::native::demo
