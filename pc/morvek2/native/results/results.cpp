/*
 * Builds the mission results screen from a finished mission's record, the disc's result sheets and
 * the menu bank, handing back a screen only once both disc reads have succeeded.
 */
#include "pc/morvek2/native/results/results.h"

#include "assets/morvek2/audio.h"

namespace morvek_pc::morvek2::native::results {

morvek_assets::Result<Results> Results::load(const morvek_assets::morvek2::DiscInput& disc,
                                             const morvek_core::morvek2::progress::Results& results) {
    // The sheets' reader checks the edition and the sheets' sizes.
    morvek_assets::morvek2::frontend::Results sheets =
        MORVEK_TRY(morvek_assets::morvek2::frontend::Results::load(disc));
    auto bank = std::make_shared<const morvek_assets::audio::bank::Bank>(
        MORVEK_TRY(morvek_assets::morvek2::audio::menu(disc)));
    // No choice is pending and the countdown is 0 until the screen's user sets them.
    Results screen;
    screen.results = results;
    screen.sheets = std::move(sheets);
    screen.bank = std::move(bank);
    return screen;
}

}  // namespace morvek_pc::morvek2::native::results
