// `prepare-web`: the user's disc as a static browser asset tree. The disc is
// read through a source that records the pages it touches while the
// program's own loaders run for the start-up screens (the boot pages), then
// the game files whole (the rest); ffmpeg encodes the streamed audio and the
// movies.
#pragma once

#include <filesystem>

#include "assets/result.h"

namespace morvek_pc::web_export {

// "Prepared browser assets in {destination}"; with `artwork_only` the
// existing tree's artwork and boot pages are refreshed instead. Nothing
// written is removed on failure.
morvek_assets::Status export_tree(const std::filesystem::path& disc, const std::filesystem::path& destination,
                                  bool artwork_only);

}  // namespace morvek_pc::web_export
