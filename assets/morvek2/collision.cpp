#include "assets/morvek2/collision.h"

#include "assets/executable.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"

namespace morvek_assets::morvek2::collision {

Result<Rules> Rules::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const auto exe = MORVEK_TRY(morvek_assets::executable::Executable::create(verified.bytes));
    const ByteSpan table = MORVEK_TRY(exe.bytes(edition::addresses(verified.edition).collision_rules, kRulesSize));
    const uint8_t* p = table.data();

    Rules rules;
    for (size_t i = 0; i < rules.optional_values.size(); ++i) {
        const uint16_t word = load_u16_le(p + 2 * i);
        if (word != kAbsentValue) rules.optional_values[i] = int16_t(word);
    }
    for (size_t i = 0; i < rules.pairs.size(); ++i)
        rules.pairs[i] = {load_i16_le(p + 32 + 4 * i), load_i16_le(p + 34 + 4 * i)};
    for (size_t i = 0; i < rules.group_pairs.size(); ++i)
        rules.group_pairs[i] = {load_i16_le(p + 96 + 4 * i), load_i16_le(p + 98 + 4 * i)};
    for (size_t i = 0; i < 16; ++i) rules.flags[i / 4][i % 4] = p[112 + i] != 0;
    return rules;
}

}  // namespace morvek_assets::morvek2::collision
