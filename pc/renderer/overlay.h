// The GUI painted over the finished frame by Dear ImGui's OpenGL3 backend,
// which the renderer runs inside a render pass of its own on the target.
// That backend draws bottom-up, as the default GL framebuffer shows
// pictures, while every target here is top-down: the draw data is mirrored
// into a copy the painter keeps before it is handed over, so GUI and scene
// share one orientation on screen, in screenshots and in captures, and the
// caller's draw data can be painted again unchanged.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pc/gpu/gpu.h"

struct ImDrawData;
struct ImDrawList;

namespace morvek_pc::renderer::overlay {

// A texture the program registers for GUI images, by its own number.
using TextureId = uint64_t;

// Rows top down, four bytes a texel; scaled smoothly unless nearest is
// asked for (pixel art).
struct Image {
    enum class Filter : uint8_t { Linear, Nearest };
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    Filter filter = Filter::Linear;
};

// One frame's texture changes: the font atlas made again when the fonts
// changed, images set, and images the GUI no longer shows.
struct TextureChanges {
    bool fonts = false;
    std::vector<std::pair<TextureId, Image>> set;
    std::vector<TextureId> free;
};

// The target's size in pixels and the pixels per GUI point.
struct Screen {
    uint32_t width = 0;
    uint32_t height = 0;
    float scale = 1.0f;
};

// Values that paint callbacks find beside the painter, one of each type.
class Resources {
public:
    template <class T>
    void insert(T value) {
        values_[std::type_index(typeid(T))] = std::move(value);
    }
    template <class T>
    T* get() {
        const auto found = values_.find(std::type_index(typeid(T)));
        return found == values_.end() ? nullptr : std::any_cast<T>(&found->second);
    }
    template <class T>
    const T* get() const {
        const auto found = values_.find(std::type_index(typeid(T)));
        return found == values_.end() ? nullptr : std::any_cast<T>(&found->second);
    }

private:
    std::unordered_map<std::type_index, std::any> values_;
};

// What a paint callback that draws through the GPU layer needs while the
// painter replays the GUI: set by the renderer around the painter's run.
struct Painting {
    gpu::Device device;
    gpu::TextureView target;
    std::array<uint32_t, 2> size{};  // target pixels
    float scale = 1;                 // pixels per GUI point
    float flip = 0;                  // the mirror's 2 × display top + display height
    std::array<float, 2> origin{};   // the display's top left, GUI points
    const Resources* resources = nullptr;
};
class PaintingScope {
public:
    explicit PaintingScope(const Painting& painting);
    ~PaintingScope();
    PaintingScope(const PaintingScope&) = delete;
    PaintingScope& operator=(const PaintingScope&) = delete;

private:
    const Painting* previous_;
};
// The painting in progress; null outside the painter's run.
const Painting* current_painting();

// The uploads a kind of paint callback needs before the overlay's pass:
// every such callback of the draw data prepared, in list order.
using Prepare = void (*)(const ImDrawData& jobs, const gpu::Device& device, const gpu::Queue& queue,
                         const Screen& screen, Resources& resources);
// Named by the layer whose callbacks they are (the front end's pictures)
// when it adds one to a GUI list; every overlay from then on runs it before
// its pass. Naming one again changes nothing.
void prepare_with(Prepare prepare);

// The OpenGL3 backend set up on a device's context for the current ImGui
// context, and the images registered with it.
class Painter {
public:
    // Its program, buffers and the font atlas are made at once; none on a
    // device without GL.
    static std::optional<Painter> create(const gpu::Device& device);
    Painter(Painter&& other) noexcept;
    Painter& operator=(Painter&& other) noexcept;
    ~Painter();

    // The ImGui texture of a registered image; null when there is none.
    void* texture(TextureId id) const;

    // Done inside a pass or through the device's context only.
    void set_image(TextureId id, const Image& image);
    void release(TextureId id);
    void rebuild_fonts();
    void render(ImDrawData* jobs);
    // `jobs` copied into the painter's own lists and mirrored there; the
    // copy lives until the next call.
    ImDrawData* mirrored(const ImDrawData& jobs, float scale);

    Resources& resources() { return resources_; }
    const Resources& resources() const { return resources_; }

private:
    Painter() = default;
    gpu::Device device_;
    std::unordered_map<TextureId, uint32_t> images_;  // GL texture names
    Resources resources_;
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    bool live_ = false;
};

// What GUI code reaches through the context's `ImGuiIO::UserData` while a
// host runs its frame: that frame's texture changes and the painter that
// shows registered images (none without a GPU).
struct Gallery {
    TextureChanges* changes = nullptr;
    const Painter* painter = nullptr;
};

// Mirrors vertex y and clip rectangles about the display's height.
void mirror(ImDrawData& jobs);

}  // namespace morvek_pc::renderer::overlay
