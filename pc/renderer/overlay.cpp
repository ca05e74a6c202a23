/*
 * Paints the GUI's draw data over a finished target through ImGui's OpenGL3 backend, and keeps the
 * GL textures that GUI images use. draw_overlay copies and mirrors the draw data, runs the
 * registered preparations, then opens a pass in which the painter replays the copy while a
 * PaintingScope publishes the current Painting to callbacks. update_overlay_textures applies
 * texture changes and holds freed images back until its next call. The current painting and the
 * list of preparations are globals without a lock, so access from several threads needs outside
 * ordering.
 */
#include "pc/renderer/overlay.h"

#include <epoxy/gl.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include <imgui.h>

#include "backends/imgui_impl_opengl3.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::renderer {

namespace overlay {

// Copies kept between frames so that their storage is reused. data points into pointers, which in
// turn points at the lists; each list is allocated separately, so its address holds when the
// vector grows.
struct Painter::Scratch {
    std::vector<std::unique_ptr<ImDrawList>> lists;
    std::vector<ImDrawList*> pointers;
    ImDrawData data;
};

std::optional<Painter> Painter::create(const gpu::Device& device) {
    Painter p;
    p.device_ = device;
    bool ready = false;
    if (!device.run_native([&] { ready = ImGui_ImplOpenGL3_Init("#version 450 core") && ImGui_ImplOpenGL3_CreateDeviceObjects(); }) || !ready)
        return std::nullopt;
    // From here on the destructor owes the backend its shutdown; a painter without this flag is
    // destroyed with no GL call.
    p.live_ = true;
    return p;
}

Painter::Painter(Painter&& other) noexcept
    : device_(std::move(other.device_)),
      images_(std::move(other.images_)),
      resources_(std::move(other.resources_)),
      scratch_(std::move(other.scratch_)),
      live_(std::exchange(other.live_, false)) {}

Painter& Painter::operator=(Painter&& other) noexcept {
    if (this != &other) {
        Painter old(std::move(*this));
        device_ = std::move(other.device_);
        images_ = std::move(other.images_);
        resources_ = std::move(other.resources_);
        scratch_ = std::move(other.scratch_);
        live_ = std::exchange(other.live_, false);
    }
    return *this;
}

Painter::~Painter() {
    if (!live_) return;
    // Deleting GL names needs the device's context, so the release goes through run_native.
    device_.run_native([&] {
        for (const auto& [id, name] : images_) glDeleteTextures(1, &name);
        ImGui_ImplOpenGL3_Shutdown();
    });
    live_ = false;
}

// The OpenGL3 backend uses the GL texture name itself as the ImGui texture, so the number is cast
// to a pointer and never dereferenced.
void* Painter::texture(TextureId id) const {
    const auto found = images_.find(id);
    return found == images_.end() ? nullptr : reinterpret_cast<void*>(uintptr_t(found->second));
}

void Painter::set_image(TextureId id, const Image& image) {
    // A new id is inserted with the name 0, which GL never gives to a texture, so zero means not
    // created yet. Setting an id again keeps its name, and handles already given out by texture()
    // show the new picture. rgba must hold width * height * 4 bytes.
    GLuint& name = images_[id];
    if (name == 0) glCreateTextures(GL_TEXTURE_2D, 1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const GLint filter = image.filter == Image::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    // GL's default minification filter reads mipmaps. Only level 0 is uploaded, so without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Painter::release(TextureId id) {
    const auto found = images_.find(id);
    if (found == images_.end()) return;
    glDeleteTextures(1, &found->second);
    images_.erase(found);
}

void Painter::rebuild_fonts() {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void Painter::render(ImDrawData* jobs) { ImGui_ImplOpenGL3_RenderDrawData(jobs); }

namespace {

// ImVector's own assignment hands memcpy a null pointer for an empty list
// (a window with nothing drawn yet).
template <class T>
void copy(const ImVector<T>& from, ImVector<T>& to) {
    to.resize(from.Size);
    if (from.Size > 0) std::memcpy(to.Data, from.Data, size_t(from.Size) * sizeof(T));
}

}  // namespace

// Lists are added when a frame has more than before and are not removed; a shorter frame uses the
// first count of them. The result points into scratch_, so the next call overwrites it.
ImDrawData* Painter::mirrored(const ImDrawData& jobs, float scale) {
    if (!scratch_) scratch_ = std::make_unique<Scratch>();
    Scratch& s = *scratch_;
    const size_t count = size_t(jobs.CmdListsCount);
    while (s.lists.size() < count) s.lists.push_back(std::make_unique<ImDrawList>(jobs.CmdLists[s.lists.size()]->_Data));
    s.pointers.clear();
    for (size_t l = 0; l < count; ++l) {
        const ImDrawList& from = *jobs.CmdLists[l];
        ImDrawList& to = *s.lists[l];
        to._Data = from._Data;
        copy(from.CmdBuffer, to.CmdBuffer);
        copy(from.IdxBuffer, to.IdxBuffer);
        copy(from.VtxBuffer, to.VtxBuffer);
        to.Flags = from.Flags;
        s.pointers.push_back(&to);
    }
    // Takes over the display position, size and other fields. Until the next two lines replace the
    // lists, it still refers to the caller's, so mirror has to come after them.
    s.data = jobs;
    // Taken after the loop, since adding pointers can move the array.
    s.data.CmdLists = s.pointers.data();
    s.data.CmdListsCount = int(count);
    s.data.FramebufferScale = {scale, scale};
    mirror(s.data);
    return &s.data;
}

namespace {
const Painting* g_painting = nullptr;
std::vector<Prepare> g_preparations;
const std::vector<Prepare>& preparations() { return g_preparations; }
}  // namespace

void prepare_with(Prepare prepare) {
    if (std::find(g_preparations.begin(), g_preparations.end(), prepare) == g_preparations.end())
        g_preparations.push_back(prepare);
}

PaintingScope::PaintingScope(const Painting& painting) : previous_(g_painting) { g_painting = &painting; }
// Putting back the previous painting lets scopes nest, provided they end in the reverse order of
// their start.
PaintingScope::~PaintingScope() { g_painting = previous_; }
const Painting* current_painting() { return g_painting; }

void mirror(ImDrawData& jobs) {
    // With a display top of 10 and a height of 100, flip is 120: y = 10 becomes 110 and y = 110
    // becomes 10. Mirroring twice restores the input.
    const float flip = 2.0f * jobs.DisplayPos.y + jobs.DisplaySize.y;
    for (int l = 0; l < jobs.CmdListsCount; ++l) {
        ImDrawList& list = *jobs.CmdLists[l];
        for (auto& v : list.VtxBuffer) v.pos.y = flip - v.pos.y;
        // The edges trade places so that the top stays the smaller value: with flip 120, a clip
        // from 20 to 50 becomes 70 to 100.
        for (auto& c : list.CmdBuffer) c.ClipRect = {c.ClipRect.x, flip - c.ClipRect.w, c.ClipRect.z, flip - c.ClipRect.y};
    }
}

}  // namespace overlay

void Renderer::draw_overlay(const gpu::TextureView& target, overlay::Painter& painter, ImDrawData* jobs,
                            const overlay::Screen& screen) {
    if (!jobs || jobs->CmdListsCount == 0) return;
    // The backend fills its buffers while it records.
    auto encoder = device.create_command_encoder("Interface overlay");
    ImDrawData* const mirrored = painter.mirrored(*jobs, screen.scale);
    // Paint callbacks upload before the pass, in list order.
    for (const overlay::Prepare prepare : overlay::preparations())
        prepare(*jobs, device, queue, screen, painter.resources());
    // Callbacks draw through the layer at their point of the painter's run.
    {
        auto pass = encoder.begin_render_pass(
            {"Interface overlay", {{target, std::nullopt, gpu::LoadOp::Load}}, std::nullopt});
        // flip is worked out from the caller's unmirrored data with the same formula as in mirror,
        // so a callback can convert between the two orientations.
        overlay::Painting painting{device,
                                   target,
                                   {screen.width, screen.height},
                                   screen.scale,
                                   2.0f * jobs->DisplayPos.y + jobs->DisplaySize.y,
                                   {jobs->DisplayPos.x, jobs->DisplayPos.y},
                                   &painter.resources()};
        // The painting is captured by value, but mirrored points into the painter's scratch
        // storage, so mirrored() must not be called again before this has run.
        pass.paint([&painter, mirrored, painting] {
            const overlay::PaintingScope scope(painting);
            painter.render(mirrored);
        });
        pass.end();
    }
    queue.submit(encoder.finish());
}

void Renderer::update_overlay_textures(overlay::Painter& painter, std::vector<overlay::TextureId>& waiting,
                                       const overlay::TextureChanges& changes) {
    // What the last frame freed, once its drawing has been submitted.
    if (!waiting.empty()) {
        queue.submit(std::span<const gpu::CommandBuffer>());
        device.run_native([&] {
            // Releasing comes before the new images are set, so an id freed last time and set
            // again now gets a fresh texture instead of losing its new one.
            for (const auto id : waiting) painter.release(id);
        });
    }
    device.run_native([&] {
        if (changes.fonts) painter.rebuild_fonts();
        for (const auto& [id, image] : changes.set) painter.set_image(id, image);
    });
    // Replaces the list instead of adding to it, as the earlier ids have just been released.
    waiting = changes.free;
}

}  // namespace morvek_pc::renderer
