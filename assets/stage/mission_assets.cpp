#include "assets/stage/mission_assets.h"

#include <utility>

namespace morvek_assets::stage {

namespace {

template <class T>
const T& or_empty(const std::shared_ptr<const T>& p) {
    static const T empty;
    return p ? *p : empty;
}

template <class T>
bool same_content(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || or_empty(a) == or_empty(b);
}

}  // namespace

const Parts& MissionAssets::map_parts() const { return or_empty(map); }
const Parts& MissionAssets::object_parts() const { return or_empty(objects); }
const NumberedModels& MissionAssets::numbered_models() const { return or_empty(item_models); }

bool MissionAssets::operator==(const MissionAssets& other) const {
    return same_content(map, other.map) && same_content(objects, other.objects) && placements == other.placements &&
           same_content(item_models, other.item_models) && enemies == other.enemies && pickups == other.pickups &&
           layout_bytes == other.layout_bytes && layout == other.layout;
}

void MissionAssets::select_layout(Layout chosen) {
    layout = chosen.index;
    layout_bytes = std::move(chosen.bytes);
    enemies = std::move(chosen.enemies);
    pickups = std::move(chosen.pickups);
}

}  // namespace morvek_assets::stage
