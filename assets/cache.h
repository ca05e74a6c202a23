// The disc page cache: the 64 KiB pages of a disc image that an export
// recorded, read back from page bundles as a byte source that reports the
// pages still missing. A bundle is "MRVKPAGE" followed by records of a page
// number (u32), a length L (u32) and the page's L bytes, little-endian.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::cache {

inline constexpr uint64_t kPageSize = 65536;
inline constexpr uint64_t kMaxImageSize = 1ull << 30;

class Cache final : public ReadAt {
public:
    Cache() = default;
    // An empty cache for an image of 1 byte to 1 GiB.
    static Result<Cache> make(uint64_t size);

    // Adds every page of one bundle, or none when any record is refused.
    Status insert(ByteSpan bundle);

    uint64_t len() const override { return len_; }
    Status read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const override;
    const std::map<uint32_t, Bytes>& pages() const { return pages_; }

    // A bundle of the given pages of the source, in the order given.
    static Result<Bytes> bundle(const ReadAt& source, std::span<const uint32_t> pages);

    template <class Self, class V>
    static void fields(Self& self, V&& v) {
        v("len", self.len_);
        v("pages", self.pages_);
    }
    Status validate() const;

private:
    uint64_t len_ = 1;
    std::map<uint32_t, Bytes> pages_;
};

}  // namespace morvek_assets::cache
