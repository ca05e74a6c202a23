/*
 * Shows message boxes through SDL and runs zenity as a child process for the file dialogs. A pick
 * goes from filters to an argument list, then to the child, whose exit state and output become a
 * path, a cancel or a refusal. The argument builders and the text wrapper keep no state and need
 * no display.
 */
#include "pc/startup/dialogs.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/os_error.h"
#include "pc/process/process.h"

namespace morvek_pc::startup {

using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr std::string_view kCommandLineHint = "Pass the disc on the command line: morvek-pc play '/path/to/game.cue'";

// A variable set to an empty string counts as unset.
bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A set SDL_VIDEODRIVER decides alone: dummy rules the box out even when DISPLAY is set, while x11
// passes without a look at DISPLAY.
bool box_display_available() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return std::string_view(driver) != "dummy" && std::string_view(driver) != "offscreen";
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

std::string trim_line_ends(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class NativeDialogs final : public Dialogs {
public:
    void message_box(std::string_view title, std::string_view text, BoxLevel level) override {
        if (!box_display_available()) return;
        // SDL takes C strings and a view need not end in a zero, so both texts are copied into
        // strings that outlive the call.
        const std::string t(title), m = wrap_text(text);
        SDL_ShowSimpleMessageBox(level == BoxLevel::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                 t.c_str(), m.c_str(), nullptr);
    }

    using Dialogs::open_file;
    Result<std::optional<std::filesystem::path>> open_file(std::string_view title,
                                                           std::span<const FileFilter> filters) override {
        return pick(zenity_arguments(title, filters), kCommandLineHint);
    }

    Result<std::optional<std::filesystem::path>> save_file(std::string_view title, const FileFilter& filter,
                                                           std::string_view suggested) override {
        return pick(zenity_save_arguments(title, filter, suggested), {});
    }

private:
    // One zenity file dialog; `hint` (what else the user can do) ends
    // every refusal when there is one.
    static Result<std::optional<std::filesystem::path>> pick(std::vector<std::string> arguments,
                                                             std::string_view hint) {
        // The hint is joined as a further sentence, so the texts passed in carry no full stop;
        // save_file passes an empty hint and gets the bare text.
        const auto refusal = [&](std::string text) {
            if (!hint.empty()) text += ". " + std::string(hint);
            return fail(std::move(text));
        };
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
            return refusal("No display is available for the file picker");
        std::vector<std::string> argv = {"zenity"};
        for (std::string& a : arguments) argv.push_back(std::move(a));
        auto child = process::run(argv);
        if (!child.ok()) {
            // ENOENT sets a missing program apart from other start errors, which keep their own
            // text.
            if (child.os_error() == ENOENT) return refusal("No file picker is available: zenity was not found");
            return refusal(morvek_assets::format("The file picker could not be started: {}", child.error()));
        }
        if (child->exit.success()) {
            std::string chosen = trim_line_ends(std::move(child->out));
            // Success without a printed path is treated as a cancel, so a caller does not get an
            // empty path.
            if (chosen.empty()) return std::optional<std::filesystem::path>();
            return std::optional<std::filesystem::path>(std::filesystem::path(chosen));
        }
        // zenity exits with 1 when the user cancels; the signal test keeps a killed child from
        // passing as a cancel.
        if (child->exit.signal == 0 && child->exit.code == 1) return std::optional<std::filesystem::path>();
        std::string detail = trim_line_ends(child->err);
        if (detail.empty()) detail = child->exit.signal ? child->exit.text()
                                                : morvek_assets::format("exit status {}", child->exit.code);
        return refusal(morvek_assets::format("The file picker failed: {}", detail));
    }
};

// The letters of an extension in both cases, as a glob the picker matches
// without regard to case.
std::string any_case_glob(std::string_view extension) {
    // For "cue" the result is *.[cC][uU][eE]. Only a to z get brackets, so digits stay as they are
    // and an upper-case letter would match only itself.
    std::string out = "*.";
    for (char c : extension) {
        if (c >= 'a' && c <= 'z') {
            out += '[';
            out += c;
            out += morvek_assets::ascii::upper(c);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Fills each line greedily. With width 10, "alpha beta gamma" gives "alpha beta" (5 + 1 + 4 = 10),
// then "gamma" on a new line, as 10 + 1 + 5 is over 10.
std::string wrap_text(std::string_view text, size_t width) {
    // Code points, so that a dash or an accent counts once.
    const auto length = [](std::string_view s) {
        size_t n = 0;
        // UTF-8 continuation bytes have 10 as their top bits; skipping them counts each character
        // by its lead byte.
        for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    std::string out;
    size_t start = 0;
    // The bound includes text.size(), so a text that ends in a line break still gets its last,
    // empty line: for "a\n" the second pass starts at 2 and leaves at the break below.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        size_t used = 0;
        size_t at = 0;
        while (at < line.size()) {
            const size_t space = std::min(line.find(' ', at), line.size());
            const std::string_view word = line.substr(at, space - at);
            // The 1 is the space before the word. Testing used first keeps an overlong word at the
            // start of a line from putting an empty line before it.
            if (used > 0 && used + 1 + length(word) > width) {
                out += '\n';
                used = 0;
            } else if (used > 0 || at > 0) {
                // The at > 0 case keeps indentation: a leading space ends an empty word, and the
                // next pass writes that space back.
                out += ' ';
                ++used;
            }
            out += word;
            used += length(word);
            at = space + 1;
        }
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::vector<std::string> zenity_arguments(std::string_view title, std::span<const FileFilter> filters) {
    std::vector<std::string> out = {"--file-selection", "--title=" + std::string(title)};
    for (const FileFilter& filter : filters) {
        std::string patterns;
        for (const std::string& e : filter.extensions) {
            if (!patterns.empty()) patterns += ' ';
            patterns += any_case_glob(e);
        }
        // The bar separates the label from the patterns: "Disc" with cue and bin gives Disc |
        // *.[cC][uU][eE] *.[bB][iI][nN].
        out.push_back("--file-filter=" + filter.name + " | " + patterns);
    }
    return out;
}

std::vector<std::string> zenity_arguments(std::string_view title, const FileFilter& filter) {
    return zenity_arguments(title, std::span<const FileFilter>(&filter, 1));
}

std::vector<std::string> zenity_save_arguments(std::string_view title, const FileFilter& filter,
                                               std::string_view suggested) {
    std::vector<std::string> out = zenity_arguments(title, filter);
    // Relies on zenity_arguments putting --file-selection first; the save options go right behind
    // it.
    out.insert(out.begin() + 1, {"--save", "--confirm-overwrite"});
    out.push_back("--filename=" + std::string(suggested));
    return out;
}

// One object serves the whole run. It is built on the first call, and callers borrow it.
Dialogs& native_dialogs() {
    static NativeDialogs dialogs;
    return dialogs;
}

}  // namespace morvek_pc::startup
