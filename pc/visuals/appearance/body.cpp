/*
 * Checks body documents and converts between them and model parts. `template_parts` describes a
 * disc model as document parts, naming mesh files instead of carrying geometry; `rig_parts` goes
 * the other way and yields parts with empty geometry. Run `validate` before `rig_parts`, which
 * does not check parent numbers itself.
 */
#include "pc/visuals/appearance/body.h"

#include <algorithm>
#include <cstdio>

#include "assets/utf8.h"

namespace morvek_pc::visuals::appearance {

namespace {

constexpr size_t kParts = 15;
// Counts UTF-8 bytes, not letters: fifty two-byte letters reach the limit.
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
    // The part count is settled first because the loop and `rooted` index up to `kParts`
    // unchecked.
    if (morvek_assets::utf8::trim(name).empty() || name.size() > kMaxNameBytes || parts.size() != kParts)
        return morvek_assets::fail("A player body needs a name and fifteen rig parts");
    for (size_t i = 0; i < kParts; ++i) {
        if (parts[i].skin && !parts[i].file) return morvek_assets::fail("Skin weights need an OBJ file");
        if (parts[i].parent && !rooted(parts, i)) return morvek_assets::fail("Invalid parent hierarchy in " + name);
    }
    return {};
}

std::vector<BodyPart> template_parts(std::span<const morvek_assets::model::Part> parts, int16_t model,
                                     std::span<const std::optional<size_t>> parents) {
    char number[8];
    // Without the uint16 cast, -1 would print as eight digits and be cut off by the buffer; with
    // it, the text is "ffff".
    std::snprintf(number, sizeof number, "%04x", unsigned(uint16_t(model)));
    std::vector<BodyPart> out;
    out.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        BodyPart part;
        // The export writes only faces with bit 0 of the flag byte.
        const bool drawn = std::ranges::any_of(parts[i].geometry, [](const morvek_assets::model::Geometry& g) {
            return !g.faces.empty() && (g.faces.front().flags & 1) != 0;
        });
        if (drawn) part.file = "models/actors/" + std::string(number) + "/" + std::to_string(i) + ".obj";
        // `parents` may be shorter than `parts`; the parts beyond its end become roots.
        if (i < parents.size() && parents[i]) part.parent = *parents[i];
        part.position = parts[i].offset;
        out.push_back(std::move(part));
    }
    return out;
}

std::vector<morvek_assets::model::Part> rig_parts(const Body& body) {
    std::vector<morvek_assets::model::Part> out;
    out.reserve(body.parts.size());
    for (size_t i = 0; i < body.parts.size(); ++i) {
        const BodyPart& part = body.parts[i];
        morvek_assets::model::Part rig;
        rig.number = int16_t(i);
        // Numbers equal positions here, so `parents` finds each parent at its own index, and -1
        // reads as no parent.
        rig.parent = part.parent ? int16_t(*part.parent) : int16_t(-1);
        rig.offset = part.position;
        rig.geometry = {morvek_assets::model::Geometry{}};
        out.push_back(std::move(rig));
    }
    return out;
}

}  // namespace morvek_pc::visuals::appearance
