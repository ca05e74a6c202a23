/*
 * Converts the audio state to bytes and back with the asset codec.
 */
#include "pc/audio/state.h"

#include "assets/codec.h"

namespace morvek_pc::audio {

namespace codec = morvek_assets::codec;

void State::write(std::vector<uint8_t>& out) const {
    codec::Writer w;
    // The caller's buffer is moved into the writer and back, not copied.
    w.bytes = std::move(out);
    codec::write(w, *this);
    out = std::move(w.bytes);
}

std::vector<uint8_t> State::bytes() const { return codec::encode(*this); }

morvek_assets::Result<State> State::read(std::span<const uint8_t> bytes) { return codec::decode<State>(bytes); }

}  // namespace morvek_pc::audio
