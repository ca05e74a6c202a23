// One frame of the second game's native play rendered without a window and
// written as a PNG: the capture sub-command's gameplay frame and, through
// `capture_frame`, the cutscene capture. Everything it creates (the GPU
// instance, the renderer, the drawing and the target) lives only for the
// call.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "assets/result.h"
#include "core/math/math.h"
#include "pc/fonts/text.h"
#include "pc/renderer/size.h"

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_assets::texture {
struct Vram;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::render {

struct SceneDrawing;

inline constexpr renderer::Size kCaptureSize{1280, 720};
inline constexpr const char* kCaptureLabel = "Native JP capture";
inline constexpr const char* kNoAdapter = "No graphics adapter";

// What a frame builder hands the frame routine: the scene drawing to draw,
// kept alive by `owner` (the drawing it belongs to), the frame's texts and
// the camera view the game projection is made of.
struct Frame {
    std::shared_ptr<void> owner;
    SceneDrawing* scene = nullptr;
    std::vector<fonts::Text> texts;
    morvek_core::math::Matrix view{};
};

// Builds the frame for the renderer the frame routine made.
using FrameBuilder = std::function<morvek_assets::Result<Frame>(renderer::Renderer& renderer)>;

// A renderer of `size` with the video-memory `image`, configured from
// `settings`, the builder's frame drawn into it and the picture written to
// `path`; prints nothing of its own.
morvek_assets::Status capture_frame(const morvek_assets::texture::Vram& image, const settings::Settings& settings,
                                    std::string_view path, const FrameBuilder& build,
                                    renderer::Size size = kCaptureSize);

// The session's current frame, not advanced, through the gameplay drawing;
// after the file is written, the session's summary line on standard error.
morvek_assets::Status capture(Session& session, const settings::Settings& settings, std::string_view path,
                              renderer::Size size = kCaptureSize);

}  // namespace morvek_pc::morvek2::native::render
