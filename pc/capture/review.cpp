/*
 * Provides the steps that the preview commands share: an empty output folder, a renderer without a
 * window that draws into one reusable target, and the index of the images. Each capture sets the
 * pack switch, draws the scene and saves the target before it returns, so captures can follow one
 * another on the same target. Semi-transparent batches are sorted by their depth in the given view
 * and joined into one vertex list, which has to be done again whenever the camera changes.
 */
#include "pc/capture/review.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <system_error>

#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/capture/frame.h"
#include "pc/capture/readback.h"
#include "pc/render_mesh/vertex.h"
#include "pc/settings/settings.h"
#include "pc/settings/store.h"
#include "pc/storage/storage.h"

namespace morvek_pc::capture::review {

namespace fs = std::filesystem;

morvek_assets::Status prepare_directory(const fs::path& folder) {
    return prepare_directory(folder, "Preview output must be an empty directory");
}

// Accepts a folder that is missing or empty and creates it with its parents where needed. A path
// that names a regular file fails when the iterator opens it.
morvek_assets::Status prepare_directory(const fs::path& folder, const std::string& refusal) {
    std::error_code error;
    const auto status = fs::status(folder, error);
    // A missing path may also set the error code, so that case is let through to be created below.
    if (error && status.type() != fs::file_type::not_found) return morvek_assets::fail(error.message());
    if (fs::exists(status)) {
        fs::directory_iterator it(folder, error);
        if (error) return morvek_assets::fail(error.message());
        if (it != fs::directory_iterator()) return morvek_assets::fail(refusal);
    }
    fs::create_directories(folder, error);
    if (error) return morvek_assets::fail(error.message());
    return {};
}

using morvek_assets::Result;
using morvek_assets::Status;

Result<Review> Review::create(const morvek_core::game::Game& game) {
    auto instance = gpu::Instance::headless();
    if (!instance) return morvek_assets::fail("No graphics adapter");
    renderer::Renderer renderer = MORVEK_TRY(
        renderer::Renderer::create(instance->adapter(), kFrameSize, gpu::TextureFormat::Rgba8Unorm, game.assets.vram));
    visuals::pack::Pack pack =
        MORVEK_TRY(visuals::pack::Pack::configured(visuals::pack::Selection::mission(game.assets)));
    renderer.set_asset_pack(pack.textures, pack.surfaces);
    gpu::TextureDescriptor descriptor;
    descriptor.label = "Asset review";
    descriptor.size = {kFrameSize.width, kFrameSize.height, 1};
    descriptor.format = gpu::TextureFormat::Rgba8Unorm;
    descriptor.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    gpu::Texture target = renderer.device.create_texture(descriptor);
    const settings::Settings settings = MORVEK_TRY(capture_settings());
    // The instance moves into the result together with the renderer and the target made from it,
    // so they are kept for as long as the review is.
    return Review{std::move(instance).value(), std::move(renderer), std::move(target), {}, std::move(pack),
                  settings.graphics};
}

Status Review::capture(const glm::mat4& camera, std::span<renderer::Mesh* const> meshes,
                       renderer::EffectMesh* effects, bool with_pack, const fs::path& path) {
    // Set on each call, so a capture does not depend on whether the one before it used the pack.
    graphics.asset_pack = with_pack;
    renderer.configure(graphics);
    {
        const gpu::TextureView view = target.create_view();
        renderer::SceneMeshes scene;
        scene.scenery.assign(meshes.begin(), meshes.end());
        MORVEK_TRY(renderer.draw_lit(view, camera, scene, effects, lights, meshes));
    }
    return read_texture(renderer, target, path);
}

renderer::Mesh Review::backdrop(float grey) {
    const std::array<render_effects::Vec3, 4> corners = {{
        {-1000.0f, -120.0f, 0.999999f},
        {1000.0f, -120.0f, 0.999999f},
        {-1000.0f, 120.0f, 0.999999f},
        {1000.0f, 120.0f, 0.999999f},
    }};
    const render_effects::Vec3 colour = {grey, grey, grey};
    const auto quad = render_effects::quad(corners, {colour, colour, colour, colour}, std::nullopt, 0);
    return renderer.upload(quad);
}

// Turns a float into an integer whose order is a total one, even with NaN, which a plain float
// comparison would not give the sort. Negative values have their lower 31 bits flipped, since
// their raw bits grow with magnitude: -2 becomes 0xBFFFFFFF and -1 becomes 0xC07FFFFF, so as
// signed numbers -2 comes first. Negative zero becomes -1, just below positive zero.
int32_t total_key(float value) {
    const int32_t bits = std::bit_cast<int32_t>(value);
    return bits < 0 ? int32_t(uint32_t(bits) ^ 0x7FFFFFFFu) : bits;
}

namespace {

// Applies only the third row of the matrix, which gives each vertex's z in view space, and
// averages it. An empty list divides by 1 instead of 0, so it gives negative zero and not NaN.
float mean_depth(const std::vector<render_mesh::Vertex>& vertices, const glm::mat4& m) {
    float sum = -0.0f;
    for (const auto& v : vertices) {
        const auto& p = v.position;
        sum += m[0][2] * p[0] + m[1][2] * p[1] + m[2][2] * p[2] + m[3][2];
    }
    return sum / float(std::max<size_t>(vertices.size(), 1));
}

}  // namespace

// Keeps the order of the batches and records each as a half-open vertex range: batches of 3 and 6
// vertices become 0 to 3 and 3 to 9.
render_effects::Geometry flatten(const std::vector<BlendBatch>& batches) {
    render_effects::Geometry out;
    size_t total = 0;
    for (const auto& b : batches) total += b.second.size();
    out.vertices.reserve(total);
    for (const auto& [blend, vertices] : batches) {
        const auto start = uint32_t(out.vertices.size());
        out.vertices.insert(out.vertices.end(), vertices.begin(), vertices.end());
        out.batches.push_back({{start, uint32_t(out.vertices.size())}, blend});
    }
    return out;
}

// A right-handed view looks along negative z, so the ascending order draws the farthest batch
// first, as blending needs: a mean depth of -12 comes before -5. Batches with equal keys keep
// their input order.
render_effects::Geometry effects(std::vector<BlendBatch> batches, const glm::mat4& view) {
    std::vector<size_t> order(batches.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<int32_t> keys(batches.size());
    // The keys are computed before the batches are moved out below, as a moved-from batch no
    // longer has its vertices.
    for (size_t i = 0; i < batches.size(); ++i) keys[i] = total_key(mean_depth(batches[i].second, view));
    std::ranges::stable_sort(order, [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<BlendBatch> sorted;
    sorted.reserve(batches.size());
    for (const size_t i : order) sorted.push_back(std::move(batches[i]));
    return flatten(sorted);
}

std::string image_name(std::string_view subject, std::string_view view, std::string_view source) {
    return morvek_assets::format("{}-{}-{}.png", subject, view, source);
}

// JSON has no notation for infinity or NaN, so those become null.
nlohmann::json number(float value) { return std::isfinite(value) ? nlohmann::json(double(value)) : nullptr; }

std::string views_text(const nlohmann::json& entries) { return entries.dump(2); }

morvek_assets::Status write_views(const fs::path& folder, const nlohmann::json& entries) {
    const std::string text = views_text(entries);
    return storage::atomic_write(folder / "views.json", morvek_assets::Bytes(text.begin(), text.end()));
}

}  // namespace morvek_pc::capture::review
