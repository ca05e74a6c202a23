// Item requests. Until the items' flight is built a request makes nothing
// and succeeds.
#include "core/items/items.h"

namespace morvek_core::items {

morvek_assets::Status Items::request(const ItemRequest&, actor::Actor&, size_t, roster::Roster&, actor::Context&) {
    return {};
}

morvek_assets::Status Items::wall_throw(kind::Kind, actor::Actor&, const math::Vector3<int32_t>&, int16_t,
                                        roster::Roster&, actor::Context&) {
    return {};
}

}  // namespace morvek_core::items
