/*
 * Tells which actor a part key belongs to and picks a part's matrix from a frame, or the live one
 * when the frame or its entry is missing.
 */
#include "pc/visuals/interpolation.h"

namespace morvek_pc::visuals::interpolation {

std::optional<size_t> owner(const Part& key) {
    if (const auto* actor = std::get_if<part::Actor>(&key)) return actor->owner;
    if (const auto* piece = std::get_if<part::Appearance>(&key)) return piece->owner;
    return std::nullopt;
}

Matrix Frame::transform(const Frame* frame, const Part& key, const Matrix& live) {
    if (frame == nullptr) return live;
    const auto found = frame->parts.find(key);
    return found == frame->parts.end() ? live : found->second;
}

}  // namespace morvek_pc::visuals::interpolation
