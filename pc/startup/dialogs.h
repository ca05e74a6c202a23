// The native dialogs: a modal message box, a file-open dialog and a
// file-save dialog. Behind an interface so that tests can answer in place
// of a user.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/result.h"

namespace morvek_pc::startup {

enum class BoxLevel { Error, Information };

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot, lower case
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Returns when the user has closed the box.
    virtual void message_box(std::string_view title, std::string_view text, BoxLevel level) = 0;
    // The chosen path, nothing when the user cancels, or a message when no
    // dialog can be shown; the user picks among the filters, the first
    // shown first.
    virtual morvek_assets::Result<std::optional<std::filesystem::path>> open_file(
        std::string_view title, std::span<const FileFilter> filters) = 0;
    morvek_assets::Result<std::optional<std::filesystem::path>> open_file(std::string_view title,
                                                                         const FileFilter& filter) {
        return open_file(title, std::span<const FileFilter>(&filter, 1));
    }
    // The same for a file to write, the picker starting at `suggested` and
    // asking before it replaces a file.
    virtual morvek_assets::Result<std::optional<std::filesystem::path>> save_file(std::string_view title,
                                                                                 const FileFilter& filter,
                                                                                 std::string_view suggested) = 0;
};

// Message boxes through SDL (skipped without a display: the text has been
// printed), the file dialog through zenity.
Dialogs& native_dialogs();

// The width a message box's lines are wrapped at, in characters: SDL's X11
// box does not wrap, and sizes itself to its longest line.
inline constexpr size_t kBoxLineWidth = 72;

// The text with every line longer than `width` characters (code points)
// broken at spaces, the paragraphs' own line breaks kept; a word longer
// than the width stands on a line of its own.
std::string wrap_text(std::string_view text, size_t width = kBoxLineWidth);

// The zenity arguments for a file dialog (after the program name): one
// filter argument each.
std::vector<std::string> zenity_arguments(std::string_view title, std::span<const FileFilter> filters);
std::vector<std::string> zenity_arguments(std::string_view title, const FileFilter& filter);
// The same for a save dialog: each value its own argument, never shell text.
std::vector<std::string> zenity_save_arguments(std::string_view title, const FileFilter& filter,
                                               std::string_view suggested);

}  // namespace morvek_pc::startup
