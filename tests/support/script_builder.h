// Builds cutscene script files (12-byte records, the 0xFFFF end mark, then
// the zero-ended caption texts) and stage event files for tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvek_test {

class CadBuilder {
public:
    // Any record, operands as stored.
    CadBuilder& record(int16_t opcode, int16_t first, std::array<int16_t, 3> triple = {}, int16_t last = 0) {
        records_.push_back({opcode, first, triple[0], triple[1], triple[2], last, -1});
        return *this;
    }
    CadBuilder& sequence(int16_t id, int16_t value = 0) { return record(0, id, {}, value); }
    CadBuilder& wait(int16_t frame) { return record(1, frame); }
    // A caption record whose text is stored after the end mark.
    CadBuilder& text(const std::string& bytes) {
        records_.push_back({8, 0, 0, 0, 0, 0, int(texts_.size())});
        texts_.push_back(bytes);
        return *this;
    }
    CadBuilder& blank() { return record(8, -1); }
    // Leave the 0xFFFF end mark out.
    CadBuilder& unterminated() {
        terminated_ = false;
        return *this;
    }

    // Offset at which the n-th text lands.
    size_t text_offset(size_t n) const {
        size_t at = records_.size() * 12 + (terminated_ ? 2 : 0);
        for (size_t i = 0; i < n; ++i) at += texts_[i].size() + 1;
        return at;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        auto put16 = [&](int v) {
            out.push_back(uint8_t(v & 0xFF));
            out.push_back(uint8_t((v >> 8) & 0xFF));
        };
        for (const auto& r : records_) {
            put16(r[0]);
            put16(r[6] >= 0 ? int(text_offset(size_t(r[6]))) : r[1]);
            for (int i = 2; i < 6; ++i) put16(r[i]);
        }
        if (terminated_) put16(0xFFFF);
        for (const auto& t : texts_) {
            out.insert(out.end(), t.begin(), t.end());
            out.push_back(0);
        }
        return out;
    }

private:
    // opcode, first, x, y, z, last, text number or -1
    std::vector<std::array<int, 7>> records_;
    std::vector<std::string> texts_;
    bool terminated_ = true;
};

struct EventRecord {
    uint8_t id = 0, param = 0, next_first = 0, next_second = 0, actor = 0, mode = 0;
    int16_t value = 0;
    std::array<int16_t, 6> bounds{};  // x0, x1, y0, y1, z0, z1
};

// Stage event records followed by the 0xFFFFFFFF end mark (unless left out).
inline std::vector<uint8_t> event_file(const std::vector<EventRecord>& records, bool terminated = true) {
    std::vector<uint8_t> out;
    auto put16 = [&](int16_t v) {
        out.push_back(uint8_t(uint16_t(v) & 0xFF));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    };
    for (const auto& r : records) {
        out.insert(out.end(), {r.id, r.param, r.next_first, r.next_second, r.actor, r.mode});
        put16(r.value);
        for (int16_t b : r.bounds) put16(b);
    }
    if (terminated) out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return out;
}

}  // namespace morvek_test
