// Dialogs that answer in place of a user: every message box is recorded as
// "{title}: {text}", and the file picker is cancelled.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/startup/dialogs.h"

namespace morvek_test {

class BoxLog final : public morvek_pc::startup::Dialogs {
public:
    std::vector<std::string> boxes;
    void message_box(std::string_view title, std::string_view text, morvek_pc::startup::BoxLevel) override {
        boxes.push_back(std::string(title) + ": " + std::string(text));
    }
    morvek_assets::Result<std::optional<std::filesystem::path>> open_file(
        std::string_view, const morvek_pc::startup::FileFilter&) override {
        boxes.push_back("picker");
        return std::optional<std::filesystem::path>();
    }
};

// Puts a BoxLog in place of the native dialogs for one scope.
struct ScopedBoxLog {
    BoxLog log;
    ScopedBoxLog() { morvek_pc::startup::set_dialogs(&log); }
    ~ScopedBoxLog() { morvek_pc::startup::set_dialogs(nullptr); }
    ScopedBoxLog(const ScopedBoxLog&) = delete;
    ScopedBoxLog& operator=(const ScopedBoxLog&) = delete;
};

}  // namespace morvek_test
