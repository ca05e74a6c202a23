#include "assets/script/language.h"

#include "assets/encoding.h"
#include "assets/shift_jis.h"
#include "assets/utf8.h"

namespace morvek_assets::script {

std::string decode(Language language, ByteSpan text) {
    if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
        const auto rest = text.subspan(3);
        return utf8::lossy(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    }
    if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) return encoding::utf16_le(text.subspan(2));
    if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF) return encoding::utf16_be(text.subspan(2));
    return language == Language::Japanese ? shift_jis::decode(text) : encoding::windows_1252(text);
}

}  // namespace morvek_assets::script
