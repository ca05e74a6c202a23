// The drawing of the campaign's current content, held by each window that
// shows the native campaign next to the playback: one variant per content
// kind, never empty. Every frame the owner calls `update`, `draw` and
// `paint`; `tick` after each fixed update; `replace` when the playback's
// content changes (with `keep` when the same content is rebuilt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "pc/frontend/gpu.h"
#include "pc/gpu/gpu.h"
#include "pc/morvek2/native/presentation/equipment/drawing.h"
#include "pc/morvek2/native/presentation/film/drawing.h"
#include "pc/morvek2/native/presentation/results/drawing.h"
#include "pc/morvek2/native/presentation/selection/drawing.h"
#include "pc/morvek2/native/presentation/title/drawing.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/render/state.h"
#include "pc/morvek2/native/render/story.h"
#include "pc/renderer/overlay.h"

struct ImGuiContext;

namespace morvek_assets::texture {
struct Vram;
}
namespace morvek_pc::settings {
struct Settings;
struct Graphics;
struct Lighting;
}  // namespace morvek_pc::settings
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::audio::output {
class Output;
}
namespace morvek_pc::morvek2::native::campaign {
struct Content;
}
namespace morvek_pc::morvek2::native::tools {
struct Tools;
}

namespace morvek_pc::morvek2::native::presentation {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr std::string_view kMismatchedScene = "Mismatched native JP scene renderer";
inline constexpr std::string_view kMismatchedRestore = "Mismatched native M2 scene renderer";
inline constexpr std::string_view kAnotherScene = "Saved native M2 presentation belongs to another scene";
// The title keeps this strip free at the bottom of the window, in points.
inline constexpr float kTitleStrip = 52.0f;

// One decoded movie picture: RGBA, 8 bits a channel, rows from the top.
struct MovieFrame {
    uint32_t number = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};
using SharedMovieFrame = std::shared_ptr<const MovieFrame>;

// The current picture of a movie content (kinds 1 and 7); none before the
// first and for every other content.
SharedMovieFrame movie_frame(const campaign::Content& content);

// The GUI texture of the movie pictures, named "JP movie".
inline constexpr renderer::overlay::TextureId kMovieTexture = 0x4A50206D6F766965;
inline constexpr std::string_view kMovieTextureName = "JP movie";

// The canvas rectangle (points: left, top, right, bottom) of the 320 × 240
// front end in a screen: scaled uniformly and centred; `title` keeps the
// bottom strip free.
std::array<float, 4> canvas_rect(std::array<float, 4> screen, bool title);

namespace variant {
struct Title {
    title::Drawing drawing;
};
struct Selection {
    selection::Drawing drawing;
};
struct Prologue {
    film::Drawing drawing;
};
struct Equipment {
    equipment::Drawing drawing;
};
struct Gameplay {
    std::unique_ptr<render::Drawing> drawing;
};
struct Cutscene {
    std::unique_ptr<render::story::Drawing> drawing;
};
struct Introduction {
    film::Drawing drawing;
};
struct Movie {
    std::optional<renderer::overlay::TextureId> texture;
    SharedMovieFrame frame;  // the picture last uploaded into `texture`

    // Queues `current` into the GUI's texture changes unless it is the
    // stored picture's number or its byte count is not width × height × 4
    // (then the last upload stays); whether it uploaded.
    bool show(const SharedMovieFrame& current, renderer::overlay::Gallery& gallery);
};
struct Results {
    results::Drawing drawing;
};
struct Blank {};
}  // namespace variant

// The older name of the variant without a picture.
using Screen = variant::Blank;

struct ContentDrawing {
    // In the order of the content kinds they first serve.
    using Variant = std::variant<variant::Title, variant::Selection, variant::Prologue, variant::Equipment,
                                 variant::Gameplay, variant::Cutscene, variant::Introduction, variant::Movie,
                                 variant::Results, variant::Blank>;

    Variant drawing = variant::Blank{};
    // The canvas paint of the last GUI frame, kept alive for its callback.
    std::shared_ptr<frontend::gpu::Placed> placed;

    ContentDrawing() = default;
    template <class T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, ContentDrawing>)
    ContentDrawing(T&& value) : drawing(std::forward<T>(value)) {}
    ContentDrawing(render::Drawing gameplay);
    ContentDrawing(render::story::Drawing cutscene);

    // The variant for the content's kind.
    static Result<ContentDrawing> create(campaign::Content& content, const settings::Graphics& graphics,
                                         renderer::Renderer& renderer);

    // Whether the variant serves the content's kind.
    bool matches(const campaign::Content& content) const;

    Status update(campaign::Content& content, renderer::Renderer& renderer, const tools::Tools& tools,
                  const settings::Settings& settings);
    Status tick(const campaign::Content& content, const settings::Graphics& graphics);
    Status draw(const gpu::TextureView& target, const campaign::Content& content, renderer::Renderer& renderer);
    // On the GUI's background layer over the whole screen.
    void paint(const campaign::Content& content, ImGuiContext& context);
    // A failure keeps this drawing (the VRAM reset already done unless
    // `keep`).
    Status replace(campaign::Content& content, const morvek_assets::texture::Vram& vram,
                   const settings::Graphics& graphics, renderer::Renderer& renderer, bool keep);
    // The grey backdrop results get when they follow this drawing; none for
    // the 2-D screens, a movie that painted nothing, and a 3-D scene while
    // the renderer's output has no size.
    Result<results::Backdrop> results_backdrop(renderer::Renderer& renderer);

    std::optional<render::state::State> capture_state() const;
    Status restore_state(render::state::State state, const campaign::Content& content, renderer::Renderer& renderer);

    // 0 to 256.
    size_t light_count(const settings::Lighting& lighting) const;
    void seek_weather(uint16_t elapsed, const settings::Graphics& graphics);
    void clear_weather(bool flag);
    void clear_blood();
    // The weather's ambience is heard under `graphics`' weather settings.
    Status presentation_audio(const campaign::Content& content, const settings::Graphics& graphics, bool mute,
                              audio::output::Output* output);

    // The blend factor of a gameplay or cutscene drawing; none for others.
    float* blend();
    // The 3-D drawings; none for the other variants.
    render::Drawing* gameplay();
    render::story::Drawing* cutscene();
    const render::Drawing* gameplay() const;
    const render::story::Drawing* cutscene() const;
};

}  // namespace morvek_pc::morvek2::native::presentation
