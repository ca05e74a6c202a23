/*
 * Resolves the actor's optional part and contact indices into scene models or hitboxes, and does
 * the small vector arithmetic of the actor logic. An absent or out-of-range index becomes an empty
 * entry at the same place of the pair, so entry i of a result still belongs to contact i of the
 * input.
 */
#include "core/actor/actor.h"

#include "assets/wrap.h"

namespace morvek_core::actor {

namespace w = morvek_assets::wrap;

MORVEK_VALUE_DEFINE(Actor)
bool Actor::operator==(const Actor&) const = default;

std::optional<size_t> Actor::part_model(size_t part) const {
    if (part >= models.size()) return std::nullopt;
    return models[part];
}

std::array<std::optional<size_t>, 2> Actor::contact_models(const std::array<std::optional<Contact>, 2>& contacts) const {
    std::array<std::optional<size_t>, 2> out{};
    for (size_t i = 0; i < 2; ++i)
        if (contacts[i]) out[i] = part_model(contacts[i]->part);
    return out;
}

std::array<int32_t, 3> halve(const std::array<int32_t, 3>& v) {
    return {w::sar32(v[0], 1), w::sar32(v[1], 1), w::sar32(v[2], 1)};
}

std::array<int16_t, 3> halve(const std::array<int16_t, 3>& v) {
    // The shift rounds down, not toward zero: 3 becomes 1, but -3 becomes -2.
    return {int16_t(v[0] >> 1), int16_t(v[1] >> 1), int16_t(v[2] >> 1)};
}

std::array<int32_t, 2> scale(const std::array<int16_t, 2>& v, int16_t factor) {
    // The factor loses its low two bits before the product, so 7 scales by 1 and -1 by -1. The
    // product stays within 2^28 and cannot overflow.
    const int32_t f = int32_t(factor) >> 2;
    return {int32_t(v[0]) * f, int32_t(v[1]) * f};
}

std::array<std::optional<Hitbox>, 2> hitboxes_of(const std::array<std::optional<size_t>, 2>& indices,
                                                 std::span<const Hitbox> table) {
    std::array<std::optional<Hitbox>, 2> out{};
    for (size_t i = 0; i < 2; ++i)
        if (indices[i] && *indices[i] < table.size()) out[i] = table[*indices[i]];
    return out;
}

std::array<std::optional<Hitbox>, 2> contact_hitboxes(const std::array<std::optional<Contact>, 2>& contacts) {
    std::array<std::optional<Hitbox>, 2> out{};
    for (size_t i = 0; i < 2; ++i)
        if (contacts[i]) out[i] = contacts[i]->hitbox;
    return out;
}

}  // namespace morvek_core::actor
