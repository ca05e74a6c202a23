/*
 * Plays a text of input runs through a game and writes a comma-separated row for each tick played.
 * `replay` reads the file, builds the game from the recording's header or, without one, from the
 * caller's options, then parses the runs and passes both to `play`. `play` steps the game and
 * sends the rows of trace_row through TraceOut. The column header is written only once the game is
 * built and the runs are parsed, so an earlier error leaves the stream untouched.
 */
#include "pc/session/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "assets/format.h"
#include "assets/os_error.h"
#include "assets/parse.h"
#include "assets/utf8.h"
#include "core/game/game.h"
#include "pc/session/input_recording.h"
#include "pc/storage/storage.h"

namespace morvek_pc::session {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

// The trace goes out in pieces of about this size.
constexpr size_t kTraceBuffer = 64 * 1024;

// The view borrows the bytes, so they have to outlive it.
std::string_view text_of(const morvek_assets::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A pad word in hexadecimal after any number of "0x" prefixes.
std::optional<uint16_t> parse_buttons(std::string_view text) {
    while (text.starts_with("0x")) text.remove_prefix(2);
    const auto value = morvek_assets::parse_int<uint16_t>(text, 16);
    if (!value.ok()) return std::nullopt;
    return *value;
}

// Text that reaches the stream in large pieces, and whatever is left when
// the replay ends, however it ends.
class TraceOut {
public:
    explicit TraceOut(std::ostream& out) : out_(out) { buffer_.reserve(kTraceBuffer); }
    ~TraceOut() { flush(); }
    void write(std::string_view text) {
        // A piece is added whole before the size test, so the buffer may pass the limit by one
        // piece and a row is not split between two flushes.
        buffer_ += text;
        if (buffer_.size() >= kTraceBuffer) flush();
    }
    void flush() {
        out_.write(buffer_.data(), std::streamsize(buffer_.size()));
        out_.flush();
        buffer_.clear();
    }

private:
    // Held by reference and written to in the destructor, so the stream has to outlive this
    // object.
    std::ostream& out_;
    std::string buffer_;
};

}  // namespace

Result<morvek_assets::Bytes> read_input(const std::filesystem::path& path) {
    auto bytes = storage::read(path, kInputFileLimit);
    if (!bytes.ok()) return fail(format("{}: {}", path.string(), bytes.error()));
    const std::string_view text = text_of(*bytes);
    if (!morvek_assets::utf8::valid(text)) {
        recording::Lines lines(text);
        size_t number = 1;
        // The count starts at 1 and grows with each valid line, so it stops at the number of the
        // first bad one: with two valid lines before it, 3.
        for (auto line = lines.next(); line && morvek_assets::utf8::valid(*line); line = lines.next()) ++number;
        return fail(format("{}:{}: not UTF-8 text", path.string(), number));
    }
    return std::move(*bytes);
}

Result<std::vector<InputRun>> parse_inputs(std::string_view text) {
    std::vector<InputRun> runs;
    recording::Lines lines(text);
    size_t i = 0;
    // `i` advances in the loop header, so blank and comment lines that `continue` are counted too
    // and i + 1 stays the line number in the text.
    for (auto next = lines.next(); next; next = lines.next(), ++i) {
        std::string_view line = *next;
        // Without a '#', find gives npos and the whole line is kept. A recording's header lines
        // start with '#', so they become empty here and the full text can be parsed without
        // removing them.
        line = line.substr(0, line.find('#'));
        line = morvek_assets::utf8::trim(line);
        if (line.empty()) continue;
        const auto fields = recording::words(line);
        // The message begins with the line number because `replay` puts the path and a colon
        // before it.
        const auto refused = [&] { return fail(format("{}: expected tick count and hexadecimal buttons", i + 1)); };
        if (fields.size() != 2) return refused();
        const auto ticks = morvek_assets::parse_int<uint32_t>(fields[0]);
        const auto buttons = parse_buttons(fields[1]);
        if (!ticks.ok() || !buttons) return refused();
        // A run of 0 ticks is accepted and plays nothing.
        runs.push_back({*ticks, *buttons});
    }
    return runs;
}

namespace {

// The row's columns as printf's %llu, %d, %0Nx would write them, without
// parsing a format for each of the thirty thousand rows of a replay.
char* put_unsigned(char* at, uint64_t v) {
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits.
    char digits[20];
    size_t n = 0;
    // Digits come out lowest first, 305 as 5, 0, 3, and are written back in reverse. The body runs
    // once even for 0, which gives "0".
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *at++ = digits[--n];
    return at;
}

char* put_signed(char* at, int64_t v) {
    if (v < 0) {
        *at++ = '-';
        // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating
        // it as signed would overflow. For -5 this gives 5.
        return put_unsigned(at, uint64_t(0) - uint64_t(v));
    }
    return put_unsigned(at, uint64_t(v));
}

// At least `width` hexadecimal digits, zero-padded.
char* put_hex(char* at, uint32_t v, size_t width) {
    // Counts the significant digits, at least one. The limit of 8 also keeps the shift below 32
    // bits, where it would be undefined. 0x1a3 needs 3 digits, so width 4 gives "01a3".
    size_t n = 1;
    while (n < 8 && (v >> (4 * n)) != 0) ++n;
    n = std::max(n, width);
    for (size_t i = n; i-- > 0;) *at++ = "0123456789abcdef"[(v >> (4 * i)) & 15];
    return at;
}

}  // namespace

std::string trace_row(const morvek_core::game::Game& game, uint16_t buttons) {
    const auto& p = game.player_actor();
    // The eighteen numeric columns with their commas take at most 248 characters, counting 20 for
    // a 64-bit value, 11 for a signed 32-bit one and 8 for hexadecimal. There is no bounds check,
    // so a new column has to fit in what remains.
    char row[320];
    char* at = row;
    // The argument is evaluated first and writes its digits at the old `at`; the call then moves
    // `at` past them and adds the comma. The last comma therefore separates the outcome appended
    // below.
    const auto column = [&at](char* end) {
        at = end;
        *at++ = ',';
    };
    column(put_unsigned(at, game.tick));
    column(put_hex(at, buttons, 4));
    for (const int32_t v : {p.position.x, p.position.y, p.position.z, int32_t(p.velocity[0]), int32_t(p.velocity[1]),
                            int32_t(p.velocity[2]), int32_t(p.rotation[1])})
        column(put_signed(at, v));
    // The cast limits the action to 16 bits, so even a negative value would print as four digits.
    column(put_hex(at, uint16_t(p.motion.action), 4));
    column(put_signed(at, p.motion.count));
    column(put_signed(at, p.motion.loops));
    column(put_hex(at, p.attribute, 4));
    column(put_hex(at, game.random.seed, 8));
    column(put_unsigned(at, game.random.calls));
    column(put_signed(at, p.health));
    column(put_signed(at, game.clock));
    column(put_unsigned(at, game.cinematic.active ? 1 : 0));
    // The outcome's value is used as an index, so the names have to stand in the order of the
    // values.
    const std::string_view outcome = enum_names(game.events.outcome)[size_t(game.events.outcome)];
    std::string out;
    out.reserve(size_t(at - row) + outcome.size() + 1);
    out.append(row, at);
    out += outcome;
    out += '\n';
    return out;
}

std::optional<std::string> ended_line(const morvek_core::game::Game& game) {
    const auto outcome = game.events.outcome;
    if (outcome == morvek_core::game::events::Outcome::Running) return std::nullopt;
    return format("Mission over at tick {}: {}", game.tick, enum_names(outcome)[size_t(outcome)]);
}

Status play(morvek_core::game::Game& game, std::span<const InputRun> runs, std::ostream& trace) {
    TraceOut out(trace);
    // Captures the game by reference, so the message carries the tick at the moment of failure.
    const auto failed = [&](const std::string& message) { return fail(format("Tick {}: {}", game.tick, message)); };
    for (const InputRun& run : runs) {
        for (uint32_t i = 0; i < run.ticks; ++i) {
            const auto moved = game.begin_update(run.buttons, morvek_core::drawing::Step::Normal, false);
            if (!moved.ok()) return failed(moved.error());
            // When the first half reports false, the second half is skipped, but the row below is
            // still written.
            if (*moved) {
                const Status finished = game.finish_recorded_update(true);
                if (!finished.ok()) return failed(finished.error());
            }
            out.write(trace_row(game, run.buttons));
            // A decided mission plays no further: its last row shows the outcome.
            if (game.events.outcome != morvek_core::game::events::Outcome::Running) return {};
        }
    }
    // Running out of input while the mission is undecided counts as success.
    return {};
}

Result<morvek_core::game::Game> replay(const morvek_assets::game::GameAssets& assets, const Options& options,
                                       const std::filesystem::path& input, bool explicit_options,
                                       std::ostream& trace) {
    // Kept until the function returns, because `text` is a view into it.
    const morvek_assets::Bytes bytes = MORVEK_TRY(read_input(input));
    const std::string_view text = text_of(bytes);
    const auto start = MORVEK_TRY(recording::Start::parse(text));
    std::optional<morvek_core::game::Game> built;
    if (!start) {
        Equipment equipment = kDefaultEquipment;
        built = MORVEK_TRY(options.load_equipped(assets, kDefaultSeed, equipment));
    } else if (explicit_options) {
        // The recording fixes its own options, so options given beside it are refused instead of
        // being silently ignored.
        return fail("Recorded sessions supply their own launch options");
    } else {
        // A copy, since loading clears the outfit byte and `start` is constant.
        Equipment equipment = start->inventory;
        built = MORVEK_TRY(start->options.load_equipped(assets, start->seed, equipment));
    }
    morvek_core::game::Game& game = *built;
    // Only a recording loses an unfinished last line; in plain input a last line without a line
    // feed is played.
    const auto runs = parse_inputs(start ? recording::whole_lines(text) : text);
    if (!runs.ok()) return fail(input.string() + ":" + runs.error());

    trace << kTraceHeader << '\n';
    MORVEK_TRY(play(game, *runs, trace));
    return std::move(*built);
}

}  // namespace morvek_pc::session
