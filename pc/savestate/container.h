// The file form of every whole game state the program stores: a header that
// names the format and the program version, gives the payload's length and
// SHA-256, then the payload gzip-compressed. Nothing here chooses a file
// name or writes a file; callers write what `encode` returns atomically and
// hand what `read` returns to `decode`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/result.h"

namespace morvek_pc::savestate {

inline constexpr std::string_view kMagic = "MORVEKST";
inline constexpr uint32_t kFormat = 41;
// What loading one state may hold at once: the inflated payload and the
// memory its decode hands out, half each.
inline constexpr uint64_t kLoadMemory = 1ull << 30;
// A payload past this is no state this program makes; the bound caps what
// a hostile header can make the decompressor produce.
inline constexpr uint64_t kPayloadLimit = kLoadMemory / 2;
// The memory a payload's decode may hand out, many times any state this
// program makes: a payload whose counts claim more (an effect table of ten
// million empty slots is 960 MB) is refused as too large before its lists
// are made.
inline constexpr uint64_t kDecodeMemory = kLoadMemory - kPayloadLimit;
// Whole files; `read` takes at most one byte more, to tell a larger one.
inline constexpr uint64_t kFileLimit = 128ull << 20;

// The text the second game's state payload opens with. The main game's
// payload has no such text, so each window tells the other game's state
// by it without that game's decoder.
inline constexpr std::string_view kSecondGameFormat = "native-morvek2-jp-state-1";
// The refusals of the other game's state, the game named first: a notice
// line is not wrapped, and the file's path comes before them.
inline constexpr const char* kSecondGameState =
    "Cannot decode this savestate: a Morvek 2 state; load it in the Morvek 2 game (m2-jp-slot-N.mstate)";
inline constexpr const char* kNotSecondGameState =
    "Cannot decode this savestate: no Morvek 2 state; a Kelvash Dravel one loads in the main game (slot-N.mstate)";

// The container around payload bytes, or the limit's message.
morvek_assets::Result<std::vector<uint8_t>> wrap(std::span<const uint8_t> payload);
// The checked payload bytes of a container: every check up to the digest.
morvek_assets::Result<std::vector<uint8_t>> unwrap(std::span<const uint8_t> bytes);
// The payload's decoder error, "Cannot decode this savestate: {reason}".
morvek_assets::Error undecodable(const morvek_assets::Error& reason);
morvek_assets::Error trailing_payload();
// Whether a container's checked payload opens with the second game's text.
bool holds_second_game_state(std::span<const uint8_t> bytes);

// A payload writes itself through `write(Writer&)` when it has one, else
// through the record codec.
template <class T>
morvek_assets::Result<std::vector<uint8_t>> encode(const T& payload) {
    morvek_assets::codec::Writer w;
    if constexpr (requires { payload.write(w); })
        payload.write(w);
    else
        morvek_assets::codec::write(w, payload);
    return wrap(w.bytes);
}

// The whole payload or a message, nothing partly decoded. A payload type
// with a static `read(Reader&)` reads through it, else through the codec.
// Memory running out while the payload is inflated or decoded refuses it
// as too large.
template <class T>
morvek_assets::Result<T> decode(std::span<const uint8_t> bytes) {
    try {
        const std::vector<uint8_t> payload = MORVEK_TRY(unwrap(bytes));
        morvek_assets::codec::Reader r(payload, kDecodeMemory);
        morvek_assets::Result<T> value = [&]() -> morvek_assets::Result<T> {
            if constexpr (requires { T::read(r); })
                return T::read(r);
            else
                return morvek_assets::codec::take<T>(r);
        }();
        if (!value.ok()) return undecodable(std::move(value).take_error());
        if (!r.at_end()) return trailing_payload();
        return value;
    } catch (const std::bad_alloc&) {
        return undecodable(morvek_assets::codec::too_large());
    }
}

// The bytes of a container file, at most kFileLimit of them.
morvek_assets::Result<std::vector<uint8_t>> read(const std::filesystem::path& path);
// A fault in what a file held names the file in front, once: "FILE: text".
morvek_assets::Error of_file(const std::filesystem::path& path, morvek_assets::Error error);

}  // namespace morvek_pc::savestate
