/*
 * Vegetation triangles are found by the texture of their material, then refined, curved or
 * replaced, and marked for wind. The table from rules drives both passes. In prepare, other
 * triangles pass through and the rest are grouped by kind; shrubs and trunks are refined as a
 * whole group, while the other kinds are split into flat cards and rebuilt card by card. All these
 * steps draw on one budget passed by reference, so whatever is handled earlier can leave less for
 * what follows. wind changes vertex flags alone and weights each vertex by its height.
 */
#include "pc/visuals/vegetation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "assets/json_read.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/forest.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"
#include "pc/visuals/vec3.h"
#include "pc/visuals/vegetation/bamboo.h"
#include "pc/visuals/vegetation/botanical.h"

namespace morvek_pc::visuals::vegetation {

// Maps a material's texture identity to its kind. The text is parsed on each call of rules, and an
// entry that does not parse ends the program there.
const std::string_view kRules = R"({
  "06b6b314f7b4dfb80bfd1fdb4ae30c99": "leaves",
  "0863ffcbd4b08509dd8e8e9a9af11fc4": "leaves",
  "0a3852ead7b2d101b58fde46381b44ae": "trunk",
  "0f83037ce46a410f2443a9ef507c7657": "shrub",
  "102d0774aee5d6306d9d8a0fcb743eb4": "trunk",
  "106895afd79ec1151600db3fa47efb3e": "bamboo",
  "1212aaeb33c6ddc605d91305ca01bf41": "shrub",
  "13ddb89d2aaefba996a8e16173f1c9ca": "leaves",
  "176850cb606c737e0a973ddfedc1cf64": "grass",
  "1e495a6e1d1a0702c7a783430b74d3b1": "grass",
  "1f46185d556a42d744eb93279dec1676": "grass",
  "2029b562b956bc03e65935c30a66012c": "grass",
  "2072644b983ca9553f681c8639dec82c": "trunk",
  "20ffdba806fa2ab289543e2b69b3dbca": "trunk",
  "216e4e4a2c2244560c4be4b15d1c595b": "leaves",
  "2581c28a439344bdbc0ca9ab84e898bc": "autumn",
  "260ae400dae45b365d3da204f98a7e6a": "leaves",
  "2688f5e10c6040eb055ca556e7684175": "leaves",
  "27cf229857f1d5a67343f97058c9134e": "leaves",
  "29d576c16a90aa669a589e35b3a88762": "leaves",
  "2ac4f5bba352d8f15d3bf8895adb5e08": "leaves",
  "2b6ea3f02577e37a0dd876c825bc6196": "bamboo",
  "2be9539273530521a8b3dcbd6dd51e81": "bamboo",
  "2cd10507ebe5e44ba1bc21382bb85c34": "trunk",
  "314ba06680d7ff1450582f32c847e2a8": "grass",
  "362ab6ceb6dae39a6bd8eab12e6d8126": "leaves",
  "37d7bb61d16fd5eee74f9b59846d24d6": "bamboo",
  "37e1fe9ac03eebbcf6d6cab35f13bb82": "trunk",
  "383731a39ba998e644557b96df755e82": "bamboo",
  "3aa57ae5f762cb460608186eb10947db": "leaves",
  "3c2420a63f8b735ce7678da55ceac3c1": "leaves",
  "3d8c345b6d5825ab99e5bf0a7fcc7416": "shrub",
  "421a430e163129a531820aeb899d670c": "bamboo",
  "43686ab01a6d7789239d28974db1d288": "trunk",
  "43babd853c04d8b117291d563acc679f": "grass",
  "4d1ed0db69354756c912f1451163971d": "leaves",
  "507c104a1da0aefedd6395b12c1b2616": "trunk",
  "52f95881cbe0116e656154a7c2f7a95e": "leaves",
  "58569f97bf1b152936a26d37e8b36547": "grass",
  "5b6c17d92a51d4488221156d5785bb30": "trunk",
  "635b9e00114b1801b164c05fd0ae8541": "leaves",
  "68e31700dc1c2ee28b8b450287f6dc78": "leaves",
  "6a91d80ee9e1bb752be5198083789d58": "grass",
  "6cb19ed612860a282f23b24483cfe1b3": "trunk",
  "6ccdd716d244131434cc38f30ce17f3b": "leaves",
  "6e5474d3f8885caa1fdf80012993e6e0": "trunk",
  "6fe81b3424961cee13742f115263dca7": "leaves",
  "75ddc7150ebf49ad9e9de207aebc1e30": "leaves",
  "7b2d926350a08ee7ac7414c3a35248dc": "leaves",
  "7c722d45cc5751c8c8aadc01ea94d080": "leaves",
  "84f7c1ddc55ae7e7a306777c08137c01": "grass",
  "8cffb40bebcfb6cb6b587bfeab77e4b2": "leaves",
  "8fd644032d2d06d17b5077a67e47f03a": "trunk",
  "95c469b5658fb8c5e2ebc62e4cd40982": "grass",
  "976be73dfa97bdff2d5d0d7184559e6e": "grass",
  "98f2b08e3cc8305d1910f684ce8d13b7": "leaves",
  "9becd45ec8afcdb918db832b8deefc46": "bamboo",
  "9cd5997e62f219b5ae1a3c675328829d": "trunk",
  "9ef86191a7d22535687d38759009fc91": "bamboo",
  "a076bfa0f64a3432824568cd4129a5fa": "leaves",
  "a097dabf601da543c5b7a73ef31d2f0e": "leaves",
  "a0b69b3f3ae49d2cb6652bb4de77fad2": "grass",
  "a663a872b1277f3b8eb23fe24ea85cad": "trunk",
  "a780eeac39fe2196e9ad9725fc5cac97": "trunk",
  "aa58aba168707dbcf035a204ddcc3b5f": "shrub",
  "abde473a2a935faadf87f052286afdd3": "grass",
  "af85c7a9ac33ccc9c4650176f9b3c1f2": "grass",
  "b0176e7392d6425b23e6d18ce24c89df": "leaves",
  "b083aed79f9a675c9bf6353c7c9b3fdd": "grass",
  "bb4e7b793c2f597e437d7a2d4470c850": "shrub",
  "bf62c35613dc1a47d5114c6e103e9ea5": "shrub",
  "c58c96ee59e22c7aa0be0b7fccd3c2a9": "trunk",
  "c5f5539fa90ca502ca2d0d0aef2334eb": "leaves",
  "c86383d697a8f5ebec86f3b23eb2ba71": "leaves",
  "c9d1cbb922bafa1d634b3aeb9dda2362": "blossoms",
  "ca11acf6bd165d8b677d88dfba5949ab": "grass",
  "cb034a38740a4dea0c5d8087277fecb5": "bamboo",
  "ce75fd8c6038590bcfeccd2eaeaf1828": "autumn",
  "d19d1908c7c457981daec5a381e68015": "shrub",
  "d301f5833492d18cd7a537767ffcb775": "leaves",
  "dccd1bd109dcf5bef9f21438913c87d0": "leaves",
  "ddfd64948935759096adce1ffe732d08": "grass",
  "de0cdc9b39255d37628313f63c9d7763": "shrub",
  "dfee45ac10208a0ea624f1a006c7a543": "shrub",
  "e708ce2c1dd3f69953637193909baf56": "leaves",
  "ea1e06a0087d4fc6c3e0b5e039be591c": "leaves",
  "ee7cd6d79ea6f688ec1c7fd27e4dea78": "leaves",
  "f335df23c5a782c980b1eb10ae9cb9b3": "trunk",
  "f5c6e4b410d8cdf3ad4e72e4028bcab7": "autumn",
  "f8f3a9ab354ddf12a6e2e6c6b361786d": "leaves",
  "f911a542490463559731b64cfee6e9e2": "bamboo",
  "fb6e80f9c7fbf34e799c78b25a0e97a0": "leaves",
  "fcc34b65a281800702c25a33af97f701": "bamboo",
  "fd598ebcb860aa5772414bdcccecf1d4": "autumn"
}
)";

Rules rules(const pack::Pack& pack, bool use_pack) {
    auto parsed = morvek_assets::codec::read_json<Rules>(kRules);
    // The table is part of the program; it parses or the program is broken.
    if (!parsed.ok()) {
        std::fprintf(stderr, "morvek: built-in vegetation rules: %s\n", parsed.error().c_str());
        std::abort();
    }
    Rules out = std::move(parsed).value();
    // Pack entries replace built-in ones of the same identity, which a plain insert would not do.
    // A pack can also switch a built-in texture off by giving it the kind Off.
    if (use_pack)
        for (const auto& [identity, kind] : pack.vegetation) out.insert_or_assign(identity, kind);
    return out;
}

namespace {

using render_mesh::Vertex;
using vec3::Vec;

// The kind of a triangle whose first vertex has material `number`; none
// for an invalid number, an unlisted texture or one switched off.
std::optional<Kind> kind_of(uint32_t number, std::span<const models::Material> materials, const Rules& rules) {
    // Material numbers start at 1 and 0 means none, so number 3 reads materials[2].
    if (number == 0 || number > materials.size()) return std::nullopt;
    const auto rule = rules.find(materials[number - 1].identity);
    if (rule == rules.end() || rule->second == Kind::Off) return std::nullopt;
    return rule->second;
}

constexpr float kShrubLimit = 0.0799999982f;
constexpr float kTrunkLimit = 0.0250000004f;
// Cosine between unit normals; 0.98 lets neighbours differ by about 11.5 degrees.
constexpr float kSameCard = 0.980000019f;
// Compared with the vertical part of a card's normal: below it the card counts as standing, above
// it as lying.
constexpr float kUpright = 0.699999988f;
// Radians, about 26.4 degrees to either side.
constexpr float kTilt = 0.460000008f;
// Cards whose longest side is below this are copied through unchanged.
constexpr float kMinCard = 20.0f;

// The group's triangles joined where they share a corner and face the same
// way or back to back; cards by ascending root, triangles in input order.
std::vector<std::vector<Vertex>> cards(const std::vector<Vertex>& group) {
    const size_t triangles = group.size() / 3;
    Forest forest(triangles);
    // Triangles seen so far at each corner, with their normals. Corners meet when point gives them
    // the same key, not by vertex index.
    std::map<Point, std::vector<std::pair<uint32_t, Vec>>> corners;
    for (uint32_t t = 0; t < triangles; ++t) {
        const Vertex* v = &group[3 * size_t(t)];
        // A triangle without area gets a zero normal, whose dot product stays below the limit, so
        // it joins nothing and becomes a card of its own.
        const Vec normal = vec3::normalised_or_zero(
            vec3::cross(vec3::sub(v[1].position, v[0].position), vec3::sub(v[2].position, v[0].position)));
        for (size_t k = 0; k < 3; ++k) {
            auto& listed = corners[point(v[k].position)];
            // The absolute value also joins the two sides of a double-faced card. Joining carries
            // over from triangle to triangle, so a gently bent strip can form one card although
            // its ends differ by more than the limit.
            for (const auto& [s, m] : listed)
                if (std::abs(vec3::dot(m, normal)) > kSameCard) {
                    // Looked up again for each match, because the attach before it may have
                    // changed the root of t.
                    const uint32_t root = forest.find(t);
                    forest.attach(forest.find(s), root);
                }
            listed.emplace_back(t, normal);
        }
    }
    // An ordered map, so the cards come out in the same order on each run; that order decides
    // which of them get the budget.
    std::map<uint32_t, std::vector<Vertex>> by_root;
    for (uint32_t t = 0; t < triangles; ++t) {
        auto& card = by_root[forest.find(t)];
        card.insert(card.end(), group.begin() + ptrdiff_t(3 * t), group.begin() + ptrdiff_t(3 * t + 3));
    }
    std::vector<std::vector<Vertex>> out;
    out.reserve(by_root.size());
    for (auto& [root, card] : by_root) out.push_back(std::move(card));
    return out;
}

// Step 6 for one card of a kind other than shrub and trunk.
void rebuild_card(std::vector<Vertex> card, std::span<const models::Material> materials, Kind kind,
                  uint16_t foliage, uint64_t& budget, std::vector<Vertex>& out) {
    // Number of tilted copies added to the card, at most two however high the foliage setting is.
    const uint64_t levels = std::min<uint64_t>(foliage, 2);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Vec low{kInfinity, kInfinity, kInfinity}, high{-kInfinity, -kInfinity, -kInfinity};
    for (const Vertex& v : card)
        for (size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], v.position[axis]);
            high[axis] = std::max(high[axis], v.position[axis]);
        }
    // Longest side of the bounding box, measured before the card is curved. The size test, the
    // offset and the displacement limit below all use it.
    const float size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    // The first triangle stands for the whole card. The card must hold at least three vertices,
    // which cards ensures by starting each one from a triangle.
    const Vec n = vec3::normalised_or_zero(
        vec3::cross(vec3::sub(card[1].position, card[0].position), vec3::sub(card[2].position, card[0].position)));
    // Axis the copies turn about. A standing card, say with normal (0, 0, 1), turns about the
    // vertical; a lying one with normal (0, 1, 0) turns about its first edge, which lies in its
    // own plane.
    const Vec axis = std::abs(n[1]) < kUpright ? Vec{0, 1, 0}
                                               : vec3::normalised_or_zero(vec3::sub(card[1].position, card[0].position));
    // From setting 3 on the card is replaced by built geometry, and setting 4 is passed on to
    // canopy as a flag. Grass is kept out and gets tilted copies at the high settings too.
    if (foliage >= 3 && kind != Kind::Grass) {
        const auto rebuilt = kind == Kind::Bamboo ? bamboo::stalks(card, materials, budget)
                                                  : botanical::canopy(card, materials, kind, foliage >= 4, budget);
        out.insert(out.end(), rebuilt.begin(), rebuilt.end());
        return;
    }
    // Four times the card's vertices for the card itself and again for each copy: 6 vertices with
    // two copies cost 6 × 12 = 72.
    const uint64_t cost = uint64_t(card.size()) * (4 * levels + 4);
    // Testing before subtracting keeps the unsigned budget from wrapping. A card turned away here
    // keeps its shape and its flags.
    if (size < kMinCard || budget < cost) {
        out.insert(out.end(), card.begin(), card.end());
        return;
    }
    budget -= cost;
    // Works on the card in place, so the copies below are made from the curved vertices and carry
    // the flags set next.
    smooth::curve(card, true, 2, 0.0f, 0.0f);
    for (Vertex& v : card) v.flags |= render_mesh::FOLIAGE | render_mesh::DOUBLE_SIDED;
    out.insert(out.end(), card.begin(), card.end());
    if (foliage == 0) return;
    // Grass turns about the edge with the largest y, which is its foot since y grows downwards
    // (wind measures height the same way). The roots thus stay near the ground while the tips
    // spread; other kinds turn about their centre.
    const Vec pivot{(low[0] + high[0]) / 2.0f, kind == Kind::Grass ? high[1] : (low[1] + high[1]) / 2.0f,
                    (low[2] + high[2]) / 2.0f};
    // Furthest a copied vertex may move: 0.24 of the size, so 24 for a card of 100. From 6000 on
    // it stays at 1440, which is also used when the size is not a number.
    const float limit = size >= 6000.0f || std::isnan(size) ? 1440.0f : size * 0.239999995f;
    for (uint64_t l = 0; l < levels; ++l) {
        // The first copy leans one way and the second the other, each pushed 2.5% of the size
        // along the normal on its own side; this keeps them from lying in one plane with the card.
        const float sign = l == 0 ? 1.0f : -1.0f;
        const vec3::Rows turn = vec3::axis_angle(axis, sign * kTilt);
        const Vec offset = vec3::scale(n, sign * size * 0.0250000004f);
        for (const Vertex& v : card) {
            // The movement from the old position rather than the new position, so that its length
            // can be limited.
            Vec d = vec3::sub(vec3::add(vec3::add(vec3::times(turn, vec3::sub(v.position, pivot)), pivot), offset),
                              v.position);
            const float d2 = vec3::dot(d, d);
            // Shortens the movement and keeps its direction. A grass tip 100 from the axis would
            // turn by about 45.6, and with a limit of 24 it goes roughly half as far.
            if (d2 > limit * limit) d = vec3::scale(d, limit / std::sqrt(d2));
            Vertex copy = v;
            copy.position = vec3::add(v.position, d);
            // The normal gets the full turn even where the movement was shortened; a rotation
            // leaves its length as it was.
            copy.normal = vec3::times(turn, v.normal);
            out.push_back(copy);
        }
    }
}

}  // namespace

// Uses the key of the smoothing pass, so both agree on which positions are the same corner.
Point point(const std::array<float, 3>& position) { return smooth::position_key(position); }

// Replaces the triangle list. Triangles without a kind come first in their old order, followed by
// the groups in the order of Kind, so indices into the old list no longer hold. One or two
// vertices left over at the end are dropped.
void prepare(std::vector<Vertex>& vertices, std::span<const models::Material> materials, const Rules& rules,
             uint16_t foliage, uint64_t& budget) {
    const uint16_t levels = std::min<uint16_t>(foliage, 2);
    std::map<Kind, std::vector<Vertex>> groups;
    std::vector<Vertex> out;
    out.reserve(vertices.size());
    for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
        // The first vertex decides for the whole triangle, so a triangle is not split between
        // groups.
        const auto kind = kind_of(vertices[t].material, materials, rules);
        auto& target = kind ? groups[*kind] : out;
        target.insert(target.end(), vertices.begin() + ptrdiff_t(t), vertices.begin() + ptrdiff_t(t + 3));
    }
    for (auto& [kind, group] : groups) {
        if (kind == Kind::Shrub || kind == Kind::Trunk) {
            const bool shrub = kind == Kind::Shrub;
            std::vector<appearance::skin::Influence> none;
            // Shrubs are refined by the foliage setting, up to 2 levels and not at all at 0;
            // trunks get one level at every setting. The empty influence list stands for a mesh
            // without skinning data.
            refine::refine(group, shrub ? levels : 1, shrub ? kShrubLimit : kTrunkLimit, budget, false, none);
            if (shrub) {
                // Set before canopy runs, so the vertices handed to it already carry the flag.
                // Trunks are left unmarked here and get it in wind.
                for (Vertex& v : group) v.flags |= render_mesh::FOLIAGE;
                if (foliage >= 3) group = botanical::canopy(group, materials, kind, foliage >= 4, budget);
            }
            out.insert(out.end(), group.begin(), group.end());
        } else {
            for (auto& card : cards(group)) rebuild_card(std::move(card), materials, kind, foliage, budget, out);
        }
    }
    vertices = std::move(out);
}

// Looks up each material once and then goes by the material of each vertex. The heights cover all
// vegetation in the list together, so plants in one list share a common ground and top.
void wind(std::vector<Vertex>& vertices, std::span<const models::Material> materials, const Rules& rules) {
    std::map<uint32_t, Kind> kinds;
    for (size_t i = 0; i < materials.size(); ++i)
        if (const auto kind = kind_of(uint32_t(i + 1), materials, rules)) kinds.emplace(uint32_t(i + 1), *kind);
    // Without a listed material the bounds would stay infinite, and there is nothing to mark.
    if (vertices.empty() || kinds.empty()) return;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float min_y = kInfinity, max_y = -kInfinity;
    for (const Vertex& v : vertices)
        if (kinds.contains(v.material)) {
            min_y = std::min(min_y, v.position[1]);
            max_y = std::max(max_y, v.position[1]);
        }
    // The span is at least 100, so low plants sway less: the top of one 50 high gets u = 0.5 and
    // weight 128, not 255.
    float span = std::max(max_y - min_y, 100.0f);
    // std::max would return the NaN left by infinite positions, so that case is set apart.
    if (std::isnan(max_y - min_y)) span = 100.0f;
    for (Vertex& v : vertices) {
        const auto kind = kinds.find(v.material);
        if (kind == kinds.end()) continue;
        // Since y grows downwards, the vertex with the largest y is the foot and gets 0, and the
        // one with the smallest y gets the most.
        const float height = (max_y - v.position[1]) / span;
        const float u = height > 0.0f ? std::min(height, 1.0f) : 0.0f;  // not a number: 0
        auto weight = uint32_t(std::round(u * 255.0f));
        const bool trunk = kind->second == Kind::Trunk;
        // A trunk sways with a quarter of the weight, at most 63, and gets no flutter flag below.
        if (trunk) weight /= 4;
        // The weight of 0 to 255 fills the top eight bits of the flags. It is combined by or, so
        // those bits must be zero on entry for the value to come out right.
        v.flags |= render_mesh::FOLIAGE | (trunk ? 0u : render_mesh::FLUTTER) | weight << 24;
    }
}

}  // namespace morvek_pc::visuals::vegetation
