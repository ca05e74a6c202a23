/*
 * Finds which hero body part a model key names and gives the mesh of such a part more detail.
 * part() parses the key, and native_part() passes that answer through a renumbering table.
 * prepare() works on the vertices in place: it measures them, refines them within the budget, and
 * for parts 13 and 14 presses in grooves, darkens them and has the normals worked out again.
 */
#include "pc/visuals/heroes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "assets/morvek2/characters.h"
#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"

namespace morvek_pc::visuals::heroes {

namespace {

constexpr std::string_view kSecondGameActors = "morvek2/actors/";
// Indexed by the number part() returns; each of 0 to 14 occurs once. A key ending in "/5" gives 13
// and one ending in "/9" gives 5.
constexpr std::array<size_t, kParts> kNativeParts = {0, 1, 2, 3, 4, 13, 7, 8, 9, 5, 6, 14, 10, 11, 12};

// An unsigned decimal with one optional "+"; none on anything else or on
// overflow.
std::optional<uint64_t> unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = uint64_t(c - '0');
        // Tested before multiplying, since an unsigned overflow would wrap silently. The greatest
        // value, 18446744073709551615, still passes; with a last digit of 6 it is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

}  // namespace

std::optional<size_t> part(std::string_view key) {
    // The last slash splits the key, as the prefix holds slashes of its own: "actors/0001/07"
    // gives part 7.
    const size_t slash = key.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view prefix = key.substr(0, slash);
    bool hero = prefix == "actors/0000" || prefix == "actors/0001";
    if (!hero && prefix.starts_with(kSecondGameActors))
        hero = morvek_assets::morvek2::characters::hero(prefix.substr(kSecondGameActors.size())).has_value();
    if (!hero) return std::nullopt;
    const auto number = unsigned_decimal(key.substr(slash + 1));
    if (!number || *number >= kParts) return std::nullopt;
    return size_t(*number);
}

std::optional<size_t> native_part(std::string_view key) {
    const auto hero = part(key);
    if (!hero) return std::nullopt;
    return kNativeParts[*hero];
}

void prepare(std::vector<render_mesh::Vertex>& vertices, size_t part, size_t& budget,
             std::vector<appearance::skin::Influence>& influences) {
    // Three levels of four to one need 64 times the vertices. Dividing the budget keeps the test
    // from overflowing: a budget of 6400 admits 100 vertices.
    if (vertices.empty() || budget / 64 < vertices.size()) return;
    std::array<float, 3> low, high;
    low.fill(std::numeric_limits<float>::infinity());
    high.fill(-std::numeric_limits<float>::infinity());
    for (const auto& v : vertices)
        for (size_t c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], v.position[c]);
            high[c] = std::max(high[c], v.position[c]);
        }
    refine::refine(vertices, 3, part == 2 ? 0.012f : 0.035f, budget, true, influences);

    const float height = high[1] - low[1];
    const float depth = high[2] - low[2];
    // The negated comparisons also turn away NaN, and a flat part would divide by zero below.
    if ((part != 13 && part != 14) || !(height > 0.0f) || !(depth > 0.0f)) return;
    const float side = part == 13 ? 1.0f : -1.0f;
    const float width = high[0] - low[0];
    constexpr float pi = std::numbers::pi_v<float>;
    for (auto& v : vertices) {
        if (v.flags & render_mesh::TEXTURED) continue;
        const float ny = clamp01((v.position[1] - low[1]) / height);
        const float nz = clamp01((v.position[2] - low[2]) / depth);
        // Nothing up to 0.4 of the height, full from 0.7 to 0.85, nothing again at 1; at 0.55 the
        // band is 0.5.
        const float band = clamp01((ny - 0.4f) / 0.3f) * clamp01((1.0f - ny) / 0.15f);
        const float a = std::sin(pi * nz) * band;
        // The wave peaks at every quarter of the depth, and the sine above is zero at both ends,
        // so three grooves remain, at 0.25, 0.5 and 0.75. The fourth power narrows them.
        const float wave = std::cos(8.0f * pi * nz) * 0.5f + 0.5f;
        const float groove = (wave * wave) * (wave * wave) * a;
        const float facing = std::max(v.normal[0] * side, 0.0f);
        v.position[0] += width * groove * -0.045f * side * facing;
        const float shade = 1.0f - 0.2f * facing * groove;
        for (float& c : v.color) c *= shade;
        // Cleared last, because `facing` above still needs the old normal.
        v.normal = {0.0f, 0.0f, 0.0f};
    }
    std::vector<appearance::skin::Influence> none;
    smooth::curve_skinned(vertices, true, 1, 0.7f, std::numeric_limits<float>::infinity(), none);
}

}  // namespace morvek_pc::visuals::heroes
