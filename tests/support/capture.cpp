#include "tests/support/capture.h"

namespace morvek_test {

using morvek_assets::Status;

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

}  // namespace morvek_test
