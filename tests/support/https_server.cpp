/*
 * Runs a python3 HTTPS server as a child process and talks to it through files in a temporary
 * folder. The constructor makes the certificates, an empty route table and an empty log, starts
 * the script and waits for the port on its output. After that route() rewrites routes.json through
 * write_routes(), and requests() reads back requests.log. The destructor stops the child before
 * the folder member is destroyed.
 */
#include "tests/support/https_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "pc/process/process.h"
#include "tests/support/process.h"

namespace morvek_test {

namespace fs = std::filesystem;

// Defined here so that the header needs no process types; unique_ptr needs the full type where the
// destructor is compiled.
struct HttpsServer::Process {
    morvek_pc::process::Child child;
};

namespace {

// The assertion ends only this function: after a failed command the callers go on, and the test is
// already marked as failed.
void openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = run(argv);
    ASSERT_EQ(r.status, 0) << "openssl " << args.at(0) << ": " << r.err;
}

// An authority (name.pem, name.key) that signs certificates.
void make_authority(const fs::path& dir, const std::string& name) {
    // "-nodes" leaves the key unencrypted, so openssl does not stop to ask for a passphrase.
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
             "-subj", "/CN=morvek test " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign", "-keyout", (dir / (name + ".key")).string(), "-out",
             (dir / (name + ".pem")).string()});
}

// server.pem and server.key for 127.0.0.1 and localhost, signed by `authority`.
void make_server_certificate(const fs::path& dir, const std::string& authority) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // openssl reads it. Clients match the address they connect to against subjectAltName, hence
    // both the IP and the DNS entry.
    std::ofstream(dir / "server.ext") << "basicConstraints=CA:FALSE\n"
                                         "keyUsage=critical,digitalSignature\n"
                                         "extendedKeyUsage=serverAuth\n"
                                         "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
             "/CN=localhost", "-keyout", (dir / "server.key").string(), "-out", (dir / "server.csr").string()});
    openssl({"x509", "-req", "-in", (dir / "server.csr").string(), "-CA", (dir / (authority + ".pem")).string(),
             "-CAkey", (dir / (authority + ".key")).string(), "-CAcreateserial", "-days", "2", "-extfile",
             (dir / "server.ext").string(), "-out", (dir / "server.pem").string()});
}

}  // namespace

HttpsServer::HttpsServer(bool foreign) {
    const fs::path dir = dir_.path();
    ca_ = dir / "ca.pem";
    make_authority(dir, "ca");
    // ca_ stays at ca.pem while "other" signs the server's certificate, so a client that trusts
    // ca_file() must reject the connection.
    if (foreign) make_authority(dir, "other");
    make_server_certificate(dir, foreign ? "other" : "ca");
    write_routes();
    std::ofstream(dir / "requests.log").flush();

    morvek_pc::process::Options options;
    options.pipe_output = true;
    options.errors = morvek_pc::process::Errors::File;
    options.error_file = dir / "server.err";
    // "-u" turns off python's output buffering; otherwise the port line could sit in the buffer
    // while this side waits for it.
    auto child = morvek_pc::process::Child::spawn(
        {"python3", "-u", (source_dir() / "tests/support/https_server.py").string(), (dir / "server.pem").string(),
         (dir / "server.key").string(), (dir / "routes.json").string(), (dir / "requests.log").string()},
        options);
    if (!child) {
        ADD_FAILURE() << "python3: " << child.error();
        return;
    }
    // Stored before the wait, so that the destructor ends the child even when no port arrives.
    process_ = std::make_unique<Process>(Process{std::move(*child)});
    // The first line is the port; python starts slowly on a loaded machine.
    std::string line;
    const int fd = process_->child.output.get();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // The line may come in pieces, so the loop reads until a newline. Every round polls for the
    // time left, which keeps the 90 seconds a limit on the whole wait.
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
        char c[64];
        const ssize_t n = ::read(fd, c, sizeof c);
        // Zero is the end of the output, as when python exits early.
        if (n <= 0) break;
        line.append(c, size_t(n));
    }
    port_ = std::atoi(line.c_str());
    // atoi() gives 0 for an empty or non-numeric line, so timeouts and early exits end here too,
    // with the child's error output as the message.
    if (port_ <= 0) {
        std::ifstream err(dir / "server.err");
        std::stringstream text;
        text << err.rdbuf();
        ADD_FAILURE() << "the HTTPS server did not start: " << text.str();
    }
}

HttpsServer::~HttpsServer() {
    if (process_) {
        (void)process_->child.kill();
        (void)process_->child.wait();
    }
}

void HttpsServer::route(const std::string& path, const Route& route) {
    // A replaced route keeps its place in the list, and with it the number of its body file.
    for (auto& [p, r] : routes_)
        if (p == path) {
            r = route;
            write_routes();
            return;
        }
    routes_.emplace_back(path, route);
    write_routes();
}

void HttpsServer::write_routes() const {
    nlohmann::json doc = nlohmann::json::object();
    size_t index = 0;
    for (const auto& [path, r] : routes_) {
        nlohmann::json j;
        j["status"] = r.status;
        fs::path body = r.file;
        // `file` wins over `bytes`. Bytes go to a file named after the route's index: the second
        // route's body is "body-1", whether or not the first needed a file.
        if (body.empty() && !r.bytes.empty()) {
            body = dir_.path() / ("body-" + std::to_string(index));
            std::ofstream(body, std::ios::binary) << r.bytes;
        }
        ++index;
        if (!body.empty()) j["body"] = body.string();
        // `chunked` wins over `length`, and `length` need not match the body, so a test can
        // announce a wrong size.
        if (r.chunked)
            j["length"] = "none";
        else if (r.length)
            j["length"] = *r.length;
        if (!r.location.empty()) j["location"] = r.location;
        j["head_delay_ms"] = r.head_delay.count();
        if (r.pause_at) {
            j["pause_at"] = *r.pause_at;
            j["pause_ms"] = r.pause.count();
        }
        doc[path] = j;
    }
    // Replaced whole, so that a request never reads half a file.
    const fs::path temporary = dir_.path() / "routes.json.new";
    std::ofstream(temporary) << doc.dump();
    fs::rename(temporary, dir_.path() / "routes.json");
}

std::string HttpsServer::url(const std::string& path) const {
    // Nothing is put between port and path, so `path` must begin with a slash.
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

morvek_pc::online::http::Options HttpsServer::options() const {
    morvek_pc::online::http::Options o;
    o.connect = std::chrono::seconds(5);
    o.head = std::chrono::seconds(5);
    o.read = std::chrono::seconds(5);
    o.extra_ca = ca_;
    return o;
}

std::vector<SeenRequest> HttpsServer::requests() const {
    std::vector<SeenRequest> out;
    std::ifstream log(dir_.path() / "requests.log");
    std::string line;
    while (std::getline(log, line)) {
        const size_t tab = line.find('\t');
        // A line is the path, a tab and the user agent; without a tab the whole line is the path
        // and the agent is empty.
        out.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
    }
    return out;
}

}  // namespace morvek_test
