// The one HTTPS GET of the program, configured the same way every time:
// https only (redirects too, at most 5), the program's user agent, an
// overall limit and limits on connecting, on the response head and on each
// wait for body data, and a failure for any status outside 200-299. The
// server's certificate and host name are always verified.
//
//     Result<Body> body = http::get(url, std::chrono::seconds(20));
//     while (size_t n = MORVEK_TRY(body->read(buffer))) ...
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "assets/result.h"

namespace morvek_pc::online::http {

using morvek_assets::Result;

struct Options {
    std::chrono::milliseconds connect{15'000};
    // From sending the request to the end of the response head.
    std::chrono::milliseconds head{15'000};
    // Each wait for more of the body.
    std::chrono::milliseconds read{15'000};
    // A certificate authority trusted besides the system's; empty: none.
    // It adds trust and never turns a check off.
    std::filesystem::path extra_ca = {};
};

// The response body as it arrives. The transfer runs on the reading thread:
// at most one internal buffer is held beyond what the caller has taken, and
// the transfer is paused while that buffer is full.
class Body {
public:
    struct Transfer;

    explicit Body(std::unique_ptr<Transfer> transfer);
    Body(Body&&) noexcept;
    Body& operator=(Body&&) noexcept;
    ~Body();

    // Bytes copied into buffer, 0 at the end of the body, or the client's
    // error text.
    Result<size_t> read(std::span<uint8_t> buffer);
    // The length the server declared; none for a body without one (chunked).
    std::optional<uint64_t> declared_length() const;

private:
    std::unique_ptr<Transfer> transfer_;
};

// Sends the request and waits for the response head. The failure is the
// client's error text ("Could not connect to server", "The requested URL
// returned error: 404", ...).
Result<Body> get(std::string_view url, std::chrono::milliseconds overall, const Options& options = {});

}  // namespace morvek_pc::online::http
