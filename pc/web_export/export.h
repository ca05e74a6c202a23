// `prepare-web`: the user's disc as a static browser asset tree. The disc is
// read through a source that records the pages it touches while the
// program's own loaders run for the start-up screens (the boot pages), then
// the game files whole (the rest); the ffmpeg libraries encode the streamed
// audio and the movies in process.
#pragma once

#include <atomic>
#include <filesystem>

#include "assets/result.h"

namespace morvek_pc::web_export {

// "Prepared browser assets in {destination}"; with `artwork_only` the
// existing tree's artwork and boot pages are refreshed instead. Nothing
// written is removed on failure.
// Ctrl+C or a termination request while a full export runs cancels it:
// "Export cancelled", the files finished so far kept, no manifest.
morvek_assets::Status export_tree(const std::filesystem::path& disc, const std::filesystem::path& destination,
                                  bool artwork_only);
// The same, cancelled when `cancel` is set (from any thread).
morvek_assets::Status export_tree(const std::filesystem::path& disc, const std::filesystem::path& destination,
                                  bool artwork_only, const std::atomic<bool>* cancel);

}  // namespace morvek_pc::web_export
