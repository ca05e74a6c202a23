/*
 * Draws text runs into a texture by running a single ImGui frame in a context of its own and
 * handing the result to the renderer's overlay painter. Both entry points follow the same order:
 * install the fonts, check that the atlas fits the device, create a painter, then draw().
 * capture() keeps these objects in Shared between calls, while capture_fresh() builds and destroys
 * them each time. Current puts the caller's ImGui context back afterwards.
 */
#include "pc/fonts/capture.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <mutex>
#include <optional>

#include "pc/fonts/install.h"
#include "pc/fonts/paint.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::fonts {

using morvek_assets::fail;
using morvek_assets::Status;
using renderer::overlay::Painter;

namespace {

// The current ImGui context for a scope.
class Current {
public:
    // ImGui works on one global current context. Restoring it in the destructor covers early error
    // returns too, so a GUI that was using its own context finds it again.
    explicit Current(ImGuiContext* context) : before_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~Current() { ImGui::SetCurrentContext(before_); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    ImGuiContext* before_;
};

// The font atlas against the device's largest texture.
Status check_atlas(const gpu::Device& device, const ImFontAtlas& atlas) {
    GLint largest = 0;
    // The limit means something only if the query ran; otherwise the atlas would be compared with
    // 0.
    if (!device.run_native([&] { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest); }))
        return fail("Game text needs an OpenGL device to be drawn");
    return fits(atlas, int(largest));
}

// One frame of the runs over the target with the current context, whose
// painter is `painter`.
void draw(renderer::Renderer& renderer, Painter& painter, const gpu::Texture& target, std::span<const Text> texts) {
    ImGuiContext& context = *ImGui::GetCurrentContext();
    ImGuiIO& io = context.IO;
    const gpu::Extent3d size = target.size();
    // NewFrame reads the display size and time step, so they are set before it. The fixed step of
    // 1/60 s keeps a capture independent of the clock.
    io.DisplaySize = ImVec2(float(size.width), float(size.height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = 1.0f / 60;
    io.AddFocusEvent(true);
    ImGui::NewFrame();
    paint(context, {0, 0, io.DisplaySize.x, io.DisplaySize.y}, texts);
    ImGui::Render();
    // The draw data belongs to the context and holds only until its next NewFrame, so it is used
    // up here at once.
    renderer.draw_overlay(target.create_view(), painter, ImGui::GetDrawData(), {size.width, size.height, 1.0f});
}

// Made on the first capture and never released: its GL objects must not
// outlive the driver at the program's exit.
struct Shared {
    std::mutex mutex;
    std::unique_ptr<ImFontAtlas> atlas;
    ImGuiContext* context = nullptr;
    std::optional<Painter> painter;
    // Its core is compared with the renderer's on each capture to tell whether the kept painter
    // can be used again.
    gpu::Device device;  // the painter's
};

// The language initialises a local static once even if two threads arrive together, so the mutex
// inside can be reached without another lock.
Shared& shared() {
    static Shared* const cache = new Shared;
    return *cache;
}

}  // namespace

Status capture(renderer::Renderer& renderer, const gpu::Texture& target, std::span<const Text> texts) {
    if (texts.empty()) return {};
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.context) {
        // The atlas is passed in from outside, so the context shares it and does not own it.
        s.atlas = std::make_unique<ImFontAtlas>();
        s.context = ImGui::CreateContext(s.atlas.get());
        s.context->IO.IniFilename = nullptr;
        s.context->IO.LogFilename = nullptr;
        install(*s.context, 1.0f);
    }
    Current current(s.context);
    if (!s.painter || s.device.core() != renderer.device.core()) {
        // Dropping the old painter first means that a failure below leaves none, and the next call
        // tries again. The device is stored only once its painter exists.
        s.painter.reset();
        MORVEK_TRY(check_atlas(renderer.device, *s.atlas));
        s.painter = Painter::create(renderer.device);
        if (!s.painter) return fail("Game text needs an OpenGL device to be drawn");
        s.device = renderer.device;
    }
    draw(renderer, *s.painter, target, texts);
    return {};
}

Status capture_fresh(renderer::Renderer& renderer, const gpu::Texture& target, std::span<const Text> texts) {
    if (texts.empty()) return {};
    ImGuiContext* const context = ImGui::CreateContext();
    context->IO.IniFilename = nullptr;
    context->IO.LogFilename = nullptr;
    // Errors are collected here and not returned at once, so that DestroyContext is reached on
    // each of these paths.
    Status status;
    {
        // The inner block ends the painter and restores the caller's context before this context
        // is destroyed.
        Current current(context);
        install(*context, 1.0f);
        status = check_atlas(renderer.device, *context->IO.Fonts);
        if (status.ok()) {
            std::optional<Painter> painter = Painter::create(renderer.device);
            if (painter)
                draw(renderer, *painter, target, texts);
            else
                status = fail("Game text needs an OpenGL device to be drawn");
        }
    }
    ImGui::DestroyContext(context);
    return status;
}

}  // namespace morvek_pc::fonts
