// The cross-game gallery of the stand-alone native window: the first game's
// donor engine, the appearance library of its disc, the picker's state and
// the custom bodies of the model folder. It lives as long as the window and
// is never saved.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "assets/result.h"
#include "pc/visuals/appearance/library.h"
#include "pc/settings_window/picker.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::morvek2::native::models {

inline constexpr std::string_view kNoGalleryDisc =
    "Open Dravel once with play to connect its disc to the cross-game gallery.";

struct Gallery {
    std::shared_ptr<morvek_core::game::Game> game;       // the donor of main-game bodies
    visuals::appearance::library::Library library;
    visuals::appearance::picker::Picker picker;
    std::shared_ptr<const visuals::pack::Pack> bodies;  // of the model folder

    // The gallery of the first-game disc remembered in last-disc.json, with
    // the bodies of `model_directory`; the first error on the way.
    static morvek_assets::Result<Gallery> remembered(const std::filesystem::path& model_directory);
};

}  // namespace morvek_pc::morvek2::native::models
