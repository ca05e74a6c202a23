// A campaign map read from the user's discs once per source and hero, in the
// form the studio edits and plays it, and rebuilt with a project's edits into
// the mission assets of each playtest. Lives only in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/build_profile.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/layout.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "assets/terrain.h"
#include "pc/level_editor/campaign.h"

namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::level_editor::campaign {

// A surface's key: area-map row (or collision cell) and place in it.
using Key = std::array<uint64_t, 2>;

// The second-game build profile a disc is read with.
using Morvek2Profile = std::function<morvek_assets::Result<morvek_assets::morvek2::BuildProfile>()>;

struct Cache {
    // Reference-counted members are shared with every build.
    morvek_assets::stage::MissionAssets assets;
    // A second-game source's collision as loaded: the base of its edits.
    std::optional<morvek_assets::morvek2::collision::Collision> collision;
    Campaign campaign;  // the source's own record, no terrain edits
    Source source;
    std::map<Key, morvek_assets::terrain::Node> nodes;
    std::map<uint64_t, std::string> models;  // character index → model key
    int16_t character = 0;                   // the hero `assets` were loaded for

    MORVEK_FIELDS(assets, collision, campaign, source, nodes, models, character)

    // The second game's disc is the first connected one of the source's
    // edition, read with the installed build profile.
    static morvek_assets::Result<Cache> load(const morvek_assets::game::GameAssets& game, const Source& source,
                                             int16_t hero);
    static morvek_assets::Result<Cache> load(const morvek_assets::game::GameAssets& game, const Source& source,
                                             int16_t hero, const Morvek2Profile& profile);

    // The playtest's mission assets; the cache is left as it was.
    morvek_assets::Result<morvek_assets::stage::MissionAssets> build(const Campaign& campaign) const;
};

// A second-game layout's actors as campaign characters, and the model key of
// each whose character the disc knows, under its character index.
struct LayoutActors {
    std::vector<Actor> actors;
    std::map<uint64_t, std::string> models;
};
LayoutActors layout_actors(const morvek_assets::morvek2::layout::Layout& layout,
                           const std::vector<morvek_assets::morvek2::characters::Character>& characters,
                           Edition edition);

}  // namespace morvek_pc::level_editor::campaign
