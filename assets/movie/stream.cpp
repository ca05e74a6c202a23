/*
 * Walks a movie's sectors in order and turns each run of video chunks into one decoded picture.
 * open() fixes the sector range, then each next() resumes at next_, skips sectors without the
 * video magic, joins payloads in buffer_ and decodes them. A sector once read is not read again,
 * even when the call then fails.
 */
#include "assets/movie/stream.h"

#include "assets/disc.h"
#include "assets/movie/picture.h"

namespace morvek_assets::movie {

namespace {

constexpr size_t kSubheaderBytes = 8;
constexpr size_t kChunkHeader = 32;
constexpr uint32_t kVideoMagic = 0x80010160;

}  // namespace

Result<Stream> Stream::open(const disc::Disc& disc, std::string_view path) {
    const disc::Entry entry = MORVEK_TRY(disc.find(path));
    // The sector itself is not kept: reading it here makes an unreadable start fail at open rather
    // than at the first next().
    MORVEK_TRY(disc.xa_sector(entry.extent));
    // Rounds up, so one byte past a full block still takes a whole sector.
    const uint64_t end = uint64_t(entry.extent) + (uint64_t(entry.size) + disc::kBlockSize - 1) / disc::kBlockSize;
    if (end > UINT32_MAX) return fail("XA extent overflow");
    return Stream(entry.extent, uint32_t(end));
}

Result<std::optional<std::shared_ptr<const Frame>>> Stream::next(const disc::Disc& disc) {
    uint32_t received = 0;
    uint32_t chunks = 0, size = 0, number = 0, width = 0, height = 0;
    for (;;) {
        if (next_ >= end_) {
            if (received > 0) return fail("Truncated STR movie");
            return std::optional<std::shared_ptr<const Frame>>();
        }
        const disc::XaSector sector = MORVEK_TRY(disc.xa_sector(next_));
        ++next_;
        const uint8_t* user = sector.data() + kSubheaderBytes;
        if (load_u32_le(user) != kVideoMagic) continue;

        const uint32_t chunk = load_u16_le(user + 4);
        const uint32_t count = load_u16_le(user + 6);
        const uint32_t picture = load_u32_le(user + 8);
        if (chunk == 0) {
            if (received > 0) return fail("Incomplete STR frame");
            const uint32_t stated = load_u32_le(user + 12);
            if (count < 1 || count > kMaxChunks || stated < 8 || stated > uint64_t(count) * kChunkPayload)
                return fail("Invalid STR frame length");
            chunks = count;
            size = stated;
            number = picture;
            width = load_u16_le(user + 16);
            height = load_u16_le(user + 18);
            buffer_.clear();
            buffer_.reserve(size_t(chunks) * kChunkPayload);
        }
        // A stream that meets a later chunk first also fails here, since received is still 0.
        if (chunk != received || count != chunks || picture != number) return fail("STR chunks out of order");

        buffer_.insert(buffer_.end(), user + kChunkHeader, user + kChunkHeader + kChunkPayload);
        if (++received < chunks) continue;

        auto frame = std::make_shared<Frame>();
        // Payloads are stored whole, so 2 chunks with a stated size of 3000 fill 4032 bytes and
        // only the first 3000 are decoded.
        frame->pixels = MORVEK_TRY(decode(ByteSpan(buffer_).first(size), width, height));
        frame->width = width;
        frame->height = height;
        frame->number = number;
        return std::optional<std::shared_ptr<const Frame>>(std::move(frame));
    }
}

}  // namespace morvek_assets::movie
