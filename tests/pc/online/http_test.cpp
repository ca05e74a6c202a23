#include "pc/online/http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <fstream>
#include <string>

#include "tests/support/https_server.h"
#include "tests/support/peak_memory.h"

namespace {

using namespace std::chrono_literals;
using morvek_pc::online::http::Body;
using morvek_pc::online::http::get;
using morvek_pc::online::http::Options;
using morvek_test::HttpsServer;
using morvek_test::Route;

// The whole body, or the first failure of get or read ("get: ..." / "read: ...").
struct Outcome {
    std::string body;
    std::optional<uint64_t> declared;
    std::string error;
};

Outcome fetch(const std::string& url, std::chrono::milliseconds overall, const Options& options) {
    Outcome out;
    auto body = get(url, overall, options);
    if (!body) {
        out.error = "get: " + body.error();
        return out;
    }
    out.declared = body->declared_length();
    uint8_t buffer[4096];
    while (true) {
        auto n = body->read(buffer);
        if (!n) {
            out.error = "read: " + n.error();
            return out;
        }
        if (*n == 0) return out;
        out.body.append(reinterpret_cast<const char*>(buffer), *n);
    }
}

struct ClientCase {
    std::string name;
    std::function<void(HttpsServer&)> routes;
    std::string path;
    std::function<void(Options&)> tune = [](Options&) {};
    std::chrono::milliseconds overall = 10s;
    std::string body = {};
    std::optional<uint64_t> declared = {};
    std::string error = {};  // a prefix of the outcome's error
    // A failure comes before this: well past the limit under test, so that
    // a loaded machine's handshake does not cross it, and short of the next
    // limit that would end the transfer with the same error.
    std::chrono::milliseconds within = 5000ms;
};

// What the server's slow routes wait: far beyond every limit of the cases
// (its handler threads are abandoned with the server).
constexpr auto kServerStall = 60s;

TEST(HttpClient, RequestsAgainstTheLocalServer) {
    HttpsServer server;
    const std::string hello = "hello, morvek";
    const auto redirects = [&](int hops) {
        return [&, hops](HttpsServer& s) {
            for (int i = 0; i < hops; ++i)
                s.route("/hop" + std::to_string(hops) + "-" + std::to_string(i),
                        Route{.status = 302,
                              .location = i + 1 < hops ? "/hop" + std::to_string(hops) + "-" + std::to_string(i + 1)
                                                       : "/hello"});
        };
    };
    const std::vector<ClientCase> cases = {
        {.name = "a 200 body with its length",
         .routes = [&](HttpsServer& s) { s.route("/hello", Route{.bytes = hello}); },
         .path = "/hello",
         .body = hello,
         .declared = hello.size()},
        {.name = "a chunked body declares nothing",
         .routes = [&](HttpsServer& s) { s.route("/chunked", Route{.bytes = hello, .chunked = true}); },
         .path = "/chunked",
         .body = hello},
        {.name = "404",
         .routes = [](HttpsServer&) {},
         .path = "/missing",
         .error = "get: The requested URL returned error: 404"},
        {.name = "500",
         .routes = [](HttpsServer& s) { s.route("/broken", Route{.status = 500, .bytes = "oops"}); },
         .path = "/broken",
         .error = "get: The requested URL returned error: 500"},
        {.name = "five redirects are followed",
         .routes = redirects(5),
         .path = "/hop5-0",
         .body = hello,
         .declared = hello.size()},
        {.name = "a sixth redirect is refused",
         .routes = redirects(6),
         .path = "/hop6-0",
         .error = "get: Maximum (5) redirects followed"},
        {.name = "a redirect loop is refused",
         .routes = [](HttpsServer& s) { s.route("/loop", Route{.status = 301, .location = "/loop"}); },
         .path = "/loop",
         .error = "get: Maximum (5) redirects followed"},
        {.name = "a redirect to plain http is refused",
         .routes =
             [](HttpsServer& s) {
                 s.route("/plain", Route{.status = 302,
                                         .location = "http://127.0.0.1:" + std::to_string(s.port()) + "/hello"});
             },
         .path = "/plain",
         .error = "get: Protocol \"http\" not supported"},
        {.name = "a head later than its limit",
         .routes = [&](HttpsServer& s) { s.route("/slow-head", Route{.bytes = hello, .head_delay = kServerStall}); },
         .path = "/slow-head",
         .tune = [](Options& o) { o.head = 200ms, o.read = 30s; },
         .error = "get: Operation timed out after "},
        {.name = "a body pause longer than the read limit",
         .routes =
             [&](HttpsServer& s) {
                 s.route("/slow-body", Route{.bytes = hello, .pause_at = 5, .pause = kServerStall});
             },
         .path = "/slow-body",
         .tune = [](Options& o) { o.read = 200ms; },
         .error = "read: Operation timed out after "},
        {.name = "a transfer longer than the overall limit",
         .routes =
             [&](HttpsServer& s) {
                 s.route("/slow-all", Route{.bytes = hello, .pause_at = 5, .pause = kServerStall});
             },
         .path = "/slow-all",
         // The read limit far beyond the overall one, which is the one to end it.
         .tune = [](Options& o) { o.read = 30s; },
         // Room for a handshake under the sanitizer on a loaded machine, so
         // that the limit falls in the body's pause, not before the head.
         .overall = 3000ms,
         .error = "read: Operation timed out after ",
         .within = 15s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.routes(server);
        Options options = server.options();
        c.tune(options);
        const auto started = std::chrono::steady_clock::now();
        const Outcome out = fetch(server.url(c.path), c.overall, options);
        const auto took = std::chrono::steady_clock::now() - started;
        if (c.error.empty()) {
            EXPECT_EQ(out.error, "");
            EXPECT_EQ(out.body, c.body);
            EXPECT_EQ(out.declared, c.declared);
        } else {
            // curl names the milliseconds it waited, which a loaded machine stretches.
            EXPECT_EQ(out.error.substr(0, c.error.size()), c.error) << out.error;
            EXPECT_LT(took, c.within) << "a limit was not kept";
        }
    }
}

TEST(HttpClient, SendsTheProgramsUserAgent) {
    HttpsServer server;
    server.route("/agent", Route{.bytes = "x"});
    EXPECT_EQ(fetch(server.url("/agent"), 10s, server.options()).error, "");
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/agent");
    EXPECT_EQ(seen[0].user_agent, "morvek-pc/0.35.1");
}

TEST(HttpClient, RefusesACertificateOfAnotherAuthority) {
    HttpsServer server(/*foreign=*/true);
    server.route("/hello", Route{.bytes = "x"});
    const Outcome out = fetch(server.url("/hello"), 10s, server.options());
    EXPECT_EQ(out.error, "get: SSL certificate problem: unable to get local issuer certificate");
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, WithoutTheTestAuthorityTheServerIsNotTrusted) {
    HttpsServer server;
    server.route("/hello", Route{.bytes = "x"});
    Options options = server.options();
    options.extra_ca.clear();
    EXPECT_EQ(fetch(server.url("/hello"), 10s, options).error,
              "get: SSL certificate problem: unable to get local issuer certificate");
}

TEST(HttpClient, APlainHttpAddressIsRefusedWithoutAConnection) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    const Outcome out = fetch(url, 5s, Options{});
    EXPECT_EQ(out.error.rfind("get: Protocol \"http\" not supported", 0), 0u) << out.error;
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "a connection was made";
    close(listener);
}

TEST(HttpClient, ALargeBodyStreamsWithinAFewBuffers) {
    HttpsServer server;
    const auto write_body = [&](const std::string& name, int mib) {
        const auto file = server.folder() / name;
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 7 + i / 251);
        for (int i = 0; i < mib; ++i) out << block;
        return file;
    };
    server.route("/small", Route{.file = write_body("small.bin", 1)});
    server.route("/large", Route{.file = write_body("large.bin", 64)});
    // Limits that only a fault reaches: the case measures memory, not speed.
    Options options = server.options();
    options.head = options.read = 60s;
    // The growth of reading the body in 64 KiB pieces; the client's own set-up
    // (its trusted authorities, TLS) is the same for both sizes.
    const auto growth = [&](const std::string& path) {
        return morvek_test::peak_in_child(
            [&] {
                auto body = get(server.url(path), 600s, options);
                if (!body) return body.error();
                std::vector<uint8_t> piece(64 * 1024);
                uint64_t total = 0;
                while (true) {
                    auto n = body->read(piece);
                    if (!n) return n.error();
                    if (*n == 0) break;
                    total += *n;
                }
                return std::to_string(total) + " " + std::to_string(body->declared_length().value_or(0));
            },
            512ull << 20);
    };
    const auto small = growth("/small");
    const auto large = growth("/large");
    ASSERT_TRUE(small.finished && large.finished);
    EXPECT_EQ(small.answer, "1048576 1048576");
    EXPECT_EQ(large.answer, "67108864 67108864");
    // The held buffer is 256 KiB; a body held whole would add 63 MiB. The
    // sanitizer's quarantine of freed TLS and client buffers adds more the
    // more pieces the reads come in, which a loaded machine varies (19 MiB
    // seen), so the bound is half the body.
    EXPECT_LT(large.growth, small.growth + (32ull << 20));
}

}  // namespace
