/*
 * Serves reads of a disc image from the pages it holds and fails on a page it lacks. bundle packs
 * pages of a source into bytes, insert checks and adds them, and read_exact_at pieces a read
 * together from them. Reads rely on each held page having its exact length, which insert and
 * validate enforce.
 */
#include "assets/cache.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "assets/format.h"

namespace morvek_assets::cache {

namespace {

constexpr std::string_view kMagic = "MRVKPAGE";

// The length of page `page` of an image of `size` bytes.
uint64_t page_length(uint64_t size, uint64_t page) { return std::min(size - page * kPageSize, kPageSize); }

}  // namespace

Result<Cache> Cache::make(uint64_t size) {
    if (size == 0 || size > kMaxImageSize) return fail("Invalid cached disc size");
    Cache cache;
    cache.len_ = size;
    return cache;
}

// Applies insert's length rules to pages that were set directly through fields.
Status Cache::validate() const {
    if (len_ == 0 || len_ > kMaxImageSize) return fail("Invalid cached disc size");
    for (const auto& [page, bytes] : pages_) {
        const uint64_t offset = uint64_t(page) * kPageSize;
        // Must come before page_length, whose subtraction would wrap for a page past the image's
        // end. An image of 100000 bytes has page 0 of 65536 bytes and page 1 of 34464.
        MORVEK_TRY(check_span(offset, bytes.size(), len_));
        if (bytes.size() != page_length(len_, page)) return fail("Invalid cached page length");
    }
    return {};
}

Status Cache::insert(ByteSpan bundle) {
    if (bundle.size() < kMagic.size() || std::memcmp(bundle.data(), kMagic.data(), kMagic.size()) != 0)
        return fail("Invalid disc page bundle");
    // Views into the bundle, copied into pages_ after the whole bundle has passed, so a refused
    // record leaves the cache as it was.
    std::map<uint32_t, ByteSpan> found;
    uint64_t position = kMagic.size();
    while (position < bundle.size()) {
        const ByteSpan header = MORVEK_TRY(slice(bundle, position, 8));
        const uint32_t page = load_u32_le(header.data());
        const uint32_t length = load_u32_le(header.data() + 4);
        const uint64_t offset = uint64_t(page) * kPageSize;
        MORVEK_TRY(check_span(offset, length, len_));
        if (length != page_length(len_, page)) return fail("Invalid cached page length");
        const ByteSpan data = MORVEK_TRY(slice(bundle, position + 8, length));
        // Compares lengths too. A repeated page is accepted as long as its bytes agree with the
        // held or earlier one.
        const auto same = [&](ByteSpan other) { return std::equal(data.begin(), data.end(), other.begin(), other.end()); };
        if (auto held = pages_.find(page); held != pages_.end() && !same(held->second))
            return fail("Conflicting disc page");
        if (auto listed = found.find(page); listed != found.end() && !same(listed->second))
            return fail("Conflicting disc page");
        found.emplace(page, data);
        position += 8 + uint64_t(length);
    }
    for (const auto& [page, data] : found) pages_.try_emplace(page, data.begin(), data.end());
    return {};
}

Status Cache::read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const {
    MORVEK_TRY(check_span(offset, buffer.size(), len_));
    size_t done = 0;
    while (done < buffer.size()) {
        const uint64_t page = offset / kPageSize;
        const auto it = pages_.find(uint32_t(page));
        if (it == pages_.end()) return fail(format("Disc page {} is not ready", page));
        const uint64_t within = offset % kPageSize;
        // Stops at the page's end or the buffer's: 10 bytes at offset 65530 take 6 from page 0 and
        // 4 from page 1. If page 1 is missing, the read fails with the first 6 already in the
        // buffer.
        const size_t n = size_t(std::min<uint64_t>(it->second.size() - within, buffer.size() - done));
        std::memcpy(buffer.data() + done, it->second.data() + within, n);
        done += n;
        offset += n;
    }
    return {};
}

Result<Bytes> Cache::bundle(const ReadAt& source, std::span<const uint32_t> pages) {
    Bytes out(kMagic.begin(), kMagic.end());
    const uint64_t size = source.len();
    for (const uint32_t page : pages) {
        const uint64_t offset = uint64_t(page) * kPageSize;
        // page_length needs a page that starts inside the image.
        if (offset >= size) return fail(format("Read outside data: {}+1, length {}", offset, size));
        const uint64_t length = page_length(size, page);
        append_u32_le(out, page);
        append_u32_le(out, uint32_t(length));
        const Bytes data = MORVEK_TRY(source.read(offset, length));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

}  // namespace morvek_assets::cache
