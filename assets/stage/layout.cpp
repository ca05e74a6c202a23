/*
 * Decodes a layout file of fixed-size slots into lists of the occupied ones. Parsing checks the
 * length once, walks the pickup area and then the enemy area, and keeps the raw file beside the
 * result.
 */
#include "assets/stage/layout.h"

namespace morvek_assets::stage {

Status Enemy::validate() const {
    if (patrol.size() > kMaxPatrol) return fail("Invalid patrol length");
    return {};
}

Status Pickup::validate_json() const {
    if (kind >= kItemKinds) return fail("Invalid layout item kind");
    return {};
}

Result<Point> point(ByteSpan data, uint64_t offset) {
    const ByteSpan p = MORVEK_TRY(slice(data, offset, 12));
    return Point{load_i32_le(p.data()), load_i32_le(p.data() + 4), load_i32_le(p.data() + 8)};
}

Result<Layout> Layout::parse(uint32_t index, Bytes bytes) {
    // The unchecked loads below rely on this length: enemy slots end at byte 4080 and pickup slots
    // at 5600.
    MORVEK_TRY(slice(bytes, 0, kLayoutFileBytes));
    const ByteSpan data(bytes);
    Layout layout;
    layout.index = index;
    // Every pickup is checked before any enemy.
    for (size_t s = 0; s < kLayoutSlots; ++s) {
        const size_t record = kPickupArea + kPickupSlotBytes * s;
        const uint32_t kind = load_u32_le(data.data() + record);
        if (kind == 0xFFFFFFFFu) continue;
        if (kind >= kItemKinds) return fail("Invalid layout item kind");
        layout.pickups.push_back(Pickup{kind, MORVEK_TRY(point(data, record + 4))});
    }
    for (size_t s = 0; s < kLayoutSlots; ++s) {
        const size_t record = kEnemySlotBytes * s;
        const int16_t kind = load_i16_le(data.data() + record);
        // Skipped slots leave no gap in the list, so an enemy's slot number can differ from its
        // index.
        if (kind == -1) continue;
        const uint16_t length = load_u16_le(data.data() + record + 4);
        // Seven patrol entries fill the slot exactly, 24 + 16 × 7 = 136; an eighth would be read
        // from the next slot.
        if (length > kMaxPatrol) return fail("Invalid patrol length");
        Enemy enemy;
        enemy.slot = uint32_t(s);
        enemy.kind = kind;
        for (size_t j = 0; j < length; ++j) {
            // Each entry is a 12-byte point followed by its value: entry 1 has them at 40 and 52.
            const Point at = MORVEK_TRY(point(data, record + 24 + 16 * j));
            const int32_t value = load_i32_le(data.data() + record + 36 + 16 * j);
            enemy.patrol.emplace_back(at, value);
        }
        enemy.position = MORVEK_TRY(point(data, record + 8));
        enemy.think = load_i16_le(data.data() + record + 2);
        enemy.facing = load_i16_le(data.data() + record + 20);
        layout.enemies.push_back(std::move(enemy));
    }
    // Moved last because data is a view into these bytes.
    layout.bytes = std::move(bytes);
    return layout;
}

}  // namespace morvek_assets::stage
