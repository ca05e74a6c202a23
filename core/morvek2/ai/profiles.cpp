/*
 * Saves `Reinforcements` as its settings, its limit, a count and one byte per entry of `alive`,
 * and reads them back in that order.
 */
#include "core/morvek2/ai/profiles.h"

#include "assets/codec.h"

namespace morvek_core::morvek2::ai::profiles {

namespace codec = morvek_assets::codec;

void Reinforcements::codec_write(codec::Writer& w) const {
    codec::write(w, settings);
    codec::write(w, limit);
    w.varint(alive.size());
    for (const bool a : alive) w.byte(a ? 1 : 0);
}

morvek_assets::Status Reinforcements::codec_read(codec::Reader& r) {
    // Decoding fills a local that replaces this object only at the end, so a failed read, such as
    // a flag byte of 2, changes nothing here.
    Reinforcements read;
    MORVEK_TRY(codec::read(r, read.settings));
    MORVEK_TRY(codec::read(r, read.limit));
    std::vector<uint8_t> bytes;
    MORVEK_TRY(codec::read(r, bytes));
    read.alive.reserve(bytes.size());
    for (const uint8_t b : bytes) {
        if (b > 1) return codec::bad_byte("bool", b);
        read.alive.push_back(b == 1);
    }
    *this = std::move(read);
    return {};
}

}  // namespace morvek_core::morvek2::ai::profiles
