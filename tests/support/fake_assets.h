// A data volume of named files that records what was read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_test {

struct FakeAssets {
    std::map<std::string, morvek_assets::Bytes> files;
    mutable std::vector<std::string> reads;

    // The file, or the volume's own message for a missing one.
    morvek_assets::Result<morvek_assets::Bytes> asset(const std::string& name) const {
        reads.push_back(name);
        auto it = files.find(name);
        if (it == files.end()) return morvek_assets::fail("Missing AFS asset K:/WORK/CDIMAGE/" + name);
        return it->second;
    }
};

}  // namespace morvek_test
