// A capture that writes every operation straight into the rebuilt form (the
// compact binary serialisation a rewind frame turns back into) and logs the
// operations, so tests can check both the bytes and which parts were shared.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/checkpoint.h"

namespace morvek_test {

class FlatCapture final : public morvek_assets::checkpoint::Capture {
public:
    morvek_assets::Status words(std::span<const uint16_t> words) override;

    // The captured state in its compact binary form.
    const morvek_assets::Bytes& bytes() const { return out_.bytes; }
    // "value", "shared", "shared_arc" or "words", in call order.
    const std::vector<std::string>& log() const { return log_; }

    // When set, every operation after this many fails with "Capture full".
    std::optional<size_t> fail_after;

protected:
    morvek_assets::Status append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) override;
    morvek_assets::Status append_shared(const morvek_assets::checkpoint::Held& value) override;
    morvek_assets::Status append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool share) override;

private:
    morvek_assets::Status note(const char* operation);
    morvek_assets::codec::Writer out_;
    std::vector<std::string> log_;
};

// A recorder that writes frames in the rebuilt form as FlatCapture does,
// but its values through the frame writer: whatever did not change since the
// previous frame is copied from that frame's bytes.
//
//     MemoCapture frames;
//     state.capture(frames);  // frames.bytes(): the first frame
//     frames.next_frame();
//     state.capture(frames);  // the second, partly copied from the first
class MemoCapture final : public morvek_assets::checkpoint::Capture {
public:
    MemoCapture();
    morvek_assets::Status words(std::span<const uint16_t> words) override;

    // Keeps the frame written as the previous one and starts the next.
    void next_frame();
    // Starts the next frame without keeping the one written, as after a
    // failed capture.
    void abandon_frame();
    const morvek_assets::Bytes& bytes() const { return frame_.bytes; }

protected:
    morvek_assets::Status append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) override;
    morvek_assets::Status append_shared(const morvek_assets::checkpoint::Held& value) override;
    morvek_assets::Status append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool share) override;

private:
    morvek_assets::checkpoint::FrameWriter memo_store_;
    morvek_assets::codec::Writer frame_;
    morvek_assets::codec::Writer previous_;
};

// A recorder that keeps the previous frame's shared entries, as the rewind
// recorder does, and logs per operation what it wrote: "value", "words",
// "shared" (a new shared entry) or "reference" (to the previous frame's).
//
//     FrameCapture frames;
//     state.capture(frames);
//     frames.next_frame();
//     state.capture(frames);  // frames.log(): the second frame only
class FrameCapture final : public morvek_assets::checkpoint::Capture {
public:
    morvek_assets::Status words(std::span<const uint16_t> words) override;

    // Ends the frame: its shared entries become the previous frame's.
    void next_frame();
    const std::vector<std::string>& log() const { return log_; }

protected:
    morvek_assets::Status append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) override;
    morvek_assets::Status append_shared(const morvek_assets::checkpoint::Held& value) override;
    morvek_assets::Status append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool share) override;

private:
    using Kept = std::unique_ptr<morvek_assets::checkpoint::Held>;
    std::vector<Kept> previous_;
    std::vector<Kept> current_;
    std::vector<std::string> log_;
};

}  // namespace morvek_test
