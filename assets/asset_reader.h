// A named file of the main game's data volume, as the loaders read it.
#pragma once

#include <functional>
#include <string>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets {

using AssetReader = std::function<Result<Bytes>(const std::string& name)>;

}  // namespace morvek_assets
