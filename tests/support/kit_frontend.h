// A front end made on the mission kit's disc, with the kit's campaign on
// its mission and the disc's files in memory behind a read log.
//
//     auto m = morvek_test::kit_frontend();      // English
//     m.frontend->action(Command::Confirm, m.campaign, m.assets);
#pragma once

#include <cstdint>
#include <optional>

#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_kit.h"

namespace morvek_test {

// The kit's campaign on its mission, built once.
const morvek_pc::campaign::Campaign& kit_campaign();
// What the kit's disc holds for the front end.
FakeAssets frontend_assets(const MissionKit& kit);
// The same for the default kit, built once.
const FakeAssets& kit_frontend_assets();

struct KitFrontend {
    morvek_pc::campaign::Campaign campaign = kit_campaign();
    FakeAssets assets = kit_frontend_assets();
    std::optional<morvek_pc::frontend::Frontend> frontend;
};
// Created in the campaign's language (or `language`), the read log emptied.
KitFrontend kit_frontend(std::optional<uint8_t> language = std::nullopt);

}  // namespace morvek_test
