// The scenery library: the disc models a workspace has browsed, one source
// area (a first-game stage's objects or a second-game map's props) loaded
// on demand and kept for the life of the workspace.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/model/model.h"
#include "assets/morvek2/build_profile.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "pc/level_editor/scenery.h"

namespace morvek_pc::level_editor::assets {

using Parts = std::vector<morvek_assets::model::Part>;

struct Source {
    std::string prefix;                  // part i's model identity is prefix + "/" + i
    std::shared_ptr<const Parts> parts;  // a scenery entry's `part` indexes it
    std::vector<std::string> names;      // labels in part order; a first-game stage may label fewer
    std::shared_ptr<const morvek_assets::texture::Vram> vram;

    const Parts& part_list() const;
};

// The second-game build profile the disc is read with.
using ProfileSource = std::function<morvek_assets::Result<morvek_assets::morvek2::BuildProfile>()>;

class SceneryLibrary {
public:
    using Key = std::pair<project::Game, uint64_t>;  // game, then stage or map

    // Loads the source area unless it is held already; on failure nothing
    // changes and a later call tries again. The second game's disc is the
    // registry's selected one, read with the installed build profile.
    morvek_assets::Status load(const morvek_assets::AssetReader& game, project::Game which, uint64_t stage);
    morvek_assets::Status load(const morvek_assets::AssetReader& game, project::Game which, uint64_t stage,
                               const ProfileSource& profile);

    // Nothing when the key was never loaded.
    const Source* find(project::Game which, uint64_t stage) const;
    const std::map<Key, Source>& sources() const { return sources_; }

private:
    std::map<Key, Source> sources_;
};

// "Morvek 2 · Area 03 · Object 12".
std::string morvek2_label(uint64_t map, uint64_t part);

}  // namespace morvek_pc::level_editor::assets
