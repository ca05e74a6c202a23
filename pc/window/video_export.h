// The offline video export as a mode of the main window: a showcase run
// recorded into a video file frame by frame, every frame rendered however
// long the host takes, its sound mixed apart from the speakers.
#pragma once

#include <optional>
#include <vector>

#include "assets/result.h"
#include "audio/ambience.h"
#include "audio/thunder.h"
#include "core/audio.h"
#include "pc/video/export.h"
#include "pc/window/host.h"

namespace morvek_pc::window {

class Application;

class VideoExport {
public:
    explicit VideoExport(Application& app) : app_(app) {}
    VideoExport(const VideoExport&) = delete;
    VideoExport& operator=(const VideoExport&) = delete;

    std::optional<video::Export> file;  // open while the export runs

    // The view at the video's size and the file opened.
    morvek_assets::Status open(platform::ActiveEventLoop& loop);
    // One rendered, written and timed video frame per wake-up; the loop
    // ends after the last one or on a failure.
    void frame(platform::ActiveEventLoop& loop);
    // An update's sounds, music events, ambience and thunder played on the
    // export's own mixer.
    morvek_assets::Status mirror_sound(
        morvek_assets::Result<std::vector<morvek_core::audio::SourcedSound>> sounds,
        const morvek_audio::ambience::Levels& ambience,
        const std::optional<morvek_audio::thunder::ThunderCue>& thunder);

private:
    Application& app_;
};

}  // namespace morvek_pc::window
