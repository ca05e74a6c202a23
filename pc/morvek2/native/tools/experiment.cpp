#include "pc/morvek2/native/tools/experiment.h"

#include <type_traits>

#include "core/ai/profiles.h"
#include "pc/debug/debug.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/menu.h"

namespace morvek_pc::morvek2::native::tools::experiment {

using morvek_assets::fail;

namespace {

constexpr const char* kNoBleeding = "Enable Player bleeding first";
constexpr uint8_t kLastItem = 20;
constexpr uint8_t kFollowGlobal = 255;

}  // namespace

// The player and equipment rows come with their menu; until then every row
// goes on to the other tools.
morvek_assets::Result<bool> change(debug::Debug&, std::vector<Edit>&, const settings::menu::Item&, int32_t, bool) {
    return false;
}

// The shown values come with the player and equipment rows.
void sync(debug::Debug&, uint8_t, const Session*) {}

morvek_assets::Status apply(const Edit& edit, Session& session) {
    auto& world = session.world;
    morvek_core::morvek2::actor::Actor* player = world.player();
    if (player == nullptr) return fail("Player edits require a living player outside scripted transitions.");
    return std::visit(
        [&](const auto& e) -> morvek_assets::Status {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, edit::GodMode>) {
                player->invulnerable = e.on;
            } else if constexpr (std::is_same_v<E, edit::Armour>) {
                world.controls.armor = e.on;
            } else if constexpr (std::is_same_v<E, edit::SightPercent>) {
                world.ai.sight_percent = e.percent;
            } else if constexpr (std::is_same_v<E, edit::NeverNoticed>) {
                world.ai.ignore_player = e.on;
            } else if constexpr (std::is_same_v<E, edit::InventoryAmount>) {
                if (e.item > kLastItem) return fail("Invalid Morvek 2 inventory item");
                player->inventory.set_amount(morvek_core::morvek2::inventory::Item{e.item}, e.amount);
            } else if constexpr (std::is_same_v<E, edit::CarriedBandages>) {
                if (!player->bleeding) return fail(kNoBleeding);
                player->bleeding->bandages = e.count;
            } else if constexpr (std::is_same_v<E, edit::UseBandage>) {
                if (!player->bleeding) return fail(kNoBleeding);
                if (!player->bleeding->active) return fail("No bleeding to treat");
                if (player->bleeding->bandages == 0) return fail("No bandages left");
                player->bleeding->requested = true;
            } else {
                using morvek_core::ai::profiles::Combat;
                using morvek_core::ai::profiles::Idle;
                if ((e.idle > uint8_t(Idle::TracePlayer) && e.idle != kFollowGlobal) ||
                    (e.combat > uint8_t(Combat::Mixed) && e.combat != kFollowGlobal))
                    return fail("Invalid guard behaviour override");
                const std::optional<Idle> idle =
                    e.idle == kFollowGlobal ? std::nullopt : std::optional<Idle>(Idle(e.idle));
                const std::optional<Combat> combat =
                    e.combat == kFollowGlobal ? std::nullopt : std::optional<Combat>(Combat(e.combat));
                return world.set_actor_behavior(e.actor, idle, combat);
            }
            return {};
        },
        edit);
}

}  // namespace morvek_pc::morvek2::native::tools::experiment
