// SHA-256, streamed or in one call; digests print as lower-case hexadecimal.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvek_assets::sha256 {

using Digest = std::array<uint8_t, 32>;

class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(std::span<const uint8_t> bytes);
    void update(std::string_view bytes);
    // Ends the hash; the hasher starts afresh afterwards.
    Digest finish();

private:
    void* context_;
};

Digest digest(std::span<const uint8_t> bytes);
Digest digest(std::string_view bytes);
std::string hex(std::span<const uint8_t> bytes);
inline std::string hex_digest(std::span<const uint8_t> bytes) { return hex(digest(bytes)); }
inline std::string hex_digest(std::string_view bytes) { return hex(digest(bytes)); }
// Whether a text is a digest as hex_digest prints it: 64 lower-case
// hexadecimal digits.
bool is_hex_digest(std::string_view text);

}  // namespace morvek_assets::sha256
