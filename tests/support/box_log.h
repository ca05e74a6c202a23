// Dialogs that answer in place of a user: every message box is recorded as
// "{title}: {text}", and the file picker is cancelled.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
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
    using morvek_pc::startup::Dialogs::open_file;
    morvek_assets::Result<std::optional<std::filesystem::path>> open_file(
        std::string_view, std::span<const morvek_pc::startup::FileFilter>) override {
        boxes.push_back("picker");
        return std::optional<std::filesystem::path>();
    }
    morvek_assets::Result<std::optional<std::filesystem::path>> save_file(
        std::string_view, const morvek_pc::startup::FileFilter&, std::string_view) override {
        boxes.push_back("save picker");
        return std::optional<std::filesystem::path>();
    }
};

}  // namespace morvek_test
