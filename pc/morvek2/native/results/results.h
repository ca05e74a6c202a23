// The mission results screen as a campaign content: the results record it
// shows, the disc's three result sheets, the choice made on it with its
// countdown, and the menu bank.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "assets/audio/bank.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/frontend.h"
#include "assets/result.h"
#include "core/morvek2/progress.h"

namespace morvek_pc::morvek2::native::results {

struct Results {
    morvek_core::morvek2::progress::Results results;
    morvek_assets::morvek2::frontend::Results sheets;  // the result sheet, the digits, the ranks
    std::optional<uint8_t> pending;  // the stored choice as an action value: 0 continue, 1 retry, 2 leave
    uint8_t countdown = 0;           // ticks until the stored choice acts
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();

    static morvek_assets::Result<Results> load(const morvek_assets::morvek2::DiscInput& disc,
                                               const morvek_core::morvek2::progress::Results& results);
};

}  // namespace morvek_pc::morvek2::native::results
