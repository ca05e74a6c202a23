/*
 * Carries a save across several frames through an optional slot that the caller owns. start()
 * fills the slot, the first poll() sends the dialog to a detached thread, and later polls look for
 * the answer in a block both threads share. When it is there, poll() empties the slot, writes the
 * file on the calling thread and returns the outcome.
 */
#include "pc/diagnostics/environment/save.h"

#include <mutex>
#include <thread>

#include "assets/result.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"

namespace morvek_pc::diagnostics::environment {

using Picked = morvek_assets::Result<std::optional<std::filesystem::path>>;

// The worker's answer, handed over under the lock.
struct Save::Answer {
    std::mutex lock;
    // Empty while the dialog is open. Afterwards it holds an error, no path if the user cancelled,
    // or the chosen path.
    std::optional<Picked> picked;
};

std::string Saved::message() const { return "Diagnostic report saved to " + path.string(); }

Save::Save() = default;
Save::~Save() = default;
Save::Save(Save&&) noexcept = default;
Save& Save::operator=(Save&&) noexcept = default;

void Save::start(std::optional<Save>& slot, std::string name, std::vector<uint8_t> bytes,
                 startup::Dialogs& dialogs) {
    if (slot) return;
    Save& task = slot.emplace();
    task.name_ = std::move(name);
    task.bytes_ = std::move(bytes);
    // Only the address is kept, and the detached worker uses it too, so the Dialogs object must
    // outlive both the task and an open dialog.
    task.dialogs_ = &dialogs;
}

std::optional<Outcome> Save::poll(std::optional<Save>& slot) {
    if (!slot) return std::nullopt;
    Save& task = *slot;
    // The dialog on its own thread. The worker holds the answer, not the
    // task, so a task dropped meanwhile leaves it nothing to write into.
    if (!task.answer_) {
        if (!task.dialogs_) return std::nullopt;  // not started by `start`: stays pending
        task.answer_ = std::make_shared<Answer>();
        std::thread([answer = task.answer_, dialogs = task.dialogs_, name = task.name_] {
            const startup::FileFilter filter{"Diagnostic report (JSON)", {"json"}};
            Picked picked = dialogs->save_file(kSaveTitle, filter, name);
            // Locked only once the dialog has returned; holding the lock while it is open would
            // make poll() wait for the user.
            const std::lock_guard held(answer->lock);
            answer->picked.emplace(std::move(picked));
        }).detach();
        return std::nullopt;
    }
    std::optional<Picked> picked;
    {
        const std::lock_guard held(task.answer_->lock);
        if (!task.answer_->picked) return std::nullopt;
        picked = std::move(task.answer_->picked);
    }
    // The task is moved out so that its bytes survive the reset. The slot is emptied ahead of
    // every return below, so a failed or cancelled save also leaves room for a new one.
    Save finished = std::move(task);
    slot.reset();
    if (!picked->ok()) return Failed{picked->error()};
    if (!picked->value()) return Cancelled{};
    const std::filesystem::path path = *picked->value();
    if (const auto written = storage::atomic_write(path, finished.bytes_); !written.ok()) return Failed{written.error()};
    return Saved{path};
}

}  // namespace morvek_pc::diagnostics::environment
