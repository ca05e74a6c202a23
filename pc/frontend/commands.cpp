// The menu commands on the front end's pages.
#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"

namespace morvek_pc::frontend {

Status Frontend::action(campaign::Command, campaign::Campaign&, const morvek_assets::AssetReader&) {
    // The page rules come with the front end's commands and clicks.
    return {};
}

}  // namespace morvek_pc::frontend
