#include "pc/visuals/pack/location.h"

namespace morvek_pc::visuals::pack::location {

std::optional<std::filesystem::path> configured(bool) { return std::nullopt; }

}  // namespace morvek_pc::visuals::pack::location
