// Until the item table is built, requests (napalm too), drops and spills make
// nothing and succeed, and no contact belongs to an item.
#include "core/items/items.h"

namespace morvek_core::items {

morvek_assets::Status Items::request(const ItemRequest&, actor::Actor&, size_t, roster::Roster&, actor::Context&) {
    return {};
}

morvek_assets::Status Items::request_napalm(size_t, const math::Vector3<int32_t>&, const math::Vector3<int32_t>&,
                                           uint8_t, roster::Actors&, actor::Context&) {
    return {};
}

morvek_assets::Status Items::wall_throw(kind::Kind, actor::Actor&, const math::Vector3<int32_t>&, int16_t,
                                        roster::Roster&, actor::Context&) {
    return {};
}

std::optional<size_t> Items::item_for_contact(const scene::Scene&, size_t) const { return std::nullopt; }

kind::Kind Items::kind_for_contact(const scene::Scene&, size_t) const { return kind::Kind::Grapple; }

morvek_assets::Result<bool> Items::drop(kind::Kind, std::optional<size_t>, const math::Vector3<int32_t>&,
                                        const math::Vector3<int32_t>&, roster::Actors&, actor::Context&) {
    return false;
}

morvek_assets::Status Items::restore_layout(roster::Actors&, actor::Context&) { return {}; }

morvek_assets::Status Items::spill_inventory(size_t, roster::Actors&, actor::Context&) { return {}; }

morvek_assets::Status Items::capture_disguises(const actor::Actor&, const actor::Actor&, scene::Scene&) {
    return {};
}

namespace use_item {

morvek_assets::Result<math::Vector3<int32_t>> throw_vector(const actor::Actor&, size_t,
                                                           const math::Vector3<int32_t>&, actor::Context&) {
    return math::Vector3<int32_t>{};
}

}  // namespace use_item

}  // namespace morvek_core::items
