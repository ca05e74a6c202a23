// A local HTTPS server for the online tests: a throwaway certificate
// authority and a server certificate for 127.0.0.1 and localhost made with
// the openssl command, and python3's http.server wrapped in TLS, on a port
// of the system's choosing. Nothing reaches beyond 127.0.0.1; the client
// keeps verifying and trusts the test's authority through its options.
//
//     HttpsServer server;
//     server.route("/a", Route{.bytes = "hello"});
//     auto body = http::get(server.url("/a"), 5s, server.options());
//     EXPECT_EQ(server.requests().at(0).path, "/a");
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/online/http.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

struct Route {
    int status = 200;
    std::string bytes = {};                 // the body, unless `file` is set
    std::filesystem::path file = {};        // a body file of any size
    // The length header: the body's size when unset and not chunked.
    std::optional<uint64_t> length = {};
    bool chunked = false;                   // no length header
    std::string location = {};              // a Location header
    std::chrono::milliseconds head_delay{0};
    std::optional<uint64_t> pause_at = {};  // a body offset to pause at
    std::chrono::milliseconds pause{0};
};

struct SeenRequest {
    std::string path;
    std::string user_agent;
};

class HttpsServer {
public:
    // `foreign` serves a certificate of another authority than ca_file().
    explicit HttpsServer(bool foreign = false);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // Adds or replaces a route; the server reads routes at every request.
    void route(const std::string& path, const Route& route);
    // "https://127.0.0.1:PORT" + path.
    std::string url(const std::string& path) const;
    int port() const { return port_; }
    // The authority the client should trust.
    const std::filesystem::path& ca_file() const { return ca_; }
    // Short limits and the test authority.
    morvek_pc::online::http::Options options() const;
    std::vector<SeenRequest> requests() const;
    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    struct Process;
    void write_routes() const;

    TempDir dir_;
    std::filesystem::path ca_;
    int port_ = 0;
    std::vector<std::pair<std::string, Route>> routes_;
    std::unique_ptr<Process> process_;
};

}  // namespace morvek_test
