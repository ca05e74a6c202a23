#include "pc/visuals/appearance/body.h"

#include "assets/utf8.h"

namespace morvek_pc::visuals::appearance {

namespace {

constexpr size_t kParts = 15;
constexpr size_t kMaxNameBytes = 100;

// Following parents from part i reaches a root within fifteen steps,
// never above 14 and never back at i.
bool rooted(const std::vector<BodyPart>& parts, size_t i) {
    uint64_t c = *parts[i].parent;
    for (size_t step = 0; step < kParts; ++step) {
        if (c >= kParts || c == i) return false;
        if (!parts[c].parent) return true;
        c = *parts[c].parent;
    }
    return false;
}

}  // namespace

morvek_assets::Status Body::validate() const {
    if (morvek_assets::utf8::trim(name).empty() || name.size() > kMaxNameBytes || parts.size() != kParts)
        return morvek_assets::fail("A player body needs a name and fifteen rig parts");
    for (size_t i = 0; i < kParts; ++i) {
        if (parts[i].skin && !parts[i].file) return morvek_assets::fail("Skin weights need an OBJ file");
        if (parts[i].parent && !rooted(parts, i)) return morvek_assets::fail("Invalid parent hierarchy in " + name);
    }
    return {};
}

}  // namespace morvek_pc::visuals::appearance
