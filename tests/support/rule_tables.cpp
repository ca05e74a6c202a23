/*
 * Turns rows given by a test into the stored byte layout of the executable's tables and pokes them
 * into an ExeBuilder. A table at a fixed address is assembled in a buffer and written from there.
 * Data reached through a pointer is placed in the scratch area, and the address that returns goes
 * into the table. The scratch cursor moves only forward, so blocks placed by one planter don't
 * overlap, but a second planter given the same scratch start would write over them. The table
 * methods return the planter, so calls can be chained.
 */
#include "tests/support/rule_tables.h"

#include "assets/misc/misc.h"
#include "assets/shop/shop.h"
#include "tests/support/asset_bytes.h"

namespace morvek_test {

namespace exe = morvek_assets::executable;
namespace camera = morvek_assets::camera;
namespace hud = morvek_assets::hud;
namespace misc = morvek_assets::misc;

namespace {

// The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF.
void push_i32(Bytes& out, int32_t v) { push_u32(out, static_cast<uint32_t>(v)); }

void push_vector(Bytes& out, const camera::Vector& v) {
    for (int16_t c : v) push_i16(out, c);
}

// The pad follows each vector, not the set as a whole, so it is part of the stride between
// vectors.
Bytes offset_set(const camera::OffsetSet& set, uint16_t pad) {
    Bytes out;
    for (const auto& v : set) {
        push_vector(out, v);
        push_u16(out, pad);
    }
    return out;
}

Bytes hinged_rows(const std::vector<HingedRow>& rows, size_t count) {
    // Rows beyond `count` are dropped. A row that isn't given stays zero, which differs from a
    // default HingedRow, whose two model fields are 0xFFFFFFFF.
    Bytes out(count * misc::kHingedRowSize, 0);
    for (size_t i = 0; i < rows.size() && i < count; ++i) {
        // The offsets take a row as 12 bytes; bytes 10 and 11 stay zero.
        put_u32(out, 12 * i, rows[i].first);
        put_u32(out, 12 * i + 4, rows[i].second);
        put_u16(out, 12 * i + 8, rows[i].value);
    }
    return out;
}

}  // namespace

uint32_t TablePlanter::place(std::span<const uint8_t> bytes) {
    const uint32_t address = next_;
    exe_.poke(address, bytes);
    // Rounds up to the next multiple of 4: 5 bytes at 0x800A0000 move the cursor to 0x800A0008. An
    // empty block doesn't move it, so the next block gets the same address. The scratch start
    // itself is used as given.
    next_ = static_cast<uint32_t>((address + bytes.size() + 3) & ~size_t{3});
    return address;
}

uint32_t TablePlanter::place_text(std::string_view text) {
    Bytes b(text.begin(), text.end());
    // The zero byte ends the text, so "NINJA" takes 6 bytes and an empty text takes 1.
    b.push_back(0);
    return place(b);
}

// Adds no end marker; callers that need one append -1 to their values first.
uint32_t TablePlanter::place_i16s(std::span<const int16_t> values) {
    Bytes b;
    for (int16_t v : values) push_i16(b, v);
    return place(b);
}

TablePlanter& TablePlanter::motion_registry(uint32_t address, const std::vector<exe::MotionRegistration>& rows) {
    Bytes b;
    for (const auto& row : rows) {
        push_i16(b, row.action);
        push_i16(b, row.clip);
        push_u32(b, 0x5A5A5A5A);  // unread
    }
    // The end record is a full 8 bytes like the rows, with -1 where a row has its action.
    push_i16(b, -1);
    push_i16(b, 0);
    push_u32(b, 0);
    exe_.poke(address, b);
    return *this;
}

uint32_t TablePlanter::place_motion_registry(const std::vector<exe::MotionRegistration>& rows) {
    // Reserves the space with zeros first, because motion_registry() writes to an address without
    // moving the cursor. The extra record is for the end marker: 3 rows reserve 4 records.
    const uint32_t address = place(Bytes((rows.size() + 1) * exe::kMotionRecordSize, 0));
    motion_registry(address, rows);
    return address;
}

TablePlanter& TablePlanter::characters(const std::vector<exe::Character>& rows, uint32_t address) {
    Bytes b;
    for (const auto& row : rows) {
        push_i16(b, row.kind);
        for (int16_t p : row.parameters) push_i16(b, p);
        // Placing the registry and the name here yields their addresses while the table is still
        // being assembled; the table itself is poked last.
        push_u32(b, place_motion_registry(row.motions));
        push_u32(b, place_text(row.name));
        push_u32(b, 0xA5A5A5A5);  // unread
    }
    push_i16(b, -1);
    // The -1 already takes 2 bytes of the end record, so this pads the remainder and the table
    // ends on a whole record.
    b.resize(b.size() + exe::kCharacterRecordSize - 2, 0);
    exe_.poke(address, b);
    return *this;
}

TablePlanter& TablePlanter::appearance(size_t sound_stage, const std::vector<int16_t>& kinds) {
    std::vector<int16_t> list = kinds;
    list.push_back(-1);
    // The stage number picks a 4-byte pointer slot. Calling again for the same stage places a new
    // list and redirects the slot; the old list stays in the scratch area.
    exe_.poke_u32(static_cast<uint32_t>(exe::kAppearanceAddress + 4 * sound_stage), place_i16s(list));
    return *this;
}

TablePlanter& TablePlanter::story_actors(const std::vector<StoryRecord>& records) {
    Bytes b;
    // A record is seven 16-bit values, 14 bytes, with no padding.
    for (const auto& r : records) {
        push_i16(b, r.key);
        push_i16(b, r.kind);
        for (int16_t c : r.position) push_i16(b, c);
        push_i16(b, r.yaw);
        push_i16(b, r.program);
    }
    push_i16(b, -1);
    b.resize(b.size() + exe::kStoryActorRecordSize - 2, 0);
    exe_.poke(exe::kStoryActorsAddress, b);
    return *this;
}

TablePlanter& TablePlanter::death_events(const exe::DeathEvents& lists, uint32_t address) {
    for (size_t l = 0; l < lists.size(); ++l) {
        Bytes b;
        for (const auto& e : lists[l]) {
            push_i16(b, e.frame);
            push_i16(b, e.kind);
            push_i16(b, e.arguments[0]);
            push_i16(b, e.arguments[1]);
        }
        // An empty list takes no space, so its pointer equals that of the next block placed.
        exe_.poke_u32(static_cast<uint32_t>(address + 4 * l), place(b));
    }
    return *this;
}

TablePlanter& TablePlanter::body_tables(const exe::BodyTables& tables) {
    exe_.poke_i16s(exe::kBodyAnglesAddress, tables.angles);
    Bytes b;
    for (const auto& d : tables.directions) {
        push_i16(b, d[0]);
        push_i16(b, d[1]);
    }
    exe_.poke(exe::kBodyDirectionsAddress, b);
    return *this;
}

TablePlanter& TablePlanter::commands(const std::vector<exe::Command>& commands) {
    Bytes table;
    for (const auto& c : commands) {
        // Command {1, {0x40}} becomes 1, 0x40, -1. A mask keeps its bits in the cast, so 0xFFFF
        // would look the same as the end marker.
        std::vector<int16_t> record{static_cast<int16_t>(c.id)};
        for (uint16_t mask : c.pattern) record.push_back(static_cast<int16_t>(mask));
        record.push_back(-1);
        push_u32(table, place_i16s(record));
    }
    push_u32(table, 0);
    exe_.poke(exe::kCommandTableAddress, table);
    return *this;
}

TablePlanter& TablePlanter::camera(const camera::CameraTables& tables, uint16_t pad) {
    exe_.poke(camera::kBaseOffsetsAddress, offset_set(tables.base_offsets, pad));
    for (size_t n = 0; n < tables.random_offsets.size(); ++n)
        exe_.poke(camera::kRandomOffsetsAddresses[n], offset_set(tables.random_offsets[n], pad));
    // Mode sets lie 32 bytes apart in one block, while random sets and points each have an address
    // of their own.
    for (size_t n = 0; n < tables.mode_offsets.size(); ++n)
        exe_.poke(static_cast<uint32_t>(camera::kModeOffsetsAddress + 32 * n), offset_set(tables.mode_offsets[n], pad));
    for (size_t i = 0; i < tables.points.size(); ++i) {
        Bytes b;
        push_vector(b, tables.points[i]);
        exe_.poke(camera::kPointAddresses[i], b);
    }
    exe_.poke_i16s(camera::kInitialAAddress, tables.initial_a);
    exe_.poke_i16s(camera::kInitialBAddress, tables.initial_b);
    return *this;
}

TablePlanter& TablePlanter::life_styles(const hud::LifeStyles& styles) {
    for (size_t i = 0; i < styles.size(); ++i) {
        const hud::LifeStyle& s = styles[i];
        Bytes bar;
        push_u16(bar, s.bar_base);
        push_i16(bar, s.bar_length);
        push_i16(bar, s.readout[0]);
        push_i16(bar, s.readout[1]);
        // Bars are 80 bytes apart but only the first 8 are written; the other 72 keep what the
        // builder holds. The images below fill 6 of every 8 bytes in the same way.
        exe_.poke(static_cast<uint32_t>(hud::kLifeBarsAddress + 80 * i), bar);
        Bytes image;
        push_i32(image, s.sprite_word);
        image.push_back(s.frame_image);
        image.push_back(s.bar_image);
        exe_.poke(static_cast<uint32_t>(hud::kLifeImagesAddress + 8 * i), image);
    }
    return *this;
}

TablePlanter& TablePlanter::map_placement(size_t stage, const hud::MapPlacement& placement) {
    Bytes b;
    push_i32(b, placement.scale);
    push_i32(b, placement.rotation);
    push_i32(b, placement.center[0]);
    push_i32(b, placement.center[1]);
    // Four 32-bit values make 16 bytes, so stage 2 starts 32 bytes into the table.
    exe_.poke(static_cast<uint32_t>(hud::kMapPlacementsAddress + 16 * stage), b);
    return *this;
}

TablePlanter& TablePlanter::shop(const std::vector<ShopRow>& rows) {
    // The buffer covers the whole table, so a second call replaces every row, including those it
    // doesn't give.
    Bytes b(morvek_assets::shop::kShopRows * morvek_assets::shop::kShopRowSize, 0);
    for (size_t i = 0; i < rows.size() && i < morvek_assets::shop::kShopRows; ++i) {
        put_u32(b, 12 * i, static_cast<uint32_t>(rows[i].value));
        put_u32(b, 12 * i + 4, rows[i].item);
        put_u8(b, 12 * i + 8, rows[i].limit);
        put_u8(b, 12 * i + 9, 0xEE);  // unread
    }
    exe_.poke(morvek_assets::shop::kShopAddress, b);
    return *this;
}

TablePlanter& TablePlanter::hinged(const std::vector<HingedRow>& rows) {
    exe_.poke(misc::kHingedAddress, hinged_rows(rows, misc::kHingedRows));
    return *this;
}

TablePlanter& TablePlanter::hinged_alternate(const std::vector<HingedRow>& rows) {
    exe_.poke(misc::kHingedAlternateAddress, hinged_rows(rows, misc::kHingedAlternateRows));
    return *this;
}

TablePlanter& TablePlanter::sprites(const std::vector<SpriteRow>& rows) {
    Bytes b(misc::kSpriteRows * misc::kSpriteRowSize, 0);
    for (size_t i = 0; i < rows.size() && i < misc::kSpriteRows; ++i) {
        put_u32(b, 8 * i, rows[i].sprite);
        put_u32(b, 8 * i + 4, static_cast<uint32_t>(rows[i].value));
    }
    exe_.poke(misc::kSpritesAddress, b);
    return *this;
}

TablePlanter& TablePlanter::scrolling_image(size_t index, std::string_view name) {
    exe_.poke_u32(static_cast<uint32_t>(misc::kScrollingNamesAddress + 4 * index), place_text(name));
    return *this;
}

std::vector<ShopRow> shop_rows() {
    std::vector<ShopRow> rows;
    // The columns differ within each row, (100, 1, 0) then (200, 2, 1), so a mix-up of rows or
    // fields shows in the values.
    for (uint32_t n = 0; n < morvek_assets::shop::kShopRows; ++n)
        rows.push_back({static_cast<int32_t>(100 * (n + 1)), n + 1, static_cast<uint8_t>(n)});
    return rows;
}

}  // namespace morvek_test
