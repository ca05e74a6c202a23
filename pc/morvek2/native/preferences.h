// The hosted second game's preferences menu.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "assets/result.h"
#include "pc/debug/camera.h"
#include "pc/debug/debug.h"
#include "pc/navigation/navigation.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::window::morvek2::native {
struct Native;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::morvek2::native::campaign {
struct Content;
}

namespace morvek_pc::morvek2::native::preferences {

// What the practice tools show the scene through: the followed subject of
// the debug camera, a focus point, the debug camera and a view mode. Rewind
// frames record it and a seek may put it back.
struct View {
    std::optional<debug::camera::Subject> subject;
    std::optional<std::array<float, 3>> focus;
    std::optional<debug::camera::Camera> camera;
    uint8_t mode = 0;

    bool operator==(const View&) const = default;
};

struct Tools {
    View view;
    debug::Notice notice;  // the transient notice the view paints
    ::morvek_pc::navigation::Orbit camera;
    // Set when the tools kill, place or move actors: the scene is no longer
    // the one the game itself reached.
    bool edited = false;

    bool operator==(const Tools&) const = default;

    // Back to the defaults for the restored `content` of content generation
    // `generation`, with the saved camera and edited flag.
    void restore_checkpoint(const campaign::Content& content, uint64_t generation, const ::morvek_pc::navigation::Orbit& camera,
                            bool edited);
};

// The graphics preferences the renderer uses for these settings.
settings::Graphics graphics(const settings::Settings& settings);

struct Menu {
    Tools tools;
    std::string message;  // the message line
    // The shared rewind timeline: direction kAbsent while nothing is recorded.
    debug::RewindView timeline;

    bool operator==(const Menu&) const = default;

    // Turns the hosted game's randomizer on or off.
    morvek_assets::Status toggle_randomizer(::morvek_pc::window::morvek2::native::Native& native,
                                            const std::filesystem::path& disc_path);
    // The text becomes the message line and, from now, the tools' notice.
    void notice(const std::string& text);
};

}  // namespace morvek_pc::morvek2::native::preferences
