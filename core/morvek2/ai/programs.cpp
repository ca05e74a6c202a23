/*
 * Turns a layout's 16-bit program code into a guard's four programs, and saves or names a single
 * program. One table, indexed by the variant, serves both directions: `from_code` searches it by
 * code and `name` indexes it by value. `assign` decodes each field through `from_code` and may
 * then swap the idle program by area and difficulty.
 */
#include "core/morvek2/ai/programs.h"

#include <algorithm>
#include <array>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/format.h"

namespace morvek_core::morvek2::ai {

namespace codec = morvek_assets::codec;

namespace {

struct ProgramCode {
    uint16_t code;
    std::string_view name;
};

// In variant order.
constexpr std::array<ProgramCode, Program::kCount> kProgramCodes{{
    {0x0000, "Disabled"},   {0x0001, "PlayerOne"},     {0x0002, "PlayerTwo"}, {0x0003, "LookAround"},
    {0x0004, "Wander"},     {0x0005, "Stationary"},    {0x0006, "Sleep"},     {0x0008, "Patrol"},
    {0x0010, "Watch"},      {0x0020, "Investigate"},   {0x0100, "Combat"},    {0x0200, "Approach"},
    {0x0300, "GuardHome"},  {0x0400, "Flank"},         {0x0500, "Flee"},      {0x1000, "WaitForTarget"},
    {0x2000, "Pursue"},
}};

}  // namespace

// The position of the matching entry becomes the variant, so the table must keep the order of
// `Value`.
Result<Program> Program::from_code(uint16_t code) {
    for (size_t i = 0; i < kProgramCodes.size(); ++i)
        if (kProgramCodes[i].code == code) return Program(static_cast<Value>(i));
    return morvek_assets::fail(morvek_assets::format("Unknown Morvek 2 AI program 0x{:x}", code));
}

Result<bool> Programs::assign(uint16_t code, uint64_t area, uint8_t difficulty, random::Random& random) {
    // A single-program code.
    if (code <= 0x0002) {
        // Only the idle program changes here; the other three keep what they held.
        idle = MORVEK_TRY(Program::from_code(code));
        return false;
    }
    // Four fields, nothing stored on an unknown one.
    Programs decoded;
    // Each field is masked but not shifted, because the table holds codes at their own position:
    // 0x1325 gives Stationary, Investigate, GuardHome and WaitForTarget. A zero field gives
    // Disabled.
    decoded.idle = MORVEK_TRY(Program::from_code(code & 0x000F));
    decoded.suspicious = MORVEK_TRY(Program::from_code(code & 0x00F0));
    decoded.combat = MORVEK_TRY(Program::from_code(code & 0x0F00));
    decoded.searching = MORVEK_TRY(Program::from_code(code & 0xF000));
    // The areas whose guards the difficulty changes.
    constexpr std::array<uint64_t, 9> kAdjustedAreas = {2, 3, 9, 10, 11, 12, 16, 18, 19};
    if (std::find(kAdjustedAreas.begin(), kAdjustedAreas.end(), area) != kAdjustedAreas.end()) {
        if (difficulty == 1 && decoded.idle == Program::Sleep) {
            decoded.idle = Program::LookAround;
        } else if (difficulty == 3 && decoded.idle == Program::LookAround) {
            // The generator advances only for difficulty 3 with LookAround in a listed area, so an
            // extra draw elsewhere would shift every later random result. Bit 16 of the new seed
            // decides.
            random.next();
            const bool asleep = (random.seed & 0x10000) != 0;
            if (asleep) decoded.idle = Program::Sleep;
        }
    }
    *this = decoded;
    return true;
}

std::string_view Program::name() const { return kProgramCodes[value_].name; }

void Program::codec_write(codec::Writer& w) const { w.varint(value_); }

Status Program::codec_read(codec::Reader& r) {
    const uint64_t index = MORVEK_TRY(r.varint(64));
    // Checked before the cast to eight bits, which would otherwise turn 256 into 0, a valid
    // variant.
    if (index >= kCount) return codec::unknown_variant(index);
    value_ = static_cast<Value>(index);
    return {};
}

nlohmann::ordered_json Program::json_write() const { return codec::Json(std::string(name())); }

}  // namespace morvek_core::morvek2::ai
