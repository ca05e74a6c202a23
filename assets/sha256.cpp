/*
 * Wraps an OpenSSL digest context that is ready for input from construction on and again after
 * each finish(). The digest() overloads run one Hasher over a single input, and hex() and
 * is_hex_digest() handle the printed form.
 */
#include "assets/sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace morvek_assets::sha256 {

namespace {
EVP_MD_CTX* ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
void start(EVP_MD_CTX* c) {
    // Neither the constructor nor finish() can report an error, so a failed start ends the
    // process.
    if (EVP_DigestInit_ex(c, EVP_sha256(), nullptr) != 1) {
        std::fputs("morvek: SHA-256 is unavailable\n", stderr);
        std::abort();
    }
}
}  // namespace

Hasher::Hasher() : context_(EVP_MD_CTX_new()) {
    if (!context_) std::abort();
    start(ctx(context_));
}

Hasher::~Hasher() { EVP_MD_CTX_free(ctx(context_)); }

void Hasher::update(std::span<const uint8_t> bytes) {
    // An empty span may have a null data pointer; skipping it leaves the hash unchanged.
    if (!bytes.empty()) EVP_DigestUpdate(ctx(context_), bytes.data(), bytes.size());
}

void Hasher::update(std::string_view bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(ctx(context_), bytes.data(), bytes.size());
}

Digest Hasher::finish() {
    Digest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx(context_), d.data(), &len);
    // A finalised context takes no more data until it is initialised again.
    start(ctx(context_));
    return d;
}

Digest digest(std::span<const uint8_t> bytes) {
    Hasher h;
    h.update(bytes);
    return h.finish();
}

Digest digest(std::string_view bytes) {
    Hasher h;
    h.update(bytes);
    return h.finish();
}

std::string hex(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High half first: 0xAF prints as "af".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool is_hex_digest(std::string_view text) {
    if (text.size() != 64) return false;
    // Upper-case digits are refused, so equal digests also compare equal as text.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace morvek_assets::sha256
