/*
 * Three captures that show different sides of the same operations. FlatCapture writes bytes and
 * logs each call, MemoCapture writes the bytes frame by frame through a frame writer that knows
 * the previous frame, and FrameCapture stores no bytes but logs whether shared entries recur.
 */
#include "tests/support/capture.h"

namespace morvek_test {

using morvek_assets::Status;

// Runs before anything is written, so a refused operation leaves neither bytes nor a log entry.
// With fail_after at 2, two operations succeed and the third and later ones fail.
Status FlatCapture::note(const char* operation) {
    if (fail_after && log_.size() >= *fail_after) return morvek_assets::fail("Capture full");
    log_.emplace_back(operation);
    return {};
}

Status FlatCapture::words(std::span<const uint16_t> words) {
    MORVEK_TRY(note("words"));
    out_.varint(words.size());
    for (uint16_t w : words) out_.varint(w);
    return {};
}

Status FlatCapture::append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) {
    MORVEK_TRY(note("value"));
    write(out_);
    return {};
}

Status FlatCapture::append_shared(const morvek_assets::checkpoint::Held& value) {
    MORVEK_TRY(note("shared"));
    out_.raw(value.encode());
    return {};
}

Status FlatCapture::append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool) {
    MORVEK_TRY(note("shared_arc"));
    out_.raw(pointer.encode());
    return {};
}

MemoCapture::MemoCapture() {
    // Points at this object's own member, so the pointer is valid only as long as this object is.
    memo_ = &memo_store_;
    memo_store_.begin(frame_, previous_.bytes);
}

Status MemoCapture::words(std::span<const uint16_t> words) {
    frame_.varint(words.size());
    for (uint16_t w : words) frame_.varint(w);
    return {};
}

void MemoCapture::next_frame() {
    // The writer finishes before the buffers it was given are swapped, and begins again only once
    // previous_ holds the finished frame and frame_ is empty.
    memo_store_.finish();
    std::swap(previous_, frame_);
    frame_.bytes.clear();
    memo_store_.begin(frame_, previous_.bytes);
}

// previous_ is left alone, so the next frame is still written against the last one kept.
void MemoCapture::abandon_frame() {
    frame_.bytes.clear();
    memo_store_.begin(frame_, previous_.bytes);
}

Status MemoCapture::append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) {
    write(frame_);
    return {};
}

Status MemoCapture::append_shared(const morvek_assets::checkpoint::Held& value) {
    frame_.raw(value.encode());
    return {};
}

Status MemoCapture::append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool) {
    frame_.raw(pointer.encode());
    return {};
}

Status FrameCapture::words(std::span<const uint16_t>) {
    log_.emplace_back("words");
    return {};
}

void FrameCapture::next_frame() {
    previous_ = std::move(current_);
    current_.clear();
    log_.clear();
}

Status FrameCapture::append_value(const std::function<void(morvek_assets::codec::Writer&)>&) {
    log_.emplace_back("value");
    return {};
}

Status FrameCapture::append_shared(const morvek_assets::checkpoint::Held& value) {
    const size_t place = current_.size();
    // Compared by position only: an entry inserted earlier shifts the rest, which then log as
    // "shared" unless their new neighbours match.
    const bool same = place < previous_.size() && previous_[place]->matches(value);
    log_.emplace_back(same ? "reference" : "shared");
    current_.push_back(value.keep());
    return {};
}

Status FrameCapture::append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool) {
    // The same allocation at this place or at a later one of the previous frame.
    bool same = false;
    // Finds entries that moved forward after a removal: with A, B, C before and A, C now, C at
    // place 1 matches at place 2.
    for (size_t i = current_.size(); i < previous_.size() && !same; ++i) same = previous_[i]->matches(pointer);
    log_.emplace_back(same ? "reference" : "shared");
    current_.push_back(pointer.keep());
    return {};
}

}  // namespace morvek_test
