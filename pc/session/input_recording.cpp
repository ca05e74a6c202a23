/*
 * Cuts text into lines and words as views and reads a recording's header with them. Start::parse
 * draws trimmed lines from HeaderLines, itself built on Lines, in a fixed order: format, options,
 * seed, inventory. It tells apart text that is no recording (an empty optional), a faulty
 * recording (an error) and a complete Start. The views point into the caller's text, which has to
 * outlive them.
 */
#include "pc/session/input_recording.h"

#include <algorithm>
#include <string>

#include "assets/parse.h"
#include "assets/utf8.h"

namespace morvek_pc::recording {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;

constexpr std::string_view kFormatPrefix = "# morvek-recording";
constexpr std::array<std::string_view, 5> kOptionNames = {"--character", "--mission", "--layout", "--difficulty",
                                                          "--language"};

// The trimmed non-blank lines in order.
class HeaderLines {
public:
    explicit HeaderLines(std::string_view text) : lines_(text) {}

    std::optional<std::string_view> next() {
        while (const auto raw = lines_.next()) {
            const std::string_view line = morvek_assets::utf8::trim(*raw);
            if (!line.empty()) return line;
        }
        return std::nullopt;
    }
    // The rest of the next line after `prefix`, which it must begin with.
    Result<std::string_view> after(std::string_view prefix) {
        const auto line = next();
        // Lines arrive trimmed, so "# seed " with no value has lost its final space and is refused
        // here instead of giving an empty value.
        if (!line || !line->starts_with(prefix)) return fail("Recording needs " + std::string(prefix));
        return line->substr(prefix.size());
    }

private:
    Lines lines_;
};

}  // namespace

std::string_view whole_lines(std::string_view text) {
    const size_t last = text.rfind('\n');
    // "8 0\n5 1" gives "8 0\n"; text with no line feed gives an empty view.
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::optional<std::string_view> Lines::next() {
    if (rest_.empty()) return std::nullopt;
    const size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    // A last line without a line feed is returned as it stands, including a carriage return at its
    // end. "a\r\nb\n" gives "a" and "b", then nothing, because the final line feed leaves no text
    // behind it.
    if (end == std::string_view::npos) {
        rest_ = {};
        return line;
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    rest_.remove_prefix(end + 1);
    return line;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t at = 0, start = 0;
    while (at < text.size()) {
        if (const size_t length = morvek_assets::utf8::white_space_at(text, at)) {
            // At the start of the text or within a run of white space `at` equals `start`, so no
            // empty word is added.
            if (at > start) out.push_back(text.substr(start, at - start));
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

Result<std::optional<Start>> Start::parse(std::string_view text) {
    HeaderLines header(text);
    const auto first = header.next();
    if (!first || !first->starts_with(kFormatPrefix)) return std::optional<Start>();
    // The prefix matched but the full line did not, as with "# morvek-recording 2": this is
    // refused rather than passed on as plain input.
    if (*first != kFormatLine) return fail("Unsupported recording header: " + std::string(*first));

    Start start;
    const auto options = words(MORVEK_TRY(header.after("# options ")));
    // Ten words make five pairs with the names at even positions. If the five known names each
    // occur once there, no unknown name can be among them; a doubled --mission gives a count of 2
    // and fails.
    bool named = options.size() == 2 * kOptionNames.size();
    for (std::string_view name : kOptionNames) {
        size_t count = 0;
        for (size_t i = 0; named && i < options.size(); i += 2) count += options[i] == name;
        named = named && count == 1;
    }
    if (!named) return fail("Recording needs all five launch options exactly once");
    const std::vector<std::string> pairs(options.begin(), options.end());
    start.options = MORVEK_TRY(session::Options::parse(pairs));

    const auto seed = morvek_assets::parse_int<uint32_t>(MORVEK_TRY(header.after("# seed ")));
    if (!seed.ok()) return fail("Invalid recording seed");
    start.seed = *seed;

    const auto counts = words(MORVEK_TRY(header.after("# inventory ")));
    std::vector<uint8_t> inventory;
    for (std::string_view word : counts) {
        const auto count = morvek_assets::parse_int<uint8_t>(word);
        if (!count.ok()) return fail("Invalid recorded inventory");
        inventory.push_back(*count);
    }
    // Checked before the copy, which would run past the fixed array if there were too many counts.
    if (inventory.size() != start.inventory.size()) return fail("Recording needs twenty inventory counts");
    std::copy(inventory.begin(), inventory.end(), start.inventory.begin());
    return std::optional<Start>(start);
}

}  // namespace morvek_pc::recording
