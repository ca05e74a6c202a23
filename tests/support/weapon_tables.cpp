/*
 * Writes each table into an executable under construction, row by row from its address in `at`,
 * with a -1 after the last row unless the matching flag is off. plant() adds to a builder the
 * caller already has, while exe() starts a fresh one. The TMD files go a separate way, through
 * game(), and are not checked against the stems in `models`.
 */
#include "tests/support/weapon_tables.h"

namespace morvek_test {

using morvek_assets::Bytes;
using morvek_assets::weapon::Attack;
using morvek_assets::weapon::Hitbox;

void WeaponTables::plant(ExeBuilder& b) const {
    // Stems are packed one after another with a byte between them: after "KATANA" at 0x80098000
    // the next starts at 0x80098007.
    uint32_t stem = kStems;
    for (size_t i = 0; i < models.size(); ++i) {
        b.poke_u32(at.models + 12 * uint32_t(i), stem);
        b.poke_i16(at.models + 12 * uint32_t(i) + 4, models[i].first);
        b.poke_text(stem, models[i].second);
        stem += uint32_t(models[i].second.size() + 1);
    }
    // Only the number field of the row after the last is written; its stem address is left alone.
    if (terminate_models) b.poke_i16(at.models + 12 * uint32_t(models.size()) + 4, -1);
    for (size_t i = 0; i < hitboxes.size(); ++i) {
        const uint32_t r = at.hitboxes + 24 * uint32_t(i);
        const Hitbox& h = hitboxes[i];
        b.poke_i16s(r, h.offset);
        b.poke_i16(r + 6, h.radius);
        b.poke_i16s(r + 8, h.trail_from);
        b.poke_i16s(r + 16, h.trail_to);
        b.poke_i16(r + 22, h.model);
    }
    // A hit volume ends the table by its model field, at byte 22 of the 24.
    if (terminate_hitboxes) b.poke_i16(at.hitboxes + 24 * uint32_t(hitboxes.size()) + 22, -1);
    std::vector<Attack> rows = attacks;
    if (terminate_attacks) rows.push_back(Attack{-1, 0, 0, 0, 0, 0, 0, 0});
    for (size_t i = 0; i < rows.size(); ++i) {
        const Attack& a = rows[i];
        // This order is the row's layout: eight 16-bit values make up its 16 bytes.
        const std::array<int16_t, 8> v = {a.clip, a.power, a.start, a.end, a.combo, a.steering, a.trail_start,
                                          a.trail_end};
        b.poke_i16s(at.attacks + 16 * uint32_t(i), v);
    }
    b.poke_i16s(at.arrow_frames, arrow);
}

Bytes WeaponTables::exe(uint32_t load) const {
    ExeBuilder b(load);
    plant(b);
    return b.build();
}

FakeAssets WeaponTables::game() const {
    FakeAssets g;
    for (const auto& [stem, tmd] : files) g.files[path(stem)] = tmd;
    return g;
}

std::string WeaponTables::path(const std::string& stem) const {
    std::string out;
    for (const auto& name : folder) out += name + "/";
    return out + stem + ".TMD";
}

}  // namespace morvek_test
