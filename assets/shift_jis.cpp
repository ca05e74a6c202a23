#include "assets/shift_jis.h"

#include <iconv.h>

#include <cerrno>

namespace morvek_assets::shift_jis {

namespace {

class Converter {
public:
    Converter() : cd_(iconv_open("UTF-8", "CP932")) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Appends the UTF-8 form of one run of non-ASCII bytes.
    bool convert(ByteSpan run, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(run.data()));
        size_t in_left = run.size();
        while (in_left > 0) {
            char buffer[256];
            char* dst = buffer;
            size_t dst_left = sizeof buffer;
            const size_t r = iconv(cd_, &in, &in_left, &dst, &dst_left);
            out.append(buffer, size_t(dst - buffer));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::optional<std::string> decode_strict(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    // ASCII is the same in both encodings; only non-ASCII runs go through iconv.
    while (i < bytes.size()) {
        if (bytes[i] < 0x80) {
            out.push_back(char(bytes[i++]));
            continue;
        }
        if (bytes[i] == 0x80) {
            // A lone 0x80 stands for U+0080, as the web's Shift_JIS decoder reads it.
            out += "\xC2\x80";
            ++i;
            continue;
        }
        size_t end = i;
        while (end < bytes.size() && bytes[end] > 0x80) {
            const uint8_t b = bytes[end];
            const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            end += lead && end + 1 < bytes.size() ? 2 : 1;
        }
        if (end > bytes.size()) end = bytes.size();
        thread_local Converter converter;
        if (!converter.valid() || !converter.convert(bytes.subspan(i, end - i), out)) return std::nullopt;
        i = end;
    }
    return out;
}

}  // namespace morvek_assets::shift_jis
