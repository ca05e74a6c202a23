/*
 * Runs one libcurl GET as a stream that the caller pulls on its own thread. `get` sets the handles
 * up and drives the transfer to the end of the response head; after that `Body::read` drives it
 * whenever no bytes are held. Both do so through `step`, during which libcurl's callbacks record
 * the request time and the head and append body bytes to `held`. A full buffer pauses the transfer
 * until `read` has emptied it. Bytes move only inside these calls and no lock guards the state, so
 * a `Body` belongs to one thread at a time.
 */
#include "pc/online/http.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "assets/format.h"
#include "pc/program/version.h"

namespace morvek_pc::online::http {

using morvek_assets::fail;
using morvek_assets::format;
using Clock = std::chrono::steady_clock;

namespace {

// Data held for the caller beyond its reads; the transfer pauses above it.
constexpr size_t kHeldBytes = 256 * 1024;
constexpr long kMaxRedirects = 5;
// The longest single wait on the sockets before the limits are looked at
// again while nothing else bounds it (connecting is limited by the client).
constexpr std::chrono::milliseconds kLongestPoll{1000};

void global_init() {
    static std::once_flag once;
    // libcurl's global setup must be complete before a handle is made; call_once keeps the first
    // `get` calls of two threads from running it together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long long elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Used for both the head limit and the body limit. `since` is when that wait began, so a limit of
// 15000 ms noticed 3 ms late reads "Operation timed out after 15003 milliseconds".
std::string timed_out(Clock::time_point since) {
    return format("Operation timed out after {} milliseconds", elapsed_ms(since));
}

}  // namespace

// The state behind a `Body`. libcurl keeps raw pointers to this object and to `error`, so it must
// stay at one address; it lives on the heap and moving a `Body` moves only the pointer to it.
struct Body::Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool attached = false;
    char error[CURL_ERROR_SIZE] = {};
    Options options;

    std::vector<uint8_t> held;  // unread data is [start, size)
    size_t start = 0;
    bool paused = false;

    bool request_sent = false;
    Clock::time_point request_at;
    bool head_done = false;
    long status = 0;

    bool done = false;
    CURLcode result = CURLE_OK;
    std::string failure;  // set once; every later read repeats it

    // Room for a full buffer plus one more callback chunk, so that `on_write` can append without
    // growing the vector.
    Transfer() { held.reserve(kHeldBytes + CURL_MAX_WRITE_SIZE); }
    // The easy handle has to leave the multi handle before either is freed. Any handle may be null
    // here when `get` gave up early.
    ~Transfer() {
        if (attached) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    size_t unread() const { return held.size() - start; }

    // The error buffer has the more precise text, but libcurl does not fill it for every code.
    std::string client_text(CURLcode code) const {
        return error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
    }

    // Ends the transfer with a message of this code's own.
    void abandon(std::string message) {
        // Detaching here and clearing `attached` stops the transfer at once and keeps the
        // destructor from removing the handle a second time.
        failure = std::move(message);
        if (attached) curl_multi_remove_handle(multi, easy);
        attached = false;
        done = true;
    }

    // Runs the transfer for at most `wait` (less when data arrives sooner).
    void step(std::chrono::milliseconds wait) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
                if (result != CURLE_OK) failure = client_text(result);
            }
        }
        // Polling now would make the reader wait although it has bytes to take, a result to see or
        // a pause to lift.
        if (done || unread() > 0 || paused) return;
        // At least 1 ms, so that the loop does not spin, and at most 1000: a wait of 15000 ms is
        // split into polls of a second or less.
        const int ms = int(std::clamp<long long>(wait.count(), 1, kLongestPoll.count()));
        curl_multi_poll(multi, nullptr, 0, ms, nullptr);
        curl_multi_perform(multi, &running);
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
                if (result != CURLE_OK) failure = client_text(result);
            }
        }
    }

    static size_t on_write(char* data, size_t, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        // A refused chunk is not lost: libcurl delivers it again after the pause ends. With 250000
        // bytes unread, a chunk of 16384 would make 266384, over 262144, so it waits. With nothing
        // unread a chunk is taken whatever its size, or the transfer could never go on.
        if (t.unread() > 0 && t.unread() + count > kHeldBytes) {
            t.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // Bytes already read are dropped only when the end of the vector is reached, which saves
        // moving the rest after each read.
        if (t.start > 0 && t.held.size() + count > t.held.capacity()) {
            t.held.erase(t.held.begin(), t.held.begin() + ptrdiff_t(t.start));
            t.start = 0;
        }
        t.held.insert(t.held.end(), data, data + count);
        return count;
    }

    static size_t on_header(char* data, size_t, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        // libcurl passes the head line by line; the empty line is its end.
        const bool blank = (count == 2 && data[0] == '\r' && data[1] == '\n') || (count == 1 && data[0] == '\n');
        if (!blank) return count;
        long code = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        if (code < 200) return count;  // an interim head; the real one follows
        char* location = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
        if (code >= 300 && code < 400 && location) return count;  // followed
        t.head_done = true;
        t.status = code;
        return count;
    }

    // Called once per connection made or reused, just before each request.
    static int on_request(void* self, char*, char*, int, int) {
        auto& t = *static_cast<Transfer*>(self);
        // Runs again for a redirect's next request, so the head limit counts from the latest
        // request and not from the first.
        t.request_sent = true;
        t.request_at = Clock::now();
        t.head_done = false;
        return CURL_PREREQFUNC_OK;
    }

    // The TLS context before the handshake: read buffers kept for the whole
    // transfer rather than freed and made again for every record, and the
    // extra authority added to the trusted ones.
    static CURLcode on_tls(CURL*, void* context, void* self) {
        const auto& t = *static_cast<const Transfer*>(self);
        auto* ctx = static_cast<SSL_CTX*>(context);
        SSL_CTX_clear_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
        // A file that cannot be loaded fails the connection instead of going on without the extra
        // authority.
        if (!t.options.extra_ca.empty() && SSL_CTX_load_verify_locations(ctx, t.options.extra_ca.c_str(), nullptr) != 1)
            return CURLE_SSL_CACERT_BADFILE;
        return CURLE_OK;
    }
};

Body::Body(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
// Defaulted here because destroying the pointer needs the complete `Transfer`. A moved-from `Body`
// holds none and must not be read.
Body::Body(Body&&) noexcept = default;
Body& Body::operator=(Body&&) noexcept = default;
Body::~Body() = default;

std::optional<uint64_t> Body::declared_length() const {
    curl_off_t length = -1;
    // libcurl reports an unknown length as -1; a declared length of 0 is returned as 0.
    if (curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return std::nullopt;
    return uint64_t(length);
}

Result<size_t> Body::read(std::span<uint8_t> buffer) {
    Transfer& t = *transfer_;
    const Clock::time_point began = Clock::now();
    // One deadline for the whole call: wake-ups that bring no data do not extend it.
    const Clock::time_point deadline = began + t.options.read;
    while (true) {
        // Checked before the held bytes, so a failed transfer reports its error even while some
        // data is still unread.
        if (!t.failure.empty()) return fail(t.failure);
        if (t.unread() > 0) {
            const size_t n = std::min(buffer.size(), t.unread());
            std::memcpy(buffer.data(), t.held.data() + t.start, n);
            t.start += n;
            if (t.start == t.held.size()) {
                t.held.clear();
                t.start = 0;
                if (t.paused) {
                    // Cleared before the call because libcurl may run `on_write` inside
                    // curl_easy_pause, and that may pause the transfer again.
                    t.paused = false;
                    curl_easy_pause(t.easy, CURLPAUSE_CONT);
                }
            }
            return n;
        }
        // Reached only with nothing unread, so the last bytes go out before the end is reported.
        // An empty buffer also gives 0, which then does not mean the end.
        if (buffer.empty() || t.done) return size_t{0};
        if (t.paused) {
            t.paused = false;
            curl_easy_pause(t.easy, CURLPAUSE_CONT);
            continue;
        }
        // Rounded up, so 0.4 ms left still counts as 1 ms and not as a timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            // The next turn of the loop returns this failure.
            t.abandon(timed_out(began));
            continue;
        }
        t.step(left);
    }
}

Result<Body> get(std::string_view url, std::chrono::milliseconds overall, const Options& options) {
    global_init();
    auto transfer = std::make_unique<Body::Transfer>();
    Body::Transfer& t = *transfer;
    t.options = options;
    t.easy = curl_easy_init();
    t.multi = curl_multi_init();
    if (!t.easy || !t.multi) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));

    // libcurl needs a terminated string, which a string_view does not promise; it copies the text,
    // so the local may go.
    const std::string address(url);
    const std::string agent = std::string("morvek-pc/") + program_version();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    // Covers the whole transfer, including the time the caller spends between reads. libcurl takes
    // 0 as no limit.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(overall.count()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options.connect.count()));
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which do not mix with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Body::Transfer::on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Body::Transfer::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Body::Transfer::on_request);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Body::Transfer::on_tls);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t);
    if (const CURLMcode added = curl_multi_add_handle(t.multi, e); added != CURLM_OK)
        return fail(curl_multi_strerror(added));
    t.attached = true;

    // Until the final response head has arrived (or the transfer ended).
    while (true) {
        // A short response can be complete before this loop sees its head. Its body is then
        // already in `held`, where `read` finds it.
        if (t.done) {
            if (!t.failure.empty()) return fail(t.failure);
            break;
        }
        if (t.head_done) break;
        std::chrono::milliseconds wait = kLongestPoll;
        if (t.request_sent) {
            // With a 15000 ms limit and 4000 ms gone since the request, 11000 are left; `step`
            // cuts that to one poll.
            wait = std::chrono::ceil<std::chrono::milliseconds>(t.request_at + t.options.head - Clock::now());
            if (wait.count() <= 0) return fail(timed_out(t.request_at));
        }
        t.step(wait);
    }
    // A status the client lets through (a 3xx without a place to go).
    if (t.head_done && (t.status < 200 || t.status > 299))
        return fail(format("The requested URL returned error: {}", t.status));
    return Body(std::move(transfer));
}

}  // namespace morvek_pc::online::http
