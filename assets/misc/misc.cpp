/*
 * Builds typed spawns by joining raw stage records with fixed tables from the executable.
 * Misc::load reads the tables first, then walks the records in order, and the first failure ends
 * the whole load. Scrolling textures take a longer path: they look up an image name, upload the
 * image and share one cursor and the Vram, so their tiled positions depend on record order.
 * validate and check_models test a finished Misc, while has_snowfall works on the raw bytes alone.
 */
#include "assets/misc/misc.h"

#include <string>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/texture/vram.h"

namespace morvek_assets::misc {

namespace {

constexpr uint32_t kNoModel = 0xFFFFFFFF;

// The values of the u32 at record offset 4. load rejects anything above kTriple, so its default
// case stands for 7 and a new kind needs both places changed.
enum EnvironmentalKind : uint32_t {
    kFixture = 0,
    kHingedPrimary = 1,
    kHingedAlternate = 2,
    kSnowfall = 3,
    kSprite = 4,
    kScrollingTexture = 5,
    kValue = 6,
    kTriple = 7,
};

// A row holds two u32 model indices at offsets 0 and 4 and a u16 at 8; its last two bytes are not
// read.
Result<std::vector<Hinged>> hinged_rows(const executable::Executable& exe, uint32_t address, size_t rows) {
    const ByteSpan table = MORVEK_TRY(exe.bytes(address, rows * kHingedRowSize));
    std::vector<Hinged> out(rows);
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* p = table.data() + kHingedRowSize * r;
        for (size_t m = 0; m < 2; ++m) {
            const uint32_t model = load_u32_le(p + 4 * m);
            // This test has to precede the range check, which would reject 0xFFFFFFFF as an index
            // above 32.
            if (model == kNoModel) continue;
            if (model > kMaxModelIndex) return fail("Invalid environmental model index");
            out[r].models[m] = model;
        }
        out[r].value = load_u16_le(p + 8);
    }
    return out;
}

Result<std::vector<SpriteRow>> sprite_rows(const executable::Executable& exe) {
    const ByteSpan table = MORVEK_TRY(exe.bytes(kSpritesAddress, kSpriteRows * kSpriteRowSize));
    std::vector<SpriteRow> out;
    for (size_t r = 0; r < kSpriteRows; ++r) {
        const uint8_t* p = table.data() + kSpriteRowSize * r;
        const uint32_t sprite = load_u32_le(p);
        // The limit of 61 also guarantees that the cast to uint8_t below loses nothing.
        if (sprite > kMaxSprite) return fail("Invalid environmental sprite");
        out.emplace_back(static_cast<uint8_t>(sprite), load_i32_le(p + 4));
    }
    return out;
}

// A row of a table named by a parameter; past the table's end means row 0.
Result<uint64_t> table_index(uint32_t parameter, size_t rows) {
    // Read as signed, 0xFFFFFFFF is -1 and fails instead of falling back to row 0 as a large
    // positive index does. With 11 rows, 10 stays 10 and 11 becomes 0.
    const auto index = static_cast<int32_t>(parameter);
    if (index < 0) return fail("Negative environmental type");
    return uint64_t(index) < rows ? uint64_t(index) : 0;
}

// Drops the high half without an error, then reads the rest as signed: 0x00018000 gives -32768.
int16_t low16(uint32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

Status copy(texture::Vram& vram, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t to_x,
            uint32_t to_y) {
    // Anything that does not fit the argument widths lies far outside the image.
    if (x > 0xFFFF || y > 0xFFFF || width > 0xFFFF || height > 0xFFFF || to_x > 0xFFFF || to_y > 0xFFFF)
        return fail("Texture copy outside VRAM");
    return vram.copy_rect(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), static_cast<uint16_t>(to_x), static_cast<uint16_t>(to_y));
}

// Where the next scrolling texture's tiles go: down a column of 64-row steps
// from y 256, then the next column.
struct Cursor {
    uint32_t x = kScrollingCursorX;
    uint32_t y = kScrollingCursorY;

    void advance() {
        if (y + 64 <= texture::kVramHeight) {
            y += 64;
        } else {
            y = kScrollingCursorY;
            x += 64;
        }
    }
};

// Uploads the image a record selects, tiles it at the cursor and returns where both lie. The
// cursor moves only after the four copies succeed.
Result<kind::ScrollingTexture> scrolling_texture(const AssetReader& assets, const executable::Executable& exe,
                                                 const uint8_t* record, texture::Vram& vram, Cursor& cursor) {
    // Offsets 8, 12 and 16 are the words load also stores as the spawn's position; here they serve
    // as the image index and the two values.
    const uint32_t image_index = load_u32_le(record + 8);
    if (image_index >= kScrollingImages) return fail("Invalid scrolling image index");
    const ByteSpan pointer = MORVEK_TRY(exe.bytes(kScrollingNamesAddress + 4 * image_index, 4));
    const std::string name = MORVEK_TRY(exe.string(load_u32_le(pointer.data())));
    const Bytes tim = MORVEK_TRY(assets.asset("IMAGE/" + name));
    const texture::Image image = MORVEK_TRY(vram.upload_tim(tim));

    // Widths in words: texels per word by colour depth (uploads are never
    // 24-bit, whose depth field would be 3).
    const unsigned depth = (image.page >> 7) & 3;
    // Depth 0 packs four texels into a word, depth 1 two and depth 2 one, so the shifts are 2, 1
    // and 0. At depth 0 a width of 128 texels becomes 32 words.
    const unsigned shift = depth >= 2 ? 0 : 2 - depth;
    const uint32_t width = uint32_t(image.width) >> shift;
    const uint32_t height = image.height;
    // The shift can bring a narrow image to zero: 3 texels at depth 0 give 3 >> 2 = 0 words.
    if (width == 0 || height == 0) return fail("Empty scrolling texture");
    // The low four bits of the page count columns of 64 words and bit 4 selects the lower 256
    // rows. Page 0x15 at depth 0 with uv 32, 16 gives x 5 * 64 + 8 = 328 and y 16 + 256 = 272.
    const uint32_t source_x = uint32_t(image.page & 0xF) * 64 + (uint32_t(image.uv[0]) >> shift);
    const uint32_t source_y = uint32_t(image.uv[1]) + ((image.page & 0x10) ? 256 : 0);

    // Two by two, so the texture wraps while it scrolls.
    MORVEK_TRY(copy(vram, source_x, source_y, width, height, cursor.x, cursor.y));
    // The remaining copies sit to the right, below and diagonally, so a 32 by 32 tile at 832, 256
    // fills columns 832 to 895 and rows 256 to 319.
    MORVEK_TRY(copy(vram, source_x, source_y, width, height, cursor.x + width, cursor.y));
    MORVEK_TRY(copy(vram, source_x, source_y, width, height, cursor.x, cursor.y + height));
    MORVEK_TRY(copy(vram, source_x, source_y, width, height, cursor.x + width, cursor.y + height));

    // Taken before advance moves the cursor. The casts lose nothing, because copy has already
    // rejected a cursor above 0xFFFF.
    const auto target_x = static_cast<uint16_t>(cursor.x);
    const auto target_y = static_cast<uint16_t>(cursor.y);
    vram.scrolling.push_back(texture::ScrollingImage{image, {target_x, target_y}, {0, 0}});
    cursor.advance();

    kind::ScrollingTexture out;
    out.source = {static_cast<uint16_t>(source_x), static_cast<uint16_t>(source_y), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height)};
    out.target_x = target_x;
    out.target_y = target_y;
    out.values = {low16(load_u32_le(record + 12)), low16(load_u32_le(record + 16))};
    return out;
}

// False for a spawn of another kind, so validate can ask about the indexed kinds in turn.
template <class Alternative>
bool index_outside(const Kind& kind, size_t rows) {
    const auto* alternative = std::get_if<Alternative>(&kind);
    return alternative != nullptr && alternative->index >= rows;
}

}  // namespace

Status Misc::validate() const {
    for (const auto* table : {&hinged, &hinged_alternate})
        for (const Hinged& row : *table)
            for (const auto& model : row.models)
                if (model && *model > kMaxModelIndex) return fail("Invalid environmental model index");
    for (const SpriteRow& row : sprites)
        if (row.first > kMaxSprite) return fail("Invalid environmental sprite");
    for (const Spawn& spawn : spawns) {
        if (index_outside<kind::HingedPrimary>(spawn.kind, hinged.size()) ||
            index_outside<kind::HingedAlternate>(spawn.kind, hinged_alternate.size()) ||
            index_outside<kind::Sprite>(spawn.kind, sprites.size()))
            return fail("Environmental index outside its table");
    }
    return {};
}

// validate knows only the fixed limit of 32; this compares with the stage's own count, so with 10
// objects model 9 passes and 10 fails.
Status Misc::check_models(size_t objects) const {
    const auto check = [&](std::string_view what, const std::vector<Hinged>& rows, uint64_t index) -> Status {
        if (index >= rows.size()) return {};  // validate() reports it
        for (const auto& model : rows[index].models)
            if (model && *model >= objects)
                return fail(format("{} row {} names object model {}, which the stage lacks", what, index, *model));
        return {};
    };
    for (const Spawn& spawn : spawns) {
        if (const auto* door = std::get_if<kind::HingedPrimary>(&spawn.kind)) MORVEK_TRY(check("Door", hinged, door->index));
        if (const auto* gate = std::get_if<kind::HingedAlternate>(&spawn.kind))
            MORVEK_TRY(check("Gate", hinged_alternate, gate->index));
    }
    return {};
}

Result<Misc> Misc::load(const AssetReader& assets, const executable::Executable& exe, ByteSpan contents,
                        texture::Vram& vram) {
    Misc misc;
    // The tables come before the records because table_index needs their row counts.
    misc.hinged = MORVEK_TRY(hinged_rows(exe, kHingedAddress, kHingedRows));
    misc.hinged_alternate = MORVEK_TRY(hinged_rows(exe, kHingedAlternateAddress, kHingedAlternateRows));
    misc.sprites = MORVEK_TRY(sprite_rows(exe));

    Cursor cursor;
    size_t counted = 0;  // scrolling textures are not counted
    // Division drops an incomplete record at the end: 100 bytes give 3 records.
    const size_t records = contents.size() / kContentsRecordSize;
    // Stops once 200 counted spawns exist, so a scrolling texture placed after the 200th is not
    // uploaded either.
    for (size_t r = 0; r < records && counted < kMaxSpawns; ++r) {
        const uint8_t* p = contents.data() + kContentsRecordSize * r;
        if (load_i16_le(p) != kEnvironmentalType) continue;
        const uint32_t environmental = load_u32_le(p + 4);
        if (environmental > kTriple)
            return fail(format("Unknown environmental kind {}", static_cast<int32_t>(environmental)));

        Spawn spawn;
        spawn.placement = r;
        spawn.position = {load_i32_le(p + 8), load_i32_le(p + 12), load_i32_le(p + 16)};
        const uint32_t first = load_u32_le(p + 20);
        const uint32_t second = load_u32_le(p + 24);
        const uint32_t third = load_u32_le(p + 28);
        switch (environmental) {
            case kFixture:
                // The first parameter only chooses between the two forms and is not stored.
                if (first == 0)
                    spawn.kind = kind::Plain{};
                else
                    spawn.kind = kind::Parameters{{static_cast<int32_t>(second), static_cast<int32_t>(third)}};
                break;
            case kHingedPrimary:
                spawn.kind = kind::HingedPrimary{low16(first), MORVEK_TRY(table_index(second, misc.hinged.size()))};
                break;
            case kHingedAlternate:
                spawn.kind = kind::HingedAlternate{low16(first),
                                                   MORVEK_TRY(table_index(second, misc.hinged_alternate.size()))};
                break;
            case kSnowfall: spawn.kind = kind::Snowfall{}; break;
            case kSprite: spawn.kind = kind::Sprite{MORVEK_TRY(table_index(first, misc.sprites.size()))}; break;
            case kScrollingTexture: spawn.kind = MORVEK_TRY(scrolling_texture(assets, exe, p, vram, cursor)); break;
            case kValue: spawn.kind = kind::Value{static_cast<int32_t>(first)}; break;
            default: spawn.kind = kind::Triple{static_cast<uint8_t>(first), low16(second), low16(third)}; break;
        }
        misc.spawns.push_back(std::move(spawn));
        if (environmental != kScrollingTexture) ++counted;
    }
    return misc;
}

// Needs neither the executable nor Vram, and passes over kinds that load would reject. Scrolling
// textures use up the limit here, unlike in load.
bool Misc::has_snowfall(ByteSpan contents) {
    size_t seen = 0;
    const size_t records = contents.size() / kContentsRecordSize;
    for (size_t r = 0; r < records && seen < kMaxSpawns; ++r) {
        const uint8_t* p = contents.data() + kContentsRecordSize * r;
        if (load_i16_le(p) != kEnvironmentalType) continue;
        if (load_u32_le(p + 4) == kSnowfall) return true;
        ++seen;
    }
    return false;
}

}  // namespace morvek_assets::misc
