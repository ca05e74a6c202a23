// Loading a saved campaign state into the running playback. Everything up
// to the exchange with the live content, or up to the new content's
// finishing step, is built in locals, so a failure leaves the playback as
// it was; the commit at the end only moves values in.
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "assets/game/game_assets.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;

namespace {

std::shared_ptr<const visuals::pack::Pack> custom_pack(const std::optional<models::Custom>& custom) {
    return custom ? custom->pack : nullptr;
}

}  // namespace

Status Playback::restore_with(state::State&&, const Finish&) {
    return fail("Loading a saved native campaign state is not available in this build");
}

Status Playback::configure_murreth(const morvek_assets::game::GameAssets& assets, const settings::Settings& settings) {
    if (auto* gameplay = std::get_if<content::Gameplay>(&content.value))
        return gameplay->session.configure_murreth(assets, settings.sheathing);
    return {};
}

std::optional<std::shared_ptr<const visuals::pack::Pack>> Content::embedded_bodies() const {
    std::shared_ptr<const visuals::pack::Pack> pack;
    if (const auto* gameplay = std::get_if<content::Gameplay>(&value))
        pack = custom_pack(gameplay->session.player_model.custom);
    else if (const auto* story = std::get_if<content::Story>(&value))
        pack = custom_pack(story->host.player_model.custom);
    if (!pack) return std::nullopt;
    return pack;
}

}  // namespace morvek_pc::morvek2::native::campaign
