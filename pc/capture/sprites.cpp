/*
 * Draws chosen entries of the mission's image table as preview pictures and lists them in a JSON
 * index. The indices are checked before the output folder is touched, so a wrong one leaves
 * nothing on disk. For a chosen image, one strip of blended quads is uploaded and then captured
 * over the backgrounds in turn, with the disc's texture first and the pack's second. The index is
 * written last, so a failed capture ends the run without it.
 */
#include "pc/capture/sprites.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/capture/review.h"
#include "pc/visuals/catalog.h"

namespace morvek_pc::capture::sprites {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// The position in this list is the blend mode that copies() gives its quad, and the list goes into
// the index as it stands, so the order must follow modes 0 to 4.
constexpr std::string_view kBlends[] = {"opaque", "average", "add", "subtract", "quarter_add"};

struct Background {
    std::string_view name;
    float grey;
};
constexpr Background kBackgrounds[] = {{"black", 0.0f}, {"grey", 0.4f}, {"white", 0.9f}};

constexpr float kLongestSide = 70.0f;  // screen units
// Centres lie 82 apart and a copy is at most 70 wide, so neighbours keep a gap of at least 12 and
// do not blend into each other.
constexpr float kSpacing = 82.0f;
constexpr float kDepth = 0.1f;

// The five copies, one batch each, left to right in mode order.
std::vector<review::BlendBatch> copies(const morvek_assets::texture::Image& image) {
    const float w = image.width;
    const float h = image.height;
    const float longest = std::max(w, h);
    // Brings the longer side to 70 and keeps the proportions: 64 × 32 gives k = 1.09375 and a quad
    // of 70 × 35. The other branch avoids dividing by a longest side of 0.
    const float k = longest > 1.0f ? kLongestSide / longest : kLongestSide;
    const float hw = w * k / 2.0f;
    const float hh = h * k / 2.0f;
    const render_effects::Vec3 white = {1.0f, 1.0f, 1.0f};
    const auto texture = render_effects::QuadTexture::of(image);
    std::vector<review::BlendBatch> out;
    for (uint8_t m = 0; m < std::size(kBlends); ++m) {
        // Mode 2 sits at the centre: x runs through -164, -82, 0, 82 and 164.
        const float x = (float(m) - 2.0f) * kSpacing;
        const auto quad = render_effects::quad(
            {{{x - hw, -hh, kDepth}, {x + hw, -hh, kDepth}, {x - hw, hh, kDepth}, {x + hw, hh, kDepth}}},
            {white, white, white, white}, texture, m);
        out.push_back({m, std::vector<render_mesh::Vertex>(quad.begin(), quad.end())});
    }
    return out;
}

}  // namespace

// The set drops repeats and sorts, so "7", "+3" and "03" give 3, then 7. An empty list gives an
// empty set.
Result<std::set<size_t>> indices(std::span<const std::string> items, size_t count) {
    std::set<size_t> out;
    for (const std::string& item : items) {
        std::string_view digits = item;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        size_t value = 0;
        // from_chars alone would stop at the first other character and accept "12x" as 12, so the
        // whole text is checked first. A number too large for size_t still fails through
        // parsed.ec.
        const bool all_digits =
            !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const auto parsed = all_digits ? std::from_chars(digits.data(), digits.data() + digits.size(), value)
                                       : std::from_chars_result{digits.data(), std::errc::invalid_argument};
        if (!all_digits || parsed.ec != std::errc() || value >= count)
            return fail(morvek_assets::format("Invalid sprite index {}", item));
        out.insert(value);
    }
    return out;
}

Status render(const morvek_core::game::Game& game, const std::filesystem::path& folder,
              std::span<const std::string> items) {
    const auto& table = game.assets.images;
    const auto& vram = game.assets.vram;
    const std::set<size_t> chosen = MORVEK_TRY(indices(items, table.size()));
    MORVEK_TRY(review::prepare_directory(folder));
    review::Review scene = MORVEK_TRY(review::Review::create(game));
    nlohmann::json entries = nlohmann::json::array();
    for (const size_t index : chosen) {
        const auto& image = table[index];
        const auto region = visuals::catalog::Region::sprite(vram, image);
        // The identity comes from the size and the disc's pixels, not from the table position,
        // which is why the index entry records the sprite number too.
        const std::string identity =
            visuals::catalog::image_id({region.width, region.height}, region.original_pixels(vram));
        // One upload serves all the captures of this sprite. flatten keeps the batches in mode
        // order; they share one depth, so no sorting by view is needed.
        renderer::EffectMesh effects = scene.renderer.upload_effects(review::flatten(copies(image)));
        for (const Background& background : kBackgrounds) {
            renderer::Mesh backdrop = scene.backdrop(background.grey);
            renderer::Mesh* meshes[] = {&backdrop};
            for (const std::string_view source : review::kSources)
                MORVEK_TRY(scene.capture(glm::mat4(1.0f), meshes, &effects, source == review::kSources[1],
                                         folder / review::image_name(identity, background.name, source)));
            entries.push_back({{"blends_left_to_right", kBlends},
                               {"sprite", index},
                               {"texture", identity},
                               {"view", background.name}});
        }
    }
    return review::write_views(folder, entries);
}

}  // namespace morvek_pc::capture::sprites
