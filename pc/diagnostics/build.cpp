/*
 * Describes the build and the machine as JSON, from compiler macros and a few calls to the system.
 * The preprocessor settles the architecture, vendor and system names once; build() joins three of
 * them into a target string, while platform() sets two beside values it asks for at run time. A
 * value the system cannot give becomes null in the JSON instead of an error.
 */
#include "pc/diagnostics/build.h"

#include <sys/utsname.h>

#include <bit>
#include <thread>

#include <nlohmann/json.hpp>

#include "pc/program/version.h"

namespace morvek_pc::diagnostics {

namespace {

#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64";
constexpr const char* kVendor = "pc";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64";
constexpr const char* kVendor = "unknown";
#elif defined(__i386__)
constexpr const char* kArchitecture = "i686";
constexpr const char* kVendor = "pc";
#else
constexpr const char* kArchitecture = "unknown";
constexpr const char* kVendor = "unknown";
#endif

#if defined(_WIN32)
constexpr const char* kOs = "windows";
constexpr const char* kSystem = "windows-gnu";
#elif defined(__linux__)
constexpr const char* kOs = "linux";
constexpr const char* kSystem = "linux-gnu";
#else
constexpr const char* kOs = "unknown";
constexpr const char* kSystem = "unknown";
#endif

// Clang defines __GNUC__ as well, so it has to be tested first; the other way round a Clang build
// would be labelled "GCC".
std::string compiler() {
#if defined(__clang__)
    return __VERSION__;  // "Clang 14.0.6 …": the name is in it
#elif defined(__GNUC__)
    return std::string("GCC ") + __VERSION__;
#else
    return "unknown";
#endif
}

}  // namespace

nlohmann::json build() {
    // The optimised builds (Release and its kin) are the ones that drop
    // assertions; the sanitizer build keeps them and says so.
#if defined(NDEBUG)
    constexpr bool assertions = false;
    constexpr const char* profile = "release";
#else
    constexpr bool assertions = true;
    constexpr const char* profile = "debug";
#endif
    // On x86-64 Linux the target reads "x86_64-pc-linux-gnu", on 64-bit ARM Linux
    // "aarch64-unknown-linux-gnu".
    return nlohmann::json{
        {"version", program_version()},
        {"revision", build_identifier()},
        {"target", std::string(kArchitecture) + "-" + kVendor + "-" + kSystem},
        {"profile", profile},
        {"compiler", compiler()},
        {"debug_assertions", assertions},
    };
}

std::optional<std::string> system_version() {
    utsname name{};
    if (uname(&name) != 0) return std::nullopt;
    return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

nlohmann::json platform() {
    // The standard library returns 0 when it cannot tell the count, so 0 is written as null and
    // not as a machine without processors.
    const unsigned threads = std::thread::hardware_concurrency();
    const std::optional<std::string> version = system_version();
    return nlohmann::json{
        {"os", kOs},
        {"architecture", kArchitecture},
        {"pointer_bits", sizeof(void*) * 8},
        {"byte_order", std::endian::native == std::endian::little ? "little" : "big"},
        {"available_threads", threads == 0 ? nlohmann::json(nullptr) : nlohmann::json(threads)},
        {"version", version ? nlohmann::json(*version) : nlohmann::json(nullptr)},
    };
}

std::optional<uint64_t> unix_milliseconds(int64_t nanoseconds_since_1970) {
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. The
    // division then drops the remainder: 1999999 nanoseconds give 1.
    if (nanoseconds_since_1970 < 0) return std::nullopt;
    return uint64_t(nanoseconds_since_1970) / 1000000u;
}

}  // namespace morvek_pc::diagnostics
