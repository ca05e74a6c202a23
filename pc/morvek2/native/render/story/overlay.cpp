/*
 * Turns one frame of a cutscene's presentation into flat surfaces in screen coordinates and hands
 * the caption back separately as text. append drives it: picture, overlays, portraits and
 * letterbox bars are built in that order through rectangle and image, then the run it added is
 * reversed. image goes through rectangle itself and edits the returned vertices, so both share one
 * vertex layout. A picture or portrait index past the loaded list is passed over without an error.
 */
#include "pc/morvek2/native/render/story/overlay.h"

#include <algorithm>
#include <string>
#include <memory>

#include "pc/renderer/renderer.h"
#include "pc/visuals/models/material.h"
#include "pc/visuals/pixels.h"

namespace morvek_pc::morvek2::native::render::story::overlay {

namespace {

namespace rm = render_mesh;
using morvek_assets::morvek2::story::resources::Picture;

constexpr float kDepthScale = 0.000001f;
constexpr std::array<float, 2> kScreen{320.0f, 240.0f};
constexpr float kPictureBackdropDepth = 48.0f;
constexpr float kPictureDepth = 32.0f;
// At this scale a 256 × 192 picture covers the 320 × 240 screen exactly.
constexpr float kPictureScale = 1.25f;
constexpr float kPortraitShadeDepth = 64.0f;
constexpr float kPortraitShadeHeight = 32.0f;
constexpr float kPortraitDepth = 48.0f;
constexpr float kLetterboxHeight = 32.0f;
constexpr float kLetterboxDistance = 104.0f;  // from the centre to a bar's centre, bars fully in
constexpr uint8_t kSubtract = 3;
// Set on the screen overlays' blend, which is therefore 2 or 3 and never 0, the one value
// rectangle doesn't flag as translucent.
constexpr uint8_t kBlendBit = 2;
// An image material samples its picture as it is.
constexpr uint8_t kImageStyle = 0;

// "morvek2/event/{event}/{kind}/{index}", the artwork pack's key.
std::string key(uint16_t event, const char* kind, size_t index) {
    return "morvek2/event/" + std::to_string(event) + "/" + kind + "/" + std::to_string(index);
}

// Out-of-range input saturates instead of wrapping: 300 gives 1.0 and -5 gives 0.0.
float channel(int32_t value) { return float(std::clamp(value, 0, 255)) / 255.0f; }

}  // namespace

// The returned reference points into the vector, so a later append to `surfaces` may invalidate
// it; use it before adding another surface.
render_effects::Surface& rectangle(std::vector<render_effects::Surface>& surfaces, std::array<float, 2> centre,
                                   std::array<float, 2> size, float depth, std::array<float, 3> colour,
                                   uint8_t blend, bool wide) {
    const float left = centre[0] - size[0] / 2, right = centre[0] + size[0] / 2;
    const float top = centre[1] - size[1] / 2, bottom = centre[1] + size[1] / 2;
    const float z = depth * kDepthScale;
    uint32_t flags = rm::SCREEN | rm::UI;
    if (blend != 0) flags |= rm::TRANSLUCENT;
    if (wide) flags |= rm::SCREEN_WIDE;
    const std::array<std::array<float, 2>, 4> corners{{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
    render_effects::Surface surface{{}, depth, blend};
    surface.vertices.reserve(6);
    for (const size_t corner : {0, 1, 2, 1, 3, 2}) {
        rm::Vertex v;
        v.position = {corners[corner][0], corners[corner][1], z};
        v.color = colour;
        v.flags = flags;
        v.opacity = 1.0f;
        surface.vertices.push_back(v);
    }
    return surfaces.emplace_back(std::move(surface));
}

render_effects::Surface& image(std::vector<render_effects::Surface>& surfaces, renderer::Renderer& renderer,
                               const Picture& picture, const std::string& key, std::array<float, 2> centre,
                               float scale, int16_t brightness, float depth) {
    auto pixels = std::make_shared<visuals::pixels::Image>(
        visuals::pixels::Image{picture.width, picture.height, picture.pixels});
    // A picture is the console's direct-colour (16-bit, mode 2) kind: an own
    // image with no video-memory region, so no palette is looked up.
    const visuals::models::Material material{key, std::move(pixels), std::nullopt, std::nullopt};
    const uint32_t slot = renderer.materials.bind_style(material, kImageStyle);
    // The clamp comes before the division, so 64 gives 0.5, 255 gives about 1.99 and a negative
    // brightness gives black.
    const float level = float(std::clamp<int32_t>(brightness, 0, 255)) / 128.0f;
    const std::array<float, 2> drawn{float(picture.width) * scale, float(picture.height) * scale};
    render_effects::Surface& surface =
        rectangle(surfaces, centre, drawn, depth, {level, level, level}, 0, false);
    for (rm::Vertex& v : surface.vertices) {
        v.flags |= rm::TEXTURED;
        v.material = slot;
        // Texture coordinates run from the centre, -0.5 at the left or top edge to 0.5 at the
        // right or bottom; a picture of zero width or height gets 0 instead of a division by zero.
        v.uv = {drawn[0] != 0 ? (v.position[0] - centre[0]) / drawn[0] : 0.0f,
                drawn[1] != 0 ? (v.position[1] - centre[1]) / drawn[1] : 0.0f};
    }
    return surface;
}

std::vector<fonts::Text> append(std::vector<render_effects::Surface>& surfaces,
                                const morvek_assets::morvek2::story::resources::Resources& resources,
                                const morvek_core::morvek2::story::presentation::PresentationFrame& frame,
                                renderer::Renderer& renderer, uint16_t event) {
    const size_t first = surfaces.size();
    if (frame.picture && frame.picture->picture < resources.pictures.size()) {
        const int16_t fade = frame.picture->opacity;
        // Doubling brings the backdrop to full grey at opacity 128, where the picture reaches its
        // own full level; 64 gives 128 / 255, about 0.5. The trip through uint16_t wraps without
        // signed overflow, so 20000 becomes -25536 and channel turns it into 0.
        const auto doubled = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(fade) * 2u));
        const float grey = channel(doubled);
        rectangle(surfaces, {0, 0}, kScreen, kPictureBackdropDepth, {grey, grey, grey}, kSubtract, true);
        image(surfaces, renderer, resources.pictures[frame.picture->picture],
              key(event, "picture", frame.picture->picture), {0, 0}, kPictureScale, fade,
              kPictureDepth);
    }
    for (const auto& entry : frame.overlays) {
        const std::array<float, 3> colour{channel(entry.colour[0]), channel(entry.colour[1]),
                                          channel(entry.colour[2])};
        const auto blend = static_cast<uint8_t>((entry.blend ? 1 : 0) | kBlendBit);
        // Layers step by 16 in depth, so layer 3 lands at 48, level with the picture's backdrop.
        rectangle(surfaces, {0, 0}, kScreen, float(entry.layer) * 16.0f, colour, blend, true);
    }
    for (const auto& shown : frame.portraits) {
        if (shown.slot >= resources.portraits.size()) continue;
        const Picture& portrait = resources.portraits[shown.slot];
        const std::array<float, 2> at{float(shown.portrait.position[0]), float(shown.portrait.position[1])};
        // The shade is full at opacity 255, but image divides the same opacity by 128, so at 128
        // the portrait has its full level over a half-strength shade.
        const float level = float(shown.opacity) / 255.0f;
        rectangle(surfaces, at, {float(portrait.width), kPortraitShadeHeight}, kPortraitShadeDepth,
                  {level, level, level}, kSubtract, false);
        image(surfaces, renderer, portrait, key(event, "portrait", shown.slot), at, 1.0f,
              shown.opacity, kPortraitDepth);
    }
    // The letterbox value pushes both bars outward: 0 leaves them 88 to 120 from the centre, flush
    // with the screen's edge, and 32 moves them to 120 to 152, just outside it. They are added in
    // either case.
    const float bar = float(frame.letterbox) + kLetterboxDistance;
    rectangle(surfaces, {0, -bar}, {kScreen[0], kLetterboxHeight}, 0, {0, 0, 0}, 0, true);
    rectangle(surfaces, {0, bar}, {kScreen[0], kLetterboxHeight}, 0, {0, 0, 0}, 0, true);
    // Only this call's surfaces are reversed; what the caller already had keeps its place. Entries
    // of equal depth swap too: a portrait and the picture's backdrop are both at 48, and the
    // portrait, added later, ends up earlier in the list.
    std::reverse(surfaces.begin() + static_cast<std::ptrdiff_t>(first), surfaces.end());

    std::vector<fonts::Text> texts;
    // A caption index past the script's commands is the story's to answer
    // for; here it shows nothing, like a picture past the list.
    if (frame.caption && *frame.caption < resources.script.commands.size()) {
        const auto* caption =
            std::get_if<morvek_assets::morvek2::story::commands::Caption>(&resources.script.commands[*frame.caption].command);
        if (caption) {
            texts.push_back(fonts::Text{caption->text, 0.0f, 90.0f, {255, 255, 255, 255}, 14.0f, 300.0f, true});
        }
    }
    return texts;
}

}  // namespace morvek_pc::morvek2::native::render::story::overlay
