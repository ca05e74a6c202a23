/*
 * Draws the picker's line of text, and builds and paints previews of an appearance. `create`
 * settles which model is meant, finds its idle clip, poses it and measures the centre and radius
 * that later scale the drawing. `paint` samples that clip for a given time, poses the parts again,
 * sorts their triangles by depth and hands them to the canvas. Both call `matrices` before
 * `triangles`, because the first also feeds the meshes' own pose.
 */
#include "pc/visuals/appearance/picker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <imgui.h>

#include "core/motion/sampling.h"
#include "pc/frontend/raster.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/appearance/picker/preview.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::appearance {

void Picker::show(ImGuiContext& context, settings::menu::Menu&, const settings::Settings&,
                  std::vector<settings::overlay::Edit>&) {
    // The context that was current comes back at the end, so drawing here does not redirect the
    // caller's later GUI calls.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImGui::TextDisabled("%.*s.", static_cast<int>(kPickerUnavailable.size()), kPickerUnavailable.data());
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::visuals::appearance

namespace morvek_pc::visuals::appearance::picker {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_core::math::Matrix;
using render_mesh::Vertex;

using Triangle = std::array<Vertex, 3>;

// Larger first by the IEEE total order: NaNs of either sign sort past the
// infinities instead of breaking the order.
int32_t total_order(float f) {
    // A negative float's bits grow with its magnitude, so all but the sign are flipped to reverse
    // them: −1 becomes 0xC07FFFFF and −2 becomes 0xBFFFFFFF, which as signed integers put −1 above
    // −2.
    const int32_t bits = std::bit_cast<int32_t>(f);
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

// The sum of the three corners along the third column of `kView`. It is neither divided by three
// nor taken from the centre, as both would change every key alike and leave the order as it is.
float depth(const Triangle& t) {
    float sum = 0;
    for (const Vertex& v : t)
        sum += v.position[0] * kView[0][2] + v.position[1] * kView[1][2] + v.position[2] * kView[2][2];
    return sum;
}

const pixels::SharedImage& white() {
    // Made on the first call and shared by every untextured triangle after it.
    static const pixels::SharedImage image =
        std::make_shared<const pixels::Image>(pixels::Image{1, 1, {255, 255, 255, 255}});
    return image;
}

}  // namespace

// The clip frame at `time` seconds, 30 frames a second, wrapped into 0 to `duration` inclusive.
// With duration 39, 1.5 s is frame 45, which wraps to 5; −0.5 s is −15, which wraps to 25.
int16_t preview_frame(double time, int16_t duration) {
    if (duration < 0) return 0;
    const double frames = time * 30.0;
    int64_t whole = 0;
    // NaN and values outside the 64-bit range are handled first, because converting them to an
    // integer is undefined.
    if (std::isnan(frames)) {
        whole = 0;
    } else if (frames >= 9.2233720368547758e18) {
        whole = std::numeric_limits<int64_t>::max();
    } else if (frames <= -9.2233720368547758e18) {
        whole = std::numeric_limits<int64_t>::min();
    } else {
        whole = int64_t(frames);
    }
    // Widened before the addition, so a duration of 32767 gives 32768 and does not overflow.
    const int64_t period = int64_t(duration) + 1;
    int64_t frame = whole % period;
    // The remainder keeps the sign of `whole`, so a negative time needs one period added.
    if (frame < 0) frame += period;
    return int16_t(frame);
}

Result<Preview> Preview::create(const std::string& key, const morvek_core::game::Game& game,
                                const pack::Pack& folder, const library::Library* library,
                                const std::optional<std::string>& original) {
    // 1.
    std::string model = key;
    // An empty key means the player's current look: the `original` model if one is given,
    // otherwise the disc model the player is drawn with, such as "disc:3" for mesh kind 3.
    if (key.empty()) {
        if (original) {
            model = *original;
        } else {
            const auto* player = game.roster.get(game.player);
            if (!player) return fail("Model unavailable");
            model = "disc:" + std::to_string(player->drawn_mesh_kind);
        }
    }
    // 2.
    const library::Library* asked = !key.empty() || original ? library : nullptr;
    const pack::Pack no_artwork;
    auto built = MORVEK_TRY(Appearance::build(game, model, no_artwork, folder, settings::Graphics{}, asked));
    if (!built) return fail("Model unavailable");
    // 3.
    built->meshes.detach_textures();
    // Made while the parts are still in `built`; the next line moves them into the preview.
    auto motion = MORVEK_TRY(morvek_core::motion::Motion::create(built->parts));
    Preview preview(std::move(*built), std::move(motion), game.math);
    // 4.
    const library::Body* body = asked ? asked->get(model) : nullptr;
    if (body) {
        // A library body without a usable idle index gets no clip, and the player's own motions
        // are not tried in its place.
        if (body->idle && *body->idle < body->motions->size()) preview.clips_.push_back((*body->motions)[*body->idle]);
    } else if (const auto* player = game.roster.get(game.player)) {
        // For any other model the idle clip is the one registered for action 0. If the character,
        // the registration or the clip is not found, the body stands in the pose as made.
        if (const auto character = player->character(game.assets); character.ok()) {
            const auto& registrations = (*character)->motions;
            const auto idle = std::find_if(registrations.begin(), registrations.end(),
                                           [](const auto& r) { return r.action == 0; });
            if (idle != registrations.end()) {
                const auto& clips = game.assets.clips();
                const auto clip = std::find_if(clips.begin(), clips.end(),
                                               [&](const auto& c) { return c.id == idle->clip; });
                if (clip != clips.end()) preview.clips_.push_back(*clip);
            }
        }
    }
    // 5. A clip of duration −1 or less has no frame to sample (the disc or
    // a folder may carry one): the body keeps the pose as made.
    if (!preview.clips_.empty() && preview.clips_.front().duration < 0) preview.clips_.clear();
    if (!preview.clips_.empty()) {
        // A failure here ends `create` with its error, unlike in `paint`, where the preview
        // already has a pose to fall back on.
        MORVEK_TRY(preview.motion_.select_clip(0, preview.clips_));
        preview.motion_.count = 0;
        (void)MORVEK_TRY(preview.motion_.play_sampled(preview.clips_, game.math.tables().motion_basis, true,
                                                      morvek_core::motion::sample_scalar));
    }
    const auto matrices = preview.matrices();
    // 6.
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The box starts inside out, so the first corner sets both ends; if no triangle is visited
    // `low` stays infinite and the check below fails.
    std::array<float, 3> low{inf, inf, inf}, high{-inf, -inf, -inf};
    preview.triangles(matrices, [&](const Triangle& t) {
        for (const Vertex& v : t)
            for (size_t a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], v.position[a]);
                high[a] = std::max(high[a], v.position[a]);
            }
    });
    if (!std::isfinite(low[0]) || !std::isfinite(low[1]) || !std::isfinite(low[2]))
        return fail("No visible geometry");
    // 7.
    float squared = 0;
    for (size_t a = 0; a < 3; ++a) {
        preview.centre_[a] = (low[a] + high[a]) / 2;
        squared += (high[a] - low[a]) * (high[a] - low[a]);
    }
    const float diagonal = std::sqrt(squared);
    // The floor of 0.62 keeps `paint` from dividing by zero on a tiny model. A box of 3 by 4 by 12
    // has diagonal 13 and radius 8.06. Measured once, so the figure keeps its size while the clip
    // moves.
    preview.radius_ = diagonal > 1.0f ? 0.62f * diagonal : 0.62f;
    // 8.
    for (const auto& material : preview.appearance_.meshes.materials) {
        std::string identity;
        if (material.image) {
            const auto& image = *material.image;
            identity = catalog::image_id({uint16_t(image.width), uint16_t(image.height)}, image.pixels);
        }
        // One entry per material, even without an image, so that material number m stays at index
        // m − 1.
        preview.textures_.emplace_back(std::move(identity), material.image);
    }
    return preview;
}

// Besides returning the part matrices, this sets them on the meshes' pose when there is one, so it
// must run before the triangles of that pose are visited.
std::vector<Matrix> Preview::matrices() const {
    auto out = motion_.pose.matrices(*math_, Matrix::identity());
    if (appearance_.meshes.pose) appearance_.meshes.pose->set(out);
    return out;
}

template <typename Visit>
void Preview::triangles(std::span<const Matrix> matrices, Visit&& visit) const {
    // Parts without a matrix, and matrices without a part, are left out.
    const size_t n = std::min(matrices.size(), appearance_.parts.size());
    for (size_t i = 0; i < n; ++i)
        appearance_.meshes.visit(models::identity(appearance_.parts[i].geometry), matrices[i], false, 0, nullptr,
                                 [&](const Vertex& a, const Vertex& b, const Vertex& c) { visit(Triangle{a, b, c}); });
}

void Preview::paint(const std::array<float, 4>& rect, frontend::draw::Frame& canvas, double time) {
    // 1. A failed sampling keeps the last pose.
    if (!clips_.empty()) {
        // The frame is set from `time` and not counted on from the last paint, so the speed does
        // not depend on how often the preview is painted.
        motion_.count = preview_frame(time, clips_.front().duration);
        motion_.loops = 0;
        (void)motion_.play_sampled(clips_, math_->tables().motion_basis, true, morvek_core::motion::sample_scalar);
    }
    // 2.
    const auto posed = matrices();
    // 3.
    const float width = rect[2] - rect[0], height = rect[3] - rect[1];
    // The shorter side decides, so the figure fits either way: a 100 by 200 rectangle with radius
    // 8.06 gives 48 / 8.06, about 5.96 pixels per unit.
    const float scale = std::min(width, height) * 0.48f / radius_;
    const std::array<float, 2> middle{(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2};
    // 4.
    std::vector<std::pair<float, Triangle>> sorted;
    triangles(posed, [&](const Triangle& t) { sorted.emplace_back(depth(t), t); });
    // Triangles are painted over one another in this order, larger depth first. Equal depths keep
    // the order they were visited in, so they do not swap between paints of the same pose.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return total_order(a.first) > total_order(b.first); });
    // 5.
    for (const auto& [key, t] : sorted) {
        const uint32_t material = t[0].material;
        // Material numbers count from 1, and 0 means none. With two textures, material 2 takes
        // index 1, while material 3 is drawn plain, as is one whose image is null.
        const bool plain = material == 0 || material > textures_.size() || !textures_[material - 1].second;
        std::array<frontend::raster::Vertex, 3> corners{};
        for (size_t k = 0; k < 3; ++k) {
            const Vertex& v = t[k];
            const float d[3] = {v.position[0] - centre_[0], v.position[1] - centre_[1], v.position[2] - centre_[2]};
            corners[k].position = {middle[0] + scale * (d[0] * kView[0][0] + d[1] * kView[1][0] + d[2] * kView[2][0]),
                                   middle[1] + scale * (d[0] * kView[0][1] + d[1] * kView[1][1] + d[2] * kView[2][1])};
            corners[k].uv = {v.uv[0] + 0.5f, v.uv[1] + 0.5f};
            const float lit = kLight[0] * v.normal[0] + kLight[1] * v.normal[1] + kLight[2] * v.normal[2];
            // Corners turned away from the light keep 0.7 of their colour. A product of 0.5 gives
            // 0.85, so a colour of 1 becomes 108.8 on the canvas's scale, where 128 is full colour
            // here.
            const float shade = std::max(0.0f, lit) * 0.3f + 0.7f;
            for (size_t c = 0; c < 3; ++c) corners[k].light[c] = v.color[c] * 128.0f * shade;
        }
        if (plain)
            canvas.textured(std::string(kWhiteTexture), white(), corners, frontend::raster::Blend::Opaque);
        else
            canvas.textured(textures_[material - 1].first, textures_[material - 1].second, corners,
                            frontend::raster::Blend::Opaque);
    }
}

}  // namespace morvek_pc::visuals::appearance::picker
