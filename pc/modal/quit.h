// The window's close when an editor's work cannot be written: one question
// that every editor holding work answers through, naming the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "assets/result.h"

namespace morvek_pc::modal {

inline constexpr const char* kQuitAnyway = "Quit without saving";
inline constexpr float kQuitWidth = 460;

// What the question says for one editor: its popup's title (with an id),
// the line naming whose work failed and the button that goes back.
struct QuitTexts {
    const char* title;
    const char* failed;
    const char* keep;
};

// Work that closing the program window writes first. The window goes only
// once every editor's `may_quit` is true.
class UnsavedWork {
public:
    UnsavedWork() = default;
    UnsavedWork(const UnsavedWork&) = default;
    UnsavedWork(UnsavedWork&&) = default;
    UnsavedWork& operator=(const UnsavedWork&) = default;
    UnsavedWork& operator=(UnsavedWork&&) = default;
    virtual ~UnsavedWork() = default;

    // "FILE: reason" while the window asks; either answer clears it.
    std::optional<std::string> quit_question;
    // The player chose to quit without the work.
    bool quit_anyway = false;

    // True when the window may go: nothing open, the work written, or the
    // player said to quit without it. A failed write sets the question and
    // keeps the window; a close while it asks writes nothing again.
    bool may_quit();
    // The question's modal while it asks, in the current ImGui context.
    void show_quit_question(const QuitTexts& texts);

protected:
    // An editor that is closed saved its work when it closed.
    virtual bool holds_work() const = 0;
    // The work written as program exit writes it.
    virtual morvek_assets::Status save_at_quit() = 0;
    virtual std::filesystem::path work_file() const = 0;
};

}  // namespace morvek_pc::modal
