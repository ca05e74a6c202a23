/*
 * Decodes the enemy combat tuning by taking three fixed-size blocks from the verified executable
 * and reading little-endian numbers out of them into one flat value. Edition lookup supplies the
 * block addresses, and a failed read at any step ends the load with no partial table. Loading and
 * validate() share one bound and one error for the item odds.
 */
#include "assets/morvek2/combat.h"

#include <algorithm>

#include "assets/bytes.h"
#include "assets/executable.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"

namespace morvek_assets::morvek2::combat {

namespace {

using morvek_assets::executable::Executable;

Error invalid_odds() { return fail("Invalid Morvek 2 item probability"); }

}  // namespace

Result<Rules> Rules::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    if (verified.edition != edition::Edition::Japan) return fail("Native Morvek 2 AI requires the Japanese disc");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const auto& at = edition::addresses(verified.edition).combat_tables;
    const ByteSpan chances = MORVEK_TRY(exe.bytes(at[0], kChancesSize));
    const ByteSpan odds = MORVEK_TRY(exe.bytes(at[1], kOddsSize));
    const ByteSpan alert = MORVEK_TRY(exe.bytes(at[2], kAlertSize));

    Rules out;
    for (size_t i = 0; i < out.chances.size(); ++i)
        out.chances[i] = int32_t(MORVEK_TRY(u32_le(chances, 4 * i)));
    // The two distance tables overlap: offset 26 ends the first and starts
    // the second, and bytes 38 and 39 are never read.
    for (size_t i = 0; i < out.approach.size(); ++i) {
        out.approach[i] = MORVEK_TRY(i16_le(chances, 16 + 2 * i));
        out.reach[i] = MORVEK_TRY(i16_le(chances, 26 + 2 * i));
    }
    for (size_t i = 0; i < out.item_odds.size(); ++i) {
        out.item_odds[i] = MORVEK_TRY(i16_le(odds, 2 * i));
        // Tested as each value arrives, so odds of 1 pass while 0 or -1 stop the load before the
        // alert values are decoded.
        if (out.item_odds[i] <= 0) return invalid_odds();
    }
    for (size_t i = 0; i < out.alert_raise.size(); ++i) {
        // The raise values fill bytes 0 to 5 and the reset values bytes 16 to 21, which is where
        // the 22-byte block ends; bytes 6 to 15 are skipped.
        out.alert_raise[i] = MORVEK_TRY(i16_le(alert, 2 * i));
        out.alert_reset[i] = MORVEK_TRY(i16_le(alert, 16 + 2 * i));
    }
    return out;
}

Status Rules::validate() const {
    if (std::any_of(item_odds.begin(), item_odds.end(), [](int16_t odds) { return odds <= 0; })) return invalid_odds();
    return {};
}

}  // namespace morvek_assets::morvek2::combat
