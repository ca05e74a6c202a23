// Choosing the main game's disc at start-up: the path given, else the disc
// remembered in last-disc.json, else an explanation and the file picker,
// asked again until a disc opens or the user cancels.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "assets/bytes.h"
#include "assets/result.h"
#include "pc/startup/dialogs.h"

namespace morvek_pc::startup {

inline constexpr std::string_view kExplanation =
    "This port needs your original Morvek: Kelvash Dravel disc (VKRM-662.07, Japan, with "
    "English/Japanese/French/Italian).\n"
    "\n"
    "Select its .cue file with the referenced .bin files nearby, or a ZIP/TAR/TAR.GZ/TAR.XZ/TAR.ZST containing "
    "them. Command-line disc folders are also accepted. Archives are unpacked once into your local cache. Game "
    "assets are not included. Morvek 2 is an optional import after Dravel starts.";
inline constexpr std::string_view kDiscRequiredTitle = "Morvek — game disc required";
inline constexpr std::string_view kFirstPickTitle = "Morvek — select your Kelvash Dravel disc or archive";
inline constexpr std::string_view kRetryPickTitle =
    "Disc unsupported or damaged — select a Kelvash Dravel VKRM-662.07 .cue";
inline constexpr std::string_view kCommandLineExample = "Command line: morvek-pc play '/path/to/game.cue'";

// The one filter of the file dialog.
FileFilter disc_filter();

// "{path}: {message}", the path once when the message begins with it: a
// refusal that concerns a file names it.
std::string naming(const std::filesystem::path& path, std::string_view message);
// naming, an empty line and the explanation.
std::string explain_failure(const std::filesystem::path& path, std::string_view message);

// The remembered disc of last-disc.json: nothing when the file is missing (no
// note), unreadable or not one JSON string (a note on standard error), or
// names a relative path or nothing on the file system (silently).
std::optional<std::filesystem::path> remembered_path(const std::filesystem::path& file);

// last-disc.json's text for a path: the absolute path as one compact JSON
// string.
morvek_assets::Result<std::string> remembered_text(const std::filesystem::path& path);

void print_line(std::FILE* stream, std::string_view text);

template <class Assets>
struct Selection {
    std::filesystem::path path;
    Assets assets;
};

// The parts of the system that selection uses, replaceable for tests.
template <class Assets>
struct SelectionParts {
    std::function<morvek_assets::Result<std::filesystem::path>()> last_disc_file;
    // Opening and verifying one disc; failures are already explained.
    std::function<morvek_assets::Result<Assets>(const std::filesystem::path&)> open;
    std::function<morvek_assets::Status(const std::filesystem::path&, morvek_assets::ByteSpan)> save;
    std::function<void(const std::string&)> show_error;
    Dialogs* dialogs = nullptr;
};

// A message (failure), nothing (the user cancelled) or the opened disc.
template <class Assets>
morvek_assets::Result<std::optional<Selection<Assets>>> select_with(const std::optional<std::filesystem::path>& given,
                                                                     const SelectionParts<Assets>& parts) {
    using Chosen = std::optional<Selection<Assets>>;
    std::optional<std::filesystem::path> file;
    if (auto f = parts.last_disc_file(); f.ok())
        file = *f;
    else
        print_line(stderr, "Disc path will not be remembered: " + f.error());

    std::optional<Selection<Assets>> chosen;
    if (given) {
        auto opened = parts.open(*given);
        if (!opened.ok()) return std::move(opened).take_error();
        chosen = Selection<Assets>{*given, std::move(*opened)};
    }
    if (!chosen && file) {
        if (auto previous = remembered_path(*file)) {
            auto opened = parts.open(*previous);
            if (opened.ok()) {
                print_line(stdout, "Using previous disc: " + previous->string());
                chosen = Selection<Assets>{*previous, std::move(*opened)};
            } else {
                print_line(stderr, "Previous disc could not be opened; choose it again: " + opened.error());
            }
        }
    }
    if (!chosen) {
        print_line(stderr, std::string(kExplanation) + "\n\n" + std::string(kCommandLineExample));
        parts.dialogs->message_box(kDiscRequiredTitle, kExplanation, BoxLevel::Information);
        std::string_view title = kFirstPickTitle;
        while (!chosen) {
            auto picked = MORVEK_TRY(parts.dialogs->open_file(title, disc_filter()));
            if (!picked) return Chosen();
            auto opened = parts.open(*picked);
            if (opened.ok()) {
                chosen = Selection<Assets>{*picked, std::move(*opened)};
            } else {
                print_line(stderr, opened.error());
                parts.show_error(opened.error());
                title = kRetryPickTitle;
            }
        }
    }
    if (file) {
        auto text = remembered_text(chosen->path);
        morvek_assets::Status saved = text.ok() ? parts.save(*file, morvek_assets::ByteSpan(
                                                                         reinterpret_cast<const uint8_t*>(text->data()),
                                                                         text->size()))
                                                : morvek_assets::Status(std::move(text).take_error());
        if (!saved.ok()) print_line(stderr, "Game disc opened, but its path could not be saved: " + saved.error());
    }
    return Chosen(std::move(chosen));
}

}  // namespace morvek_pc::startup
