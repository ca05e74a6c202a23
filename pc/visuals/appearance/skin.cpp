#include "pc/visuals/appearance/skin.h"

#include <bit>
#include <cmath>

#include "assets/json_read.h"

namespace morvek_pc::visuals::appearance::skin {

using morvek_assets::Result;
using morvek_assets::codec::JsonPull;

namespace {

bool valid(const Influence& influence) {
    for (const uint8_t joint : influence.joints)
        if (joint > kMaxJoint) return false;
    for (const float w : influence.weights)
        if (!std::isfinite(w) || w < 0.0f) return false;
    const auto& w = influence.weights;
    const float sum = ((w[0] + w[1]) + w[2]) + w[3];
    return std::isfinite(sum) && std::fabs(sum - 1.0f) <= 0.001f;
}

}  // namespace

Influence::Key Influence::key() const {
    Key key;
    key.joints = joints;
    for (size_t i = 0; i < 4; ++i) key.weights[i] = std::bit_cast<uint32_t>(weights[i]);
    return key;
}

size_t Influence::Key::hash() const {
    // FNV-1a over the 20 bytes of the key, joints first.
    uint64_t h = 0xcbf2'9ce4'8422'2325u;
    auto mix = [&](uint8_t byte) { h = (h ^ byte) * 0x100'0000'01b3u; };
    for (const uint8_t j : joints) mix(j);
    for (const uint32_t w : weights)
        for (unsigned shift = 0; shift < 32; shift += 8) mix(uint8_t(w >> shift));
    return size_t(h);
}

Influence Influence::blend(const std::array<Influence, 3>& corners, const std::array<float, 3>& factors) {
    for (size_t c = 0; c < 3; ++c)
        if (factors[c] == 1.0f) return corners[c];

    struct Entry {
        uint8_t joint = 0;
        float weight = 0;
    };
    std::array<Entry, 12> table{};
    size_t count = 0;
    for (size_t c = 0; c < 3; ++c) {
        for (size_t slot = 0; slot < 4; ++slot) {
            const float contribution = corners[c].weights[slot] * factors[c];
            if (!(contribution > 0.0f)) continue;
            const uint8_t joint = corners[c].joints[slot];
            size_t at = 0;
            while (at < count && table[at].joint != joint) ++at;
            if (at == count) table[count++] = Entry{joint, 0.0f};
            table[at].weight += contribution;
        }
    }
    // Insertion sort: heavier first, ties to the lower joint; at most twelve
    // entries. Every total is a sum of positive contributions, never NaN or
    // a zero of either sign, so IEEE total order is the plain order here.
    auto before = [](const Entry& a, const Entry& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.joint < b.joint;
    };
    for (size_t i = 1; i < count; ++i) {
        const Entry e = table[i];
        size_t j = i;
        for (; j > 0 && before(e, table[j - 1]); --j) table[j] = table[j - 1];
        table[j] = e;
    }
    // Entries past `count` are joint 0 with weight 0.
    const float sum = ((table[0].weight + table[1].weight) + table[2].weight) + table[3].weight;
    Influence out;
    if (!(sum > 0.0f)) return out;
    for (size_t i = 0; i < 4; ++i) {
        out.joints[i] = table[i].joint;
        out.weights[i] = table[i].weight / sum;
    }
    return out;
}

Result<std::vector<Influence>> decode(std::span<const uint8_t> bytes) {
    // The whole document is read before any count or weight is judged, so a
    // JSON fault anywhere is reported as such; entries past the limit are
    // read into a scratch value and dropped, so memory stays bounded.
    JsonPull in(bytes);
    std::vector<Influence> list;
    size_t count = 0;
    if (in.peek() != '[') return in.invalid_type("a sequence");
    MORVEK_TRY(in.enter());
    in.bump();
    bool first = true;
    while (MORVEK_TRY(in.next_element(first))) {
        Influence entry;
        MORVEK_TRY(morvek_assets::codec::read_json(in, entry));
        if (++count <= kMaxInfluences) list.push_back(entry);
    }
    in.leave();
    MORVEK_TRY(in.end_array());
    MORVEK_TRY(in.finish());

    if (count == 0 || count > kMaxInfluences) return morvek_assets::fail("Skin needs 1–500,000 vertex weights");
    for (Influence& influence : list) {
        if (!valid(influence)) return morvek_assets::fail("Skin weights must sum to one and reference joints 0–14");
        const auto& w = influence.weights;
        const float sum = ((w[0] + w[1]) + w[2]) + w[3];
        for (float& weight : influence.weights) weight /= sum;
    }
    return list;
}

}  // namespace morvek_pc::visuals::appearance::skin
