// A finished diagnostic report saved where the user picks, without holding
// up the frame loop: the save dialog runs on a worker thread, the frame
// polls it once per frame and writes the file when the dialog answers.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace morvek_pc::startup {
class Dialogs;
}

namespace morvek_pc::diagnostics::environment {

inline constexpr std::string_view kSaveTitle = "Save diagnostic report";

struct Saved {
    std::filesystem::path path;
    // "Diagnostic report saved to {path}".
    std::string message() const;
};
struct Cancelled {};
struct Failed {
    std::string error;  // the dialog's or the write's
};
using Outcome = std::variant<Saved, Cancelled, Failed>;

// One pending save: the suggested name, the bytes and, once polled, the
// dialog's answer to come. The application keeps at most one in an
// optional; while it is there the game counts as suspended.
class Save {
public:
    Save();
    ~Save();
    Save(Save&&) noexcept;
    Save& operator=(Save&&) noexcept;

    // A task in `slot`, unless one is pending there: then the new name and
    // bytes are dropped. The dialog opens at the first poll.
    static void start(std::optional<Save>& slot, std::string name, std::vector<uint8_t> bytes,
                      startup::Dialogs& dialogs);
    // Drives the pending task once without waiting: nothing while there is
    // none or it runs on; its outcome, once, when it has finished (the slot
    // emptied). Dropping a pending task leaves its dialog to the user.
    static std::optional<Outcome> poll(std::optional<Save>& slot);

private:
    struct Answer;
    std::string name_;
    std::vector<uint8_t> bytes_;
    startup::Dialogs* dialogs_ = nullptr;
    std::shared_ptr<Answer> answer_;  // shared with the worker once started
};

}  // namespace morvek_pc::diagnostics::environment
