/*
 * Loads the weapon registry from the executable, and the attack table, models and textures from
 * one folder of the volume. The registry and the attack table are both read up to a record whose
 * id is -1. Weapons::load gathers these two tables, while model and textures work without it and
 * open the volume themselves. The attachment and name checks serve both loading and
 * Part::validate.
 */
#include "assets/morvek2/weapons.h"

#include <algorithm>
#include <limits>

#include "assets/executable.h"
#include "assets/model/arc.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/names.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::weapons {

namespace {

// Every record the registry may hold has a 32-bit console address.
static_assert(uint64_t(edition::kEuropeAddresses.weapon_table) + kRecordSize * (kMaxRows + 1) <=
              std::numeric_limits<uint32_t>::max());
// The registry loop reads indexes 0 to kMaxRows, hence the + 1; this bound keeps its cast to a
// 32-bit address from wrapping.
static_assert(uint64_t(edition::kJapanAddresses.weapon_table) + kRecordSize * (kMaxRows + 1) <=
              std::numeric_limits<uint32_t>::max());

// joint is an index below kJoints, while kind may equal kMaxKind. Both are unsigned, so a stored
// -1 arrives as 65535.
Status check_attachment(uint16_t joint, uint16_t kind) {
    if (joint >= kJoints || kind > kMaxKind) return fail("Invalid Morvek 2 weapon attachment");
    return {};
}

// The name a main-game weapon model installed into a mission's assets
// takes (the model conversion's), then its slot number in decimal.
constexpr std::string_view kImportedModelPrefix = "imported-weapon-";

bool imported_name(std::string_view name) {
    if (!name.starts_with(kImportedModelPrefix)) return false;
    const std::string_view slot = name.substr(kImportedModelPrefix.size());
    // The empty test is needed because all_of accepts an empty range. "imported-weapon-7" passes;
    // a bare prefix or a four-digit slot does not.
    return !slot.empty() && slot.size() <= 3 && std::all_of(slot.begin(), slot.end(), [](char c) {
               return c >= '0' && c <= '9';
           });
}

Status check_name(std::string_view name) {
    if (!model_name(name)) return fail("Invalid Morvek 2 weapon model name");
    return {};
}

Short3 short3_at(const uint8_t* p) { return {load_i16_le(p), load_i16_le(p + 2), load_i16_le(p + 4)}; }

}  // namespace

// A row without a model is valid once its attachment passes. Weapons::load calls the two checks
// directly, so the exception for imported names applies here and not to rows read from the disc.
Status Part::validate() const {
    MORVEK_TRY(check_attachment(joint, kind));
    // A saved row may also name an installed main-game weapon model.
    if (!model || imported_name(*model)) return {};
    return check_name(*model);
}

Result<Weapons> Weapons::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(morvek2::executable(input));
    const auto exe = MORVEK_TRY(executable::Executable::create(verified.bytes));
    const uint64_t table = edition::addresses(verified.edition).weapon_table;

    Weapons out;
    out.edition = verified.edition;
    for (uint64_t index = 0;; ++index) {
        const ByteSpan record = MORVEK_TRY(exe.bytes(uint32_t(table + kRecordSize * index), kRecordSize));
        const uint8_t* p = record.data();
        const int16_t id = load_i16_le(p);
        // Tested before the other fields, so the rest of the end record is never checked.
        if (id == -1) break;
        // The initialisers follow Part's member order, as C++ requires, and not the record's
        // offsets.
        Part row{.id = id,
                 .joint = load_u16_le(p + 14),
                 .kind = load_u16_le(p + 22),
                 .vector_a = short3_at(p + 8),
                 .vector_b = short3_at(p + 16),
                 .centre = short3_at(p + 24),
                 .radius = load_i16_le(p + 30)};
        MORVEK_TRY(check_attachment(row.joint, row.kind));
        // The word at offset 4 is the console address of the name; 0 leaves the row without a
        // model.
        if (const uint32_t name = load_u32_le(p + 4); name != 0) {
            row.model = MORVEK_TRY(exe.string(name));
            MORVEK_TRY(check_name(*row.model));
        }
        out.parts.push_back(std::move(row));
        // At index kMaxRows only the end record is accepted: if the limit were 2, rows 0 and 1
        // could load and record 2 would have to be the end.
        if (index == kMaxRows) return fail("Unterminated Morvek 2 weapon registry");
    }

    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    // The qualified name is required, because inside Weapons a plain attacks means the data
    // member.
    out.attacks = MORVEK_TRY(weapons::attacks(MORVEK_TRY(volume.read(kFolder, kAttackFile))));
    return out;
}

std::optional<Attack> Weapons::attack(int16_t id) const {
    // The first match wins if an id repeats, and the caller gets a copy.
    const auto found = std::find_if(attacks.begin(), attacks.end(), [id](const Attack& row) { return row.id == id; });
    if (found == attacks.end()) return std::nullopt;
    return *found;
}

Result<std::vector<Attack>> attacks(ByteSpan table) {
    std::vector<Attack> out;
    // Takes whole records only, so an empty table, or one cut off before its end record, reaches
    // the failure below.
    for (uint64_t at = 0; at + kAttackSize <= table.size(); at += kAttackSize) {
        const uint8_t* p = table.data() + at;
        const int16_t id = load_i16_le(p);
        if (id == -1) return out;
        out.push_back({.id = id,
                       .power = p[2],
                       .steering = p[3],
                       .combo = p[4],
                       .start = p[5],
                       .end = p[6],
                       .trail_start = p[7],
                       .trail_end = p[8],
                       .flags = load_u32_le(p + 12)});
    }
    return fail("Unterminated Morvek 2 attack table");
}

Result<std::vector<morvek_assets::model::Part>> model(const DiscInput& input, std::string_view name) {
    // Checked before the volume is opened, as the name becomes part of the file name looked up
    // there.
    MORVEK_TRY(check_name(name));
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    std::string file(name);
    file += ".mdl";
    return morvek2::model::rig(MORVEK_TRY(volume.read(kFolder, file)));
}

Result<morvek_assets::texture::Vram> textures(const DiscInput& input) {
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes archive = MORVEK_TRY(volume.read(kFolder, kTextureFile));
    const uint16_t count = MORVEK_TRY(u16_le(archive, 0));
    if (count > kMaxTextures) return fail("Excessive Morvek 2 weapon textures");
    morvek_assets::texture::Vram vram;
    for (uint16_t index = 0; index < count; ++index)
        MORVEK_TRY(vram.upload_tim(MORVEK_TRY(morvek_assets::model::arc_entry(archive, index))));
    return vram;
}

}  // namespace morvek_assets::morvek2::weapons
