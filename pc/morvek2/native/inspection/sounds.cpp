#include "pc/morvek2/native/inspection/sounds.h"

#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native::inspection::sounds {

// The markers come with the inspection view; until then there are none.
std::vector<Marker> markers(const Session&) { return {}; }

std::optional<Marker> pick(const Session&, const Point&, const Point&) { return std::nullopt; }

}  // namespace morvek_pc::morvek2::native::inspection::sounds
