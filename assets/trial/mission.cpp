/*
 * Converts tile missions between `Mission` values and the fixed-offset little-endian memory-card
 * image, and also builds, checks and updates those values. `decode` peels off any card wrapping,
 * reads the fields and finishes with `validate`; `encode` starts with `validate`, fills a fresh
 * image and writes the checksum last. Both work from the same layout constants, so a changed
 * offset moves reading and writing together. The codec and stored-document paths only fill in
 * values, so a mission that came that way may hold a short map or no placements until `validate`
 * has passed.
 */
#include "assets/trial/mission.h"

#include <algorithm>

#include "assets/codec.h"
#include "assets/encoding.h"
#include "assets/format.h"
#include "assets/shift_jis.h"
#include "assets/trial/card_save.h"
#include "assets/utf8.h"

namespace morvek_assets::trial::mission {

namespace {

constexpr size_t kCells = 1024;
constexpr size_t kSlots = 10;
constexpr size_t kRecords = 10;
constexpr size_t kWaypointSlots = 64;

// The mission image's layout.
constexpr size_t kSettings = 4;
// Offsets are in bytes from the image start. The text fields abut: 8 + 32 = 40, 40 + 18 = 58, 58 +
// 18 = 76, where the records begin.
constexpr size_t kTheme = 6;
constexpr size_t kTitle = 8, kTitleWidth = 32;
constexpr size_t kAuthor = 40, kPassword = 58, kNameWidth = 18;
// Ten slots of 16 bytes run from 76 to 236, exactly where the map starts.
constexpr size_t kRecordTable = 76, kRecordSlot = 16, kRecordName = 4, kRecordNameWidth = 10;
constexpr size_t kMap = 236;
// A slot is 8 bytes of head plus 64 waypoints of 8 bytes, 520 in all; ten of them from 2284 end at
// 7484, the image size.
constexpr size_t kPlacementTable = 2284, kPlacementSlot = 520, kWaypoints = 8, kWaypointSlot = 8;
// Bytes before the image in a block that opens with "SC"; 512 + 7484 still fits in 8192.
constexpr size_t kBlockImage = 512;

// Ground byte of a fresh map by theme.
constexpr std::array<uint8_t, 12> kDefaultGround = {0, 0, 0, 0, 11, 0, 0, 1, 0, 0, 0, 0};

// 32 bits are ample: the longest range summed here, 5,200 placement bytes of 255, gives 1,326,000.
uint32_t sum(ByteSpan bytes) {
    uint32_t s = 0;
    for (uint8_t b : bytes) s += b;
    return s;
}

}  // namespace

// Copies field by field, so a field added to both structs must be added here too or it silently
// keeps its default.
Mission Mission::from_stored(const StoredMission& s) {
    Mission m;
    m.limits = s.limits.value_or(Limits{});
    m.title = s.title;
    m.author = s.author;
    m.password = s.password;
    m.theme = s.theme;
    m.objective = s.objective;
    m.stealth = s.stealth;
    m.map = s.map;
    m.placements = s.placements;
    m.records = s.records;
    m.preserved_checksum_bit = s.preserved_checksum_bit;
    return m;
}

void Mission::codec_write(codec::Writer& w) const {
    fields(*this, [&](const char*, const auto& field) { codec::write(w, field); });
}

// After the first failure the remaining fields are skipped, because the reader's position no
// longer means anything; fields already read stay overwritten, so the mission must not be used on
// error.
Status Mission::codec_read(codec::Reader& r) {
    Status status;
    fields(*this, [&](const char*, auto& field) {
        if (status.ok()) status = codec::read(r, field);
    });
    return status;
}

Result<Mission> Mission::create(uint64_t theme, Objective objective, int16_t target) {
    // Must come before the table lookup below, which has entries for 0 to 11 only.
    if (theme > 11) return fail("Unknown trial theme");
    Mission m;
    m.title = "New mission";
    m.map.assign(kCells, Cell{kDefaultGround[theme], 0xFF});
    m.theme = theme;
    m.objective = objective;
    // Reads `objective`, so it has to follow the assignment above.
    m.reset_placements(target);
    return m;
}

// `target` matters only for Assassinate and EliminateEnemies; the other objectives fix their own
// kind. The player goes in first because `validate` demands kind 0 at the front, and
// ProtectPrincess gets the third placement that `validate` requires of it.
void Mission::reset_placements(int16_t target) {
    placements.clear();
    placements.push_back(Placement{0, {16, 18}, {}});
    int16_t kind = kLordKind;
    switch (objective) {
        case Objective::ReachLord:
        case Objective::ProtectPrincess: kind = kLordKind; break;
        case Objective::Assassinate:
        case Objective::EliminateEnemies: kind = target; break;
        case Objective::FindHerb: kind = kHerbKind; break;
    }
    placements.push_back(Placement{kind, {16, 14}, {}});
    if (objective == Objective::ProtectPrincess) placements.push_back(Placement{kPrincessKind, {16, 16}, {}});
}

// The size test is needed besides `valid()`, since an unvalidated mission may hold fewer cells.
// Cell (16, 14) is index 16 + 32 × 14 = 464.
const Cell* Mission::cell(int16_t x, int16_t z) const {
    if (!Point{x, z}.valid()) return nullptr;
    const size_t index = size_t(x) + 32 * size_t(z);
    return index < map.size() ? &map[index] : nullptr;
}

// Casting const away is sound because this overload runs only on a non-const mission.
Cell* Mission::cell(int16_t x, int16_t z) { return const_cast<Cell*>(std::as_const(*this).cell(x, z)); }

// The returned position counts from 0. With stored times 100, 200, 200, 300 a new 200 gets
// position 3, behind its equals. In a full table position 9 is still stored and pushes the last
// entry out, while 10 is refused.
std::pair<bool, size_t> Mission::record(int32_t ticks, std::string name) {
    // A table read from a file keeps the file's order: the first greater
    // time decides, not a sorted search.
    const auto first_greater =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.ticks > ticks; });
    const size_t position = size_t(first_greater - records.begin());
    if (position >= kRecords) return {false, position};
    records.insert(records.begin() + long(position), Record{ticks, std::move(name)});
    if (records.size() > kRecords) records.resize(kRecords);
    return {true, position};
}

Status Mission::validate() const {
    // At least three characters must be allowed, or a ProtectPrincess mission could never meet its
    // own minimum.
    if (limits.characters < 3 || limits.characters > 256 || limits.ornaments > 1024 || limits.patrol < 2 ||
        limits.patrol > 1024)
        return fail("Invalid mission authoring limits");
    const size_t least = objective == Objective::ProtectPrincess ? 3 : 2;
    if (map.size() != kCells || theme > 11 || placements.size() < least || placements.size() > limits.characters ||
        placements.front().kind != 0 || records.size() > kRecords)
        return fail("Invalid trial mission layout");
    for (const Placement& p : placements) {
        // A route of one waypoint is refused because the card image stores the index of the last
        // waypoint, where 0 already means no route. The unsigned casts below turn negative values
        // into large ones, so one comparison checks both ends.
        bool ok = p.point.valid() && p.route.size() <= limits.patrol && p.route.size() != 1;
        for (const Waypoint& w : p.route)
            ok = ok && w.point.valid() && uint16_t(w.facing) <= 3 && uint16_t(w.wait) <= 9;
        if (!ok) return fail("Invalid trial placement or patrol");
    }
    return {};
}

// Needs a full-size image. The first four bytes, which hold the checksum itself, and the record
// table are left out, so new best times do not alter it. Sums of 1 for the settings and texts, 2
// for the placements and 3 for the map give 2048 + 128 + 3 = 2179.
uint32_t checksum(ByteSpan image) {
    const uint64_t h = sum(image.subspan(kSettings, kRecordTable - kSettings));
    const uint64_t m = sum(image.subspan(kMap, kPlacementTable - kMap));
    const uint64_t p = sum(image.subspan(kPlacementTable, kImageSize - kPlacementTable));
    const uint32_t c = uint32_t((h * 2048 + p * 64 + m) & ((1u << 27) - 1));
    return c == 0 ? 1 : c;
}

std::string read_text(ByteSpan field) {
    // A field without a zero byte is read to its full width.
    const auto end = std::find(field.begin(), field.end(), uint8_t(0));
    const ByteSpan text = field.first(size_t(end - field.begin()));
    const auto marked = encoding::byte_order_mark(text);
    if (!marked) return shift_jis::decode(text);
    switch (marked->mark) {
        case encoding::Mark::Utf8:
            return utf8::lossy(std::string_view(reinterpret_cast<const char*>(marked->text.data()),
                                                marked->text.size()));
        case encoding::Mark::Utf16Le: return encoding::utf16_le(marked->text);
        case encoding::Mark::Utf16Be: return encoding::utf16_be(marked->text);
    }
    return shift_jis::decode(text);
}

Status write_text(std::span<uint8_t> field, std::string_view text) {
    const shift_jis::Encoded encoded = shift_jis::encode(text);
    // Equality is refused too, which keeps room for the closing zero: an 18-byte field takes 17
    // bytes of text. The test precedes the fill, so a failure leaves the field untouched.
    if (encoded.unrepresentable || encoded.bytes.size() >= field.size())
        return fail(format("Text must fit {} Shift-JIS bytes: {}", field.size() - 1, text));
    std::fill(field.begin(), field.end(), uint8_t(0));
    std::copy(encoded.bytes.begin(), encoded.bytes.end(), field.begin());
    return {};
}

namespace {

// A directory frame as the card holds it: the first block of a save in use,
// one block long, and the exclusive-or of its first 127 bytes in the last.
bool save_frame(ByteSpan frame) {
    constexpr uint8_t kFirstBlockInUse = 0x51;
    uint8_t check = 0;
    for (size_t i = 0; i + 1 < kFrameSize; ++i) check ^= frame[i];
    return frame[0] == kFirstBlockInUse && load_u32_le(frame.data() + 4) == kBlockSize && check == frame[kFrameSize - 1];
}

}  // namespace

Result<Mission> Mission::decode(ByteSpan bytes) {
    // Size alone tells the forms apart. Once its frame is removed, a save goes through the same
    // size tests as any other input.
    if (bytes.size() == kSaveFileSize) {
        if (!save_frame(bytes.first(kFrameSize)))
            return fail(format("The {}-byte .mcs save has no valid memory-card directory frame", kSaveFileSize));
        bytes = bytes.subspan(kFrameSize);
    }
    ByteSpan image;
    if (bytes.size() == kImageSize)
        image = bytes;
    else if (bytes.size() == kBlockSize)
        image = bytes.subspan(bytes[0] == 'S' && bytes[1] == 'C' ? kBlockImage : 0, kImageSize);
    else
        return fail(format("Expected a {}-byte .msn mission, an {}-byte memory-card block or an {}-byte .mcs save; "
                           "this one has {} bytes",
                           kImageSize, kBlockSize, kSaveFileSize, bytes.size()));
    const uint8_t* b = image.data();

    const uint16_t settings = load_u16_le(b + kSettings);
    const uint16_t theme = load_u16_le(b + kTheme);
    // The low three bits are the objective and bit 3 is stealth: 11 is 8 + 3, a stealth
    // ProtectPrincess mission. Any higher bit is refused below.
    if ((settings & 7) > 4) return fail("Unknown trial objective");
    if (settings >= 16 || theme >= 12) return fail("Invalid trial settings");

    Mission m;
    for (size_t i = 0; i < kRecords; ++i) {
        const uint8_t* slot = b + kRecordTable + i * kRecordSlot;
        const int32_t ticks = load_i32_le(slot);
        // A negative time marks an unused slot. Later records close the gap, so slot numbers are
        // not kept.
        if (ticks < 0) continue;
        m.records.push_back(Record{ticks, read_text(ByteSpan(slot + kRecordName, kRecordNameWidth))});
    }

    m.map.resize(kCells);
    for (size_t i = 0; i < kCells; ++i) m.map[i] = Cell{b[kMap + 2 * i], b[kMap + 2 * i + 1]};

    for (size_t i = 0; i < kSlots; ++i) {
        const uint8_t* slot = b + kPlacementTable + i * kPlacementSlot;
        const uint16_t kind = load_u16_le(slot);
        // Empty slots close up as well; if the first is empty, the next placement becomes the
        // front one and `validate` refuses it unless its kind is 0.
        if (kind == 0xFFFF) continue;
        Placement p{int16_t(kind), {load_i16_le(slot + 2), load_i16_le(slot + 4)}, {}};
        // Index of the last waypoint, not a count: 1 means two waypoints and 63 a full 64.
        // Checking it before the loop keeps the reads inside this slot.
        const uint16_t last = load_u16_le(slot + 6);
        if (!p.point.valid() || last >= kWaypointSlots) return fail("Invalid trial placement");
        if (last > 0) {
            for (size_t k = 0; k <= last; ++k) {
                const uint8_t* w = slot + kWaypoints + k * kWaypointSlot;
                Waypoint waypoint{{load_i16_le(w), load_i16_le(w + 2)}, load_i16_le(w + 4), load_i16_le(w + 6)};
                if (!waypoint.point.valid() || uint16_t(waypoint.facing) > 3 || uint16_t(waypoint.wait) > 9)
                    return fail("Invalid trial patrol waypoint");
                p.route.push_back(waypoint);
            }
        }
        m.placements.push_back(std::move(p));
    }

    m.title = read_text(image.subspan(kTitle, kTitleWidth));
    m.author = read_text(image.subspan(kAuthor, kNameWidth));
    m.password = read_text(image.subspan(kPassword, kNameWidth));
    m.stealth = (settings & 8) != 0;
    m.objective = Objective(settings & 7);
    m.theme = theme;
    // Lies just above the 27 checksum bits; kept so that `encode` can put it back.
    m.preserved_checksum_bit = (load_u32_le(b) >> 27) & 1;
    // The image carries no limits, so this checks against the default ones.
    MORVEK_TRY(m.validate());
    return m;
}

Result<Bytes> Mission::encode() const {
    MORVEK_TRY(validate());
    // The image's fixed capacity is tested apart from `limits`, which may allow far more, up to
    // 256 characters for instance.
    const size_t ornaments =
        size_t(std::count_if(map.begin(), map.end(), [](const Cell& c) { return c.ornament != 0xFF; }));
    const bool long_route = std::any_of(placements.begin(), placements.end(),
                                        [](const Placement& p) { return p.route.size() > kWaypointSlots; });
    if (placements.size() > kSlots || long_route || ornaments > 64)
        return fail(
            "Retail .msn export allows 10 characters, 64 ornaments and 64 patrol points. Export a .morvek project "
            "to retain this map.");

    // Starting from zeros gives unused waypoint slots a fixed content, which matters because the
    // checksum covers them.
    Bytes image(kImageSize, 0);
    uint8_t* b = image.data();
    store_u16_le(b + kSettings, uint16_t(uint16_t(objective) + (stealth ? 8 : 0)));
    store_u16_le(b + kTheme, uint16_t(theme));
    const std::span<uint8_t> all(image);
    MORVEK_TRY(write_text(all.subspan(kTitle, kTitleWidth), title));
    MORVEK_TRY(write_text(all.subspan(kAuthor, kNameWidth), author));
    MORVEK_TRY(write_text(all.subspan(kPassword, kNameWidth), password));

    // Unused slots then read back as time -1, which `decode` skips. The fill must come before the
    // records are written.
    std::fill(b + kRecordTable, b + kMap, uint8_t(0xFF));
    for (size_t i = 0; i < records.size() && i < kRecords; ++i) {
        uint8_t* slot = b + kRecordTable + i * kRecordSlot;
        store_u32_le(slot, uint32_t(records[i].ticks));
        MORVEK_TRY(write_text(all.subspan(kRecordTable + i * kRecordSlot + kRecordName, kRecordNameWidth),
                              records[i].name));
    }

    for (size_t i = 0; i < map.size() && i < kCells; ++i) {
        b[kMap + 2 * i] = map[i].ground;
        b[kMap + 2 * i + 1] = map[i].ornament;
    }

    for (size_t i = 0; i < kSlots; ++i) {
        uint8_t* slot = b + kPlacementTable + i * kPlacementSlot;
        if (i >= placements.size()) {
            store_u16_le(slot, 0xFFFF);
            continue;
        }
        const Placement& p = placements[i];
        store_u16_le(slot, uint16_t(p.kind));
        store_u16_le(slot + 2, uint16_t(p.point.x));
        store_u16_le(slot + 4, uint16_t(p.point.z));
        // Stores the last index that `decode` expects: no route gives 0, two waypoints give 1.
        store_u16_le(slot + 6, uint16_t(p.route.empty() ? 0 : p.route.size() - 1));
        for (size_t k = 0; k < p.route.size() && k < kWaypointSlots; ++k) {
            uint8_t* w = slot + kWaypoints + k * kWaypointSlot;
            store_u16_le(w, uint16_t(p.route[k].point.x));
            store_u16_le(w + 2, uint16_t(p.route[k].point.z));
            store_u16_le(w + 4, uint16_t(p.route[k].facing));
            store_u16_le(w + 6, uint16_t(p.route[k].wait));
        }
    }

    // Comes last because the sum covers the settings, texts, map and placements written above. The
    // checksum stays below bit 27, so adding the preserved bit cannot disturb it.
    store_u32_le(b, checksum(image) | (preserved_checksum_bit ? 1u << 27 : 0));
    return image;
}

}  // namespace morvek_assets::trial::mission
